#include "grades/DNewRecruit.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "grades/ExamProgress.h"
#include "grades/SignStore.h"
#include "markkeep/base/LDml.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_DNewRecruit.h"

#include <QEvent>
#include <QFocusEvent>
#include <utility>

namespace grades {

TDNewRecruitF* DNewRecruitF = nullptr;

TDNewRecruitF::TDNewRecruitF(QWidget* parent) : FormBase(this, &DNewRecruitF, parent) {
    ui->ListView2->setSourceTree(ui->TreeView1);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TDNewRecruitF::UpdateButton);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TDNewRecruitF::UpdateButton);
    connect(ui->ListView1, &StateCheckList::checksChanged, this, &TDNewRecruitF::UpdateButton);
    connect(ui->ListView1, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(ui->ListView2, &UnitListWidget::unitsChanged, this, &TDNewRecruitF::UpdateButton);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [this] { ui->ListView2->AddSelectedUnit(); });
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDNewRecruitF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->installEventFilter(this);
    runGuarded(this, [this] { FormCreate(); });
    UpdateButton();
    // A name other than the one proposed, units chosen, or states ticked other than at the opening are entries.
    askBeforeEscape(this, [this, states = CheckedStateIDs()] {
        const QString name = ui->Edit1->text();
        return (!name.isEmpty() && name != ProposedName()) || ui->ListView2->count() > 0 || CheckedStateIDs() != states;
    });
}

TDNewRecruitF::~TDNewRecruitF() {
    FreeTreeNodeData(ui->TreeView1);
}

void TDNewRecruitF::FormCreate() {
    HourglassCursor hourglass;
    ui->PageControl1->setCurrentIndex(0);
    NewSignID = -2;
    if (!markkeep::LDmlF)
        return;
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    ui->ListView1->Load(connection);
    LoadClassTree(connection, ui->TreeView1, 1);
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

bool TDNewRecruitF::CanCreate() const {
    return !ui->Edit1->text().trimmed().isEmpty() && ui->ListView2->count() > 0 &&
           !ui->ListView1->checkedIds().isEmpty();
}

QString TDNewRecruitF::CheckedStateIDs() const {
    QStringList ids;
    for (int id : ui->ListView1->checkedIds())
        ids << QString::number(id);
    return ids.join(',');
}

QString TDNewRecruitF::ProposedName() {
    return QString::number(appclock::today().year()) + QStringLiteral("年招生报名登记册");
}

void TDNewRecruitF::UpdateButton() {
    ui->Button1->setEnabled(CanCreate());
}

bool TDNewRecruitF::eventFilter(QObject* watched, QEvent* event) {
    // An empty name is proposed as this year's register, with the cursor after it and nothing selected, so that what
    // is typed next is added to it. The field takes the focus first (which selects its text when the focus comes by
    // Tab), while it is still empty; a click that gives it the focus does not then put the cursor inside the name.
    if (watched == ui->Edit1 && event->type() == QEvent::FocusIn && ui->Edit1->text().isEmpty()) {
        static_cast<QObject*>(ui->Edit1)->event(event);
        ui->Edit1->setText(ProposedName());
        proposedByClick_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        return true;
    }
    if (watched == ui->Edit1 && event->type() == QEvent::MouseButtonPress && std::exchange(proposedByClick_, false))
        return true;
    if (watched == ui->Edit1 && event->type() == QEvent::FocusOut)
        proposedByClick_ = false;
    return FormBase::eventFilter(watched, event);
}

void TDNewRecruitF::Button1Click() {
    if (!CanCreate() || !markkeep::LDmlF)
        return;
    NewSignSetup setup;
    setup.name = ui->Edit1->text().trimmed();
    setup.states = ui->ListView1->checkedIds();
    setup.unitCodes = ui->ListView2->unitCodes();
    if (SignNameExists(markkeep::LDmlF->ADOConnTeacher(), setup.name)) {
        showInfo(this, "[" + ui->Edit1->text() + QStringLiteral("] 已存在,不能创建！"));
        return;
    }

    // The work runs on a connection of its own while the windows keep painting; the buttons wait meanwhile.
    HourglassCursor hourglass;
    ui->Button1->setEnabled(false);
    ui->Button2->setEnabled(false);
    const QStringList steps = {QStringLiteral("正在保存招生报名登记册信息……"),
                               QStringLiteral("正在向招生报名登记册中写入学生信息……")};
    int id = -2;
    try {
        RunWithProgress(ProgressSink, markkeep::LDmlF->dataDatabasePath(), steps,
                        [&](const QSqlDatabase& c, Progress& progress) { id = CreateSign(c, setup, &progress); });
    } catch (...) {
        ui->Button2->setEnabled(true);
        UpdateButton();
        throw;
    }
    NewSignID = id;
    accept();
}

} // namespace grades
