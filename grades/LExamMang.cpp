/*
 * Runs the examination management window. Each open examination is an ExamPage tab that works on a
 * working copy of its score table; the copy is made when the tab opens and dropped when it closes
 * or when the window is destroyed. Toolbar commands act on the active tab. The ones that need an
 * examination are kept in examCommands_ and are enabled only while some tab is open and no wait
 * runs. Long database work runs on its own connection through RunWaiting or runLongWork. SaveClick
 * copies the working table back, and closing asks about unsaved changes first.
 */
#include "grades/LExamMang.h"
#include "grades/CentreCommands.h"

#include "common/core/CommandEdits.h"
#include "common/core/CommandGuard.h"
#include "common/core/DictColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/core/SharedRoutines.h"
#include "common/filter/LFilter.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "grades/ExamRowLists.h"
#include "grades/ExamStore.h"
#include "grades/ExamUse.h"
#include "grades/LExamNum.h"
#include "grades/LMultIpt.h"
#include "grades/LNewExam.h"
#include "grades/LOpenExam.h"
#include "grades/LSubjSet.h"
#include "grades/LTeachers.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "ui_LExamMang.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <utility>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

TLExamMangF* LExamMangF = nullptr;

namespace {

// Without the data module this is an invalid connection, which FormCreate sees as not open.
QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

QString dataPath() {
    return markkeep::LDmlF ? markkeep::LDmlF->dataDatabasePath() : QString();
}

// The caption of the unit chosen in a class tree.
QString chosenUnit(const QTreeWidget* tree) {
    // A null tree or a tree with no current node gives an empty caption.
    const QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
    return node ? node->text(0) : QString();
}

// One toolbar command: its object name, its hint, its handler, whether it needs an open
// examination, and its standard icon.
struct Command {
    const char* name;
    const char* hint;
    CommandHandler<TLExamMangF> handler;
    bool needsExam;
    QStyle::StandardPixmap image;
};

} // namespace

// ---- The window

TLExamMangF::TLExamMangF(QWidget* parent) : FormBase(this, &LExamMangF, parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetUpStatusBar(ui->StatusBar1);
    buildCommands();
    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this] { runGuarded(this, [this] { PageControl1Change(); }); });
    // Runs only after the commands are built, because FormCreate disables them.
    runGuarded(this, [this] { FormCreate(); });
}

TLExamMangF::~TLExamMangF() {
    // Tabs left open (the window ends without closing, as at an error) still drop their working tables.
    for (const ExamPage* t : pages()) {
        // A failed drop is ignored, so one tab's error neither stops the other tabs' drops nor
        // escapes the destructor.
        try {
            DropWorkingTable(dataConnection(), t->working);
        } catch (const std::exception&) {
        }
    }
}

void TLExamMangF::FormCreate() {
    FillAvailableScreen(this);
    // The commands that need an examination start off, since no tab is open yet.
    SetCommandsEnabled(false);
    const QSqlDatabase connection = dataConnection();
    if (!connection.isOpen())
        return;
    AssessmentCodes = codeValuesOfType(connection, QStringLiteral("考查成绩标准"));
}

void TLExamMangF::buildCommands() {
    // Commands with needsExam false stay usable with no tab open: new, open, help and exit.
    static const Command commands[] = {
        {"ToolButton1", "新考试…", &TLExamMangF::NewExamClick, false, QStyle::SP_FileIcon},
        {"ToolButton2", "打开考试…", &TLExamMangF::OpenExamClick, false, QStyle::SP_DialogOpenButton},
        {"ToolButton3", "关闭考试", &TLExamMangF::CloseExamClick, true, QStyle::SP_DialogCloseButton},
        {"ToolButton4", "关闭所有考试", &TLExamMangF::CloseAllClick, true, QStyle::SP_DialogDiscardButton},
        {"ToolButton5", "考试科目设置", &TLExamMangF::SubjectsClick, true, QStyle::SP_FileDialogListView},
        {"ToolButton6", "任课教师设置", &TLExamMangF::TeachersClick, true, QStyle::SP_DirHomeIcon},
        {"ToolButton7", "学生考号设置", &TLExamMangF::ExamNumbersClick, true, QStyle::SP_FileDialogInfoView},
        {"ToolButton8", "", &TLExamMangF::DeleteParticipantClick, true, QStyle::SP_TrashIcon},
        {"ToolButton9", "成绩批量录入", &TLExamMangF::BatchEntryClick, true, QStyle::SP_FileDialogDetailedView},
        {"ToolButton10", "成绩计算", &TLExamMangF::ComputeClick, true, QStyle::SP_BrowserReload},
        {"ToolButton11", "保存数据", &TLExamMangF::SaveClick, true, QStyle::SP_DialogSaveButton},
        {"ToolButton12", "数据过滤", &TLExamMangF::FilterClick, true, QStyle::SP_FileDialogContentsView},
        {"ToolButton13", "撤消数据过滤", &TLExamMangF::CancelFilterClick, true, QStyle::SP_DialogResetButton},
    };
    // The pass and fail lists are windows the program hands over at start-up: without them, no handler.
    const Command after[] = {
        {"ToolButton16", "及格学生", HasRowList(RowList::Pass) ? &TLExamMangF::PassListClick : nullptr, true,
         QStyle::SP_DialogYesButton},
        {"ToolButton17", "未及格学生", HasRowList(RowList::Fail) ? &TLExamMangF::FailListClick : nullptr, true,
         QStyle::SP_DialogNoButton},
        {"ToolButton18", "打印成绩表", &TLExamMangF::PrintClick, true, QStyle::SP_FileDialogStart},
        {"ToolButton19", "把成绩表导出到Excel中", &TLExamMangF::ExportClick, true, QStyle::SP_ArrowRight},
        {"ToolButton20", "帮助", &TLExamMangF::HelpClick, false, QStyle::SP_DialogHelpButton},
        {"ToolButton21", "退出", &QWidget::close, false, QStyle::SP_DialogCloseButton},
    };
    QToolBar* bar = ui->ToolBar1;
    auto add = [&](const Command& c) {
        QAction* a = addCentreCommand(this, bar, c.name, c.hint, c.handler, c.image);
        // An action with a null handler never joins examCommands_, so SetCommandsEnabled never
        // touches it.
        if (c.needsExam && c.handler)
            examCommands_ << a;
        return a;
    };
    for (const Command& c : commands)
        add(c);

    bar->addSeparator();
    // The enter-mode buttons sit between the two groups; choosing one stores its mode in
    // EnterMode.
    addEnterModeButtons(this, bar, "ToolButton14", "ToolButton15", [this](int mode) { EnterMode = mode; });
    bar->addSeparator();
    for (const Command& c : after)
        add(c);
    // The print button's drop-down: each item prints its own layout; the button prints the checked one, the first.
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName("PopupMenu3");
    // The layouts are numbered 0 and 1. Only the first starts checked, which matches PrintClick
    // printing layout 0.
    int layout = 0;
    for (const char* text : {"学校成绩表打印", "学校成绩单打印"}) {
        QAction* a = printMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString("PrintLayout%1").arg(layout));
        a->setCheckable(true);
        a->setChecked(layout == 0);
        // The layout is captured by value, so each item keeps its own number.
        connectGuarded(a, &QAction::triggered, this, [this, layout] { PrintGrid(layout); });
        ++layout;
    }
    // This looks the print action up by object name, relying on addCentreCommand naming each
    // action after its command.
    bar->findChild<QAction*>("ToolButton18")->setMenu(printMenu);

    // The tab menu: rebuilt each time it opens.
    tabMenu_ = new QMenu(this);
    tabMenu_->setObjectName("PopupMenu2");
    viewMenu_ = tabMenu_->addMenu(QStringLiteral("科目视图"));
    sortMenu_ = tabMenu_->addMenu(QStringLiteral("排序方式"));
    tabMenu_->addSeparator();
    // Each menu item triggers the toolbar action of the same command and copies its enabled state,
    // both now and on every change, so the menu never offers a command the toolbar has turned off.
    auto item = [&](const char* text, const char* command) {
        QAction* a = tabMenu_->addAction(QString::fromUtf8(text));
        QAction* source = bar->findChild<QAction*>(command);
        connect(a, &QAction::triggered, source, &QAction::trigger);
        connect(source, &QAction::changed, a, [a, source] { a->setEnabled(source->isEnabled()); });
        a->setEnabled(source->isEnabled());
        return a;
    };
    item("新建考试…(&N)", "ToolButton1");
    item("打开考试…(&O)", "ToolButton2");
    tabMenu_->addSeparator();
    item("关闭考试(&C)", "ToolButton3");
    item("关闭所有考试(&A)", "ToolButton4");
    tabMenu_->addSeparator();
    open_edits::addWindowKeys(this, item("保存数据(&S)", "ToolButton11"), QKeySequence(Qt::CTRL | Qt::Key_S));
    tabMenu_->addSeparator();
    item("打印成绩单(&P)", "ToolButton18");
    // The view and sort submenus are filled for the active tab just before the menu shows.
    connect(tabMenu_, &QMenu::aboutToShow, this, &TLExamMangF::FillTabMenu);
}

void TLExamMangF::SetCommandsEnabled(bool enabled) {
    for (QAction* a : examCommands_)
        a->setEnabled(enabled);
}

// Runs work on a connection of its own to the data database while the window keeps painting. Nothing that acts on the
// rows runs meanwhile: the commands, the tabs and the grids' edits wait, the window stays open, and a node chosen in a
// tree is read once the wait has ended (the last one chosen wins).
void TLExamMangF::RunWaiting(const std::function<void(const QSqlDatabase&)>& work) {
    // Nested waits are counted in waits_, and only the outermost one enters and leaves the waiting
    // state. The destructor also runs while an exception unwinds, so a failed work still ends the
    // wait.
    struct Wait {
        TLExamMangF& window;
        explicit Wait(TLExamMangF& w) : window(w) {
            if (window.waits_++ == 0)
                window.SetWaiting(true);
        }
        ~Wait() {
            if (--window.waits_ == 0)
                window.SetWaiting(false);
        }
    } wait(*this);
    const QString path = dataPath();
    runWhileHandlingEvents([&](Progress&) { RunOnOwnConnection(path, work); });
}

void TLExamMangF::SetWaiting(bool waiting) {
    // The examination commands come back only when a tab is open.
    SetCommandsEnabled(!waiting && ui->PageControl1->count() > 0);
    for (const char* name : {"ToolButton1", "ToolButton2"})
        ui->ToolBar1->findChild<QAction*>(name)->setEnabled(!waiting);
    ui->PageControl1->tabBar()->setEnabled(!waiting);
    bool chosen = false;
    for (ExamPage* t : pages()) {
        t->HoldEdits(waiting);
        // Notes whether any tab had a unit chosen during the wait.
        chosen = chosen || t->unitChosen;
    }
    // After the command that waited has finished.
    if (!waiting && chosen)
        QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { ApplyChosenUnits(); }); });
}

void TLExamMangF::ApplyChosenUnits() {
    for (const int id : OpenExamIDs())
        if (ExamPage* t = tab(id); t && t->unitChosen && waits_ == 0) {
            t->unitChosen = false;
            t->TreeChange(t->tree->currentItem());
        }
}

QList<int> TLExamMangF::OpenExamIDs() const {
    QList<int> ids;
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ids << ui->PageControl1->widget(i)->property("Tag").toInt();
    return ids;
}

QList<ExamPage*> TLExamMangF::pages() const {
    QList<ExamPage*> open;
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        if (auto* page = qobject_cast<ExamPage*>(ui->PageControl1->widget(i)))
            open << page;
    return open;
}

ExamPage* TLExamMangF::tab(int examId) const {
    for (ExamPage* t : pages())
        if (t->exam.ID == examId)
            return t;
    return nullptr;
}

ExamPage* TLExamMangF::activeTab() const {
    return qobject_cast<ExamPage*>(ui->PageControl1->currentWidget());
}

void TLExamMangF::PopupTabMenu(const QPoint& global) {
    tabMenu_->popup(global);
}

QString TLExamMangF::CurrentWorkingTable() const {
    const ExamPage* t = activeTab();
    return t ? t->working : QString();
}

bool TLExamMangF::CurrentChanged() const {
    const ExamPage* t = activeTab();
    return t && t->changed;
}

void TLExamMangF::SetCurrentChanged(bool changed) {
    if (ExamPage* t = activeTab())
        t->changed = changed;
}

// ---- Opening

void TLExamMangF::showEvent(QShowEvent* event) {
    FormBase::showEvent(event);
    if (activated_)
        return;
    // activated_ makes the open dialog appear only on the first show. The zero timer lets the
    // window finish showing before the dialog opens.
    activated_ = true;
    QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { OpenExamClick(); }); });
}

void TLExamMangF::OpenExamClick() {
    // -2 means nothing was chosen. The dialog reports -1 to ask for a new examination and an ID of
    // 0 or more to open one.
    int chosen = -2;
    {
        TLOpenExamF dialog(this);
        dialog.OpenExamIDs = OpenExamIDs();
        dialog.exec();
        chosen = dialog.ChosenExamID;
    }
    if (chosen == -1)
        NewExamClick();
    else if (chosen >= 0)
        OpenExam(chosen);
}

void TLExamMangF::NewExamClick() {
    int id = -2;
    {
        TLNewExamF dialog(this);
        dialog.ProgressSink = this;
        dialog.exec();
        id = dialog.NewExamID;
    }
    if (id >= 0)
        OpenExam(id);
}

void TLExamMangF::OpenExam(int examId) {
    // An examination that is already open is only brought to the front, so it never gets a second
    // working table.
    if (ExamPage* open = tab(examId)) {
        ui->PageControl1->setCurrentWidget(open);
        return;
    }
    const QSqlDatabase connection = dataConnection();
    const TExamInfo exam = FindExamInfo(connection, examId);
    // An ID of -2 means the examination was not found.
    if (exam.ID == -2)
        return;
    // The examination is this program's to change while its tab is open; one that another program has open is
    // shown read-only, so that neither saves its copy of the scores over the other's.
    auto use = markExamUse(this, dataPath(), examId);
    const QString holder = use->holder();
    const bool readOnly = use->usedElsewhere();
    {
        HourglassCursor hourglass;
        const QString table = exam.GradeTableName;
        markkeep::QuotedGradeTable(examId, table); // refuses a row that names a table not its own
        const QString working = WorkingTableName(table);
        RunWaiting([&](const QSqlDatabase& c) { CreateWorkingTable(c, table, working); });
        try {
            BuildExamTab(exam, std::move(use));
        } catch (...) {
            DropWorkingTable(connection, working);
            throw;
        }
    }
    // The read-only notice comes after the tab is up.
    if (readOnly)
        showInfo(this, examReadOnlyText(exam.ExamName, holder));
}

// When another program holds the tab's examination, this tells the user who holds it and returns
// true; the commands that change rows stop there.
bool TLExamMangF::RefusedHere(const ExamPage& t) {
    if (!t.UsedElsewhere())
        return false;
    showInfo(this, examReadOnlyText(t.exam.ExamName, t.use->holder()));
    return true;
}

void TLExamMangF::BuildExamTab(const TExamInfo& exam, std::unique_ptr<ExamUse> use) {
    ExamPageHost& host = *this;
    // The page stays owned by the unique_ptr until addTab takes it, so a throw from ReadSubjects
    // frees it.
    auto owned = std::make_unique<ExamPage>(exam, host);
    ExamPage* t = owned.get();
    t->HoldUse(std::move(use));
    t->ReadSubjects();
    {
        // Signals are blocked while the tab is added, and PageControl1Change then runs once by
        // hand, before the tree loads.
        const QSignalBlocker blocker(ui->PageControl1);
        ui->PageControl1->addTab(owned.release(), exam.ExamName);
        ui->PageControl1->setCurrentWidget(t);
    }
    PageControl1Change();
    t->LoadTree();
    ui->PageControl1->setVisible(true);
    SetCommandsEnabled(true);
}

// ---- Tabs and units

void TLExamMangF::PageControl1Change() {
    ExamPage* t = activeTab();
    // With no tab, the shared current pointers are cleared, so commands that use them find
    // nothing.
    if (!t) {
        CurrentExam = TExamInfo();
        CurrentQuery = nullptr;
        CurrentGrid = nullptr;
        CurrentTree = nullptr;
        return;
    }
    CurrentQuery = t->set;
    CurrentGrid = t->grid;
    CurrentTree = t->tree;
    // Examination info is read fresh from the database, falling back to the tab's copy when the
    // row is gone.
    CurrentExam = FindExamInfo(dataConnection(), t->exam.ID);
    if (CurrentExam.ID == -2)
        CurrentExam = t->exam;
    HasHomeAddress = t->hasAddress;
    // The count shows only once the tab has loaded its rows.
    if (t->opened)
        ShowStudentCount();
}

void TLExamMangF::ShowStudentCount() {
    const ExamPage* t = activeTab();
    if (!t)
        return;
    // For example, a node text of Class 1 with 42 rows shows [Class 1] 有 [42] 个学生。
    statusText_->setText("[" + t->nodeText + QStringLiteral("] 有 [") + QString::number(t->set->rowCount()) +
                         QStringLiteral("] 个学生。"));
}

bool TLExamMangF::PostCurrentRow() {
    ExamPage* t = activeTab();
    // With no tab there is no row to post, and that counts as success.
    return !t || t->PostCurrentRow();
}

// ---- The tab menu

void TLExamMangF::FillTabMenu() {
    viewMenu_->clear();
    sortMenu_->clear();
    ExamPage* t = activeTab();
    // While waiting, the submenus stay off, since changing the view or the sort acts on the rows.
    viewMenu_->setEnabled(t && waits_ == 0);
    sortMenu_->setEnabled(t && waits_ == 0);
    if (t)
        t->FillMenus(viewMenu_, sortMenu_);
}

// ---- Commands

void TLExamMangF::DeleteParticipantClick() {
    if (ExamPage* t = activeTab(); t && !RefusedHere(*t))
        t->DeleteCurrentRow();
}

void TLExamMangF::ComputeClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened || RefusedHere(*t))
        return;
    if (showMessageBox(this, QStringLiteral("提示"), QStringLiteral("您真的要对当前考试成绩进行计算吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return;
    // The pending edit is posted first, so the computation sees it.
    if (!PostCurrentRow())
        return;
    HourglassCursor hourglass;
    // The subjects are read again, since the subject settings may have changed them.
    t->subjects = ExamSubjects(dataConnection(), t->exam.ID);
    const QString path = dataPath();
    runLongWork(this, QStringLiteral("正在计算成绩……"), [&](Progress&) {
        RunOnOwnConnection(path,
                           [&](const QSqlDatabase& c) { ComputeScores(c, t->working, t->subjects, t->UnitCode()); });
    });
    // The computed scores exist only in the working table, so the rows reload and the tab is
    // marked as changed until it is saved.
    t->LoadRows();
    t->changed = true;
}

bool TLExamMangF::SaveClick() {
    ExamPage* t = activeTab();
    if (!t)
        return true;
    if (RefusedHere(*t))
        return false;
    if (!PostCurrentRow()) // the row being edited is saved with the rest
        return false;
    // With nothing changed, no save runs; the status line says so and the method reports success.
    if (!t->changed) {
        statusText_->setText(QStringLiteral("数据没有更改，不用保存。"));
        return true;
    }
    try {
        HourglassCursor hourglass;
        const QString path = dataPath();
        runLongWork(this, QStringLiteral("正在保存数据……"), [&](Progress&) {
            RunOnOwnConnection(path,
                               [&](const QSqlDatabase& c) { SaveWorkingTable(c, t->exam.GradeTableName, t->working); });
        });
    } catch (const std::exception& e) {
        showApplicationError(this, e);
        return false;
    }
    t->changed = false;
    // The status line shows the tab's count again, in place of what an earlier save without changes said.
    ShowStudentCount();
    return true;
}

bool TLExamMangF::SaveOrLetGo(QWidget* over, QMessageBox::StandardButtons buttons) {
    ExamPage* t = activeTab();
    if (!t || !t->changed)
        return true;
    // Escape on the question (or its close button), as its 取消 where it has one, keeps the tab with its work: only
    // No drops the changes.
    const auto answer = showMessageBox(over, QStringLiteral("提示"),
                                       "[" + ui->PageControl1->tabText(ui->PageControl1->currentIndex()) +
                                           QStringLiteral("] 数据已更改，要保存吗？"),
                                       MsgIcon::Question, buttons, QMessageBox::NoButton, QMessageBox::Cancel);
    // Cancel keeps the tab and returns false, No drops the changes and returns true, and Yes
    // returns whatever SaveClick returns.
    return answer != QMessageBox::Cancel && (answer != QMessageBox::Yes || SaveClick());
}

bool TLExamMangF::CloseExamClick() {
    ExamPage* t = activeTab();
    if (!t)
        return true;
    if (!PostCurrentRow() || !SaveOrLetGo(this, QMessageBox::Yes | QMessageBox::No))
        return false;
    const int index = ui->PageControl1->currentIndex();
    const QString working = t->working;
    {
        const QSignalBlocker blocker(ui->PageControl1);
        // The tab is removed and freed while signals are blocked, and PageControl1Change then runs
        // once below.
        ui->PageControl1->removeTab(index);
        delete t;
        // The second page after the closed one becomes active.
        if (const int left = ui->PageControl1->count(); left > 0)
            ui->PageControl1->setCurrentIndex((index + 1) % left);
    }
    PageControl1Change();
    const bool any = ui->PageControl1->count() > 0;
    ui->PageControl1->setVisible(any);
    SetCommandsEnabled(any);
    if (!any)
        statusText_->setText(QStringLiteral("就绪。"));
    // The working table is dropped only after its tab is gone.
    DropWorkingTable(dataConnection(), working);
    return true;
}

void TLExamMangF::SubjectsClick() {
    ExamPage* t = activeTab();
    if (!t || RefusedHere(*t))
        return;
    // The row being edited is one of the changes the subjects' save would drop.
    if (!PostCurrentRow())
        return;
    bool saved = false;
    {
        TLSubjSetF form(this);
        form.LoadSubjects(CurrentExam);
        // A save makes the working copy anew from the score table: before it, the clerk says what becomes of the
        // changes not saved, as when he closes the examination, and may keep them with 取消 too.
        form.BeforeSave = [this](QWidget* over) {
            return SaveOrLetGo(over, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        };
        form.exec();
        saved = form.Saved;
    }
    if (!saved)
        return;
    // The working copy follows the saved score table; the changes that were not saved, the clerk let go.
    HourglassCursor hourglass;
    // A new working copy is made from the saved score table on a wait.
    RunWaiting([&](const QSqlDatabase& c) { CreateWorkingTable(c, t->exam.GradeTableName, t->working); });
    t->changed = false;
    // The subjects are read again before the rows load, since the save may have changed the
    // columns.
    t->ReadSubjects();
    HasHomeAddress = t->hasAddress;
    t->LoadRows();
}

void TLExamMangF::TeachersClick() {
    ExamPage* t = activeTab();
    if (!t || RefusedHere(*t))
        return;
    TLTeachersF form(this);
    form.LoadExam(CurrentExam);
    form.exec();
}

void TLExamMangF::BatchEntryClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened || RefusedHere(*t))
        return;
    if (!PostCurrentRow()) // the grid's pending edit reaches the working table before the batch writes there
        return;
    ScoreBatchSource source;
    source.rows = t->set;
    source.workingTable = t->working;
    source.subjects = ExamSubjects(dataConnection(), t->exam.ID);
    // Whatever the batch writes shows after a reload and marks the tab as changed.
    source.reload = [this, t] {
        t->LoadRows();
        t->changed = true;
    };
    TLMultIptF wizard(source, this);
    wizard.exec();
}

void TLExamMangF::HelpClick() {
    RunHelpCommand(this);
}

void TLExamMangF::ExamNumbersClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened || RefusedHere(*t))
        return;
    if (!PostCurrentRow())
        return;
    bool generated = false;
    {
        TLExamNumF wizard(this);
        wizard.Exam = CurrentExam;
        wizard.WorkingTable = t->working;
        wizard.ProgressSink = this;
        wizard.exec();
        generated = wizard.NumbersGenerated;
    }
    // When the wizard made no numbers, the rows are left as they are.
    if (!generated)
        return;
    t->LoadRows();
    t->changed = true;
}

void TLExamMangF::ExportClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened)
        return;
    // An empty row set is refused before any export starts.
    if (t->set->isEmpty()) {
        showInfo(this, QStringLiteral("没有可导出的数据！"));
        return;
    }
    ExportGridToExcel(this, t->grid);
}

void TLExamMangF::PassListClick() {
    // Uses the shared current pointers that PageControl1Change keeps for the active tab.
    OpenRowList(this, RowList::Pass, CurrentQuery, chosenUnit(CurrentTree), CurrentExam.ID);
}

void TLExamMangF::FailListClick() {
    OpenRowList(this, RowList::Fail, CurrentQuery, chosenUnit(CurrentTree), CurrentExam.ID);
}

void TLExamMangF::PrintClick() {
    PrintGrid(0);
}

void TLExamMangF::PrintGrid(int layoutKind) {
    ExamPage* t = activeTab();
    if (!t || !t->opened)
        return;
    if (t->set->isEmpty()) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    // The visible columns in the order the grid shows them.
    QStringList fields, titles;
    // Fills the two lists in matching order.
    t->ShownColumns(fields, titles);
    TLRepGridF report(this);
    report.SetLayoutKind(layoutKind);
    report.SaveOnClose = true;
    report.RepFileName = (markkeep::LDmlF ? markkeep::LDmlF->ReportsDir : QString()) + "Exams.rep";
    report.PrepareReport(QStringLiteral("报表管理器 -- ") + CurrentExam.ExamName, 0, t->model, fields, titles);
    report.RepInfo->TitleText = CurrentExam.ExamName;
    report.exec();
}

void TLExamMangF::FilterClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened)
        return;
    // Each score table has its own filter file.
    const QString file = t->exam.GradeTableName + "Temp.Flt";
    const std::optional<FilterCondition> filter = RunFilterDialog(this, filter_builder::gridFields(t->grid), file);
    // A cancelled dialog returns no condition and leaves the rows alone.
    if (!filter)
        return;
    // The edit is posted only after a filter is chosen, just before the rows reload.
    if (!PostCurrentRow())
        return;
    t->filter = *filter;
    t->LoadRows();
}

void TLExamMangF::CancelFilterClick() {
    ExamPage* t = activeTab();
    if (!t || !t->opened)
        return;
    if (!PostCurrentRow())
        return;
    // An empty condition shows all rows again.
    t->filter = FilterCondition();
    t->LoadRows();
}

void TLExamMangF::CloseAllClick() {
    // The count is taken first. Each close removes the active tab, so that many calls close every
    // tab, and the first refusal stops the rest.
    const int pages = ui->PageControl1->count();
    for (int i = 0; i < pages; ++i)
        if (!CloseExamClick())
            return;
}

void TLExamMangF::closeEvent(QCloseEvent* event) {
    // The tabs stay while the window waits for their rows.
    if (waits_ > 0) {
        event->ignore();
        return;
    }
    // closingAll_ stops a nested close request from running CloseAllClick a second time.
    if (!closingAll_) {
        closingAll_ = true;
        runGuarded(this, [this] { CloseAllClick(); });
        closingAll_ = false;
    }
    // A tab that stays (its save question left with Escape, or its save failed) keeps the window open.
    if (ui->PageControl1->count() > 0)
        event->ignore();
    else
        FormBase::closeEvent(event);
}

void TLExamMangF::reject() {
    // Escape goes through close, so the same save questions apply, and close reports false when
    // the event was ignored.
    if (close())
        FormBase::reject();
}

} // namespace grades
