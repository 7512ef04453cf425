/*
 * The student-roll window: a class tree picks the node whose students StudentGrid loads into an
 * editable grid, and the toolbar, the grid's popup menu and its window-wide keys act on those
 * rows. Edits build up as pending changes in the DataSet, and Changed tracks them along with any
 * value still typed in a cell editor; Changed enables the save and undo commands. Before anything
 * replaces the rows (node change, filter, refresh, photo mode, closing), open editors are
 * committed and the user is asked about saving. A class change sets ClassID on the selected rows,
 * saves at once and reloads, showing each step in a log dialog.
 */
#include "roll/LStuMang.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandEdits.h"
#include "common/core/CommandGuard.h"
#include "common/core/DictColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "common/report/DDataToExcel.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/ChangeSheet.h"
#include "roll/LChgClass.h"
#include "roll/LPhotoIn.h"
#include "roll/LStuMangJP.h"
#include "rollkeep/base/LMultIpt.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_LStuMang.h"

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

// The window's global pointer; its address goes to FormBase in the constructor.
TLStuMangF* LStuMangF = nullptr;

namespace {
const char* const kChangedQuestion = "数据已更改，您要保存数据吗？";
// Asked before a filter replaces the rows; the two carriage returns put a blank line between the
// warning and the question.
const char* const kFilterQuestion =
    "在过滤数据之前要保存数据，如果不保存，过滤之后更改的数据会丢失！\r\r数据已更改，您要保存数据吗？";
const char* const kSaveFailed = "数据未能成功保存！";

// Returns the teacher connection of the shared DML, or an invalid default QSqlDatabase when there
// is no shared DML.
QSqlDatabase dataConnection() {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}
} // namespace

// Writes every pending change of the rows to XStudents, keyed on ID. A database or data-set error
// becomes false, so each caller chooses what to show. Any other exception type passes through.
bool SaveStudentRows(DataSet& rows, const QSqlDatabase& data) {
    try {
        rows.ApplyUpdates(data, QStringLiteral("XStudents"), QStringLiteral("ID"));
        return true;
    } catch (const DbError&) {
        return false;
    } catch (const DataSetError&) {
        return false;
    }
}

TLStuMangF::TLStuMangF(QWidget* parent) : FormBase(this, &LStuMangF, parent) {
    setObjectName("LStuMangF");
    DBGrid1 = ui->DBGrid1;
    TreeView1 = ui->TreeView1;
    // The tree starts at 220 pixels and the grid at 1000. Only the grid pane has a stretch factor,
    // so it alone takes up the space when the window is resized.
    ui->Splitter1->setSizes({220, 1000});
    ui->Splitter1->setStretchFactor(1, 1);
    StatusPanel0 = new QLabel(QStringLiteral("准备。"), ui->StatusBar1);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(400);
    ui->StatusBar1->addWidget(StatusPanel0);

    StudentGridSetup setup;
    setup.editable = true;
    setup.titleFields = {QStringLiteral("StudentNo")};
    setup.filterFile = QStringLiteral("Studtnes.Flt");
    setup.reportFile = QStringLiteral("StudentsMang.rep");
    setup.reportCaption = QStringLiteral("报表管理器 -- 学生学籍报表");
    Students = new StudentGrid(setup, TreeView1, DBGrid1, StatusPanel0, this);
    // ClientDataSet1 points into the grid's rows, so it can only be set once Students exists.
    ClientDataSet1 = &Students->rows();

    QStyle* s = style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {ui->ToolButton20, QStyle::SP_FileDialogContentsView},
        {ui->ToolButton1, QStyle::SP_ArrowRight},
        {ui->ToolButton2, QStyle::SP_ArrowDown},
        {ui->ToolButton4, QStyle::SP_DialogSaveButton},
        {ui->ToolButton5, QStyle::SP_DialogResetButton},
        {ui->ToolButton6, QStyle::SP_ArrowBack},
        {ui->ToolButton8, QStyle::SP_FileDialogDetailedView},
        {ui->ToolButton11, QStyle::SP_DesktopIcon},
        {ui->ToolButton9, QStyle::SP_DirLinkIcon},
        {ui->ToolButton15, QStyle::SP_FileDialogInfoView},
        {ui->ToolButton12, QStyle::SP_DialogDiscardButton},
        {ui->ToolButton17, QStyle::SP_ArrowUp},
        {ui->ToolButton19, QStyle::SP_FileDialogListView},
        {ui->ToolButton21, QStyle::SP_FileIcon},
        {ui->ToolButton25, QStyle::SP_FileLinkIcon},
        {ui->ToolButton13, QStyle::SP_FileLinkIcon},
        {ui->ToolButton10, QStyle::SP_DriveFDIcon},
        {ui->ToolButton23, QStyle::SP_DialogHelpButton},
        {ui->ToolButton24, QStyle::SP_DialogCloseButton},
    };
    for (const auto& [button, icon] : icons)
        button->setIcon(s->standardIcon(icon));

    // The grid's menu; its keys act wherever the focus is in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Makes a menu action with a UTF-8 caption and routes its trigger through connectGuarded. The
    // action gets an object name so that menuItem can find it later.
    auto addItem = [this](QMenu* menu, const char* name, const char* caption, void (TLStuMangF::*slot)()) {
        QAction* item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(name);
        connectGuarded(item, &QAction::triggered, this, slot);
        return item;
    };
    // The loop below looks up R1 and B1 by name in PopupMenu1, so they must be there once this
    // call returns.
    Students->addEnterModeControls(ui->ToolButton1, ui->ToolButton2, PopupMenu1);
    for (const char* name : {"R1", "B1"})
        connectGuarded(menuItem(name), &QAction::triggered, this, &TLStuMangF::B1Click);
    PopupMenu1->addSeparator();
    addItem(PopupMenu1, "G1", "批量录入(&G)", &TLStuMangF::ToolButton8Click);
    addItem(PopupMenu1, "H1", "照片录入(&H)", &TLStuMangF::ToolButton11Click);
    ClassSubmenu = PopupMenu1->addMenu(QStringLiteral("调班到"));
    ClassSubmenu->setObjectName("ClassSubmenu");
    ClassSubmenu->menuAction()->setObjectName("N6");
    ClassSubmenu->menuAction()->setIcon(s->standardIcon(QStyle::SP_DirLinkIcon));
    PopupMenu1->addSeparator();
    for (auto [name, caption, key, slot] :
         {std::tuple{"S1", "保存数据(&S)", Qt::CTRL | Qt::Key_S, &TLStuMangF::ToolButton4Click},
          std::tuple{"U1", "全部撤销(&U)", Qt::CTRL | Qt::Key_U, &TLStuMangF::ToolButton5Click},
          std::tuple{"Z1", "撤销修改(&Z)", Qt::CTRL | Qt::Key_Z, &TLStuMangF::ToolButton6Click}}) {
        // S1, U1 and Z1 start disabled; ClientDataSet1AfterPost enables them together with
        // Changed. addWindowKeys makes their shortcuts work anywhere in the window.
        QAction* item = addItem(PopupMenu1, name, caption, slot);
        open_edits::addWindowKeys(this, item, QKeySequence(key));
        item->setEnabled(false);
    }
    // The undo commands take back the value in a cell's editor themselves, as the last change.
    for (QObject* undo :
         std::initializer_list<QObject*>{ui->ToolButton5, ui->ToolButton6, menuItem("U1"), menuItem("Z1")})
        open_edits::dropsOpenEdits(undo);
    PopupMenu1->addSeparator();
    addItem(PopupMenu1, "L1", "数据过滤(&L)", &TLStuMangF::ToolButton15Click);
    PopupMenu1->addSeparator();
    QMenu* sortSubmenu = PopupMenu1->addMenu(QStringLiteral("排序方式(&I)"));
    sortSubmenu->setObjectName("I1");
    PopupMenu1->addSeparator();
    addItem(PopupMenu1, "P1", "数据打印(&P)", &TLStuMangF::ToolButton21Click);
    Students->setSortControls(ui->ToolButton17, sortSubmenu);

    // PopupMenu3 holds the code values offered on a double-click and is rebuilt each time.
    // PopupMenu4 holds the class-change targets.
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName("PopupMenu4");
    // Only the drop-down of the class-change button acts.
    ui->ToolButton9->setMenu(PopupMenu4);
    ui->ToolButton9->setPopupMode(QToolButton::InstantPopup);
    // Both class menus are filled only when one is about to show; see buildClassMenus.
    for (QMenu* menu : {PopupMenu4, ClassSubmenu})
        connectGuarded(menu, &QMenu::aboutToShow, this, &TLStuMangF::fillClassMenus);
    // Nineteen buttons: on a screen 1280 pixels wide they close up rather than push 退出 out of the window.
    LetToolButtonsShrink(ui->ToolBar1);

    // Both enter-mode buttons go to ToolButton1Click, which reads the mode from the sender's Tag
    // property.
    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLStuMangF::ToolButton1Click);
    connectGuarded(ui->ToolButton2, &QToolButton::clicked, this, &TLStuMangF::ToolButton1Click);
    connectGuarded(ui->ToolButton4, &QToolButton::clicked, this, &TLStuMangF::ToolButton4Click);
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TLStuMangF::ToolButton5Click);
    connectGuarded(ui->ToolButton6, &QToolButton::clicked, this, &TLStuMangF::ToolButton6Click);
    connectGuarded(ui->ToolButton8, &QToolButton::clicked, this, &TLStuMangF::ToolButton8Click);
    connectGuarded(ui->ToolButton11, &QToolButton::clicked, this, &TLStuMangF::ToolButton11Click);
    connectGuarded(ui->ToolButton15, &QToolButton::clicked, this, &TLStuMangF::ToolButton15Click);
    connectGuarded(ui->ToolButton12, &QToolButton::clicked, this, &TLStuMangF::ToolButton12Click);
    connectGuarded(ui->ToolButton17, &QToolButton::clicked, this, &TLStuMangF::ToolButton17Click);
    connectGuarded(ui->ToolButton19, &QToolButton::clicked, this, &TLStuMangF::ToolButton19Click);
    connectGuarded(ui->ToolButton21, &QToolButton::clicked, this, &TLStuMangF::ToolButton21Click);
    connectGuarded(ui->ToolButton25, &QToolButton::clicked, this, &TLStuMangF::ToolButton25Click);
    connectGuarded(ui->ToolButton13, &QToolButton::clicked, this, &TLStuMangF::ToolButton13Click);
    connectGuarded(ui->ToolButton10, &QToolButton::clicked, this, &TLStuMangF::ToolButton10Click);
    connectGuarded(ui->ToolButton20, &QToolButton::clicked, this, &TLStuMangF::ToolButton20Click);
    connectGuarded(ui->ToolButton23, &QToolButton::clicked, this, &TLStuMangF::ToolButton23Click);
    connectGuarded(ui->ToolButton24, &QToolButton::clicked, this, &TLStuMangF::ToolButton24Click);
    // A node change asks about the unsaved edits before the tree moves, so that the tree stays on the node whose
    // students the grid shows when the clerk keeps them.
    askBeforeNodeChange(
        TreeView1, [this] { return Changed; }, [this] { return mayReplaceRows(QString::fromUtf8(kChangedQuestion)); });
    connectGuarded(TreeView1, &QTreeWidget::currentItemChanged, this, &TLStuMangF::TreeView1Change);
    connectGuarded(DBGrid1, &QTableView::doubleClicked, this, &TLStuMangF::DBGrid1DblClick);
    // The popup position arrives relative to the viewport and is mapped to global coordinates
    // there.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    // The filter records where the mouse was released; DBGrid1DblClick places its code menu at
    // that point.
    DBGrid1->viewport()->installEventFilter(this);

    // Every posted edit, insert, removal and reset recomputes Changed, and so do keystrokes in an
    // open editor (next lines).
    for (auto signal : {&DataSet::rowChanged, &DataSet::rowInserted, &DataSet::rowRemoved})
        connect(ClientDataSet1, signal, this, &TLStuMangF::ClientDataSet1AfterPost);
    connect(ClientDataSet1, &DataSet::reset, this, &TLStuMangF::ClientDataSet1AfterPost);
    open_edits::watchTyping(DBGrid1, this, [this] { ClientDataSet1AfterPost(); });
    // No row is ever added or deleted here.
    connect(ClientDataSet1, &DataSet::rowInserted, this, &TLStuMangF::ClientDataSet1AfterDelete);
    connect(ClientDataSet1, &DataSet::rowRemoved, this, &TLStuMangF::ClientDataSet1AfterDelete);

    // Runs last, so the signals from the first load reach handlers that are already connected.
    FormCreate();
}

TLStuMangF::~TLStuMangF() = default;

int TLStuMangF::EnterMode() const {
    return Students->enterMode();
}

bool TLStuMangF::PhotoMode() const {
    return Students->photoMode();
}

// Returns null when no action in PopupMenu1 has that name; callers here use only names created in
// the constructor.
QAction* TLStuMangF::menuItem(const char* name) const {
    return PopupMenu1->findChild<QAction*>(name);
}

void TLStuMangF::FormCreate() {
    FillAvailableScreen(this);
    // The open runs through runGuarded, as the other loads and reloads here do.
    runGuarded(this, [this] { Students->open(); });
    // The grid opens with its first cell current: it takes the keyboard focus, so that what the clerk types or
    // pastes at once goes into that cell and the cells to its right, not into the tree.
    DBGrid1->setFocus();
}

// ---- Loading

void TLStuMangF::TreeView1Change(QTreeWidgetItem* current) {
    // Ignores tree changes before the grid is ready and items without node info; otherwise reloads
    // the node's students with no filter.
    if (!Students->ready() || !nodeInfo(current))
        return;
    load(std::nullopt);
}

// The class menus are rebuilt after each load, so they follow the school of the node now current.
void TLStuMangF::load(const std::optional<FilterCondition>& filter) {
    Students->load(filter);
    buildClassMenus();
}

// Returns whether the rows may be replaced. A commit refused by an editor's check gives false, and
// no pending change gives true. Yes gives true only if the save succeeds. No gives true, so the
// next load drops the edits. Cancel, Escape or closing the box gives false.
bool TLStuMangF::mayReplaceRows(const QString& question) {
    if (!open_edits::commitAll(this))
        return false;
    if (!Changed)
        return true;
    switch (askKeepingEdits(question)) {
    case QMessageBox::Yes:
        return saveCommand();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

QMessageBox::StandardButton TLStuMangF::askKeepingEdits(const QString& question) {
    // Escape and the box's close button answer neither: the edits and the rows shown stay as they are.
    return showMessageBox(this, QStringLiteral("提示"), question, MsgIcon::Question, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::NoButton, QMessageBox::Cancel);
}

// Resets the class-change menus when the school changes. A root item (no parent) clears both menus
// and MenuSchoolCode, and with the code empty fillClassMenus does nothing. Moving between two
// classes of one school keeps the filled menus. Moving into another school clears them and marks
// them unfilled.
void TLStuMangF::buildClassMenus() {
    QTreeWidgetItem* item = Students->currentItem();
    const ClassNodeInfoPtr node = nodeInfo(item);
    // A current item without node info leaves the menus as they are.
    if (!node)
        return;
    if (!item->parent()) {
        PopupMenu4->clear();
        ClassSubmenu->clear();
        MenuSchoolCode.clear();
        return;
    }
    // The school above the node, read from the tree the class structure filled ("-1": none).
    QString school = QStringLiteral("-1");
    // The walk starts at the node itself, so a school node is its own school; the first CodeKind
    // -1 node found wins.
    for (QTreeWidgetItem* up = item; up; up = up->parent())
        if (const ClassNodeInfoPtr info = nodeInfo(up); info && info->CodeKind == -1) {
            school = info->UnitCode;
            break;
        }
    // Same school as before: the menus and their filled state stay.
    if (school == MenuSchoolCode)
        return;
    MenuSchoolCode = school;
    PopupMenu4->clear();
    ClassSubmenu->clear();
    // The school's classes are read when one of the menus opens: most selections never open them, and reading and
    // making a school's classes on every change of school would slow each one.
    classMenusFilled_ = false;
}

// Fills both menus at most once per school. Each class row (CodeKind 1) whose ASchoolCode lies in
// the school's code range gives two actions with the same caption, hint and ID, one in each menu.
// The range condition is bound to its values.
void TLStuMangF::fillClassMenus() {
    if (classMenusFilled_ || MenuSchoolCode.isEmpty())
        return;
    classMenusFilled_ = true;
    const UnitCodeRange range = unitCodeRange(MenuSchoolCode, QStringLiteral("ASchoolCode"));
    QSqlQuery q =
        db::run(dataConnection(),
                "Select ID, UnitCode_c From XClassStru where " + range.condition + " and (CodeKind=1)", range.values);
    // The class actions take the icon of the 调班到 submenu.
    const QIcon icon = ClassSubmenu->menuAction()->icon();
    while (q.next()) {
        const QString caption = q.value(1).toString();
        for (QMenu* menu : {ClassSubmenu, PopupMenu4}) {
            QAction* target = menu->addAction(icon, caption);
            // The class ID rides on the action's data; ClassChangeClick reads it back with toInt.
            target->setData(q.value(0).toInt());
            const QString hint = "把选中的学生调到 [" + caption + "] 班。";
            target->setStatusTip(hint);
            target->setToolTip(hint);
            // The capture of target is tied to the action: clear() in buildClassMenus deletes the
            // menu's actions and their connections with them.
            connectGuarded(target, &QAction::triggered, this, [this, target] { ClassChangeClick(target); });
        }
    }
}

// ---- Enter mode

void TLStuMangF::ToolButton1Click() {
    // With no sender, as in a direct call, nothing happens.
    if (QObject* button = sender())
        Students->setEnterMode(button->property("Tag").toInt());
}

// The mode of a menu item comes from its data, not from a Tag property.
void TLStuMangF::B1Click() {
    if (auto* item = qobject_cast<QAction*>(sender()))
        Students->setEnterMode(item->data().toInt());
}

// ---- Changes

void TLStuMangF::ClientDataSet1AfterPost() {
    // A value typed into a cell and still in its editor is a change as much as one posted.
    Changed = ClientDataSet1->ChangeCount() > 0 || open_edits::typedValue(DBGrid1);
    // The three buttons and the three menu items all follow Changed.
    for (QToolButton* button : {ui->ToolButton4, ui->ToolButton5, ui->ToolButton6})
        button->setEnabled(Changed);
    for (const char* name : {"S1", "U1", "Z1"})
        menuItem(name)->setEnabled(Changed);
}

// A row appended or deleted in the rows is taken back at once, and only that change.
void TLStuMangF::ClientDataSet1AfterDelete() {
    // The flag stops re-entry from signals that UndoLastChange itself may emit. Only a last change
    // that is not an Edit, meaning an insert or a removal, is taken back; edits made before it
    // stay pending.
    if (undoingRowChange_ || ClientDataSet1->ChangeCount() == 0)
        return;
    if (ClientDataSet1->changes().constLast().kind == DataSet::ChangeKind::Edit)
        return;
    undoingRowChange_ = true;
    ClientDataSet1->UndoLastChange();
    undoingRowChange_ = false;
}

bool TLStuMangF::SaveData() {
    // finishLoading runs before the save, as it does before each command here that works on all
    // the rows.
    Students->finishLoading();
    return SaveStudentRows(*ClientDataSet1, dataConnection());
}

// The hourglass covers only the save; its scope ends before the failure message, so the normal
// cursor is back for it. Changed is recomputed either way, so after a successful save the commands
// grey out once no change is left.
bool TLStuMangF::saveCommand() {
    bool saved = false;
    {
        HourglassCursor hourglass;
        saved = SaveData();
    }
    if (!saved)
        showMessageBox(this, QString(), QString::fromUtf8(kSaveFailed), MsgIcon::Information);
    ClientDataSet1AfterPost();
    return saved;
}

void TLStuMangF::ToolButton4Click() {
    // Saves only when every editor commits and something is pending.
    if (open_edits::commitAll(this) && Changed)
        saveCommand();
}

void TLStuMangF::ToolButton5Click() {
    // Open editor values are dropped first, then every pending change is cancelled.
    open_edits::dropAll(this);
    ClientDataSet1->CancelUpdates();
    ClientDataSet1AfterPost();
}

// The last change is the value in a cell's editor while there is one.
void TLStuMangF::ToolButton6Click() {
    // dropAll reports whether it dropped a typed value. If it did, that counts as the undo;
    // otherwise the last posted change is undone.
    if (!open_edits::dropAll(this))
        ClientDataSet1->UndoLastChange();
    ClientDataSet1AfterPost();
}

// ---- Commands on the rows

void TLStuMangF::ToolButton8Click() {
    if (!open_edits::commitAll(this))
        return;
    Students->finishLoading();
    // The batch-entry wizard is modal and works on the same StudentGrid, so its edits become
    // pending changes here.
    if (ClientDataSet1->isEmpty()) {
        showInfo(this, QStringLiteral("没有学生，不能进行批量录入！"));
        return;
    }
    TLMultIptF wizard(*Students, this);
    wizard.exec();
}

void TLStuMangF::ToolButton11Click() {
    if (!open_edits::commitAll(this))
        return;
    // Photo entry needs the rows loaded in photo mode.
    if (!PhotoMode()) {
        showMessageBox(this, QStringLiteral("提示!"),
                       QStringLiteral("查询没有包含照片数据，请查询照片数据后再进行照片录入!"), MsgIcon::Information);
        return;
    }
    Students->finishLoading();
    TLPhotoInF photos(*Students, this);
    photos.exec();
}

void TLStuMangF::ToolButton15Click() {
    if (!mayReplaceRows(QString::fromUtf8(kFilterQuestion)))
        return;
    const std::optional<FilterCondition> filter = Students->askFilter(this);
    // When the filter dialog returns no condition, the rows are not reloaded.
    if (filter)
        load(filter);
}

void TLStuMangF::ToolButton12Click() {
    if (!mayReplaceRows(QString::fromUtf8(kChangedQuestion)))
        return;
    // Reloads the current node without a filter.
    load(std::nullopt);
}

void TLStuMangF::ToolButton17Click() {
    Students->nextSort();
}

void TLStuMangF::ToolButton19Click() {
    // The column settings depend on whether photo columns are loaded.
    Students->runColumnSettings(this, PhotoMode());
}

void TLStuMangF::ToolButton21Click() {
    Students->print(this);
}

// The change sheets print the rows loaded here, as they stand.
void TLStuMangF::ToolButton25Click() {
    if (!open_edits::commitAll(this))
        return;
    Students->finishLoading();
    // The print object is a temporary: it previews and is destroyed at the end of the statement.
    TDXiaoStuDataPrintF(*ClientDataSet1).Preview();
}

void TLStuMangF::ToolButton13Click() {
    if (!open_edits::commitAll(this))
        return;
    Students->finishLoading();
    TDStuDataPrintF(*ClientDataSet1).Preview();
}

void TLStuMangF::ToolButton10Click() {
    if (!open_edits::commitAll(this))
        return;
    Students->finishLoading();
    // An empty grid shows a message instead of exporting; otherwise the grid's contents go to
    // Excel.
    if (ClientDataSet1->isEmpty()) {
        showInfo(this, QStringLiteral("没有可导出的数据！"));
        return;
    }
    ExportGridToExcel(this, DBGrid1);
}

void TLStuMangF::ToolButton20Click() {
    const bool on = ui->ToolButton20->isChecked();
    // When the user keeps the edits, the button returns to its old state. The blocker keeps the
    // toggled signal from setChecked quiet while it does.
    if (!mayReplaceRows(QString::fromUtf8(kChangedQuestion))) {
        const QSignalBlocker block(ui->ToolButton20);
        ui->ToolButton20->setChecked(!on);
        return;
    }
    Students->setPhotoMode(on);
    // The class menus are rebuilt for the current node after the mode changes.
    buildClassMenus();
}

void TLStuMangF::ToolButton23Click() {
    RunHelpCommand(this);
}

void TLStuMangF::ToolButton24Click() {
    close();
}

// ---- The grid

bool TLStuMangF::eventFilter(QObject* watched, QEvent* event) {
    // Only releases on the grid's viewport are recorded, in viewport coordinates. The release that
    // comes before a double-click event gives the spot where that event happened.
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease)
        MousePoint = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The event always goes on to the default handling; nothing is consumed.
    return QDialog::eventFilter(watched, event);
}

// Double-clicking the Photo column (matched regardless of case) opens a photo window. On a
// writable column with a dictionary code above zero, it shows a menu of that dictionary's values
// instead.
void TLStuMangF::DBGrid1DblClick() {
    const QModelIndex cell = DBGrid1->currentIndex();
    if (!cell.isValid())
        return;
    Students->finishLoading();
    const QString field = Students->model()->fieldName(cell.column());
    if (field.compare(QStringLiteral("Photo"), Qt::CaseInsensitive) == 0) {
        // Each double-click opens one more; the roster closes them when it goes.
        auto* photo = new TLStuMangJPF(*Students, this);
        photo->show();
        return;
    }
    const DictColumn* column = Students->dictColumn(field);
    // Columns without a dictionary entry, with a code of zero or less, or read-only get no menu.
    if (!column || column->dataCode <= 0 || Students->model()->isColumnReadOnly(cell.column()))
        return;
    const QStringList values = codeValuesOfClass(dataConnection(), column->dataCode);
    PopupMenu3->clear();
    for (const QString& value : values) {
        QAction* item = PopupMenu3->addAction(value);
        // The field is captured by value, so the choice goes into the column that was
        // double-clicked. The row is the current row at the moment of choosing, and nothing is
        // written when there is none.
        connectGuarded(item, &QAction::triggered, this, [this, item, field] {
            const int row = Students->currentRow();
            if (row >= 0)
                ClientDataSet1->setValue(row, field, item->text());
        });
    }
    PopupMenu3->popup(DBGrid1->viewport()->mapToGlobal(MousePoint));
}

// ---- Class change

void TLStuMangF::ClassChangeClick(QAction* item) {
    // Moves the selected rows to the chosen class and saves at once. For example, with three rows
    // selected and one already in the target, the log shows the start line, a spacer, one refused
    // line, two success lines, a spacer and an end line counting three. If the save fails, the two
    // success lines are left out.
    if (!open_edits::commitAll(this))
        return;
    Students->finishLoading();
    const QList<int> rows = Students->selectedRows();
    if (rows.isEmpty() || !item)
        return;
    const QString target = item->text();
    const int targetId = item->data().toInt();
    if (!askYesNo(this, "真的要把选定的学生调到 [" + target + "] 吗?"))
        return;

    std::unique_ptr<TLChgClassF> log;
    {
        HourglassCursor hourglass;
        log = std::make_unique<TLChgClassF>(this);
        QHash<int, QString> classNames;
        // Maps node ID to the tree caption; where IDs repeat, the first node met in tree order
        // keeps its name.
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            if (const ClassNodeInfoPtr node = nodeInfo(*it); node && !classNames.contains(node->ID))
                classNames.insert(node->ID, (*it)->text(0));

        struct Line {
            QString text;
            int image;
            bool moved; // shown only when the move was saved
        };
        QList<Line> lines{{"开始对 " + QString::number(rows.size()) + " 个学生进行调班处理……", kInfoMessage, false},
                          {" ", kInfoSpacer, false}};
        // Pending changes from before the move; a failed save undoes only the changes past this
        // count.
        const int changesBefore = ClientDataSet1->ChangeCount();
        // Controls stay disabled until the moves are saved or undone; enableControls below comes
        // before the log is filled.
        ClientDataSet1->disableControls();
        for (int row : rows) {
            const QString name = ClientDataSet1->value(row, "Name").toString();
            const QVariant classId = ClientDataSet1->value(row, "ClassID");
            // A row already in the target class gets no edit, only a refused line in the log.
            if (classId.isValid() && classId.toInt() == targetId) {
                lines.append({"学生 [" + name + " ]已在 [" + target + "] 中，不再进行调班处理！", kInfoRefused, false});
                continue;
            }
            ClientDataSet1->setValue(row, "ClassID", targetId);
            lines.append(
                {"学生 [" + name + "] 已成功从 [" + classNames.value(classId.toInt()) + "] 调到 [" + target + "] ！",
                 kInfoSucceeded, true});
        }
        lines.append({" ", kInfoSpacer, false});
        lines.append({QString::number(rows.size()) + " 个学生调班处理工作结束！", kInfoMessage, false});

        // The save also writes the edits that were pending before the move, not only the moves.
        const bool saved = SaveData();
        if (!saved) {
            // The moves are taken back; the edits made before stay for the user to save.
            while (ClientDataSet1->ChangeCount() > changesBefore)
                ClientDataSet1->UndoLastChange();
        }
        ClientDataSet1->enableControls();
        for (const Line& line : lines)
            if (saved || !line.moved)
                log->addLine(line.text, line.image);
        if (!saved) {
            showMessageBox(this, QString(), QString::fromUtf8(kSaveFailed), MsgIcon::Information);
        } else {
            // After a successful save the rows are reloaded.
            runGuarded(this, [this] { Students->reload(); });
        }
        ClientDataSet1AfterPost();
    }
    // The log shows only after the hourglass scope has ended; the unique_ptr deletes the dialog
    // when the method returns.
    log->exec();
}

// ---- Closing

void TLStuMangF::done(int result) {
    // A value left in a cell's editor is asked about and saved with the other changes; one its check refuses keeps
    // the window open.
    if (!open_edits::commitAll(this))
        return;
    // No closes the window without saving; the pending edits are dropped.
    if (Changed) {
        const auto answer = showMessageBox(this, QStringLiteral("提示"), QString::fromUtf8(kChangedQuestion),
                                           MsgIcon::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        // A failed save keeps the window and its edits.
        if (answer == QMessageBox::Yes && !saveCommand())
            return;
    }
    // The column layout is written only when the window really closes, after every question has
    // been answered.
    FormClose();
    QDialog::done(result);
}

void TLStuMangF::FormClose() {
    runGuarded(this, [this] { Students->writeColumnLayout(); });
}
