/*
 * Manages the XToSchool admission list in a fixed grid. reload fills Rows from the base select, or
 * from the base select plus the current filter's condition, and sets up Model's columns.
 * listChanged then updates the student count and the buttons that need rows. Add and change open
 * the entry form over Rows, and delete removes the current row and hands the change to
 * applyOrCancel at once. Batch entry reloads only when its wizard reports Executed, while the
 * imports and the filter commands always end by reloading.
 */
#include "roll/DToSchl.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "common/report/DDataToExcel.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "roll/DBatchDel.h"
#include "roll/DCommentSet.h"
#include "roll/DDBFromExcel.h"
#include "roll/DDBFromOtherDB.h"
#include "roll/DNewMdiStu.h"
#include "ui_DToSchl.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

TDToSchlF* DToSchlF = nullptr;

namespace {
struct GridColumn {
    const char* field;
    const char* title;
    int width;
};
// The order here is both the grid's column order and FieldNames, the field list handed to the
// entry form.
const GridColumn kColumns[] = {
    {"Name", "姓名", 90},
    {"Sex", "性别", 30},
    {"BornDate", "出生日期", 80},
    {"Folk", "民族", 108},
    {"NativePlace", "籍贯", 154},
    {"PoliticsInfo", "政治面貌", 91},
    {"HouseHolderName", "家长姓名", 60},
    {"HomeAddress", "家庭地址", 154},
    {"Tel", "联系电话", 90},
    {"Postalcode", "邮政编码", 55},
    {"Score", "入学总分", 61},
};
// More rows than the batch delete lists.
constexpr int kBatchDeleteRows = 3000;
} // namespace

// A function-local static, so the string is built on the first call and the same reference is
// returned after that.
const QString& TDToSchlF::BaseSQL() {
    static const QString sql = QStringLiteral("Select * From XToSchool");
    return sql;
}

TDToSchlF::TDToSchlF(QWidget* owner) : FormBase(this, &DToSchlF, owner) {
    setObjectName("DToSchlF");
    FillAvailableScreen(this);
    // FieldNames follows kColumns, so it lists the same eleven fields in grid order.
    for (const GridColumn& c : kColumns)
        FieldNames << QString::fromLatin1(c.field);

    // The icons pair with the buttons below by position, so both arrays must keep the same order
    // and a length of twelve.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon,           QStyle::SP_FileDialogContentsView,
                                            QStyle::SP_TrashIcon,          QStyle::SP_DialogDiscardButton,
                                            QStyle::SP_FileDialogListView, QStyle::SP_FileDialogDetailedView,
                                            QStyle::SP_BrowserReload,      QStyle::SP_ArrowDown,
                                            QStyle::SP_DriveHDIcon,        QStyle::SP_DialogSaveButton,
                                            QStyle::SP_DialogHelpButton,   QStyle::SP_DialogCloseButton};
    QToolButton* buttons[] = {ui->ToolButton1,  ui->ToolButton3,  ui->ToolButton4, ui->ToolButton15,
                              ui->ToolButton16, ui->ToolButton5,  ui->ToolButton9, ui->ToolButton11,
                              ui->ToolButton12, ui->ToolButton14, ui->ToolButton7, ui->ToolButton8};
    for (int i = 0; i < 12; ++i) {
        buttons[i]->setIcon(style()->standardIcon(icons[i]));
        // The form filters each button's events so that entering one shows its tooltip in
        // StatusPanel1.
        buttons[i]->installEventFilter(this);
    }

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TDToSchlF::ToolButton1Click);
    connectGuarded(ui->ToolButton3, &QToolButton::clicked, this, &TDToSchlF::ToolButton3Click);
    connectGuarded(ui->ToolButton4, &QToolButton::clicked, this, &TDToSchlF::ToolButton4Click);
    connectGuarded(ui->ToolButton15, &QToolButton::clicked, this, &TDToSchlF::ToolButton15Click);
    connectGuarded(ui->ToolButton16, &QToolButton::clicked, this, &TDToSchlF::ToolButton16Click);
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TDToSchlF::ToolButton5Click);
    connectGuarded(ui->ToolButton9, &QToolButton::clicked, this, &TDToSchlF::ToolButton9Click);
    connectGuarded(ui->ToolButton14, &QToolButton::clicked, this, &TDToSchlF::ToolButton14Click);
    connectGuarded(ui->ToolButton11, &QToolButton::clicked, this, &TDToSchlF::ToolButton11Click);
    connectGuarded(ui->ToolButton12, &QToolButton::clicked, this, &TDToSchlF::ToolButton12Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, [this] { RunHelpCommand(this); });
    connect(ui->ToolButton8, &QToolButton::clicked, this, &QDialog::reject);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connectGuarded(PopupMenu1->addAction(QStringLiteral("新增(&N)")), &QAction::triggered, this,
                   &TDToSchlF::ToolButton1Click);
    // The change item runs the change command, as its sisters run theirs.
    connectGuarded(PopupMenu1->addAction(QStringLiteral("修改(&M)")), &QAction::triggered, this,
                   &TDToSchlF::ToolButton3Click);
    connectGuarded(PopupMenu1->addAction(QStringLiteral("删除(&D)")), &QAction::triggered, this,
                   &TDToSchlF::ToolButton4Click);
    // Right-click positions arrive in viewport coordinates, so they are mapped from the viewport
    // to screen coordinates for the popup.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(at)); });
    connectGuarded(ui->DBGrid1, &QTableView::doubleClicked, this, &TDToSchlF::ToolButton3Click);
    ui->DBGrid1->installEventFilter(this);

    // Model must exist before the first reload, because reload sets its captions, widths and
    // order.
    Model = new DataSetModel(&Rows, this);
    ui->DBGrid1->setModel(Model);
    runGuarded(this, [this] { reload(); });
    connect(&Rows, &DataSet::reset, this, &TDToSchlF::listChanged);
    connect(&Rows, &DataSet::rowInserted, this, &TDToSchlF::listChanged);
    connect(&Rows, &DataSet::rowRemoved, this, &TDToSchlF::listChanged);
    // Runs once more so the count and the buttons are set even if the guarded reload threw before
    // reaching its own call.
    listChanged();
}

TDToSchlF::~TDToSchlF() = default;

// Without a shared data module this gives a default QSqlDatabase, which the callers pass on as it
// is.
QSqlDatabase TDToSchlF::data() const {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

QTableView* TDToSchlF::DBGrid1() const {
    return ui->DBGrid1;
}

void TDToSchlF::reload() {
    HourglassCursor hourglass;
    // With a filter, its SQL follows " Where " and its values go along with the query; without
    // one, the plain select runs.
    if (filter_)
        Rows.fillFromQuery(data(), BaseSQL() + " Where " + filter_->sql, filter_->values);
    else
        Rows.fillFromQuery(data(), BaseSQL());
    // Change logging is switched on after each fill, before any command edits Rows.
    Rows.setLogChanges(true);
    Rows.setColumnType(Rows.columnIndex("BornDate"), DataSet::Type::Date);
    // The grid's columns are fixed: its own order, titles (centred) and widths; the keys stay hidden.
    QStringList order;
    for (const GridColumn& c : kColumns) {
        order << c.field;
        Model->setCaption(c.field, QString::fromUtf8(c.title));
        Model->setColumnWidth(c.field, c.width);
    }
    Model->setColumnOrder(order);
    // ID, ClassID and StudentNo are not among kColumns and are hidden explicitly.
    for (const char* hidden : {"ID", "ClassID", "StudentNo"})
        Model->setColumnVisible(hidden, false);
    Model->applyToView(ui->DBGrid1);
    listChanged();
}

// Without a valid current index the first row counts as current, so a delete right after loading
// targets row 0; an empty list gives -1.
int TDToSchlF::currentRow() const {
    const QModelIndex index = ui->DBGrid1->currentIndex();
    return index.isValid() ? index.row() : (Rows.isEmpty() ? -1 : 0);
}

// Change, delete, batch delete and export are enabled only while there are rows; add and batch
// entry stay enabled, and batch entry checks for rows itself.
void TDToSchlF::listChanged() {
    const bool rows = !Rows.isEmpty();
    ui->StatusPanel0->setText(QStringLiteral("[学生人数]:") + QString::number(Rows.rowCount()));
    for (QToolButton* b : {ui->ToolButton3, ui->ToolButton4, ui->ToolButton15, ui->ToolButton14})
        b->setEnabled(rows);
}

// The entry form works on Rows directly through a pointer and gets CurrentRow -1 when adding; exec
// blocks until the form closes.
void TDToSchlF::openEntryForm(bool adding) {
    IsNewRecord = adding;
    TDNewMdiStuF form(this);
    form.IsNewRecord = adding;
    form.FieldNames = FieldNames;
    form.Rows = &Rows;
    form.CurrentRow = adding ? -1 : currentRow();
    form.load();
    form.exec();
}

void TDToSchlF::ToolButton1Click() {
    openEntryForm(true);
}

void TDToSchlF::ToolButton3Click() {
    if (Rows.isEmpty())
        return;
    openEntryForm(false);
}

void TDToSchlF::ToolButton4Click() {
    const int row = currentRow();
    if (row < 0)
        return;
    if (!askYesNo(this, QStringLiteral("你真的要删除学生【") + Rows.text(row, Rows.columnIndex("Name")) +
                            QStringLiteral("】吗？")))
        return;
    // The row is removed from Rows first, and then applyOrCancel is given the table XToSchool and
    // the key field ID.
    Rows.deleteRow(row);
    applyOrCancel(Rows, data(), "XToSchool", "ID");
}

void TDToSchlF::ToolButton15Click() {
    // Above 3000 rows the user may stop to filter first: answering yes returns, answering no opens
    // the dialog anyway. At 3000 rows or fewer no question is asked.
    if (Rows.rowCount() > kBatchDeleteRows &&
        askYesNo(this, QStringLiteral("当前记录数据过多，你是否先过滤后再进行批量删除！")))
        return;
    TDBatchDelF dialog(this);
    dialog.LoadRecords(&Rows, "XToSchool", "StudentNo", "Name", "ID");
    dialog.ReloadRows = [this] { reload(); };
    dialog.exec();
}

void TDToSchlF::ToolButton16Click() {
    if (Rows.isEmpty()) {
        showInfo(this, QStringLiteral("没有学生，不能进行批量录入！"));
        return;
    }
    TDCommentSetF wizard(Rows, Model, ui->DBGrid1, this);
    wizard.exec();
    // Only a wizard that reports Executed causes a reload; otherwise the list is not reloaded.
    if (wizard.Executed)
        reload();
}

void TDToSchlF::ToolButton11Click() {
    {
        // The import dialog sits in its own block so it is destroyed before the reload, which runs
        // however the dialog was closed.
        TDDBFromExcelF import(this);
        import.exec();
    }
    reload();
}

void TDToSchlF::ToolButton12Click() {
    {
        TDDBFromOtherDBF import(this);
        import.exec();
    }
    reload();
}

void TDToSchlF::ToolButton5Click() {
    const std::optional<FilterCondition> condition =
        RunFilterDialog(this, filter_builder::gridFields(ui->DBGrid1), "StudtnesRS.Flt");
    // Without a condition from the dialog, the current filter and rows stay as they are.
    if (!condition)
        return;
    // Each filter starts again from the list's own select.
    const std::optional<FilterCondition> before = filter_;
    filter_ = condition;
    // If reload throws, the previous filter is restored before rethrowing, so a later reload uses
    // the filter the rows were last loaded with.
    try {
        reload();
    } catch (...) {
        filter_ = before;
        throw;
    }
}

void TDToSchlF::ToolButton9Click() {
    filter_.reset();
    reload();
}

void TDToSchlF::ToolButton14Click() {
    if (Rows.isEmpty()) {
        showInfo(this, QStringLiteral("当前记录数为零！不能导出数据。"));
        return;
    }
    ExportGridToExcel(this, ui->DBGrid1);
}

bool TDToSchlF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        if (auto* button = qobject_cast<QToolButton*>(watched))
            ui->StatusPanel1->setText(button->toolTip());
    // Delete in the grid runs the delete command under the guard and is consumed, so the view
    // never handles the key itself.
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        runGuarded(this, [this] { ToolButton4Click(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
