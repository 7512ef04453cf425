#include "grades/LExamMang.h"
#include "grades/CentreCommands.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/core/SharedRoutines.h"
#include "common/filter/LFilter.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "grades/ExamStore.h"
#include "grades/LExamNum.h"
#include "grades/LMultIpt.h"
#include "grades/LNewExam.h"
#include "grades/LOpenExam.h"
#include "grades/LSubjSet.h"
#include "grades/LTeachers.h"
#include "grades/ScoreEntry.h"
#include "markkeep/base/LDml.h"
#include "platform/ChineseOrder.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "ui_LExamMang.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <optional>
#include <utility>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

TLExamMangF* LExamMangF = nullptr;

namespace {

// The colour of the columns that are shown but not entered.
const QColor kFixedColumnColour(228, 230, 204);
const QString kSortDefault = QStringLiteral("StudentNo ASC");
// The CodeKind of a class in the class structure.
constexpr int kClassKind = 1;
// The rows read first when a unit above a class opens: more than a screen shows.
constexpr int kFirstScreenRows = 60;

QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

QString dataPath() {
    return markkeep::LDmlF ? markkeep::LDmlF->dataDatabasePath() : QString();
}

// The score model: the fixed columns coloured, every cell left-aligned.
class ScoreModel : public DataSetModel {
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole) {
            const QString field = fieldName(index.column());
            if (field == "StudentNo" || field == "Name" || field == "HomeAddress")
                return kFixedColumnColour;
            return QVariant();
        }
        return DataSetModel::data(index, role);
    }
};

// The editor of a cell: only digits and the point where the column takes numbers (numeric(column) says so).
class ScoreDelegate : public PickListDelegate {
public:
    ScoreDelegate(std::function<bool(int)> numeric, QObject* parent)
        : PickListDelegate(parent), numeric_(std::move(numeric)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = PickListDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && numeric_(index.column()))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), line));
        return editor;
    }

private:
    std::function<bool(int)> numeric_;
};

RowListOpener passListOpener;
RowListOpener failListOpener;

struct Command {
    const char* name;
    const char* hint;
    void (TLExamMangF::*handler)();
    bool needsExam;
    QStyle::StandardPixmap image;
};

} // namespace

struct TLExamMangF::ExamTab {
    TExamInfo exam;
    QString working;
    QList<TSubjectInfo> subjects;
    bool hasAddress = false;
    QWidget* page = nullptr;
    QTreeWidget* tree = nullptr;
    QSplitter* splitter = nullptr;
    ScoreGrid* grid = nullptr;
    DataSet* set = nullptr;
    ScoreModel* model = nullptr;
    QString unitCode;
    int unitKind = kClassKind; // the CodeKind of the unit's node
    QString nodeText;
    QString sortText;
    bool opened = false;    // rows were loaded
    bool changed = false;   // the changed flag
    FilterCondition filter; // the data filter on top of the unit, until the unit changes or it is cancelled
    // A node chosen in the tree while the window waited: read once the wait has ended.
    bool unitChosen = false;
    // The grid's edit triggers, kept while the window waits and the grid takes no edits.
    std::optional<QAbstractItemView::EditTriggers> heldEdits;
};

// ---- The grid

void ScoreGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous); // commits an open editor first
    if (onCurrentChanged)
        onCurrentChanged(current, previous);
}

void ScoreGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // The delegate ends an edit with this hint when Enter is pressed in the editor.
    if (hint == QAbstractItemDelegate::SubmitModelCache && onEnter)
        onEnter();
}

void ScoreGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in an editor reaches here too; the editor's end moves the cursor then.
        if (state() != QAbstractItemView::EditingState && onEnter)
            onEnter();
        return;
    }
    if (onKey && onKey(event))
        return;
    QTableView::keyPressEvent(event);
}

// ---- The window

TLExamMangF::TLExamMangF(QWidget* parent) : FormBase(this, &LExamMangF, parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetUpStatusBar(ui->StatusBar1);
    buildCommands();
    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this] { runGuarded(this, [this] { PageControl1Change(); }); });
    runGuarded(this, [this] { FormCreate(); });
}

TLExamMangF::~TLExamMangF() {
    // Tabs left open (the window ends without closing, as at an error) still drop their working tables.
    for (const auto& t : tabs_) {
        try {
            DropWorkingTable(dataConnection(), t->working);
        } catch (const std::exception&) {
        }
        FreeTreeNodeData(t->tree);
    }
}

void TLExamMangF::FormCreate() {
    if (QScreen* s = screen())
        setGeometry(QRect(QPoint(0, 0), s->availableSize()));
    SetCommandsEnabled(false);
    const QSqlDatabase connection = dataConnection();
    if (!connection.isOpen())
        return;
    QSqlQuery q =
        db::run(connection, "Select CodeValue From XCodeData where CodeTypeName = :T and CodeValue <> '#Keep Kind#'",
                {{"T", QStringLiteral("考查成绩标准")}});
    while (q.next())
        AssessmentCodes << q.value(0).toString();
}

void TLExamMangF::buildCommands() {
    // Commands without a handler belong to windows that are not in the program yet: they stay disabled.
    static const Command commands[] = {
        {"ToolButton1", "新考试…", &TLExamMangF::NewExamClick, false, QStyle::SP_FileIcon},
        {"ToolButton2", "打开考试…", &TLExamMangF::OpenExamClick, false, QStyle::SP_DialogOpenButton},
        {"ToolButton3", "关闭考试", nullptr, true, QStyle::SP_DialogCloseButton},
        {"ToolButton4", "关闭所有考试", &TLExamMangF::CloseAllClick, true, QStyle::SP_DialogDiscardButton},
        {"ToolButton5", "考试科目设置", &TLExamMangF::SubjectsClick, true, QStyle::SP_FileDialogListView},
        {"ToolButton6", "任课教师设置", &TLExamMangF::TeachersClick, true, QStyle::SP_DirHomeIcon},
        {"ToolButton7", "学生考号设置", &TLExamMangF::ExamNumbersClick, true, QStyle::SP_FileDialogInfoView},
        {"ToolButton8", "", &TLExamMangF::DeleteParticipantClick, true, QStyle::SP_TrashIcon},
        {"ToolButton9", "成绩批量录入", &TLExamMangF::BatchEntryClick, true, QStyle::SP_FileDialogDetailedView},
        {"ToolButton10", "成绩计算", &TLExamMangF::ComputeClick, true, QStyle::SP_BrowserReload},
        {"ToolButton11", "保存数据", nullptr, true, QStyle::SP_DialogSaveButton},
        {"ToolButton12", "数据过滤", &TLExamMangF::FilterClick, true, QStyle::SP_FileDialogContentsView},
        {"ToolButton13", "撤消数据过滤", &TLExamMangF::CancelFilterClick, true, QStyle::SP_DialogResetButton},
    };
    static const Command after[] = {
        {"ToolButton16", "及格学生", &TLExamMangF::PassListClick, true, QStyle::SP_DialogYesButton},
        {"ToolButton17", "未及格学生", &TLExamMangF::FailListClick, true, QStyle::SP_DialogNoButton},
        {"ToolButton18", "打印成绩表", &TLExamMangF::PrintClick, true, QStyle::SP_FileDialogStart},
        {"ToolButton19", "把成绩表导出到Excel中", &TLExamMangF::ExportClick, true, QStyle::SP_ArrowRight},
        {"ToolButton20", "帮助", &TLExamMangF::HelpClick, false, QStyle::SP_DialogHelpButton},
        {"ToolButton21", "退出", nullptr, false, QStyle::SP_DialogCloseButton},
    };
    QToolBar* bar = ui->ToolBar1;
    auto add = [&](const Command& c) {
        QAction* a = addCentreCommand(this, bar, c.name, c.hint, c.handler, c.image);
        if (c.needsExam)
            examCommands_ << a;
        return a;
    };
    for (const Command& c : commands)
        add(c);
    // Closing and saving tell whether they succeeded; the buttons ignore it.
    QAction* closeOne = bar->findChild<QAction*>("ToolButton3");
    closeOne->setProperty("hasHandler", true);
    connectGuarded(closeOne, &QAction::triggered, this, [this] { CloseExamClick(); });
    QAction* save = bar->findChild<QAction*>("ToolButton11");
    save->setProperty("hasHandler", true);
    connectGuarded(save, &QAction::triggered, this, [this] { SaveClick(); });

    bar->addSeparator();
    addEnterModeButtons(this, bar, "ToolButton14", "ToolButton15", [this](int mode) { EnterMode = mode; });
    bar->addSeparator();
    for (const Command& c : after)
        add(c);
    for (const auto& [name, opener] : {std::pair{"ToolButton16", &passListOpener}, {"ToolButton17", &failListOpener}})
        if (!*opener) {
            QAction* a = bar->findChild<QAction*>(name);
            a->setProperty("hasHandler", false);
            a->setEnabled(false);
        }
    // The print button's drop-down: each item prints its own layout; the button prints the checked one, the first.
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName("PopupMenu3");
    int layout = 0;
    for (const char* text : {"学校成绩表打印", "学校成绩单打印"}) {
        QAction* a = printMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString("PrintLayout%1").arg(layout));
        a->setCheckable(true);
        a->setChecked(layout == 0);
        connectGuarded(a, &QAction::triggered, this, [this, layout] { PrintGrid(layout); });
        ++layout;
    }
    bar->findChild<QAction*>("ToolButton18")->setMenu(printMenu);
    QAction* exit = bar->findChild<QAction*>("ToolButton21");
    exit->setEnabled(true);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // The tab menu: rebuilt each time it opens.
    tabMenu_ = new QMenu(this);
    tabMenu_->setObjectName("PopupMenu2");
    viewMenu_ = tabMenu_->addMenu(QStringLiteral("科目视图"));
    sortMenu_ = tabMenu_->addMenu(QStringLiteral("排序方式"));
    tabMenu_->addSeparator();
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
    QAction* saveItem = item("保存数据(&S)", "ToolButton11");
    saveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction(saveItem);
    tabMenu_->addSeparator();
    item("打印成绩单(&P)", "ToolButton18");
    connect(tabMenu_, &QMenu::aboutToShow, this, &TLExamMangF::FillTabMenu);
}

void TLExamMangF::SetCommandsEnabled(bool enabled) {
    for (QAction* a : examCommands_)
        a->setEnabled(enabled && a->property("hasHandler").toBool());
}

// Runs work on a connection of its own to the data database while the window keeps painting. Nothing that acts on the
// rows runs meanwhile: the commands, the tabs and the grids' edits wait, the window stays open, and a node chosen in a
// tree is read once the wait has ended (the last one chosen wins).
void TLExamMangF::runOnWorker(const std::function<void(const QSqlDatabase&)>& work) {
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
    SetCommandsEnabled(!waiting && ui->PageControl1->count() > 0);
    for (const char* name : {"ToolButton1", "ToolButton2"})
        ui->ToolBar1->findChild<QAction*>(name)->setEnabled(!waiting);
    ui->PageControl1->tabBar()->setEnabled(!waiting);
    bool chosen = false;
    for (const auto& t : tabs_) {
        if (waiting) {
            t->heldEdits = t->grid->editTriggers();
            t->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (t->heldEdits) {
            t->grid->setEditTriggers(*std::exchange(t->heldEdits, std::nullopt));
        }
        chosen = chosen || t->unitChosen;
    }
    // After the command that waited has finished.
    if (!waiting && chosen)
        QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { ApplyChosenUnits(); }); });
}

void TLExamMangF::ApplyChosenUnits() {
    for (const int id : OpenExamIDs())
        if (ExamTab* t = tab(id); t && t->unitChosen && waits_ == 0) {
            t->unitChosen = false;
            TreeChange(*t, t->tree->currentItem());
        }
}

QList<int> TLExamMangF::OpenExamIDs() const {
    QList<int> ids;
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        ids << ui->PageControl1->widget(i)->property("Tag").toInt();
    return ids;
}

TLExamMangF::ExamTab* TLExamMangF::tab(int examId) const {
    for (const auto& t : tabs_)
        if (t->exam.ID == examId)
            return t.get();
    return nullptr;
}

TLExamMangF::ExamTab* TLExamMangF::activeTab() const {
    QWidget* page = ui->PageControl1->currentWidget();
    return page ? tab(page->property("Tag").toInt()) : nullptr;
}

QString TLExamMangF::CurrentWorkingTable() const {
    const ExamTab* t = activeTab();
    return t ? t->working : QString();
}

QList<TSubjectInfo> TLExamMangF::CurrentSubjects() const {
    const ExamTab* t = activeTab();
    return t ? t->subjects : QList<TSubjectInfo>();
}

bool TLExamMangF::CurrentChanged() const {
    const ExamTab* t = activeTab();
    return t && t->changed;
}

void TLExamMangF::SetCurrentChanged(bool changed) {
    if (ExamTab* t = activeTab())
        t->changed = changed;
}

// ---- Opening

void TLExamMangF::showEvent(QShowEvent* event) {
    FormBase::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { OpenExamClick(); }); });
}

void TLExamMangF::OpenExamClick() {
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
    if (ExamTab* open = tab(examId)) {
        ui->PageControl1->setCurrentWidget(open->page);
        return;
    }
    const QSqlDatabase connection = dataConnection();
    const TExamInfo exam = FindExamInfo(connection, examId);
    if (exam.ID == -2)
        return;
    HourglassCursor hourglass;
    const QString table = exam.GradeTableName;
    markkeep::QuotedGradeTable(examId, table); // refuses a row that names a table not its own
    const QString working = WorkingTableName(table);
    runOnWorker([&](const QSqlDatabase& c) { CreateWorkingTable(c, table, working); });
    try {
        BuildExamTab(exam);
    } catch (...) {
        DropWorkingTable(connection, working);
        throw;
    }
}

void TLExamMangF::BuildExamTab(const TExamInfo& exam) {
    const QSqlDatabase connection = dataConnection();
    auto owned = std::make_unique<ExamTab>();
    ExamTab& t = *owned;
    t.exam = exam;
    t.working = WorkingTableName(exam.GradeTableName);
    t.subjects = ExamSubjects(connection, exam.ID);
    t.hasAddress = db::columnNames(connection, exam.GradeTableName).contains("HomeAddress", Qt::CaseInsensitive);
    t.sortText = kSortDefault;

    const QString n = QString::number(exam.ID);
    t.page = new QWidget;
    t.page->setObjectName("ExamTabSheet" + n);
    t.page->setProperty("Tag", exam.ID);
    t.page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t.page, &QWidget::customContextMenuRequested, this,
            [this, page = t.page](const QPoint& at) { tabMenu_->popup(page->mapToGlobal(at)); });
    auto* layout = new QHBoxLayout(t.page);
    layout->setContentsMargins(0, 0, 0, 0);
    t.splitter = new QSplitter(t.page);
    t.splitter->setObjectName("ExamSplitter" + n);
    layout->addWidget(t.splitter);
    t.tree = new QTreeWidget(t.splitter);
    t.tree->setObjectName("ExamTreeView" + n);
    t.tree->setHeaderHidden(true);
    t.tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t.tree, &QWidget::customContextMenuRequested, this,
            [this, tree = t.tree](const QPoint& at) { tabMenu_->popup(tree->viewport()->mapToGlobal(at)); });
    t.set = new DataSet(t.page);
    t.set->setObjectName("ExamDataSet" + n);
    t.model = new ScoreModel(t.set, t.page);
    t.grid = new ScoreGrid(t.splitter);
    t.grid->setObjectName("ExamDBGrid" + n);
    t.grid->setModel(t.model);
    t.grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t.grid, &QWidget::customContextMenuRequested, this,
            [this, grid = t.grid](const QPoint& at) { tabMenu_->popup(grid->viewport()->mapToGlobal(at)); });
    t.grid->setItemDelegate(new ScoreDelegate(
        [this, &t](int column) { return LoadSubjectInfo(t, t.model->fieldName(column)).SubjectKind != 1; }, t.grid));
    t.grid->setEditTriggers(exam.ExamOvered ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                                  QAbstractItemView::EditKeyPressed);
    t.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    t.grid->horizontalHeader()->setSectionsMovable(true);
    t.grid->verticalHeader()->hide();
    t.splitter->setStretchFactor(1, 1);
    t.splitter->setSizes({250, 1000});
    // A change of the current cell can come inside an editor's close (Enter moves on from there): its messages and
    // an error's box wait for the end of that event.
    t.grid->onCurrentChanged = [this, &t](const QModelIndex& c, const QModelIndex& p) {
        runGuardedInEvent(this, [&] { GridCurrentChanged(t, c, p); });
    };
    t.grid->onEnter = [this, &t] { runGuarded(this, [&] { GridEnter(t); }); };
    t.grid->onKey = [this, &t](QKeyEvent* e) { return GridKey(t, e); };
    connect(t.grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this, &t](int, int oldVisual, int newVisual) { GridColumnMoved(t, oldVisual, newVisual); });
    connect(t.tree, &QTreeWidget::currentItemChanged, this,
            [this, &t](QTreeWidgetItem* node) { runGuarded(this, [&] { TreeChange(t, node); }); });
    BuildGridColumns(t);
    tabs_.push_back(std::move(owned));

    {
        const QSignalBlocker blocker(ui->PageControl1);
        ui->PageControl1->addTab(t.page, exam.ExamName);
        ui->PageControl1->setCurrentWidget(t.page);
    }
    PageControl1Change();

    // The tree's own changes while it is filled and opened load nothing; an empty tree or a failure leaves the
    // flag cleared all the same.
    QTreeWidgetItem* first = nullptr;
    {
        TreeLoading = true;
        const auto cleared = qScopeGuard([this] { TreeLoading = false; });
        LoadClassTree(connection, t.tree, 1);
        first = t.tree->topLevelItem(0);
        while (first && first->childCount() > 0) {
            first->setExpanded(true);
            first = first->child(0);
        }
    }
    if (first)
        t.tree->setCurrentItem(first);
    ui->PageControl1->setVisible(true);
    SetCommandsEnabled(true);
}

void TLExamMangF::BuildGridColumns(ExamTab& t) {
    QStringList order = {"StudentNo", "Name", "ExamNumber"};
    for (const TSubjectInfo& s : t.subjects)
        order << s.SubjectName_c;
    if (t.hasAddress)
        order << "HomeAddress";
    // The row's keys and state stay in the dataset: they are no columns of the grid.
    DataSetModel& m = *t.model;
    m.setOnlyColumns(order);
    for (const QString& field : markkeep::FixedGradeColumns(true))
        if (order.contains(field))
            m.setColumnVisible(field, true);
    for (const auto& [field, caption, width] : {std::tuple{"StudentNo", "学号", 60},
                                                {"Name", "姓名", 60},
                                                {"ExamNumber", "考号", 60},
                                                {"HomeAddress", "家庭地址", 120}})
        m.setCaption(field, QString::fromUtf8(caption)), m.setColumnWidth(field, width);
    for (const char* field : {"StudentNo", "Name", "HomeAddress"})
        m.setColumnReadOnly(field, true);
    for (const TSubjectInfo& s : t.subjects) {
        m.setColumnWidth(s.SubjectName_c, 45);
        if (s.SubjectKind == 1)
            m.setPickList(s.SubjectName_c, AssessmentCodes);
    }
}

// ---- Tabs and units

void TLExamMangF::PageControl1Change() {
    ExamTab* t = activeTab();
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
    CurrentExam = FindExamInfo(dataConnection(), t->exam.ID);
    if (CurrentExam.ID == -2)
        CurrentExam = t->exam;
    HasHomeAddress = t->hasAddress;
    if (t->opened)
        ShowStudentCount();
}

void TLExamMangF::TreeChange(ExamTab& t, QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info || TreeLoading)
        return;
    if (waits_ > 0) {
        t.unitChosen = true;
        return;
    }
    PostCurrentRow();
    t.unitCode = info->UnitCode;
    t.unitKind = info->CodeKind;
    t.nodeText = node->text(0);
    t.filter = FilterCondition();
    LoadRows(t);
}

void TLExamMangF::LoadRows(ExamTab& t) {
    HourglassCursor hourglass;
    const QString unit =
        QStringLiteral("ClassID IN (SELECT ID FROM XClassStru WHERE UnitCode LIKE :Unit") + db::kLikeEscape + ")";
    const QString where = t.filter.sql.isEmpty() ? unit : filter_builder::andCondition(unit, t.filter.sql);
    const QString sql = "SELECT * FROM " + db::quoteName(t.working) + " WHERE " + where;
    QVariantMap params = t.filter.values;
    params.insert("Unit", db::likeEscaped(t.unitCode) + '%');
    const QStringList sort = t.sortText.split(' ');
    const DataSet::SortKey key{sort.value(0), sort.value(1) == "DESC"};

    // Above a class the rows are many: while the worker reads them all, the first screen of them is read here and
    // shown. The call is queued before the worker starts, so it runs before the wait for the worker ends.
    QObject firstScreen;
    if (t.unitKind != kClassKind)
        QMetaObject::invokeMethod(
            &firstScreen, [&] { ShowFirstRows(t, sql, params); }, Qt::QueuedConnection);
    // The rows are read and sorted on the worker; the grid's dataset takes them over at once.
    DataSet rows;
    const QString path = dataPath();
    runOnWorker([&](const QSqlDatabase& c) {
        ReadWorkingRows(c, path, t.working, where, params, rows);
        rows.sortBy({key});
    });
    t.set->takeRows(rows);
    if (t.set->sortKeys().isEmpty())
        t.set->sortBy({key});
    t.model->applyToView(t.grid);
    WidenGridColumnsToFit(t.grid);
    t.opened = true;
    if (!t.set->isEmpty())
        t.grid->setCurrentIndex(t.model->index(0, 2));
    ShowStudentCount();
}

void TLExamMangF::ShowFirstRows(ExamTab& t, const QString& sql, const QVariantMap& params) {
    // The first rows in the order the dataset sorts them: texts in Chinese order, nulls first (last when
    // descending), ties in the order the rows are stored.
    const QStringList sort = t.sortText.split(' ');
    const QString order = " ORDER BY " + db::quoteName(sort.value(0)) + " COLLATE " + chinese_order::kCollation +
                          (sort.value(1) == "DESC" ? " DESC" : "") + ", ID LIMIT " + QString::number(kFirstScreenRows);
    // Edits wait for every row (the grid takes none while the window waits): these are replaced then.
    try {
        t.set->fillFromQuery(dataConnection(), sql + order, params);
    } catch (const std::exception& e) {
        // The rows come with the whole read, which reports its own failure.
        error_log::write(this, QStringLiteral("first rows not read"), error_log::causeOf(e));
        return;
    }
    t.model->applyToView(t.grid);
    if (!t.set->isEmpty())
        t.grid->setCurrentIndex(t.model->index(0, 2));
}

void TLExamMangF::ShowStudentCount() {
    const ExamTab* t = activeTab();
    if (!t)
        return;
    statusText_->setText("[" + t->nodeText + QStringLiteral("] 有 [") + QString::number(t->set->rowCount()) +
                         QStringLiteral("] 个学生。"));
}

// ---- Entry

TSubjectInfo TLExamMangF::LoadSubjectInfo(const ExamTab& t, const QString& field) const {
    for (const TSubjectInfo& s : t.subjects)
        if (s.SubjectName_c.compare(field, Qt::CaseInsensitive) == 0)
            return s;
    TSubjectInfo none;
    none.ID = -2;
    none.DecimalDigits = 0;
    none.MaxValue = none.ExcellencePoint = none.GoodPoint = none.MiddlingPoint = none.PassPoint = none.FailPoint = 0;
    return none;
}

bool TLExamMangF::WriteRow(ExamTab& t) {
    if (t.set->ChangeCount() == 0)
        return false;
    // The scores entered go to the table as their subjects keep them, and the grid shows them so.
    for (const DataSet::Change& change : t.set->changes()) {
        const int row = t.set->rowOf(change.row);
        if (change.kind == DataSet::ChangeKind::Delete || row < 0)
            continue;
        for (const QString& field : change.fields) {
            const TSubjectInfo subject = LoadSubjectInfo(t, field);
            const QVariant value = t.set->value(row, field);
            QVariant stored;
            if (subject.ID != -2 && subject.SubjectKind == 0 &&
                markkeep::StoredScore(value, subject.DecimalDigits, &stored) && stored != value)
                t.set->setValue(row, field, stored);
        }
    }
    applyOrCancel(*t.set, dataConnection(), t.working, "ID");
    t.changed = true;
    return true;
}

void TLExamMangF::PostCurrentRow() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    // The test a row gets before it is written, for the column the cursor stands in.
    const QModelIndex at = t->grid->currentIndex();
    if (at.isValid() && !t->model->isColumnReadOnly(at.column()) && t->model->isColumnVisible(at.column())) {
        const QString field = t->model->fieldName(at.column());
        const RangeVerdict v =
            RangeTest(LoadSubjectInfo(*t, field), field, t->set->value(at.row(), field), CellLeave::Row);
        if (v.clear) {
            t->set->setValue(at.row(), field, QVariant());
            showInfo(this, v.message);
        }
    }
    WriteRow(*t);
}

void TLExamMangF::GridCurrentChanged(ExamTab& t, const QModelIndex& current, const QModelIndex& previous) {
    if (current.isValid())
        t.set->setCurrentRow(current.row());
    const bool left = previous.isValid() && previous.row() < t.set->rowCount();
    if (left && current.isValid() && current.column() != previous.column()) {
        // Leaving the column: the sideways test of the cell left.
        StayInColumn = false;
        const QString field = t.model->fieldName(previous.column());
        if (CurrentSubject.ID != -2 && CurrentSubject.SubjectName_c.compare(field, Qt::CaseInsensitive) == 0) {
            const RangeVerdict v =
                RangeTest(CurrentSubject, field, t.set->value(previous.row(), field), CellLeave::Sideways);
            if (v.clear) {
                t.set->setValue(previous.row(), field, QVariant());
                WriteRow(t);
                showInfoAfterEvent(this, v.message);
                StayInColumn = true;
            }
        }
    }
    if (left && current.row() != previous.row()) {
        // Leaving the row: its test, then the row goes to the working table.
        const QString field = t.model->fieldName(previous.column());
        if (!t.model->isColumnReadOnly(previous.column())) {
            const RangeVerdict v =
                RangeTest(LoadSubjectInfo(t, field), field, t.set->value(previous.row(), field), CellLeave::Row);
            if (v.clear) {
                t.set->setValue(previous.row(), field, QVariant());
                showInfoAfterEvent(this, v.message);
            }
        }
        WriteRow(t);
    }
    if (!current.isValid())
        return;
    if (StayInColumn) {
        StayInColumn = false;
        const QModelIndex back = t.model->index(previous.row(), LastColumnIndex);
        QTimer::singleShot(0, t.grid, [grid = t.grid, back] { grid->setCurrentIndex(back); });
        return;
    }
    if (current.column() != LastColumnIndex || CurrentSubject.SubjectName_c != t.model->fieldName(current.column())) {
        LastColumnIndex = current.column();
        CurrentSubject = LoadSubjectInfo(t, t.model->fieldName(current.column()));
    }
}

bool TLExamMangF::GridKey(ExamTab& t, QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || !text[0].isPrint() || CurrentSubject.SubjectKind == 1)
        return false;
    // Scored subjects and the columns that are no subject take digits and the point only.
    return !(text[0].isDigit() || text[0] == '.');
}

void TLExamMangF::GridEnter(ExamTab& t) {
    const QModelIndex at = t.grid->currentIndex();
    if (!at.isValid())
        return;
    QHeaderView* header = t.grid->horizontalHeader();
    int columns = 0;
    while (columns < header->count() && !header->isSectionHidden(header->logicalIndex(columns)))
        ++columns;
    const auto editable = [&](int visual) {
        const int logical = header->logicalIndex(visual);
        return !header->isSectionHidden(logical) && !t.model->isColumnReadOnly(logical);
    };
    const GridCell target =
        EnterTarget({at.row(), header->visualIndex(at.column())}, t.set->rowCount(), columns, EnterMode, editable);
    t.grid->setCurrentIndex(t.model->index(target.row, header->logicalIndex(target.column)));
}

void TLExamMangF::GridColumnMoved(ExamTab& t, int oldIndex, int newIndex) {
    QHeaderView* header = t.grid->horizontalHeader();
    const QSignalBlocker blocker(header);
    // The first three columns (学号, 姓名, 考号) stay where they are.
    if (oldIndex < 3)
        header->moveSection(newIndex, oldIndex);
    else if (newIndex < 3)
        header->moveSection(newIndex, 3);
}

// ---- The tab menu

void TLExamMangF::FillTabMenu() {
    viewMenu_->clear();
    sortMenu_->clear();
    ExamTab* t = activeTab();
    viewMenu_->setEnabled(t && waits_ == 0);
    sortMenu_->setEnabled(t && waits_ == 0);
    if (!t)
        return;
    const int shown = 3 + int(t->subjects.size()) + (t->hasAddress ? 1 : 0);
    auto showAll = [this, t, shown](bool visible) {
        if (shown < 4)
            return;
        for (int c = 3; c < shown; ++c)
            t->model->setColumnVisible(t->model->fieldName(c), visible);
        t->model->applyToView(t->grid);
        WidenGridColumnsToFit(t->grid);
    };
    connect(viewMenu_->addAction(QStringLiteral("显示所有科目(&S)")), &QAction::triggered, this,
            [showAll] { showAll(true); });
    connect(viewMenu_->addAction(QStringLiteral("隐藏所有科目(&H)")), &QAction::triggered, this,
            [showAll] { showAll(false); });
    viewMenu_->addSeparator();
    for (int c = 3; c < shown; ++c) {
        QAction* a = viewMenu_->addAction(t->model->caption(c));
        a->setCheckable(true);
        a->setChecked(t->model->isColumnVisible(c));
        a->setData(c);
        connect(a, &QAction::toggled, this, [t, c](bool on) {
            t->model->setColumnVisible(t->model->fieldName(c), on);
            t->model->applyToView(t->grid);
            WidenGridColumnsToFit(t->grid);
        });
    }
    for (int c = 0; c < shown; ++c) {
        if (!t->model->isColumnVisible(c))
            continue;
        QAction* a = sortMenu_->addAction(t->model->caption(c));
        a->setData(c);
        connect(a, &QAction::triggered, this, [this, c] { SortItemClick(c); });
    }
}

void TLExamMangF::SortItemClick(int column) {
    ExamTab* t = activeTab();
    if (!t)
        return;
    const QString field = t->model->fieldName(column);
    const bool descending = t->sortText != field + " DESC";
    t->sortText = field + (descending ? " DESC" : " ASC");
    t->set->sortBy({{field, descending}});
}

// ---- Commands

void TLExamMangF::DeleteParticipantClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened || t->set->isEmpty())
        return;
    const int row = qMax(0, t->grid->currentIndex().row());
    if (showMessageBox(this, QStringLiteral("提示"),
                       QStringLiteral("你真的要删除参考学生[") + t->set->text(row, t->set->columnIndex("Name")) +
                           QStringLiteral("]吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WriteRow(*t);
    t->set->deleteRow(row);
    WriteRow(*t);
    ShowStudentCount();
}

void TLExamMangF::ComputeClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    if (showMessageBox(this, QStringLiteral("提示"), QStringLiteral("您真的要对当前考试成绩进行计算吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return;
    PostCurrentRow();
    HourglassCursor hourglass;
    t->subjects = ExamSubjects(dataConnection(), t->exam.ID);
    const QString path = dataPath();
    runLongWork(this, QStringLiteral("正在计算成绩……"), [&](Progress&) {
        RunOnOwnConnection(path,
                           [&](const QSqlDatabase& c) { ComputeScores(c, t->working, t->subjects, t->unitCode); });
    });
    LoadRows(*t);
    t->changed = true;
}

bool TLExamMangF::SaveClick() {
    ExamTab* t = activeTab();
    if (!t)
        return true;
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
    return true;
}

bool TLExamMangF::CloseExamClick() {
    ExamTab* t = activeTab();
    if (!t)
        return true;
    PostCurrentRow();
    if (t->changed &&
        showMessageBox(this, QStringLiteral("提示"),
                       "[" + ui->PageControl1->tabText(ui->PageControl1->currentIndex()) +
                           QStringLiteral("] 数据已更改，要保存吗？"),
                       MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !SaveClick())
        return false;
    const int index = ui->PageControl1->currentIndex();
    const QString working = t->working;
    {
        const QSignalBlocker blocker(ui->PageControl1);
        ui->PageControl1->removeTab(index);
        FreeTreeNodeData(t->tree);
        delete t->page;
        std::erase_if(tabs_, [t](const auto& owned) { return owned.get() == t; });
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
    DropWorkingTable(dataConnection(), working);
    return true;
}

void TLExamMangF::SubjectsClick() {
    ExamTab* t = activeTab();
    if (!t)
        return;
    bool saved = false;
    {
        TLSubjSetF form(this);
        form.LoadSubjects(CurrentExam);
        form.exec();
        saved = form.Saved;
    }
    if (!saved)
        return;
    // The score table was made anew: the working copy follows it, and edits not saved before are gone.
    HourglassCursor hourglass;
    const QSqlDatabase connection = dataConnection();
    runOnWorker([&](const QSqlDatabase& c) { CreateWorkingTable(c, t->exam.GradeTableName, t->working); });
    t->subjects = ExamSubjects(connection, t->exam.ID);
    t->hasAddress = db::columnNames(connection, t->exam.GradeTableName).contains("HomeAddress", Qt::CaseInsensitive);
    HasHomeAddress = t->hasAddress;
    BuildGridColumns(*t);
    LoadRows(*t);
}

void TLExamMangF::TeachersClick() {
    if (!activeTab())
        return;
    TLTeachersF form(this);
    form.LoadExam(CurrentExam);
    form.exec();
}

void TLExamMangF::BatchEntryClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    PostCurrentRow(); // the grid's pending edit reaches the working table before the batch writes there
    ScoreBatchSource source;
    source.rows = t->set;
    source.workingTable = t->working;
    source.subjects = ExamSubjects(dataConnection(), t->exam.ID);
    source.reload = [this, t] {
        LoadRows(*t);
        t->changed = true;
    };
    TLMultIptF wizard(source, this);
    wizard.exec();
}

void TLExamMangF::HelpClick() {
    RunHelpCommand(this);
}

void TLExamMangF::ExamNumbersClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    PostCurrentRow();
    bool generated = false;
    {
        TLExamNumF wizard(this);
        wizard.Exam = CurrentExam;
        wizard.WorkingTable = t->working;
        wizard.ProgressSink = this;
        wizard.exec();
        generated = wizard.NumbersGenerated;
    }
    if (!generated)
        return;
    LoadRows(*t);
    t->changed = true;
}

void TLExamMangF::ExportClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    if (t->set->isEmpty()) {
        showInfo(this, QStringLiteral("没有可导出的数据！"));
        return;
    }
    ExportGridToExcel(this, t->grid);
}

void SetRowListOpeners(RowListOpener passList, RowListOpener failList) {
    passListOpener = std::move(passList);
    failListOpener = std::move(failList);
}

namespace {

// Opens a list of the active tab's rows, captioned by the selected unit and the list's title.
void openRowList(TLExamMangF* centre, const RowListOpener& opener, const QString& title) {
    if (!opener || !centre->CurrentQuery)
        return;
    if (centre->CurrentQuery->isEmpty()) {
        showInfo(centre, QStringLiteral("当前单位没有学生考试数据，请重新选择！"));
        return;
    }
    const QTreeWidgetItem* node = centre->CurrentTree ? centre->CurrentTree->currentItem() : nullptr;
    opener(centre, (node ? node->text(0) : QString()) + title, *centre->CurrentQuery, centre->CurrentExam.ID);
}

} // namespace

void TLExamMangF::PassListClick() {
    openRowList(this, passListOpener, QStringLiteral("各科目均及格学生名单"));
}

void TLExamMangF::FailListClick() {
    openRowList(this, failListOpener, QStringLiteral("未及格学生名单"));
}

void TLExamMangF::PrintClick() {
    PrintGrid(0);
}

void TLExamMangF::PrintGrid(int layoutKind) {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    if (t->set->isEmpty()) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    // The visible columns in the order the grid shows them.
    QStringList fields, titles;
    const QHeaderView* header = t->grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        fields << t->model->fieldName(column);
        titles << t->model->headerData(column, Qt::Horizontal).toString();
    }
    TLRepGridF report(this);
    report.SetLayoutKind(layoutKind);
    report.SaveOnClose = true;
    report.RepFileName = (markkeep::LDmlF ? markkeep::LDmlF->ReportsDir : QString()) + "Exams.rep";
    report.PrepareReport(QStringLiteral("报表管理器 -- ") + CurrentExam.ExamName, 0, t->model, fields, titles);
    report.RepInfo->TitleText = CurrentExam.ExamName;
    report.exec();
}

void TLExamMangF::FilterClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    const QString file = t->exam.GradeTableName + "Temp.Flt";
    const std::optional<FilterCondition> filter = RunFilterDialog(this, filter_builder::gridFields(t->grid), file);
    if (!filter)
        return;
    PostCurrentRow();
    t->filter = *filter;
    LoadRows(*t);
}

void TLExamMangF::CancelFilterClick() {
    ExamTab* t = activeTab();
    if (!t || !t->opened)
        return;
    PostCurrentRow();
    t->filter = FilterCondition();
    LoadRows(*t);
}

void TLExamMangF::CloseAllClick() {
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
    if (!closingAll_) {
        closingAll_ = true;
        runGuarded(this, [this] { CloseAllClick(); });
        closingAll_ = false;
    }
    // A tab whose save failed keeps the window open.
    if (ui->PageControl1->count() > 0)
        event->ignore();
    else
        FormBase::closeEvent(event);
}

void TLExamMangF::reject() {
    if (close())
        FormBase::reject();
}

} // namespace grades
