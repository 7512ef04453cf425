/*
 * Runs a two-step wizard that brings students back from a movement: resumption after suspension,
 * recovery after loss, or return of lent students. Page one fills a source list from the setup's
 * query, limited to the school's classes when bySchool is set, and the user moves entries to the
 * destination list by buttons or drag and drop. With page 2 rows in the setup, Button2 embeds a
 * WizardAttributePage that gathers the attributes and runs the movement, its accept or reject
 * closing the wizard. Without them, Button6 asks the setup's question and runs the movement with
 * no attributes.
 */
#include "movements/DReClass.h"

#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "common/core/UnitCodeRange.h"
#include "movements/MovementRecords.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include "ui_DReClass.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QSqlQuery>
#include <QStyle>

namespace {

// The roles of an entry: the record's ID, name and number.
constexpr int kRecordIdRole = Qt::UserRole + 10;
// Each role is distinct, so the three values stored on column 0 never overwrite one another.
constexpr int kNameRole = Qt::UserRole + 11;
constexpr int kNumberRole = Qt::UserRole + 12;

// The attribute page runs the wizard's movement over the chosen records.
class WizardAttributePage : public AttributeGridDialog {
public:
    WizardAttributePage(const AttributeDialogSetup& setup, const MovementSelection& selection, QWidget* parent)
        : AttributeGridDialog(setup, selection, parent) {}

protected:
    // The students chosen on the wizard's first page are entries already.
    bool entriesMade() const override { return true; }
    // The batch runs over the selection's students with the typed values, today's date and the
    // chosen target; the page accepts only when no student failed, so after a failure the log is
    // shown and the page stays open.
    void runMovement(const QList<movement::AttributeValue>& values) override {
        movement::RunInput input;
        input.students = selection().students;
        input.attributes = values;
        input.today = appclock::today();
        input.target = target();
        const movement::RunResult result = runMovementBatch(this, *setup().record, input);
        showRunLog(this, result);
        if (!result.failed())
            accept();
    }
};

// Builds page 2 for one wizard: the student list is hidden, page one having shown it, and the rows
// are the date, the class to join stored as ToClass, and the note. A titleWord of 复学 gives the
// titles 复学属性 and 复学属性值.
AttributeDialogSetup pageSetup(const QString& word, const QString& titleWord, const QString& instruction,
                               const QString& dateCaption, const QString& dateColumn, const QString& question,
                               const movement::MovementRecord& record) {
    AttributeDialogSetup s;
    s.objectName = "Step2Grid";
    s.word = word;
    s.instruction = instruction;
    s.showStudents = false;
    s.column1Title = titleWord + "属性";
    s.column2Title = titleWord + "属性值";
    s.column1Width = 150;
    s.column2Width = 450;
    s.rows = {{dateCaption, dateColumn, AttributeKind::Date},
              {"编入班级", "ToClass", AttributeKind::ClassOfSchool},
              {"备注", "Note"}};
    s.badDate = "您录入的日期型数据有误，请重新录入！";
    s.question = question;
    s.record = &record;
    return s;
}

} // namespace

ReturnWizard::ReturnWizard(const ReturnWizardSetup& setup, const QString& schoolCode, QWidget* parent)
    : FormBase(this, nullptr, parent), SchoolCode(schoolCode), setup_(setup) {
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    ui->Label1->setText(setup.welcome);
    ui->Label2->setText(setup.instruction);
    ui->SourceView->setHeaderLabels(setup.sourceTitles);
    ui->DesView->setHeaderLabels(setup.destTitles);
    for (QTreeWidget* view : {ui->SourceView, ui->DesView}) {
        view->header()->setSectionsClickable(false);
        view->setColumnWidth(0, 150);
        view->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
    // Exactly one finishing button shows: Button2 leads to page 2 when the setup has page 2 rows,
    // Button6 runs the movement at once when it has none.
    const bool hasPage2 = !setup.page2.rows.isEmpty();
    ui->Button2->setVisible(hasPage2);
    ui->Button6->setVisible(!hasPage2);
    // The first button of each pair moves the chosen entries, the second all of them.
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(false); });
    connectGuarded(ui->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton1Click(true); });
    connectGuarded(ui->SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(false); });
    connectGuarded(ui->SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton3Click(true); });
    connectGuarded(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(ui->Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Escape asks first only while the destination list holds entries.
    askBeforeEscape(this, [this] { return ui->DesView->topLevelItemCount() > 0; });
    ui->PageControl1->setCurrentWidget(ui->Step1);
    FormCreate();
}

ReturnWizard::~ReturnWizard() = default;

QTreeWidget* ReturnWizard::sourceView() const {
    return ui->SourceView;
}

QTreeWidget* ReturnWizard::desView() const {
    return ui->DesView;
}

void ReturnWizard::FormCreate() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return;
    runGuarded(this, [&] {
        QVariantMap params;
        QString sql = setup_.openSql;
        // The base query already has a Where clause, so the school's unit-code condition is joined
        // with and, keeping only records whose class lies in that school.
        if (setup_.bySchool) {
            const UnitCodeRange school = unitCodeRange(SchoolCode, "Pattern");
            sql += " and (ClassID IN (Select ID From XClassStru Where " + school.condition + "))";
            params.insert(school.values);
        }
        // ORDER BY ID is appended after any school condition so the list comes in record order.
        QSqlQuery q = db::run(dml->ADOConnTeacher(), sql + " ORDER BY ID", params);
        const QIcon student = style()->standardIcon(QStyle::SP_FileIcon);
        while (q.next()) {
            auto* item = new QTreeWidgetItem(ui->SourceView);
            const QString name = q.value("Name").toString(), number = q.value("StudentNo").toString();
            // Shown as the number in brackets before the name, e.g. number 12 and name A give
            // [12]A; name and number are also kept apart in their roles.
            item->setText(0, "[" + number + "]" + name);
            item->setIcon(0, student);
            item->setData(0, kRecordIdRole, q.value("ID").toInt());
            item->setData(0, kNameRole, name);
            item->setData(0, kNumberRole, number);
            item->setText(1, q.value("SrcClass").toString());
            item->setText(2, q.value(setup_.lastColumn).toString());
        }
    });
}

void ReturnWizard::MoveSelectedItems(QTreeWidget* from, QTreeWidget* to) {
    const QList<QTreeWidgetItem*> chosen = from->selectedItems();
    if (chosen.isEmpty())
        return;
    // first ends as the lowest selected index, where the selection is put back after the move.
    int first = from->topLevelItemCount();
    for (QTreeWidgetItem* item : chosen)
        first = qMin(first, from->indexOfTopLevelItem(item));
    // Walking from the end keeps the indices of rows not yet taken unchanged, and appends the
    // moved rows to the other list in reverse order. With five rows and rows 1 and 3 selected, row
    // 3 is taken first, then row 1, and row 1 of the three left (once row 2) is selected.
    for (int i = from->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = from->topLevelItem(i);
        if (!item->isSelected())
            continue;
        to->addTopLevelItem(from->takeTopLevelItem(i));
        item->setSelected(false);
    }
    from->clearSelection();
    if (const int n = from->topLevelItemCount(); n > 0)
        from->topLevelItem(qMin(first, n - 1))->setSelected(true);
    // Both finishing buttons follow the destination list, whichever way the entries moved.
    const bool any = ui->DesView->topLevelItemCount() > 0;
    ui->Button2->setEnabled(any);
    ui->Button6->setEnabled(any);
}

void ReturnWizard::SpeedButton1Click(bool all) {
    if (all)
        ui->SourceView->selectAll();
    MoveSelectedItems(ui->SourceView, ui->DesView);
}

void ReturnWizard::SpeedButton3Click(bool all) {
    if (all)
        ui->DesView->selectAll();
    MoveSelectedItems(ui->DesView, ui->SourceView);
}

bool ReturnWizard::eventFilter(QObject* watched, QEvent* event) {
    // A list takes a drop only from the other list, which gives it its chosen entries.
    for (auto [view, other] : {std::pair{ui->SourceView, ui->DesView}, std::pair{ui->DesView, ui->SourceView}}) {
        if (watched != view->viewport())
            continue;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->source() == other)
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Drag events are consumed here, so the view's own drag handling never sees them.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() == other)
                MoveSelectedItems(other, view);
            // The drop is reported as ignored, so the dragging view does nothing more to rows that
            // MoveSelectedItems has already moved.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QList<movement::MovementStudent> ReturnWizard::chosen() const {
    QList<movement::MovementStudent> entries;
    for (int i = 0; i < ui->DesView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->DesView->topLevelItem(i);
        // Entries follow the destination list's order; the fourth field is left empty.
        entries.append({item->data(0, kRecordIdRole).toInt(), item->data(0, kNameRole).toString(),
                        item->data(0, kNumberRole).toString(), QString()});
    }
    return entries;
}

void ReturnWizard::Button2Click() {
    // Page 2 is built once, from the entries chosen at the first click; a later click does
    // nothing.
    if (page2_ || ui->DesView->topLevelItemCount() == 0)
        return;
    MovementSelection selection;
    selection.students = chosen();
    selection.schoolCode = SchoolCode;
    page2_ = new WizardAttributePage(setup_.page2, selection, ui->Step2);
    // Qt::Widget makes the dialog a child widget so it can sit in the step 2 layout.
    page2_->setWindowFlags(Qt::Widget);
    ui->step2Layout->addWidget(page2_);
    connect(page2_, &QDialog::accepted, this, &QDialog::accept);
    connect(page2_, &QDialog::rejected, this, &QDialog::reject);
    page2_->show();
    ui->PageControl1->setCurrentWidget(ui->Step2);
}

void ReturnWizard::Button6Click() {
    // No attributes are passed: this path is for setups without page 2 rows.
    if (!setup_.record || ui->DesView->topLevelItemCount() == 0)
        return;
    if (!askYesNo(this, setup_.question))
        return;
    movement::RunInput input;
    input.students = chosen();
    input.today = appclock::today();
    const movement::RunResult result = runMovementBatch(this, *setup_.record, input);
    showRunLog(this, result);
    if (!result.failed())
        accept();
}

// Resumption reads suspensions whose IsResume is not 1, limits them to the school, and leaves the
// direct question empty since page 2 asks its own.
const ReturnWizardSetup& TDReClassF::Setup() {
    static const ReturnWizardSetup s = {"DReClassF",
                                        "学生复学管理",
                                        "欢迎使用复学向导！在此向导中，您可以选择多个学生，对其进行批量复学工作。",
                                        "请在下面的列表中选择要复学的学生。",
                                        {"休学学生名单", "原班级", "休学结束时间"},
                                        {"需复学学生名单", "原班级", "休学结束时间"},
                                        "Select * From XStopClass Where (IsResume <> 1)",
                                        "EndDAte",
                                        true,
                                        &movement::resumptionRecord(),
                                        QString(),
                                        pageSetup("复学", "复学", "设置好复学属性，按确定对休学学生进行复学处理。",
                                                  "复学日期", "ResumeDate", "真的要对当前所选休学学生进行复学处理吗？",
                                                  movement::resumptionRecord())};
    return s;
}

TDReClassF::TDReClassF(const MovementSelection& selection, QWidget* parent)
    : ReturnWizard(Setup(), selection.schoolCode, parent) {}

const ReturnWizardSetup& TDcallbackF::Setup() {
    static const ReturnWizardSetup s = {
        "DcallbackF",
        "学生流失回收管理",
        "欢迎使用流失学生回收向导！在此向导中，您可以选择多个学生，对其进行回收。",
        "请在下面的列表中选择要回收的学生。",
        {"流失学生名单", "就读班级", "流失日期"},
        {"需回收学生名单", "就读班级", "流失日期"},
        "Select * From XLost Where (IsUnLost <> 1)",
        "LostDate",
        true,
        &movement::recoveryRecord(),
        QString(),
        pageSetup("流失回收", "流失学生回收", "设置好流失学生回收属性，按确定对流失学生进行回收。", "流失回收日期",
                  "UnLostDate", "真的要对当前所选流失学生进行回收吗？", movement::recoveryRecord())};
    return s;
}

TDcallbackF::TDcallbackF(const MovementSelection& selection, QWidget* parent)
    : ReturnWizard(Setup(), selection.schoolCode, parent) {}

// Return of lent students is not limited to a school and has no page 2 rows, so Button6 asks this
// question and runs the movement directly.
const ReturnWizardSetup& TDReSchoolF::Setup() {
    static const ReturnWizardSetup s = {
        "DReSchoolF",
        "借出学生返校管理",
        "欢迎使用借出学生返校向导！在此向导中，您可以选择多个学生，对其进行批量返校工作。",
        "请在下面的列表中选择要返校的学生。",
        {"借出学生名单", "在校班级", "借读学校"},
        {"需返校学生名单", "在校班级", "借读学校"},
        "Select * From XOutClassJ Where IsReSchool <> 1",
        "To",
        false,
        &movement::returnRecord(),
        "真的要对当前所选借出学生进行返校处理吗？",
        {}};
    return s;
}

// The selection is unused; an empty school code goes to the wizard, which with bySchool false
// never reads it.
TDReSchoolF::TDReSchoolF(const MovementSelection&, QWidget* parent) : ReturnWizard(Setup(), QString(), parent) {}
