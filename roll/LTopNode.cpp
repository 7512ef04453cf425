/*
 * A modal dialog that shows the top unit's code and name. OK closes only when the code parses as a
 * whole number and sets Confirmed; Cancel rejects and leaves Confirmed false.
 */
#include "roll/LTopNode.h"

#include "platform/Dialogs.h"

#include "ui_LTopNode.h"

#include <QRegularExpressionValidator>

TLTopNodeF* LTopNodeF = nullptr;

TLTopNodeF::TLTopNodeF(QWidget* parent) : FormBase(this, &LTopNodeF, parent) {
    // Digits only, but an empty text is still accepted here.
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ui->Edit1));
    // The base colour is set to the window colour so the code field looks unchangeable.
    QPalette grey = ui->Edit1->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    ui->Edit1->setPalette(grey);
    connect(ui->Button1, &QPushButton::clicked, this, &TLTopNodeF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TLTopNodeF::~TLTopNodeF() = default;

void TLTopNodeF::SetTopUnit(const QString& code, const QString& name) {
    ui->Edit1->setText(code);
    ui->Edit2->setText(name);
}

QString TLTopNodeF::code() const {
    return ui->Edit1->text();
}

QString TLTopNodeF::name() const {
    return ui->Edit2->text();
}

void TLTopNodeF::Button1Click() {
    bool whole = false;
    // An empty field, or digits too long for an int, fail toInt, so the dialog stays open with
    // focus on the code.
    ui->Edit1->text().trimmed().toInt(&whole);
    if (!whole) {
        showInfo(this, "录入的代码不正确！");
        ui->Edit1->setFocus();
        return;
    }
    Confirmed = true;
    accept();
}
