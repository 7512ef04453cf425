/*
 * Edits the card rows of students, class by class: a class tree, a checkable student list and one
 * tab per card table, all tab grids sharing the single dataset `setup_.rows`. Choosing a tree node
 * builds a parameterised query limited to the node's unit range, then loads its students and the
 * active tab's rows. Checked students are sent into the dataset as new rows, and saving writes
 * only the card table's own columns before re-reading with the last query. The `Modified` flag
 * drives the undo, cancel and save buttons and the save question asked before a node change, tab
 * change, filter, single-student load or close. Because the tabs share one dataset, switching tabs
 * reloads the rows from the new tab's view.
 */
#include "cards/CardWindow.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandEdits.h"
#include "common/core/CommandGuard.h"
#include "common/core/DictColumns.h"
#include "common/core/FieldSizes.h"
#include "common/core/FormImages.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/Hourglass.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/NumberTyping.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_CardWindow.h"

#include <QFontDialog>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <utility>

namespace {

// The student id is stored on each student list item under this role; the no-students placeholder
// has none, and that is how the handlers tell it apart from a real student.
constexpr int kStudentIdRole = Qt::UserRole;
const QColor kReadOnlyColour(209, 221, 224); // the shade of the columns the user does not edit
// Text of the placeholder item shown when the node has no students.
const QString kNoStudents = QStringLiteral("没有学生");

// The columns the save never writes: the key and what the view adds from the student.
bool isViewOnly(const QString& field) {
    // Matched case-insensitively, so "studentno" is excluded as well as "StudentNo".
    static const QStringList fields{"ID", "ClassID", "StuName", "StudentNo"};
    return fields.contains(field, Qt::CaseInsensitive);
}

// The student list's images: 0 a boy, 1 no student, 2 a girl.
QList<QIcon> studentImages() {
    // Draws a 16-pixel figure with a circular head and a rounded body in the given colour.
    auto person = [](QColor colour) {
        return DrawnIcon(16, [colour](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(QRectF(5, 1, 6, 6));
            p.drawRoundedRect(QRectF(3, 8, 10, 7), 3, 3);
        });
    };
    // The order is fixed because `FillStudentList` picks images by index: 0 for a boy, 1 for the
    // placeholder, 2 for a girl.
    return {person(QColor(40, 90, 180)),
            DrawnIcon(16,
                      [](QPainter& p) {
                          p.setPen(QPen(QColor(150, 150, 150), 2));
                          p.drawEllipse(QRectF(3, 3, 10, 10));
                          p.drawLine(QPointF(5, 11), QPointF(11, 5));
                      }),
            person(QColor(200, 60, 110))};
}

} // namespace

TCardWindow::TCardWindow(const CardWindowSetup& setup, QWidget* parent)
    : FormBase(this, nullptr, parent), setup_(setup) {
    setWindowTitle(setup_.caption);
    ui->ListView1->setWrapping(true);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter2->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({220, 800});
    ui->Splitter2->setSizes({150, 500});
    ui->TreeView1->setMinimumWidth(160);

    const QStyle* s = style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {ui->ToolButton1, QStyle::SP_ArrowRight},
        {ui->ToolButton2, QStyle::SP_ArrowDown},
        {ui->ToolButton01, QStyle::SP_ArrowForward},
        {ui->ToolButton03, QStyle::SP_TrashIcon},
        {ui->ToolButton04, QStyle::SP_FileDialogListView},
        {ui->ToolButton06, QStyle::SP_BrowserReload},
        {ui->ToolButton05, QStyle::SP_ArrowBack},
        {ui->ToolButton07, QStyle::SP_DialogSaveButton},
        {ui->ToolButton08, QStyle::SP_FileDialogContentsView},
        {ui->ToolButton09, QStyle::SP_FileIcon},
        {ui->ToolButton10, QStyle::SP_FileDialogDetailedView},
        {ui->ToolButton11, QStyle::SP_DialogHelpButton},
        {ui->ToolButton12, QStyle::SP_DialogCloseButton}};
    for (const auto& [button, icon] : icons)
        button->setIcon(s->standardIcon(icon));
    // The workbook button works only when the setup supplies a `cardWorkbook` callback, and it
    // first commits any open cell editor; a refused value stops the command.
    ui->ToolButton09->setEnabled(bool(setup_.cardWorkbook));
    if (setup_.cardWorkbook)
        connectGuarded(ui->ToolButton09, &QToolButton::clicked, this, [this] {
            if (open_edits::commitAll(this))
                setup_.cardWorkbook(this);
        });
    // Nothing to undo or save until the rows change.
    for (QToolButton* button : {ui->ToolButton05, ui->ToolButton06, ui->ToolButton07})
        button->setEnabled(false);

    // Tabs are built in setup order, so a tab index is also an index into `setup_.tabs`, `grids_`
    // and `models_`.
    for (const CardTab& tab : setup_.tabs)
        buildTab(tab);
    // With a single tab there is nothing to switch, so the tab bar is hidden.
    ui->Page->tabBar()->setVisible(setup_.tabs.size() > 1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    connectGuarded(PopupMenu2, &QMenu::triggered, this, &TCardWindow::PickCodeValue);
    buildContextMenu();

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, [this] { SetEnterMode(0); });
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, [this] { SetEnterMode(1); });
    connectGuarded(ui->ToolButton01, &QToolButton::clicked, this, &TCardWindow::ToolButton01Click);
    connectGuarded(ui->ToolButton03, &QToolButton::clicked, this, &TCardWindow::ToolButton03Click);
    connectGuarded(ui->ToolButton04, &QToolButton::clicked, this, &TCardWindow::ToolButton04Click);
    // The undo commands take back the value in a cell's editor themselves, as the last change.
    for (QToolButton* undo : {ui->ToolButton05, ui->ToolButton06})
        open_edits::dropsOpenEdits(undo);
    connectGuarded(ui->ToolButton05, &QToolButton::clicked, this, &TCardWindow::ToolButton05Click);
    connectGuarded(ui->ToolButton06, &QToolButton::clicked, this, &TCardWindow::ToolButton06Click);
    connectGuarded(ui->ToolButton07, &QToolButton::clicked, this, &TCardWindow::ToolButton07Click);
    connectGuarded(ui->ToolButton08, &QToolButton::clicked, this, &TCardWindow::ToolButton08Click);
    connectGuarded(ui->ToolButton10, &QToolButton::clicked, this, &TCardWindow::ToolButton10Click);
    connectGuarded(ui->ToolButton11, &QToolButton::clicked, this, &TCardWindow::ToolButton11Click);
    connectGuarded(ui->ToolButton12, &QToolButton::clicked, this, &TCardWindow::ToolButton12Click);
    // A node change asks about the unsaved rows before the tree moves: 是 saves, 否 drops them, 取消 stays.
    askBeforeNodeChange(
        ui->TreeView1, [this] { return Modified; },
        [this] {
            // `confirmLeave` also returns true on No without touching the rows, so the changes
            // that are still pending are dropped here and the next node's rows start clean; after
            // Yes the save has already cleared `Modified`.
            if (!confirmLeave())
                return false;
            if (Modified) {
                setup_.rows->CancelUpdates();
                SetModified(false);
            }
            return true;
        });
    connectGuarded(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TCardWindow::TreeView1Change);
    connectGuarded(ui->Page, &QTabWidget::currentChanged, this, &TCardWindow::PageChange);
    connectGuarded(ui->ListView1, &QListWidget::itemDoubleClicked, this, &TCardWindow::ListView1DblClick);
    connectGuarded(ui->ListView1, &QWidget::customContextMenuRequested, this, &TCardWindow::showContextMenu);

    // Every posted edit, sent row and deletion marks the rows as changed.
    DataSet* set = setup_.rows;
    connect(set, &DataSet::rowChanged, this, &TCardWindow::dataChanged);
    connect(set, &DataSet::rowInserted, this, &TCardWindow::dataChanged);
    connect(set, &DataSet::rowRemoved, this, &TCardWindow::dataChanged);
    connect(set, &DataSet::reset, this, &TCardWindow::dataChanged);
    // A value typed into a cell and still in its editor is a change too; the rows show none once it is dropped.
    for (QTableView* grid : grids_)
        open_edits::watchTyping(
            grid, this, [this] { SetModified(setup_.rows->ChangeCount() > 0 || open_edits::typedValueIn(this)); });

    // Runs guarded so that a failure while loading the tree or rows is shown to the user instead
    // of escaping the constructor.
    runGuarded(this, [this] { FormCreate(); });
}

TCardWindow::~TCardWindow() {
    // Frees the data attached to the tree items.
    FreeTreeNodeData(ui->TreeView1);
    // The grids let go of the shared dataset before the window does.
    for (QTableView* grid : grids_)
        grid->setModel(nullptr);
    // The shared dataset is left without a filter and without rows.
    setup_.rows->clearFilter();
    setup_.rows->emptyRows();
}

namespace {

// The cells of a card grid: read-only columns shaded, measurements at the right, and a measurement typed in
// full-width forms taken as the number it stands for.
class CardCellDelegate : public ColouredColumnsDelegate {
public:
    using ColouredColumnsDelegate::ColouredColumnsDelegate;
    // Filled by `makeCardGrid` from the columns marked `alignRight`; the keys are lower-case so
    // that field matching ignores case.
    QSet<QString> rightAligned; // lower-case field names

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        ColouredColumnsDelegate::initStyleOption(option, index);
        if (measurement(index))
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

    // Editors for measurement columns convert full-width digits as they are typed; other columns
    // keep the base editor unchanged.
    QWidget* newEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = ColouredColumnsDelegate::newEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && measurement(index))
            takeFullWidthNumbers(line);
        return editor;
    }

private:
    // True only when the model is a `DataSetModel` and the column's field is listed in
    // `rightAligned`.
    bool measurement(const QModelIndex& index) const {
        const auto* model = qobject_cast<const DataSetModel*>(index.model());
        return model && rightAligned.contains(model->fieldName(index.column()).toLower());
    }
};

} // namespace

// Builds a grid over the shared rows: columns follow the tab's order with its captions and widths.
// A column is read-only when it is marked so or when the whole grid is not editable, but only the
// marked columns are shaded. Text lengths are limited to the field sizes of `tab.table`. The model
// and delegate are parented to the grid.
DataSetModel* makeCardGrid(QTableView* grid, DataSet* rows, const CardTab& tab, bool editable) {
    auto* model = new DataSetModel(rows, grid);
    QStringList order;
    auto* delegate = new CardCellDelegate(grid);
    for (const CardColumn& c : tab.columns) {
        if (c.alignRight)
            delegate->rightAligned.insert(QString(c.field).toLower());
        order << c.field;
        model->setCaption(c.field, QString::fromUtf8(c.title));
        model->setColumnReadOnly(c.field, c.readOnly || !editable);
        model->setColumnWidth(c.field, c.width);
        if (c.readOnly)
            delegate->setColumnColour(c.field, kReadOnlyColour);
    }
    model->setColumnOrder(order);
    limitToFieldSizes(*model, QString::fromLatin1(tab.table));
    grid->setItemDelegate(delegate);
    grid->setModel(model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    GridEnterKeys::setEditable(grid, editable);
    // Rows are six pixels taller than one line of the grid's font.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return model;
}

// Hides every dataset column that the tab does not list, comparing names case-insensitively, then
// widens the visible columns. It must run after each fill because a query can return columns the
// earlier one lacked.
void showCardColumns(QTableView* grid, DataSetModel* model, const CardTab& tab) {
    QSet<QString> shown;
    for (const CardColumn& c : tab.columns)
        shown.insert(QString(c.field).toLower());
    for (const QString& field : model->dataSet()->columnNames())
        model->setColumnVisible(field, shown.contains(field.toLower()));
    model->applyToView(grid);
    WidenGridColumnsToFit(grid);
}

void TCardWindow::buildTab(const CardTab& tab) {
    auto* grid = new QTableView(ui->Page);
    // Grids are named DBGrid1, DBGrid2 and so on, in the order they are added.
    grid->setObjectName(QString("DBGrid%1").arg(grids_.size() + 1));
    DataSetModel* model = makeCardGrid(grid, setup_.rows, tab, true);
    // Enter moves through the grid starting from the tab's first editable column, and the
    // direction is read from `EnterMode` at each key press, so the two mode buttons take effect at
    // once.
    auto* enterKeys = new GridEnterKeys(grid, tab.firstEditable);
    enterKeys->followMode([this] { return EnterMode; });
    // The grid is filtered for the Ctrl+Delete key and its viewport for the mouse-release point
    // that positions the pick menu.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connectGuarded(grid, &QTableView::doubleClicked, this, &TCardWindow::GridDblClick);
    ui->Page->addTab(grid, QString::fromUtf8(tab.caption));
    grids_ << grid;
    models_ << model;
}

// The grid shows the tab's columns only, whatever else the view returns.
void TCardWindow::shapeGrid(int tab) {
    // An index outside the built tabs is ignored.
    if (tab >= 0 && tab < grids_.size())
        showCardColumns(grids_[tab], models_[tab], setup_.tabs[tab]);
}

void TCardWindow::buildContextMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // With `sendPerTab`, each tab gets a "发送到" item whose data is its index plus one. Every item
    // sends into the active tab, and only the item that matches it is enabled: with the second tab
    // active (`currentTab_` 1), only the item holding 2 can be chosen.
    if (setup_.sendPerTab) {
        N1 = PopupMenu1->addMenu(QStringLiteral("发送到"));
        N1->setObjectName("N1");
        for (int i = 0; i < setup_.tabs.size(); ++i) {
            QAction* item = N1->addAction(QString::fromUtf8(setup_.tabs[i].caption));
            item->setData(i + 1);
            connectGuarded(item, &QAction::triggered, this, [this] { SendStudents(true); });
        }
        // Only the active table takes rows.
        connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
            for (QAction* item : N1->actions())
                item->setEnabled(item->data().toInt() == activeTab() + 1);
        });
    } else {
        sendItem_ = PopupMenu1->addAction(setup_.sendCaption);
        connectGuarded(sendItem_, &QAction::triggered, this, [this] { SendStudents(true); });
    }
    PopupMenu1->addSeparator();
    connectGuarded(PopupMenu1->addAction(QStringLiteral("全选")), &QAction::triggered, this,
                   [this] { setAllChecked(true); });
    connectGuarded(PopupMenu1->addAction(QStringLiteral("全清")), &QAction::triggered, this,
                   [this] { setAllChecked(false); });
}

// Starts on the first tab's table and view with an empty dataset. `treeReady_` stays false while
// the tree fills, so the `currentItemChanged` signals raised by the fill are ignored. Selecting
// the leaf afterwards is what triggers the first real load through `TreeView1Change`.
void TCardWindow::FormCreate() {
    FillAvailableScreen(this);
    const CardTab& first = setup_.tabs.first();
    CardTable = first.table;
    CardView = first.view;
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    StudentFields = dml->GetStudentFieldList(QString());
    setup_.rows->clearFilter();
    setup_.rows->emptyRows();
    SetModified(false);
    SetEnterMode(0);
    treeReady_ = false;
    LoadClassTree(dml->ADOConnTeacher(), ui->TreeView1, 1);
    // Follows the first child at each level down to a node with no children, for example the first
    // class under the first grade under the top unit.
    QTreeWidgetItem* leaf = ui->TreeView1->topLevelItem(0);
    while (leaf && leaf->childCount() > 0)
        leaf = leaf->child(0);
    treeReady_ = true;
    ui->Page->setCurrentIndex(0);
    if (leaf) {
        ui->TreeView1->setCurrentItem(leaf);
        leaf->setExpanded(true);
    }
}

// ---- Tree, tabs and rows

bool TCardWindow::confirmLeave() {
    // Commits open cell editors first, and a value they refuse stops the move. Unmodified rows
    // pass. Yes returns whether the save succeeded; No returns true but leaves the changes
    // pending, so the caller decides whether to drop or reload them; Cancel, or closing the box,
    // returns false.
    if (!open_edits::commitAll(this))
        return false;
    if (!Modified)
        return true;
    const QString text = !setup_.leaveQuestion.isEmpty()
                             ? setup_.leaveQuestion
                             : "【" + ui->Page->tabText(currentTab_) + "】表数据已更改，您要保存当前数据吗？";
    switch (showMessageBox(this, QStringLiteral("提示"), text, MsgIcon::Question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return SaveCommand();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Top-level nodes and nodes without attached info are ignored. Otherwise the node's unit code,
// kind (`SendStudents` treats 1 as a class node) and caption are kept, the query is limited to
// that unit, and the students, rows and status are reloaded in that order.
void TCardWindow::TreeView1Change(QTreeWidgetItem* node) {
    if (!treeReady_ || !node)
        return;
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!node->parent() || !info)
        return;
    CurrentUnitCode = info->UnitCode;
    NodeKind = info->CodeKind;
    nodeCaption_ = node->text(0);
    restrictToUnit();
    LoadStudents();
    LoadCardRows();
    ui->StatusPanel0->setText(statusText());
}

// Limits the current view to classes in the unit's code range, with the range's values bound as
// parameters. `LoadCardRows` looks for the " Where " written here when it adds a filter.
void TCardWindow::restrictToUnit() {
    const UnitCodeRange range = unitCodeRange(CurrentUnitCode, QStringLiteral("AUnitCode"));
    CardSQL = "Select * From " + db::quoteName(CardView) + " Where ClassID IN(Select ID From XClassStru Where " +
              range.condition + ")";
    CardParams = range.values;
}

// `reverting_` ignores the signal raised by `showPage` itself. While a save question is pending,
// further tab clicks only replace `askingTab_`, so clicking tab 2 and then tab 3 before the
// question appears gives one question, after which tab 3 opens.
void TCardWindow::PageChange(int index) {
    if (reverting_ || index < 0 || index == currentTab_)
        return;
    if (!Modified) {
        openTab(index);
        return;
    }
    // The rows are still the left tab's: its grid stays in front while the save question waits, and the question
    // comes once the tab bar's event (a click, a key, the focus leaving an editor) has ended.
    showPage(currentTab_);
    const bool asking = askingTab_ >= 0;
    askingTab_ = index;
    if (asking)
        return;
    showAfterEvent(this, [this] {
        runGuarded(this, [this] {
            // Resetting `askingTab_` to -1 lets a later tab click schedule a new question.
            const int asked = std::exchange(askingTab_, -1);
            // No question is asked when the pending tab is already the current one or the user
            // cancels; the current tab then stays in front.
            if (asked < 0 || asked == currentTab_ || !confirmLeave())
                return;
            showPage(asked);
            openTab(asked);
        });
    });
}

// Changes the visible page without going through `PageChange`, leaving `currentTab_` as it was.
void TCardWindow::showPage(int index) {
    reverting_ = true;
    ui->Page->setCurrentIndex(index);
    reverting_ = false;
}

// Before any node has been chosen, only the tab's table and view are recorded; its rows load once
// a node sets the unit code.
void TCardWindow::openTab(int index) {
    currentTab_ = index;
    CardTable = setup_.tabs[index].table;
    CardView = setup_.tabs[index].view;
    if (CurrentUnitCode.isEmpty())
        return;
    restrictToUnit();
    LoadCardRows();
}

// Loads the unit's students except those with `StudentKind` 2 or 3, ordered by student number. It
// uses the configured student field list, or every column when that list is empty.
void TCardWindow::LoadStudents() {
    HourglassCursor hourglass;
    const QString fields = StudentFields.isEmpty() ? QStringLiteral("*") : StudentFields;
    const UnitCodeRange range = unitCodeRange(CurrentUnitCode, QStringLiteral("AUnitCode"));
    students_.fillFromQuery(rollkeep::LDmlF->ADOConnTeacher(),
                            "Select " + fields + " From XStudents Where ClassID IN (Select ID From XClassStru Where " +
                                range.condition +
                                ") and (StudentKind <> 2) and (StudentKind <>3) ORDER BY StudentNo ASC ",
                            range.values);
    FillStudentList();
}

// Each student becomes an unchecked, checkable item carrying its id. A Sex of 女 gets the girl
// image, and anything else, including a missing Sex column, gets the boy image. The send button is
// enabled only when there are students, and the placeholder is added only when the list is empty.
void TCardWindow::FillStudentList() {
    HourglassCursor hourglass;
    // The images are drawn once, on the first call, and reused after that.
    static const QList<QIcon> images = studentImages();
    QListWidget* list = ui->ListView1;
    // Painting is held back while the list is rebuilt item by item.
    list->setUpdatesEnabled(false);
    list->clear();
    const int id = students_.columnIndex("ID"), name = students_.columnIndex("Name"),
              sex = students_.columnIndex("Sex");
    for (int r = 0; r < students_.rowCount(); ++r) {
        auto* item = new QListWidgetItem(name >= 0 ? students_.text(r, name) : QString());
        const bool girl = sex >= 0 && students_.text(r, sex) == QStringLiteral("女");
        setItemImage(item, images, girl ? 2 : 0);
        item->setData(kStudentIdRole, id >= 0 ? students_.value(r, id) : QVariant());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        list->addItem(item);
    }
    ui->ToolButton01->setEnabled(list->count() > 0);
    if (list->count() == 0) {
        auto* item = new QListWidgetItem(kNoStudents);
        setItemImage(item, images, 1);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
}

// Re-reads the active tab's rows with `CardSQL`, optionally narrowed by a filter. With no filter,
// the rows come back exactly as the window's restriction gives them.
void TCardWindow::LoadCardRows(const std::optional<FilterCondition>& filter) {
    HourglassCursor hourglass;
    DataSet& set = *setup_.rows;
    QString sql = CardSQL;
    QVariantMap params = CardParams;
    if (filter) {
        // The filter stands bracketed after the window's own restriction.
        const int where = sql.indexOf(QStringLiteral(" Where "));
        sql = sql.left(where + 7) + filter_builder::andCondition(sql.mid(where + 7), filter->sql);
        // The filter's values are merged into the window's parameters; a value under the same name
        // as an existing one replaces it.
        params.insert(filter->values);
    }
    set.clearFilter();
    set.sortBy({}); // the rows of another view may lack the columns of an earlier order
    set.fillFromQuery(rollkeep::LDmlF->ADOConnTeacher(), sql, params);
    // Rows are kept ordered by student number.
    set.setIndexFieldNames(QStringLiteral("StudentNo"));
    // The query actually run, filter or single-student form included, is kept so that
    // `SaveCommand` can read the same rows back.
    lastSql_ = sql;
    lastParams_ = params;
    shapeGrid(currentTab_);
    // The cursor starts on the first row's first editable column.
    if (set.rowCount() > 0)
        activeGrid()->setCurrentIndex(activeModel()->index(0, setup_.tabs[currentTab_].firstEditable));
    SetModified(false);
}

// With `modifiedOnChangeOnly`, a call that does not change the flag does nothing, including the
// refresh of the row-count buttons. Undo, cancel and save follow the flag, while delete and batch
// entry follow whether there are rows.
void TCardWindow::SetModified(bool flag) {
    if (setup_.modifiedOnChangeOnly && Modified == flag)
        return;
    Modified = flag;
    ui->ToolButton05->setEnabled(flag);
    ui->ToolButton06->setEnabled(flag);
    ui->ToolButton07->setEnabled(flag);
    const bool rows = setup_.rows->rowCount() > 0;
    ui->ToolButton03->setEnabled(rows);
    ui->ToolButton04->setEnabled(rows);
}

// Dataset signals only ever raise the flag, and only while the dataset holds pending changes, so a
// fill or reset with no changes leaves it alone.
void TCardWindow::dataChanged() {
    if (setup_.rows->ChangeCount() > 0)
        SetModified(true);
}

// For a node captioned X with 42 students this gives "[X] 有 [42] 个学生。".
QString TCardWindow::statusText() const {
    return "[" + nodeCaption_ + "] 有 [" + QString::number(students_.rowCount()) + "] 个学生。";
}

void TCardWindow::ShowAppHint(const QString& hint) {
    ui->StatusPanel0->setText(statusText());
    ui->StatusPanel1->setText(hint);
}

// Returns `nullptr` when `currentTab_` is not a built tab.
QTableView* TCardWindow::activeGrid() const {
    return grids_.value(currentTab_);
}

DataSetModel* TCardWindow::activeModel() const {
    return models_.value(currentTab_);
}

int TCardWindow::activeTab() const {
    return currentTab_;
}

// ---- Student list

void TCardWindow::ListView1DblClick(QListWidgetItem* item) {
    // The placeholder is ignored. For a real student, after the leave question the view shows only
    // that student's rows; a later node or tab change rebuilds the unit restriction through
    // `restrictToUnit`.
    if (!item || !item->data(kStudentIdRole).isValid() || !confirmLeave())
        return;
    CardSQL = "Select * From " + db::quoteName(CardView) + " Where StudentID=:AStudentID";
    CardParams = {{"AStudentID", item->data(kStudentIdRole)}};
    LoadCardRows();
}

void TCardWindow::showContextMenu(const QPoint& pos) {
    QListWidget* list = ui->ListView1;
    // No menu is shown for an empty list or one holding only the placeholder, whose first item has
    // no id.
    if (list->count() == 0 || !list->item(0)->data(kStudentIdRole).isValid())
        return;
    PopupMenu1->popup(list->viewport()->mapToGlobal(pos));
}

// Only checkable items are touched, so the placeholder keeps no check box.
void TCardWindow::setAllChecked(bool checked) {
    QListWidget* list = ui->ListView1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
            list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// From the menu, sending requires a class node; the button skips that check. Each checked student
// becomes a new row with its id, name, number and class, and rows for `XKaoQing` also get the
// class's `UnitCode_c`, read with one query per student. Each new row becomes the current one. An
// exception stops the loop, but the rows appended before it stay in the dataset.
void TCardWindow::SendStudents(bool fromMenu) {
    if (fromMenu && NodeKind != 1) {
        showInfo(this, QStringLiteral("你选择的不是班级结点，只有选择班级结点才能发送数据！"));
        return;
    }
    DataSet& set = *setup_.rows;
    const QSqlDatabase connection = rollkeep::LDmlF->ADOConnTeacher();
    const bool attendance = CardTable.compare(QLatin1String("XKaoQing"), Qt::CaseInsensitive) == 0;
    QHash<qlonglong, int> rowOfStudent;
    const int idColumn = students_.columnIndex("ID");
    // Student ids are mapped to their rows so each checked item is found without scanning; if an
    // id appears twice, the later row wins.
    for (int r = 0; r < students_.rowCount(); ++r)
        rowOfStudent.insert(students_.value(r, idColumn).toLongLong(), r);
    QListWidget* list = ui->ListView1;
    bool sent = false;
    try {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState() != Qt::Checked)
                continue;
            const auto found = rowOfStudent.constFind(item->data(kStudentIdRole).toLongLong());
            // A checked item whose id is not among the loaded students is skipped.
            if (found == rowOfStudent.constEnd())
                continue;
            const int r = *found;
            QVariantMap values{{"StudentID", students_.value(r, "ID")},
                               {"StuName", students_.value(r, "Name")},
                               {"StudentNo", students_.value(r, "StudentNo")},
                               {"ClassID", students_.value(r, "ClassID")}};
            if (attendance)
                values.insert("GradeClass", db::scalar(connection, "Select UnitCode_c From XClassStru Where ID=:AID",
                                                       {{"AID", students_.value(r, "ClassID")}}));
            const int row = set.appendRow(values);
            activeGrid()->setCurrentIndex(activeModel()->index(row, setup_.tabs[currentTab_].firstEditable));
            sent = true;
        }
    } catch (const std::exception& e) {
        showFailure(this, QStringLiteral("新增数据出错,请重新操作!"), error_log::causeOf(e));
    }
    // What the clerk types next goes into the new row's first editable cell, not to the button or the list.
    if (sent)
        activeGrid()->setFocus(Qt::OtherFocusReason);
}

// ---- Commands

void TCardWindow::ToolButton01Click() {
    SendStudents(false);
}

// Deletes the grid's current row, or the dataset's current row when the grid has none, without
// asking. The removal raises the changed flag through `rowRemoved`.
void TCardWindow::ToolButton03Click() {
    DataSet& set = *setup_.rows;
    if (set.rowCount() == 0)
        return;
    const int row = activeGrid()->currentIndex().isValid() ? activeGrid()->currentIndex().row() : set.currentRow();
    if (row >= 0 && row < set.rowCount())
        set.deleteRow(row);
}

// Batch entry needs committed editors and at least one row. It is refused while an inserted row is
// still present; an insert whose row has since been deleted does not count.
void TCardWindow::ToolButton04Click() {
    if (!open_edits::commitAll(this))
        return;
    DataSet& set = *setup_.rows;
    if (set.rowCount() == 0) {
        showInfo(this, QStringLiteral("没有学生，不能进行批量录入！"));
        return;
    }
    for (const DataSet::Change& change : set.changes())
        if (change.kind == DataSet::ChangeKind::Insert && set.rowOf(change.row) >= 0) {
            showInfo(this, QStringLiteral("有新增学生，必须先保存才能进行批量录入！"));
            return;
        }
    if (setup_.batchEntry)
        setup_.batchEntry(this);
}

// A value dropped from an open editor counts as the whole undo. Otherwise the last logged change
// is undone, and its row is selected again if it still exists, keeping the current column or
// column 0 when there is none.
void TCardWindow::ToolButton05Click() {
    DataSet& set = *setup_.rows;
    // The last change is the value in a cell's editor while there is one.
    const bool dropped = open_edits::dropAll(this);
    const QList<DataSet::Change> log = set.changes();
    if (dropped || log.isEmpty()) {
        SetModified(set.ChangeCount() > 0);
        return;
    }
    const DataSet::RowId affected = log.last().row;
    set.UndoLastChange();
    if (const int row = set.rowOf(affected); row >= 0)
        activeGrid()->setCurrentIndex(activeModel()->index(row, qMax(0, activeGrid()->currentIndex().column())));
    SetModified(set.ChangeCount() > 0);
}

// Drops editor values and every pending change, leaving the rows as last read.
void TCardWindow::ToolButton06Click() {
    open_edits::dropAll(this);
    setup_.rows->CancelUpdates();
    SetModified(false);
}

void TCardWindow::ToolButton07Click() {
    SaveCommand();
}

// Returns true when nothing is left unsaved. A failed save shows a message and keeps the changes.
// After a successful save the rows are re-read with the last query, which fills in the view's
// added columns, and the grid is reshaped.
bool TCardWindow::SaveCommand() {
    if (!open_edits::commitAll(this))
        return false;
    DataSet& set = *setup_.rows;
    if (set.ChangeCount() == 0)
        return true;
    if (!SaveCardChanges()) {
        showInfo(this, QStringLiteral("数据未能成功保存！"));
        return false;
    }
    SetModified(false);
    set.fillFromQuery(rollkeep::LDmlF->ADOConnTeacher(), lastSql_, lastParams_);
    shapeGrid(currentTab_);
    SetModified(false);
    return true;
}

// Writes the pending changes keyed on ID, but only through fields that exist in the card table and
// are not view-only, comparing names case-insensitively. Errors are logged and reported as false.
bool TCardWindow::SaveCardChanges() {
    DataSet& set = *setup_.rows;
    const QSqlDatabase connection = rollkeep::LDmlF->ADOConnTeacher();
    try {
        // Only columns of the card table are written; the view adds the student's name, number and class.
        QSet<QString> tableColumns;
        for (const QString& c : db::columnNames(connection, CardTable))
            tableColumns.insert(c.toLower());
        set.ApplyUpdates(connection, CardTable, QStringLiteral("ID"), [&](const QString& field) {
            return !isViewOnly(field) && tableColumns.contains(field.toLower());
        });
    } catch (const std::exception& e) {
        error_log::write(this, QStringLiteral("数据未能成功保存！"), error_log::causeOf(e));
        return false;
    }
    return true;
}

// The leave question comes first because a filter reloads the rows. Cancelling the filter dialog
// keeps the current rows, and the filter fields are taken from the active grid.
void TCardWindow::ToolButton08Click() {
    if (!confirmLeave())
        return;
    const std::optional<FilterCondition> condition =
        RunFilterDialog(this, filter_builder::gridFields(activeGrid()), setup_.filterFile);
    if (condition)
        LoadCardRows(condition);
}

// The font applies to the active grid only.
void TCardWindow::ToolButton10Click() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, activeGrid()->font(), this);
    if (ok)
        activeGrid()->setFont(font);
}

void TCardWindow::ToolButton11Click() {
    RunHelpCommand(this);
}

void TCardWindow::ToolButton12Click() {
    close();
}

void TCardWindow::done(int result) {
    // Closing is asked for from inside Qt's dispatch (the close box, Escape): an error on the way out, such as the
    // saved rows failing to read back, is shown here and the window stays.
    bool leave = false;
    runGuarded(this, [&] {
        // A value left in a cell's editor is asked about with the other changes; one its check refuses keeps the
        // window open.
        if (!open_edits::commitAll(this))
            return;
        if (Modified) {
            switch (showMessageBox(this, QStringLiteral("提示"), setup_.closeQuestion, MsgIcon::Question,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            case QMessageBox::Yes:
                if (!SaveCommand())
                    return; // nothing is lost: the window stays with its changes
                break;
            // No drops the pending rows and leaves; Cancel, or closing the box, keeps the window
            // open.
            case QMessageBox::No:
                setup_.rows->CancelUpdates();
                SetModified(false);
                break;
            default:
                return;
            }
        }
        leave = true;
    });
    if (leave)
        QDialog::done(result);
}

// ---- Pick lists and the Enter key

void TCardWindow::GridDblClick() {
    QTableView* grid = activeGrid();
    const QModelIndex cell = grid->currentIndex();
    if (!cell.isValid())
        return;
    const QString field = activeModel()->fieldName(cell.column());
    const CardColumn* column = nullptr;
    for (const CardColumn& c : setup_.tabs[currentTab_].columns)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            column = &c;
    if (!column || !column->pick)
        return;
    PopupMenu2->clear();
    for (const QString& value : codeValuesOfType(rollkeep::LDmlF->ADOConnTeacher(), QString::fromUtf8(column->title)))
        PopupMenu2->addAction(value);
    // The menu opens at the latest mouse release on a grid; when no new release has been recorded
    // since the last menu, the earlier point is reused.
    if (mouseUpNew_) {
        menuPoint_ = grid->viewport()->mapToGlobal(lastMouseUp_);
        mouseUpNew_ = false;
    }
    PopupMenu2->popup(menuPoint_);
}

// The picked text is written into the current cell through the model, and nothing happens when no
// cell is current.
void TCardWindow::PickCodeValue(QAction* item) {
    QTableView* grid = activeGrid();
    const QModelIndex cell = grid ? grid->currentIndex() : QModelIndex();
    if (item && cell.isValid())
        activeModel()->setData(cell, item->text(), Qt::EditRole);
}

// Mode 0 and mode 1 check their own button and uncheck the other, so the two buttons act as a
// pair.
void TCardWindow::SetEnterMode(int mode) {
    EnterMode = mode;
    ui->ToolButton1->setChecked(mode == 0);
    ui->ToolButton2->setChecked(mode == 1);
}

// Records every mouse release on a grid viewport, and swallows Ctrl+Delete on the grids so that
// rows are removed only through the delete command.
bool TCardWindow::eventFilter(QObject* watched, QEvent* event) {
    for (QTableView* grid : grids_) {
        if (watched == grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
            lastMouseUp_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            mouseUpNew_ = true;
        }
        if (watched == grid && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier)
                return true; // rows are deleted by the delete button only
        }
    }
    return QDialog::eventFilter(watched, event);
}
