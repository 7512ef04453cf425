/*
 * Maintains code classes and their values in XCodeData. The left list shows one item per class,
 * and the grid shows the values of the selected class. The free functions hold the SQL: a class is
 * the set of rows sharing a CodeTypeName, and a new class starts as one row of CodeKind 1. The
 * window edits values through the codes_ data set, written back by applyOrCancel keyed by ID.
 * filling_ silences the list's selection and edit handlers while the code changes items itself;
 * CurrentClass names the class that values are loaded from, added to and checked against.
 */
#include "common/codes/LCodes.h"

#include "common/codes/LIptBox.h"
#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include "ui_LCodes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QSqlQuery>
#include <memory>

TLCodesF* LCodesF = nullptr;

// Students refer to values of this class by ID in XStudents.State, so BitBtn3Click checks before
// deleting one.
const char* const kStudentStateClass = "学生状态";

namespace {
// The stored name of a class item, kept beside its caption so an in-place rename knows the old name.
constexpr int kClassNameRole = Qt::UserRole + 3;
// Stored as the CodeValue of the row that insertCodeClass writes for a new class.
const char* const kHeaderValue = "#Keep Kind#";
} // namespace

// ---- The code table

QList<CodeClassRow> readCodeClasses(DbQuery& codeKindQuery) {
    QList<CodeClassRow> rows;
    codeKindQuery.open();
    QSqlQuery& q = codeKindQuery.query();
    // Each row gives a class name and a kind; the kind chooses the item's image and decides
    // whether the class can be renamed in place.
    while (q.next())
        rows.append({q.value("CodeTypeName").toString(), q.value("CodeKind").toInt()});
    codeKindQuery.close();
    return rows;
}

void insertCodeClass(const QSqlDatabase& data, const QString& name) {
    db::run(data, "Insert Into XCodeData (CodeKind, CodeTypeName, CodeValue) Values (1, :Name, :Header)",
            {{"Name", name}, {"Header", kHeaderValue}});
}

void renameCodeClass(const QSqlDatabase& data, const QString& oldName, const QString& newName) {
    // Every row of the class is renamed, the class row and its codes alike; this function does not
    // check whether the new name is already taken, ListView1Edited does.
    db::run(data, "UpDate XCodeData Set CodeTypeName=:NewName where CodeTypeName=:OldName",
            {{"NewName", newName}, {"OldName", oldName}});
}

void deleteCodeClass(const QSqlDatabase& data, const QString& name) {
    // Removes the class row and all of its codes in one statement.
    db::run(data, "Delete From XCodeData where CodeTypeName=:Name", {{"Name", name}});
}

bool codeValueExists(const QSqlDatabase& data, const QString& table, const QString& field, const QString& className,
                     const QVariant& value) {
    // Table and field are inserted into the statement as names, not bound, so both are first
    // checked against the database; an unknown table or column throws DbError before any query
    // runs.
    if (!db::tableExists(data, table) || !db::columnNames(data, table).contains(field, Qt::CaseInsensitive))
        throw DbError(QString("no such column: %1.%2").arg(table, field));
    const QString sql = QString("Select %1 from %2 where CodeTypeName=:ACodeTypeName and %1=:AFieldValue")
                            .arg(db::quoteName(field), db::quoteName(table));
    // True as soon as the query returns a first row, that is, when the class already holds that
    // value.
    return db::run(data, sql, {{"ACodeTypeName", className}, {"AFieldValue", value}}).next();
}

bool studentsHaveState(const QSqlDatabase& data, int stateId) {
    return db::run(data, "Select ID from XStudents where State=:State", {{"State", stateId}}).next();
}

// ---- The window

TLCodesF::TLCodesF(QWidget* parent) : FormBase(this, &LCodesF, parent) {

    ui->ListView1->setColumnWidth(0, 200);
    // The splitter between the lists stays where it is: the class list keeps its width, the value grid takes the
    // room the window gains.
    ui->Splitter1->setSizes({220, 460});
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    // With its handle disabled the splitter cannot be dragged, so the sizes set above stay as they
    // are.
    ui->Splitter1->handle(1)->setEnabled(false);
    statusPanel0_ = new QLabel(ui->StatusBar1);
    statusPanel0_->setObjectName("StatusPanel0");
    ui->StatusBar1->addWidget(statusPanel0_, 1);

    codesModel_ = new DataSetModel(&codes_, this);
    // The grid shows only CodeValue. ID stays in the data set as the key that applyOrCancel writes
    // by, and BitBtn3Click reads it from there.
    codesModel_->setColumnOrder({"CodeValue"});
    codesModel_->setCaption("CodeValue", "代码值");
    codesModel_->setColumnWidth("CodeValue", 405);
    for (const char* hidden : {"ID", "CodeTypeName", "CodeKind"})
        codesModel_->setColumnVisible(hidden, false);
    ui->DBGrid1->setModel(codesModel_);
    codesModel_->applyToView(ui->DBGrid1);
    // When the grid's current row moves, the data set's current row moves with it; edit and delete
    // act on that row.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TLCodesF::takeGridRow);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* add = PopupMenu1->addAction("增加代码(&A)", this, &TLCodesF::BitBtn2Click);
    add->setObjectName("MenuAddCode");
    add->setShortcut(Qt::Key_Insert);
    PopupMenu1->addAction("修改代码(&E)", this, &TLCodesF::BitBtn4Click)->setObjectName("MenuEditCode");
    QAction* del = PopupMenu1->addAction("删除代码(&D)", this, &TLCodesF::BitBtn3Click);
    del->setObjectName("MenuDeleteCode");
    del->setShortcut(Qt::Key_Delete);
    // The keys act through DBGrid1KeyDown while the grid has the focus; the menu only shows them.
    for (QAction* a : {add, del})
        a->setShortcutContext(Qt::WidgetShortcut);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->addAction("新建代码类(&A)", this, &TLCodesF::BitBtn1Click)->setObjectName("MenuItem1");
    PopupMenu2->addAction("删除代码类(&D)", this, &TLCodesF::MenuItem3Click)->setObjectName("MenuItem3");

    connect(ui->BitBtn1, &QToolButton::clicked, this, &TLCodesF::BitBtn1Click);
    connect(ui->BitBtn2, &QToolButton::clicked, this, &TLCodesF::BitBtn2Click);
    connect(ui->BitBtn4, &QToolButton::clicked, this, &TLCodesF::BitBtn4Click);
    connect(ui->BitBtn3, &QToolButton::clicked, this, &TLCodesF::BitBtn3Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TLCodesF::ToolButton7Click);
    connect(ui->BitBtn6, &QToolButton::clicked, this, &TLCodesF::BitBtn6Click);
    connect(ui->ListView1, &QTreeWidget::itemSelectionChanged, this, &TLCodesF::ListView1Change);
    connect(ui->ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { ListView1Edited(item); });
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu2Popup();
        PopupMenu2->popup(ui->ListView1->viewport()->mapToGlobal(pos));
    });
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(pos)); });
    // The grid itself gets Insert and Delete key presses; its viewport and header get mouse
    // releases and double clicks; see eventFilter.
    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid1->viewport()->installEventFilter(this);
    ui->DBGrid1->horizontalHeader()->installEventFilter(this);

    FormCreate();
}

TLCodesF::~TLCodesF() = default;

QSqlDatabase TLCodesF::data() const {
    TLDmlBase* dml = sharedDml();
    // Without a shared data module this returns an invalid database.
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

void TLCodesF::FormCreate() {
    TLDmlBase* dml = sharedDml();
    if (!dml)
        return;
    HourglassCursor hourglass;
    runGuarded(this, [&] {
        const QList<CodeClassRow> classes = readCodeClasses(dml->ADOQyCodeKind);
        // filling_ stays set while the list is rebuilt, so clearing and adding items load no
        // values. It is cleared after the guarded block, even when that block failed.
        filling_ = true;
        ui->ListView1->clear();
        for (const CodeClassRow& row : classes)
            addClassItem(row.name, row.kind);
    });
    filling_ = false;
    setValueButtons(ui->ListView1->topLevelItemCount() > 0);
    // Selecting the first class loads its values through ListView1Change, because filling_ is
    // already clear by then.
    if (ui->ListView1->topLevelItemCount() > 0)
        ui->ListView1->setCurrentItem(ui->ListView1->topLevelItem(0));
}

QTreeWidgetItem* TLCodesF::addClassItem(const QString& name, int kind) {
    const bool wasFilling = filling_;
    // itemChanged fires while text, image, role and flags are set. filling_ keeps ListView1Edited
    // from reading those changes as a rename, and the old flag is restored for callers that are
    // already filling.
    filling_ = true;
    auto* item = new QTreeWidgetItem(ui->ListView1, QStringList{name});
    setItemImage(item, CodeClassImageList(), kind);
    // ListView1Edited compares the edited caption against this stored name.
    item->setData(0, kClassNameRole, name);
    // Only the classes a user created can be renamed in place.
    if (kind == 1)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = wasFilling;
    return item;
}

QTreeWidgetItem* TLCodesF::selectedClass() const {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TLCodesF::setValueButtons(bool enabled) {
    // Adding, editing and deleting values all need a selected class.
    for (QToolButton* b : {ui->BitBtn2, ui->BitBtn4, ui->BitBtn3})
        b->setEnabled(enabled);
}

QString TLCodesF::statusText() const {
    return statusPanel0_->text();
}

void TLCodesF::showStatus() {
    statusPanel0_->setText(QString("共有 [%1] 个代码类。 代码类 [%2] 有 [%3] 个子代码。")
                               .arg(ui->ListView1->topLevelItemCount())
                               .arg(CurrentClass)
                               .arg(codes_.rowCount()));
}

void TLCodesF::showDataSetRow() {
    const int row = codes_.currentRow();
    const int column = codesModel_->modelColumn("CodeValue");
    // Puts the grid cursor on the data set's current row in the CodeValue column; no current row,
    // a row beyond the model or a missing column leaves the cursor where it is.
    if (row >= 0 && row < codesModel_->rowCount() && column >= 0)
        ui->DBGrid1->setCurrentIndex(codesModel_->index(row, column));
}

void TLCodesF::takeGridRow() {
    const QModelIndex current = ui->DBGrid1->currentIndex();
    // A current index past the data set's rows is ignored.
    if (current.isValid() && current.row() < codes_.rowCount())
        codes_.setCurrentRow(current.row());
}

bool TLCodesF::takeCurrentValue() {
    // Takes the grid's row first, so edit and delete act on the row the user sees. Returns false
    // without a selected class or without any value.
    takeGridRow();
    return selectedClass() && codes_.rowCount() > 0 && codes_.currentRow() >= 0;
}

void TLCodesF::ListView1Change() {
    // Selection changes made while filling load nothing.
    if (filling_)
        return;
    QTreeWidgetItem* item = selectedClass();
    setValueButtons(item != nullptr);
    if (!item)
        return;
    CurrentClass = item->text(0);
    ui->Panel2->setText(" " + CurrentClass + "代码");
    TLDmlBase* dml = sharedDml();
    if (!dml)
        return;
    runGuarded(this, [&] {
        dml->ADOQyCodes.setParam("ACodeTypeName", CurrentClass);
        // codes_ is refilled with the values of this class only, and its cursor is set to the
        // first row.
        codes_.fillFromQuery(data(), dml->ADOQyCodes.sql(), {{"ACodeTypeName", CurrentClass}});
        codes_.first();
        showDataSetRow();
    });
    // The status line is refreshed even when the load failed.
    showStatus();
}

void TLCodesF::ListView1Edited(QTreeWidgetItem* item) {
    if (filling_ || !item)
        return;
    const QString oldName = item->data(0, kClassNameRole).toString();
    const QString newName = item->text(0);
    // Setting the caption back to the stored name is no rename and writes nothing.
    if (newName == oldName)
        return;
    bool taken = false;
    // The new name is compared exactly with every other item's caption; the database is not asked.
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i)
        taken = taken || (ui->ListView1->topLevelItem(i) != item && ui->ListView1->topLevelItem(i)->text(0) == newName);
    bool renamed = false;
    if (taken) {
        // The check runs inside the editor's commit: its message comes once the commit is over.
        open_edits::refuseHandedValue();
        showInfoAfterEvent(this, "代码类已经存在，不能修改！");
    } else
        runGuarded(this, [&] {
            renameCodeClass(data(), oldName, newName);
            renamed = true;
        });
    // The stored name is updated, or the caption is put back, with filling_ set, so this change
    // does not enter this handler again.
    filling_ = true;
    if (renamed)
        item->setData(0, kClassNameRole, newName);
    else
        item->setText(0, oldName);
    filling_ = false;
    // Reloads the values under the name now shown; after a refused or failed rename that is the
    // old name.
    ListView1Change();
}

void TLCodesF::PopupMenu2Popup() {
    QTreeWidgetItem* item = selectedClass();
    // Deleting is offered only for an item with image index 1, the image that addClassItem sets
    // for kind 1.
    findChild<QAction*>("MenuItem3")->setEnabled(item && itemImageIndex(item) == 1);
}

bool TLCodesF::inputText(const QString& caption, const QString& prompt, const QString& defaultText, int maxLength,
                         QString* text) {
    // The box lives only for this call; when it is cancelled, text is left unchanged.
    auto box = std::make_unique<TLIptBoxF>(this);
    box->Setup(caption, prompt, defaultText, maxLength, 0);
    if (box->exec() != QDialog::Accepted)
        return false;
    *text = box->GetValue();
    return true;
}

void TLCodesF::BitBtn1Click() {
    QString name;
    if (!inputText("新代码类", "输入新代码类的名称", "新代码类", 20, &name))
        return;
    // A duplicate name is checked against the list's captions, not against the database.
    if (ListViewHasCaption(name, ui->ListView1)) {
        QApplication::beep();
        showInfo(this, "此代码类已存在，不能加同名称的代码类！");
        return;
    }
    runGuarded(this, [&] {
        insertCodeClass(data(), name);
        // The item is added only after the insert succeeded, and selecting it loads the new
        // class's values.
        ui->ListView1->setCurrentItem(addClassItem(name, 1));
    });
}

void TLCodesF::MenuItem3Click() {
    QTreeWidgetItem* item = selectedClass();
    // The kind-1 rule of the menu is checked again here, for calls made without the menu.
    if (!item || itemImageIndex(item) != 1)
        return;
    if (!askYesNo(this, "真的要删除此代码类及其所有代码数据吗？"))
        return;
    runGuarded(this, [&] {
        deleteCodeClass(data(), item->data(0, kClassNameRole).toString());
        // No class stays selected: the values of the deleted class leave the grid, and the header and the status
        // line no longer name it.
        filling_ = true;
        // Deleting the selected item fires a selection change, and filling_ keeps ListView1Change
        // from loading another class meanwhile.
        delete item;
        ui->ListView1->clearSelection();
        filling_ = false;
        codes_.emptyRows();
        setValueButtons(false);
        CurrentClass.clear();
        ui->Panel2->clear();
        showStatus();
    });
}

bool TLCodesF::ValueExists(const QString& tableName, const QString& fieldName, const QVariant& value) {
    // The check looks only in the current class, so the same value may exist in another class.
    return codeValueExists(data(), tableName, fieldName, CurrentClass, value);
}

bool TLCodesF::refuseExistingValue(const QString& value, const char* message) {
    // May throw DbError, which is why callers run it inside runGuarded.
    if (!ValueExists("XCodeData", "CodeValue", value))
        return false;
    QApplication::beep();
    showInfo(this, message);
    return true;
}

void TLCodesF::BitBtn2Click() {
    if (!selectedClass())
        return;
    QString value;
    // The proposed value is 新 followed by the class name, with at most 60 characters.
    if (!inputText("增加代码", "输入要增加的代码的名称", "新" + CurrentClass, 60, &value))
        return;
    runGuarded(this, [&] {
        if (refuseExistingValue(value, "此代码已存在，不能加同样值的代码！"))
            return;
        // Only class and value are set on the new row. It is written to XCodeData keyed by ID, and
        // then the cursor moves to it.
        const int row = codes_.appendRow({{"CodeTypeName", CurrentClass}, {"CodeValue", value}});
        applyOrCancel(codes_, data(), "XCodeData", "ID");
        codes_.setCurrentRow(row);
        showDataSetRow();
        showStatus();
    });
}

void TLCodesF::BitBtn4Click() {
    if (!takeCurrentValue())
        return;
    const QString oldValue = codes_.fieldValue("CodeValue").toString();
    QString value;
    // A cancelled box, or a value left unchanged, writes nothing.
    if (!inputText("修改代码", "修改代码名称", oldValue, 60, &value) || value == oldValue)
        return;
    runGuarded(this, [&] {
        if (refuseExistingValue(value, "此代码已存在，不能修改为另一个同样值的代码！"))
            return;
        codes_.setFieldValue("CodeValue", value);
        applyOrCancel(codes_, data(), "XCodeData", "ID");
    });
}

void TLCodesF::BitBtn3Click() {
    if (!takeCurrentValue())
        return;
    runGuarded(this, [&] {
        // A state still held by any student is kept: students refer to it by the ID taken from the
        // current row.
        if (CurrentClass == kStudentStateClass && studentsHaveState(data(), codes_.fieldValue("ID").toInt())) {
            showInfo(this, "已有学生被置为此状态，您不能删除此状态代码！");
            return;
        }
        // Only a No answer stops the delete.
        if (showMessageBox(this, "提示", "真的要删除这个代码吗？", MsgIcon::Information,
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
            return;
        codes_.deleteRow(codes_.currentRow());
        applyOrCancel(codes_, data(), "XCodeData", "ID");
        // After the delete, the grid cursor follows the data set's new current row.
        showDataSetRow();
        showStatus();
    });
}

void TLCodesF::ToolButton7Click() {
    RunHelpCommand(this);
}

void TLCodesF::BitBtn6Click() {
    close();
}

void TLCodesF::DBGrid1MouseUp(const QPoint& gridPos) {
    // This release position, in grid coordinates, is what the next double click is judged by.
    lastMouseUp_ = gridPos;
}

void TLCodesF::DBGrid1DblClick() {
    // Only a double click on a cell (the title row included) changes the value.
    QHeaderView* header = ui->DBGrid1->horizontalHeader();
    QWidget* viewport = ui->DBGrid1->viewport();
    bool onCell = false;
    // The point is tested first against the header's area, then against the viewport's, each time
    // moved into that widget's own coordinates. Blank space past the last row or column counts as
    // no cell, and then nothing happens.
    if (header->isVisible() && header->geometry().contains(lastMouseUp_))
        onCell = header->logicalIndexAt(lastMouseUp_ - header->geometry().topLeft()) >= 0;
    else if (viewport->geometry().contains(lastMouseUp_))
        onCell = ui->DBGrid1->indexAt(lastMouseUp_ - viewport->geometry().topLeft()).isValid();
    if (onCell)
        BitBtn4Click();
}

void TLCodesF::DBGrid1KeyDown(int key) {
    // Delete removes the current value and Insert adds one, the same as the buttons.
    if (key == Qt::Key_Delete)
        BitBtn3Click();
    else if (key == Qt::Key_Insert)
        BitBtn2Click();
}

bool TLCodesF::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool onGridPart = widget && (widget == ui->DBGrid1->viewport() || widget == ui->DBGrid1->horizontalHeader());
    if (onGridPart && event->type() == QEvent::MouseButtonRelease) {
        // Positions from both the viewport and the header are mapped into grid coordinates, which
        // DBGrid1DblClick expects.
        DBGrid1MouseUp(widget->mapTo(ui->DBGrid1, static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (onGridPart && event->type() == QEvent::MouseButtonDblClick) {
        DBGrid1DblClick();
    } else if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Insert) {
            DBGrid1KeyDown(key);
            // Delete and Insert are consumed so that the grid's own key handling never sees them;
            // other keys pass on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLCodesF::FormClose() {
    if (TLDmlBase* dml = sharedDml()) {
        dml->ADOQyCodes.close();
        dml->ADOQyCodeKind.close();
    }
}

void TLCodesF::done(int result) {
    // A class name still in the list's editor is stored before the window goes; one refused keeps it open.
    if (!open_edits::commitAll(this))
        return;
    // The module's queries are closed only after every open edit was stored.
    FormClose();
    QDialog::done(result);
}
