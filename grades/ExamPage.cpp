#include "grades/ExamPage.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/Hourglass.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "grades/ExamNumbering.h"
#include "grades/ExamStore.h"
#include "grades/ScoreEntry.h"
#include "markkeep/base/LDml.h"
#include "platform/ChineseOrder.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

namespace {

// The colour of the columns that are shown but not entered.
const QColor kFixedColumnColour(228, 230, 204);
const QString kSortDefault = QStringLiteral("StudentNo ASC");
// The CodeKind of a class in the class structure.
constexpr int kClassKind = 1;
// The most characters an assessed subject's cell holds.
constexpr int kAssessmentLength = 30;
// The rows read first when a unit above a class opens: more than a screen shows.
constexpr int kFirstScreenRows = 60;

QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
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

// The editor of a cell: only digits and the point where the column takes numbers (numeric(column) says so), one
// point in a score. What is typed goes to the cell through enter, which takes it (true) or leaves it to the plain
// commit of its text (false).
class ScoreDelegate : public PickListDelegate {
public:
    ScoreDelegate(std::function<bool(int)> numeric, std::function<bool(const QModelIndex&, const QString&)> enter,
                  QObject* parent)
        : PickListDelegate(parent), numeric_(std::move(numeric)), enter_(std::move(enter)) {}

    void takeValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !enter_(index, line->text()))
            PickListDelegate::takeValue(editor, model, index);
    }

protected:
    QWidget* newEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = PickListDelegate::newEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !numeric_(index.column()))
            return editor;
        // A score column's line takes a number already; the scores have no sign.
        const QString digits = line->validator() ? QStringLiteral("[0-9]*\\.?[0-9]*") : QStringLiteral("[0-9.]*");
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(digits), line));
        return editor;
    }

    // A score cell keeps Qt's own end of an edit by Enter, the commit coming just after the key: the range test's
    // return to the cell counts on that order.
    bool eventFilter(QObject* object, QEvent* event) override {
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<bool(int)> numeric_;
    std::function<bool(const QModelIndex&, const QString&)> enter_;
};

} // namespace

// ---- The grid

void ScoreGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous); // commits an open editor first
    if (onCurrentChanged)
        onCurrentChanged(current, previous);
}

void ScoreGrid::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(event))
        return;
    QTableView::keyPressEvent(event);
}

// ---- The page

ExamPage::ExamPage(const TExamInfo& examInfo, ExamPageHost& host, QWidget* parent)
    : QWidget(parent), exam(examInfo), working(WorkingTableName(examInfo.GradeTableName)), host_(host),
      state_(host.CentreState()), unitKind_(kClassKind), sortText_(kSortDefault) {
    const QString n = QString::number(exam.ID);
    setObjectName("ExamTabSheet" + n);
    setProperty("Tag", exam.ID);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { host_.PopupTabMenu(mapToGlobal(at)); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(this);
    splitter->setObjectName("ExamSplitter" + n);
    layout->addWidget(splitter);
    tree = new QTreeWidget(splitter);
    tree->setObjectName("ExamTreeView" + n);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { host_.PopupTabMenu(tree->viewport()->mapToGlobal(at)); });
    set = new DataSet(this);
    set->setObjectName("ExamDataSet" + n);
    model = new ScoreModel(set, this);
    grid = new ScoreGrid(splitter);
    grid->setObjectName("ExamDBGrid" + n);
    grid->setModel(model);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { host_.PopupTabMenu(grid->viewport()->mapToGlobal(at)); });
    grid->setItemDelegate(
        new ScoreDelegate([this](int column) { return LoadSubjectInfo(model->fieldName(column)).SubjectKind != 1; },
                          [this](const QModelIndex& cell, const QString& text) {
                              return EnterScoreText(cell, text, ScoreArrival::Typed);
                          },
                          grid));
    // The keys and the paste of every editing grid; a double click opens a cell's editor too.
    GridEnterKeys::setEditable(grid, !exam.ExamOvered);
    if (!exam.ExamOvered)
        grid->setEditTriggers(grid->editTriggers() | QAbstractItemView::DoubleClicked);
    // Each score of a paste of several values enters its cell here, or stays out; the editor commits only what is
    // no score.
    GridEnterKeys::setPasteCheck(grid, [this](const QModelIndex& cell, const QString& value) {
        return !EnterScoreText(cell, value, ScoreArrival::Pasted);
    });
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->hide();
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 1000});
    // A change of the current cell can come inside an editor's close (Enter moves on from there): its messages and
    // an error's box wait for the end of that event.
    grid->onCurrentChanged = [this](const QModelIndex& c, const QModelIndex& p) {
        runGuardedInEvent(window(), [&] { GridCurrentChanged(c, p); });
    };
    // Enter moves on to the next column taking entries, after the 考号 column (2) of the next row.
    auto* enterKeys = new GridEnterKeys(grid, 2);
    enterKeys->followMode([this] { return state_.EnterMode; });
    enterKeys->setEnters([this](int column) { return !model->isColumnReadOnly(column); });
    grid->onKey = [this](QKeyEvent* e) { return GridKey(e); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) { GridColumnMoved(oldVisual, newVisual); });
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { runGuarded(window(), [&] { TreeChange(node); }); });
}

ExamPage::~ExamPage() {
    FreeTreeNodeData(tree);
}

void ExamPage::HoldUse(std::unique_ptr<ExamUse> examUse) {
    use = std::move(examUse);
    if (UsedElsewhere())
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ExamPage::ReadSubjects() {
    const QSqlDatabase connection = dataConnection();
    subjects = ExamSubjects(connection, exam.ID);
    hasAddress = db::columnNames(connection, exam.GradeTableName).contains("HomeAddress", Qt::CaseInsensitive);
    BuildGridColumns();
}

void ExamPage::BuildGridColumns() {
    QStringList order = {"StudentNo", "Name", "ExamNumber"};
    for (const TSubjectInfo& s : subjects)
        order << s.SubjectName_c;
    if (hasAddress)
        order << "HomeAddress";
    // The row's keys and state stay in the dataset: they are no columns of the grid.
    DataSetModel& m = *model;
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
    // The cells take no more than their columns hold: an exam number, an assessment's text.
    m.setMaxLength("ExamNumber", kExamNumberBytes);
    for (const TSubjectInfo& s : subjects) {
        m.setColumnWidth(s.SubjectName_c, 45);
        if (s.SubjectKind == 1) {
            m.setPickList(s.SubjectName_c, state_.AssessmentCodes);
            m.setMaxLength(s.SubjectName_c, kAssessmentLength);
        }
    }
}

void ExamPage::LoadTree() {
    // The tree's own changes while it is filled and opened load nothing; an empty tree or a failure leaves the
    // flag cleared all the same.
    QTreeWidgetItem* first = nullptr;
    {
        state_.TreeLoading = true;
        const auto cleared = qScopeGuard([this] { state_.TreeLoading = false; });
        const QSqlDatabase connection = dataConnection();
        LoadClassTree(connection, tree, 1);
        // The first class of the examination's own units, not of the district. The working copy was just made from
        // the examination's table, whose index on ClassID gives its classes without reading every row.
        first = FirstNodeOfClasses(
            tree, ClassIdsOf(connection, "SELECT DISTINCT ClassID FROM " + db::quoteName(exam.GradeTableName)));
    }
    if (first)
        tree->setCurrentItem(first);
}

// ---- Units and rows

void ExamPage::TreeChange(QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info || state_.TreeLoading)
        return;
    if (host_.IsWaiting()) {
        unitChosen = true;
        return;
    }
    PostCurrentRow();
    unitCode_ = info->UnitCode;
    unitKind_ = info->CodeKind;
    nodeText = node->text(0);
    filter = FilterCondition();
    LoadRows();
}

void ExamPage::LoadRows() {
    HourglassCursor hourglass;
    const UnitCodeRange range = unitCodeRange(unitCode_);
    const QString unit = "ClassID IN (SELECT ID FROM XClassStru WHERE " + range.condition + ")";
    const QString where = filter.sql.isEmpty() ? unit : filter_builder::andCondition(unit, filter.sql);
    const QString sql = "SELECT * FROM " + db::quoteName(working) + " WHERE " + where;
    QVariantMap params = filter.values;
    params.insert(range.values);
    const QStringList sort = sortText_.split(' ');
    const DataSet::SortKey key{sort.value(0), sort.value(1) == "DESC"};

    // Above a class the rows are many: while the worker reads them all, the first screen of them is read here and
    // shown. The call is queued before the worker starts, so it runs before the wait for the worker ends.
    QObject firstScreen;
    if (unitKind_ != kClassKind)
        QMetaObject::invokeMethod(
            &firstScreen, [&] { ShowFirstRows(sql, params); }, Qt::QueuedConnection);
    // The rows are read and sorted on the worker; the grid's dataset takes them over at once.
    DataSet rows;
    const QString path = markkeep::LDmlF ? markkeep::LDmlF->dataDatabasePath() : QString();
    host_.RunWaiting([&](const QSqlDatabase& c) {
        ReadWorkingRows(c, path, working, where, params, rows);
        rows.sortBy({key});
    });
    set->takeRows(rows);
    if (set->sortKeys().isEmpty())
        set->sortBy({key});
    model->applyToView(grid);
    WidenGridColumnsToFit(grid);
    opened = true;
    if (!set->isEmpty())
        grid->setCurrentIndex(model->index(0, 2));
    host_.ShowStudentCount();
}

void ExamPage::ShowFirstRows(const QString& sql, const QVariantMap& params) {
    // The first rows in the order the dataset sorts them: texts in Chinese order, nulls first (last when
    // descending), ties in the order the rows are stored.
    const QStringList sort = sortText_.split(' ');
    const QString order = " ORDER BY " + db::quoteName(sort.value(0)) + " COLLATE " + chinese_order::kCollation +
                          (sort.value(1) == "DESC" ? " DESC" : "") + ", ID LIMIT " + QString::number(kFirstScreenRows);
    // Edits wait for every row (the grid takes none while the centre waits): these are replaced then.
    try {
        set->fillFromQuery(dataConnection(), sql + order, params);
    } catch (const std::exception& e) {
        // The rows come with the whole read, which reports its own failure.
        error_log::write(window(), QStringLiteral("first rows not read"), error_log::causeOf(e));
        return;
    }
    model->applyToView(grid);
    if (!set->isEmpty())
        grid->setCurrentIndex(model->index(0, 2));
}

void ExamPage::HoldEdits(bool waiting) {
    if (waiting) {
        heldEdits_ = grid->editTriggers();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else if (heldEdits_) {
        grid->setEditTriggers(*std::exchange(heldEdits_, std::nullopt));
    }
}

// ---- Entry

TSubjectInfo ExamPage::LoadSubjectInfo(const QString& field) const {
    for (const TSubjectInfo& s : subjects)
        if (s.SubjectName_c.compare(field, Qt::CaseInsensitive) == 0)
            return s;
    TSubjectInfo none;
    none.ID = -2;
    none.DecimalDigits = 0;
    none.MaxValue = none.ExcellencePoint = none.GoodPoint = none.MiddlingPoint = none.PassPoint = none.FailPoint = 0;
    return none;
}

bool ExamPage::WriteRow() {
    if (set->ChangeCount() == 0)
        return false;
    // A row the table refuses is put back and reported; the rows written leave the working table changed.
    bool written = false;
    const auto mark = qScopeGuard([this, &written] { changed = changed || written; });
    applyRowsOrPutBack(*set, dataConnection(), working, "ID", &written);
    return true;
}

bool ExamPage::PostCurrentRow() {
    if (!opened)
        return true;
    if (!open_edits::commit(grid))
        return false;
    WriteRow();
    return true;
}

bool ExamPage::EnterScoreText(const QModelIndex& cell, const QString& text, ScoreArrival arrival) {
    const QString field = model->fieldName(cell.column());
    const std::optional<EnteredScore> entered = EnterScore(LoadSubjectInfo(field), field, text, CellLeave::Row);
    if (!entered)
        return false;
    const RangeVerdict& verdict = entered->verdict;
    if (!verdict.clear) {
        model->setData(cell, entered->value);
        return true;
    }
    if (arrival == ScoreArrival::Pasted) {
        showInfoAfterEvent(window(), RangeMessage(verdict.why, field, CellLeave::Sideways));
        return true;
    }
    // Refused: the cell is emptied, and a command that asked for the value goes no further. The message waits for
    // the end of the event, which tells how the cell is left: sideways (the cursor comes back to it) or with its row.
    model->setData(cell, QVariant());
    open_edits::refuseHandedValue();
    refusedScore_ = RefusedScore{QPersistentModelIndex(cell), field, verdict.why, CellLeave::Row};
    showAfterEvent(window(), [page = QPointer<ExamPage>(this)] {
        if (page && page->refusedScore_) {
            const RefusedScore r = *std::exchange(page->refusedScore_, std::nullopt);
            showInfo(page->window(), RangeMessage(r.why, r.field, r.how));
        }
    });
    return true;
}

void ExamPage::DeleteCurrentRow() {
    if (!opened || set->isEmpty())
        return;
    const int row = qMax(0, grid->currentIndex().row());
    if (showMessageBox(window(), QStringLiteral("提示"),
                       QStringLiteral("你真的要删除参考学生[") + set->text(row, set->columnIndex("Name")) +
                           QStringLiteral("]吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WriteRow();
    set->deleteRow(row);
    WriteRow();
    host_.ShowStudentCount();
}

void ExamPage::GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    ExamCentreState& s = state_;
    if (current.isValid())
        set->setCurrentRow(current.row());
    const bool left = previous.isValid() && previous.row() < set->rowCount();
    s.StayInColumn = false;
    if (left && current.isValid() && current.column() != previous.column() && refusedScore_ &&
        refusedScore_->cell == previous) {
        // A score refused as it was entered, its cell left sideways: its message is the one of a cell left sideways,
        // and the cursor comes back to it.
        refusedScore_->how = CellLeave::Sideways;
        s.StayInColumn = true;
    }
    // Leaving the row: the row goes to the working table.
    if (left && current.row() != previous.row())
        WriteRow();
    if (!current.isValid())
        return;
    if (s.StayInColumn) {
        s.StayInColumn = false;
        const QModelIndex back = model->index(previous.row(), s.LastColumnIndex);
        QTimer::singleShot(0, grid, [grid = grid, back] { grid->setCurrentIndex(back); });
        return;
    }
    if (current.column() != s.LastColumnIndex || s.CurrentSubject.SubjectName_c != model->fieldName(current.column())) {
        s.LastColumnIndex = current.column();
        s.CurrentSubject = LoadSubjectInfo(model->fieldName(current.column()));
    }
}

bool ExamPage::GridKey(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || !text[0].isPrint() || state_.CurrentSubject.SubjectKind == 1)
        return false;
    // Scored subjects and the columns that are no subject take digits and the point only.
    return !(text[0].isDigit() || text[0] == '.');
}

void ExamPage::GridColumnMoved(int oldIndex, int newIndex) {
    QHeaderView* header = grid->horizontalHeader();
    const QSignalBlocker blocker(header);
    // The first three columns (学号, 姓名, 考号) stay where they are.
    if (oldIndex < 3)
        header->moveSection(newIndex, oldIndex);
    else if (newIndex < 3)
        header->moveSection(newIndex, 3);
}

// ---- Views and order

void ExamPage::FillMenus(QMenu* viewMenu, QMenu* sortMenu) {
    const int shown = 3 + int(subjects.size()) + (hasAddress ? 1 : 0);
    auto showAll = [this, shown](bool visible) {
        if (shown < 4)
            return;
        for (int c = 3; c < shown; ++c)
            model->setColumnVisible(model->fieldName(c), visible);
        model->applyToView(grid);
        WidenGridColumnsToFit(grid);
    };
    connect(viewMenu->addAction(QStringLiteral("显示所有科目(&S)")), &QAction::triggered, this,
            [showAll] { showAll(true); });
    connect(viewMenu->addAction(QStringLiteral("隐藏所有科目(&H)")), &QAction::triggered, this,
            [showAll] { showAll(false); });
    viewMenu->addSeparator();
    for (int c = 3; c < shown; ++c) {
        QAction* a = viewMenu->addAction(model->caption(c));
        a->setCheckable(true);
        a->setChecked(model->isColumnVisible(c));
        a->setData(c);
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            model->setColumnVisible(model->fieldName(c), on);
            model->applyToView(grid);
            WidenGridColumnsToFit(grid);
        });
    }
    for (int c = 0; c < shown; ++c) {
        if (!model->isColumnVisible(c))
            continue;
        QAction* a = sortMenu->addAction(model->caption(c));
        a->setData(c);
        connect(a, &QAction::triggered, this, [this, c] { SortByColumn(c); });
    }
}

void ExamPage::SortByColumn(int column) {
    const QString field = model->fieldName(column);
    const bool descending = sortText_ != field + " DESC";
    sortText_ = field + (descending ? " DESC" : " ASC");
    set->sortBy({{field, descending}});
}

void ExamPage::ShownColumns(QStringList& fields, QStringList& titles) const {
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        fields << model->fieldName(column);
        titles << model->headerData(column, Qt::Horizontal).toString();
    }
}

} // namespace grades
