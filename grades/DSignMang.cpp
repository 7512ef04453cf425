#include "grades/DSignMang.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/DictColumns.h"
#include "common/core/FieldSizes.h"
#include "common/core/GridColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/Hourglass.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "common/core/UnitCodeRange.h"
#include "common/report/DDataToExcel.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "common/setup/StartupSchema.h"
#include "grades/CentreCommands.h"
#include "grades/DExamNum.h"
#include "grades/DNewRecruit.h"
#include "grades/DOpenSign.h"
#include "grades/DSetExamNum.h"
#include "grades/DSignPL.h"
#include "grades/LExamMang.h"
#include "grades/SignStore.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "ui_DSignMang.h"

#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace grades {

TDSignMangF* DSignMangF = nullptr;

namespace {

// The colour of the columns that are shown but not entered.
const QColor kFixedColumnColour(228, 230, 204);
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

// The grid's columns: field, title, read-only, pick list.
struct SignColumn {
    const char* field;
    const char* title;
    bool readOnly;
    QStringList pickList;
};

const QList<SignColumn>& signColumns() {
    static const QList<SignColumn> columns = {
        {"ExamNumber", "考号", true, {}},
        {"StudentNo", "学号", true, {}},
        {"Name", "姓名", true, {}},
        {"Sex", "性别", false, {"男", "女"}},
        {"BornDate", "出生年月", false, {}},
        {"MsgPlace", "通讯地址", false, {}},
        {"GradNumber", "毕业班次", false, {}},
        {"StudentType", "考生类别", false, {"直升", "转复"}},
        {"SignType", "报考类别", false, {"普高", "职高", "师范", "中专", "不升学"}},
        {"LWish1", "(联)第一志愿", false, {}},
        {"LWish2", "(联)第二志愿", false, {}},
        {"LWish3", "(联)第三志愿", false, {}},
        {"LWish4", "(联)第四志愿", false, {}},
        {"Wish1", "第一志愿", false, {}},
        {"Wish2", "第二志愿", false, {}},
        {"Wish3", "第三志愿", false, {}},
        {"Wish4", "第四志愿", false, {}},
    };
    return columns;
}

// The register model: the read-only columns coloured, dates shown as yyyy-MM-dd.
class SignModel : public DataSetModel {
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::BackgroundRole)
            return isColumnReadOnly(index.column()) ? QVariant(kFixedColumnColour) : QVariant();
        QVariant value = DataSetModel::data(index, role);
        if ((role == Qt::DisplayRole || role == Qt::EditRole) &&
            IsSignDateField(*dataSet(), fieldName(index.column()))) {
            const QString text = value.toString();
            if (text.size() > 10 && QDate::fromString(text.left(10), kDateFormat).isValid())
                return text.left(10);
        }
        return value;
    }
};

// The cell editor: a plain line for every column, numbers and dates as typed text (the pick lists are offered by
// the double-click menu, and from the editor by its Alt+Down or F4); the typed text goes through the centre's check.
class SignDelegate : public PickListDelegate {
public:
    SignDelegate(TDSignMangF* centre, QObject* parent) : PickListDelegate(parent), centre_(centre) {}
    void showValue(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(index.data(Qt::DisplayRole).toString());
    }
    void takeValue(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        const QString field = centre_->GridModel()->fieldName(index.column());
        runGuardedInEvent(centre_, [&] {
            if (!centre_->CheckFieldText(index.row(), field, line->text()))
                open_edits::refuseHandedValue();
        });
    }

protected:
    // Alt+Down, Alt+Up or F4 in an editor offers the cell's list, as a combo box's do: the menu that opens hands the
    // typed value over first, as before any menu.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool alt = key->modifiers() == Qt::AltModifier;
            bool offered = false;
            if ((alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) ||
                (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier))
                runGuardedInEvent(centre_, [&] { offered = centre_->OpenPickList(); });
            if (offered)
                return true;
        }
        return PickListDelegate::eventFilter(object, event);
    }

    QWidget* newEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        return line;
    }

private:
    TDSignMangF* centre_;
};

struct Command {
    const char* name;
    const char* hint;
    CommandHandler<TDSignMangF> handler;
    bool needsRegister;
    QStyle::StandardPixmap image;
};

} // namespace

TDSignMangF::TDSignMangF(QWidget* parent) : FormBase(this, &DSignMangF, parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetUpStatusBar(ui->StatusBar1);
    pickMenu_ = new QMenu(this);
    pickMenu_->setObjectName("PopupMenu1");
    buildCommands();
    SetupGrid();
    connect(ui->ActiveTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { runGuarded(this, [&] { TreeChange(node); }); });
    FillAvailableScreen(this);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({250, 1000});
    EnableRegisterCommands(false);
    UpdateGridState();
    runGuarded(this, [this] {
        if (markkeep::LDmlF && dataConnection().isOpen())
            EnsureExtraTables(&markkeep::LDmlF->ADOCmdCreateExpr, dataConnection());
    });
}

TDSignMangF::~TDSignMangF() {
    FreeTreeNodeData(ui->ActiveTreeView);
}

ScoreGrid* TDSignMangF::Grid() const {
    return ui->DBGrid1;
}

void TDSignMangF::buildCommands() {
    static const Command commands[] = {
        {"ToolButton1", "新招生报名登记…", &TDSignMangF::NewSignClick, false, QStyle::SP_FileIcon},
        {"ToolButton2", "打开招生报名登记…", &TDSignMangF::OpenSignClick, false, QStyle::SP_DialogOpenButton},
        {"ToolButton3", "设置招生报名考试的考试名称，以读取考号", &TDSignMangF::SetExamNameClick, true,
         QStyle::SP_FileDialogInfoView},
        {"ToolButton4", "招生报名考试学生考号设置", &TDSignMangF::ExamNumbersClick, true,
         QStyle::SP_FileDialogListView},
    };
    static const Command afterToggle[] = {
        {"ToolButton6", "批量录入", &TDSignMangF::BatchEntryClick, false, QStyle::SP_FileDialogDetailedView},
        {"ToolButton7", "删除招考学生", &TDSignMangF::DeleteStudentClick, false, QStyle::SP_TrashIcon},
        {"ToolButton8", "数据过滤", &TDSignMangF::FilterClick, true, QStyle::SP_FileDialogContentsView},
        {"ToolButton9", "撤消数据过滤", &TDSignMangF::CancelFilterClick, true, QStyle::SP_DialogResetButton},
    };
    static const Command afterEnter[] = {
        {"ToolButton12", "打印招生报名登记册", &TDSignMangF::PrintClick, true, QStyle::SP_FileDialogStart},
        {"ToolButton13", "把招生报名登记册导出到Excel中", &TDSignMangF::ExportClick, true, QStyle::SP_ArrowRight},
        {"ToolButton14", "帮助", &TDSignMangF::HelpClick, false, QStyle::SP_DialogHelpButton},
    };
    QToolBar* bar = ui->ToolBar1;
    auto add = [&](const Command& c) {
        QAction* a = addCentreCommand(this, bar, c.name, c.hint, c.handler, c.image);
        if (c.needsRegister)
            registerCommands_ << a;
    };
    for (const Command& c : commands)
        add(c);
    editToggle_ = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QString());
    editToggle_->setObjectName("ToolButton5");
    editToggle_->setToolTip(QStringLiteral("修改数据"));
    editToggle_->setCheckable(true);
    connectGuarded(editToggle_, &QAction::toggled, this, &TDSignMangF::EditToggleClick);
    registerCommands_ << editToggle_;
    for (const Command& c : afterToggle)
        add(c);
    bar->addSeparator();
    addEnterModeButtons(this, bar, "ToolButton10", "ToolButton11", [this](int mode) { EnterMode = mode; });
    bar->addSeparator();
    for (const Command& c : afterEnter)
        add(c);
    QAction* exit = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QString());
    exit->setObjectName("ToolButton15");
    exit->setToolTip(QStringLiteral("退出"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

void TDSignMangF::SetCommand(const char* name, bool enabled) {
    if (QAction* a = ui->ToolBar1->findChild<QAction*>(name))
        a->setEnabled(enabled);
}

void TDSignMangF::EnableRegisterCommands(bool enabled) {
    for (QAction* a : registerCommands_)
        a->setEnabled(enabled);
}

void TDSignMangF::SetupGrid() {
    set_ = new DataSet(this);
    set_->setObjectName("DQySignTable");
    model_ = new SignModel(set_, this);
    ScoreGrid* grid = ui->DBGrid1;
    grid->setModel(model_);
    grid->setItemDelegate(new SignDelegate(this, grid));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList order;
    for (const SignColumn& c : signColumns()) {
        order << c.field;
        model_->setCaption(c.field, QString::fromUtf8(c.title));
        model_->setColumnReadOnly(c.field, c.readOnly);
        model_->setPickList(c.field, c.pickList);
    }
    // The row's keys and the exam numbers the grid does not show stay in the dataset: they are no columns of it.
    model_->setOnlyColumns(order);
    limitToFieldSizes(*model_, TableName);
    // A change of the current cell can come inside an editor's commit or close: an error's box waits for its end.
    grid->onCurrentChanged = [this](const QModelIndex& c, const QModelIndex& p) {
        runGuardedInEvent(this, [&] { GridCurrentChanged(c, p); });
    };
    // Enter moves on, after the last column to the 考号 column (2) of the next row.
    (new GridEnterKeys(grid, 2))->followMode([this] { return EnterMode; });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded(this, [&] { GridDblClick(); }); });
    grid->viewport()->installEventFilter(this);
}

// ---- Opening

void TDSignMangF::showEvent(QShowEvent* event) {
    FormBase::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { OpenSignClick(); }); });
}

void TDSignMangF::OpenSignClick() {
    int chosen = -2;
    {
        TDOpenSignF dialog(this);
        dialog.SetCurrentSignID(CurrentSignID);
        dialog.exec();
        chosen = dialog.ChosenSignID;
    }
    if (chosen == -1) {
        NewSignClick();
    } else if (chosen >= 0) {
        CurrentSignID = chosen;
        OpenRegister(chosen);
    }
}

void TDSignMangF::NewSignClick() {
    int id = -2;
    {
        TDNewRecruitF dialog(this);
        dialog.ProgressSink = this;
        dialog.exec();
        id = dialog.NewSignID;
    }
    if (id >= 0) {
        CurrentSignID = id;
        OpenRegister(id);
    }
}

void TDSignMangF::OpenRegister(int signId) {
    if (signId == -2 || !PostCurrentRow())
        return;
    HourglassCursor hourglass;
    ui->EmptySpace->hide();
    ui->Splitter1->show();
    TreeLoading = true;
    const QSqlDatabase connection = dataConnection();
    if (const SignInfo sign = FindSign(connection, signId); sign.ID != -2) {
        SignName = sign.SignName;
        setWindowTitle(QStringLiteral("招生报名管理--[") + SignName + "]");
    }
    FreeTreeNodeData(ui->ActiveTreeView);
    ui->ActiveTreeView->clear();
    LoadClassTree(connection, ui->ActiveTreeView, 1);
    // The first class of the register's own units, not of the district.
    if (QTreeWidgetItem* node = FirstNodeOfClasses(
            ui->ActiveTreeView,
            ClassIdsOf(connection, "SELECT DISTINCT ClassID FROM " + db::quoteName(TableName) + " WHERE SignID = :S",
                       {{"S", signId}}))) {
        TreeLoading = false;
        if (ui->ActiveTreeView->currentItem() == node)
            TreeChange(node);
        else
            ui->ActiveTreeView->setCurrentItem(node);
    }
    TreeLoading = false;
    EnableRegisterCommands(true);
    UpdateGridState();
}

// ---- Units and rows

void TDSignMangF::TreeChange(QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info || TreeLoading)
        return;
    PostCurrentRow();
    unitCode_ = info->UnitCode;
    nodeText_ = node->text(0);
    filter_ = FilterCondition();
    LoadRows(true);
}

void TDSignMangF::LoadRows(bool sorted) {
    HourglassCursor hourglass;
    const UnitCodeRange range = unitCodeRange(unitCode_);
    const QString unit = "SignID = :Sign AND ClassID IN (SELECT ID FROM XClassStru WHERE " + range.condition + ")";
    const QString sql = "SELECT * FROM " + db::quoteName(TableName) + " WHERE " +
                        (filter_.sql.isEmpty() ? unit : filter_builder::andCondition(unit, filter_.sql));
    QVariantMap params = filter_.values;
    params.insert("Sign", CurrentSignID);
    params.insert(range.values);
    QList<DataSet::SortKey> keys;
    if (sorted)
        keys = set_->sortKeys().isEmpty() ? QList<DataSet::SortKey>{{"StudentNo", false}} : set_->sortKeys();
    // The rows are read and sorted on a connection of their own; the grid's dataset takes them over at once.
    DataSet rows;
    RunWithProgress(nullptr, markkeep::LDmlF ? markkeep::LDmlF->dataDatabasePath() : QString(), {},
                    [&](const QSqlDatabase& c, Progress&) {
                        rows.fillFromQuery(c, sql, params);
                        rows.sortBy(keys);
                    });
    // The grid's set takes the order first, so that rows sorted alike are not sorted again.
    const bool fresh = set_->columnCount() == 0;
    if (!fresh) {
        set_->emptyRows();
        set_->sortBy(keys);
    }
    set_->takeRows(rows);
    if (fresh)
        set_->sortBy(keys);
    model_->applyToView(ui->DBGrid1);
    AutoFitGridColumns(ui->DBGrid1, 500);
    opened_ = true;
    if (!set_->isEmpty())
        ui->DBGrid1->setCurrentIndex(model_->index(0, 2));
    UpdateGridState();
}

void TDSignMangF::ReloadRows() {
    if (!opened_ || !PostCurrentRow())
        return;
    // The status line keeps what the work that asked for the reload said.
    const QString status = statusText_->text();
    LoadRows(filter_.sql.isEmpty());
    statusText_->setText(status);
}

bool TDSignMangF::GridEditable() const {
    return editToggle_->isChecked() && opened_ && !set_->isEmpty();
}

void TDSignMangF::UpdateGridState() {
    const bool editable = GridEditable();
    GridEnterKeys::setEditable(ui->DBGrid1, editable);
    if (opened_)
        statusText_->setText("[" + nodeText_ + QStringLiteral("] 有 [") + QString::number(set_->rowCount()) +
                             QStringLiteral("] 个学生。"));
    SetCommand("ToolButton6", editable);
    SetCommand("ToolButton7", editable);
}

void TDSignMangF::EditToggleClick(bool) {
    // A value its check refuses keeps the grid as it is; the toggle shows it.
    if (!PostCurrentRow()) {
        const QSignalBlocker block(editToggle_);
        editToggle_->setChecked(!editToggle_->isChecked());
        return;
    }
    UpdateGridState();
}

// ---- Entry

void TDSignMangF::WriteRow() {
    if (set_->ChangeCount() == 0)
        return;
    applyRowsOrPutBack(*set_, dataConnection(), TableName, "ID");
}

bool TDSignMangF::PostCurrentRow() {
    // A value left in a cell's editor is written with its row; one its check refuses goes no further.
    if (!open_edits::commitAll(this))
        return false;
    if (opened_)
        WriteRow();
    return true;
}

bool TDSignMangF::CheckFieldText(int row, const QString& field, const QString& text) {
    // A number or date typed in full-width forms is the one it stands for.
    const bool number = field.compare("GradNumber", Qt::CaseInsensitive) == 0;
    const bool date = IsSignDateField(*set_, field);
    if (text.trimmed().isEmpty() || (!number && !date)) {
        set_->setValue(row, field, text.isEmpty() ? QVariant() : QVariant(text));
        return true;
    }
    if (number) {
        const std::optional<int> value = typedInt(text);
        if (!value) {
            // The cell keeps its value and the row its other changes; the message comes once the commit is over.
            showBoxAfterEvent(this, QStringLiteral("毕业班次必须是数字！"), MsgIcon::None);
            return false;
        }
        set_->setValue(row, field, *value);
        return true;
    }
    const QDate day = typedDate(text);
    if (!day.isValid()) {
        // As for a number: the cell keeps its value, the row its other changes, and the message comes once the commit
        // is over.
        showBoxAfterEvent(this, QStringLiteral("日期格式不对，请重新录入！"), MsgIcon::None);
        return false;
    }
    // The day the cell shows, typed again in any form, is no change: a time stored with it stays.
    if (day == typedDate(model_->index(row, model_->modelColumn(field)).data().toString()))
        return true;
    set_->setValue(row, field, day.toString(kDateFormat));
    return true;
}

void TDSignMangF::GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (current.isValid())
        set_->setCurrentRow(current.row());
    // Leaving a row writes it.
    if (previous.isValid() && current.row() != previous.row())
        WriteRow();
}

bool TDSignMangF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease)
        lastRelease_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    return FormBase::eventFilter(watched, event);
}

void TDSignMangF::GridDblClick() {
    ShowPickMenu(PickValues(), lastRelease_.isNull() ? QCursor::pos() : lastRelease_);
}

bool TDSignMangF::OpenPickList() {
    const QStringList values = PickValues();
    if (values.isEmpty())
        return false;
    // The editor's value is handed over and the editor closed first, the focus back in the grid: a menu opening
    // while the editor closes would leave the focus nowhere. A value its check refuses keeps the editor.
    ScoreGrid* grid = ui->DBGrid1;
    if (open_edits::commit(grid))
        ShowPickMenu(values, grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).bottomLeft()));
    return true;
}

QStringList TDSignMangF::PickValues() const {
    const QModelIndex at = ui->DBGrid1->currentIndex();
    if (!at.isValid() || !GridEditable())
        return {};
    const QString field = model_->fieldName(at.column());
    if (!field.contains("Wish", Qt::CaseInsensitive))
        return model_->pickList(at.column());
    // The wishes are the code values of the class named like the row's kind of school.
    const QString kind = set_->text(at.row(), set_->columnIndex("SignType")).trimmed();
    return kind.isEmpty() ? QStringList() : codeValuesOfType(dataConnection(), kind);
}

void TDSignMangF::ShowPickMenu(const QStringList& values, const QPoint& where) {
    pickMenu_->clear();
    if (values.isEmpty())
        return;
    // The list opens at the cell's value, as a grid's pick list does: Up and Down move on from there.
    const QModelIndex at = ui->DBGrid1->currentIndex();
    const QString current = at.isValid() ? set_->text(at.row(), model_->fieldColumn(at.column())) : QString();
    QAction* atValue = nullptr;
    for (const QString& value : values) {
        QAction* item = pickMenu_->addAction(value);
        connectGuarded(item, &QAction::triggered, this, [this, value] { PickValueClick(value); });
        if (!atValue && value == current)
            atValue = item;
    }
    pickMenu_->popup(where);
    if (atValue)
        pickMenu_->setActiveAction(atValue);
}

void TDSignMangF::PickValueClick(const QString& value) {
    const QModelIndex at = ui->DBGrid1->currentIndex();
    if (!at.isValid() || !GridEditable())
        return;
    set_->setValue(at.row(), model_->fieldName(at.column()), value);
    WriteRow();
}

// ---- Commands

void TDSignMangF::DeleteStudentClick() {
    if (!opened_ || set_->isEmpty())
        return;
    const int row = qMax(0, ui->DBGrid1->currentIndex().row());
    if (showMessageBox(this, QStringLiteral("提示"),
                       QStringLiteral("你真的要删除招考学生[") + set_->text(row, set_->columnIndex("Name")) +
                           QStringLiteral("]吗？"),
                       MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WriteRow();
    set_->deleteRow(row);
    WriteRow();
    UpdateGridState();
}

void TDSignMangF::FilterClick() {
    if (!opened_ || !PostCurrentRow())
        return;
    const std::optional<FilterCondition> filter =
        RunFilterDialog(this, filter_builder::gridFields(ui->DBGrid1), TableName + ".Flt");
    if (!filter)
        return;
    filter_ = *filter;
    LoadRows(false);
}

void TDSignMangF::CancelFilterClick() {
    if (!opened_ || !PostCurrentRow())
        return;
    filter_ = FilterCondition();
    LoadRows(false);
}

void TDSignMangF::PrintClick() {
    if (!opened_ || !PostCurrentRow())
        return;
    if (set_->isEmpty()) {
        showInfo(this, QStringLiteral("没有可打印的数据！"));
        return;
    }
    QStringList fields, titles;
    for (int column : grid_columns::shownColumns(ui->DBGrid1)) {
        fields << model_->fieldName(column);
        titles << model_->caption(column);
    }
    TLRepGridF report(this);
    report.SetLayoutKind(0);
    report.SaveOnClose = true;
    report.RepFileName = (markkeep::LDmlF ? markkeep::LDmlF->ReportsDir : QString()) + "SignS.rep";
    report.PrepareReport(QStringLiteral("报表管理器 -- ") + SignName, 0, model_, fields, titles);
    report.RepInfo->TitleText = SignName;
    report.exec();
}

void TDSignMangF::ExportClick() {
    if (!opened_ || !PostCurrentRow())
        return;
    if (set_->isEmpty()) {
        showInfo(this, QStringLiteral("没有可导出的数据！"));
        return;
    }
    // The export asks its own question, once.
    ExportGridToExcel(this, ui->DBGrid1);
}

void TDSignMangF::SetExamNameClick() {
    const SignInfo sign = FindSign(dataConnection(), CurrentSignID);
    if (sign.ID == -2 || !PostCurrentRow())
        return;
    const QString name = sign.ExamName.trimmed();
    bool written = false;
    {
        TDSetExamNumF dialog(this);
        dialog.CurrentSignID = CurrentSignID;
        dialog.ProgressSink = this;
        dialog.SetExamName(name.isEmpty() ? QStringLiteral(" ") : name);
        dialog.exec();
        written = dialog.Written;
    }
    if (written)
        ReloadRows();
}

void TDSignMangF::ExamNumbersClick() {
    if (CurrentSignID < 0 || !PostCurrentRow())
        return;
    RunSignExamNumbers(this, CurrentSignID, this, [this] { ReloadRows(); });
}

void TDSignMangF::BatchEntryClick() {
    if (!opened_ || !PostCurrentRow())
        return;
    if (set_->isEmpty()) {
        showInfo(this, QStringLiteral("没有学生，不能进行批量录入！"));
        return;
    }
    bool executed = false;
    {
        TDSignPLF wizard({SignRows(), Grid(), GridModel(), CurrentSignID}, this);
        wizard.exec();
        executed = wizard.Executed;
    }
    if (executed)
        ReloadRows();
}

void TDSignMangF::HelpClick() {
    RunHelpCommand(this);
}

// However the window ends (exit, Esc, the close box), the row being edited is written first, a value left in a cell's
// editor with it; one its check refuses keeps the window open. True when the window may end.
bool TDSignMangF::PostBeforeEnding() {
    bool posted = false;
    runGuarded(this, [&] { posted = PostCurrentRow(); });
    return posted;
}

void TDSignMangF::closeEvent(QCloseEvent* event) {
    if (!PostBeforeEnding()) {
        event->ignore();
        return;
    }
    FormBase::closeEvent(event);
}

void TDSignMangF::reject() {
    if (PostBeforeEnding())
        FormBase::reject();
}

} // namespace grades
