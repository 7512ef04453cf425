/*
 * Dialog for the name and class count of a new category. The opener calls SetProposedName, fills
 * ExistingNames, runs the dialog modally, then reads Confirmed, name() and count(). Enter in the
 * name box or the spin box moves focus on instead of closing, and the buttons are not auto-default
 * for the same reason.
 */
#include "roll/DSetNewUnitCount.h"

#include "platform/Dialogs.h"

#include "ui_DSetNewUnitCount.h"

#include <QKeyEvent>

TDSetNewUnitCountF* DSetNewUnitCountF = nullptr;

TDSetNewUnitCountF::TDSetNewUnitCountF(QWidget* parent) : FormBase(this, &DSetNewUnitCountF, parent) {
    // Enter in either box moves on to the next control instead of closing the dialog.
    ui->Edit1->installEventFilter(this);
    ui->UpDown1->installEventFilter(this);
    for (QPushButton* button : {ui->Button1, ui->Button2})
        button->setAutoDefault(false);
    connect(ui->Button1, &QPushButton::clicked, this, &TDSetNewUnitCountF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TDSetNewUnitCountF::~TDSetNewUnitCountF() = default;

void TDSetNewUnitCountF::SetProposedName(const QString& name) {
    proposedName_ = name;
    ui->Edit1->setText(name);
}

QString TDSetNewUnitCountF::name() const {
    return ui->Edit1->text();
}

int TDSetNewUnitCountF::count() const {
    return ui->UpDown1->value();
}

bool TDSetNewUnitCountF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDSetNewUnitCountF::Button1Click() {
    // A name already in ExistingNames (exact, case-sensitive) is refused. The box goes back to the
    // proposed name and Confirmed stays false.
    if (ExistingNames.contains(name())) {
        showInfo(this, "此班级分类已经存在！请重新设置。");
        ui->Edit1->setText(proposedName_);
        ui->Edit1->setFocus();
        return;
    }
    Confirmed = true;
    accept();
}
