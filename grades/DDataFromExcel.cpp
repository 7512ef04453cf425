/*
 * Imports scores from an Excel sheet into the grade table of a chosen exam, over two pages. A
 * folder tree feeds a file list, and double-clicking a file reads it and previews its first rows.
 * Choosing an exam loads its subjects and its staging fields; the user pairs Excel columns with
 * fields, and a trial import converts a range of sheet rows into staging_, which the grid shows
 * and lets the user edit cell by cell. The import then writes the staged rows while the exam is
 * held, with a log window open. staging_, fields_ and gridFields_ are shared by these steps, and
 * UpdateButtons keeps the buttons in step with them after each change.
 */
#include "grades/DDataFromExcel.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "grades/ExamUse.h"
#include "grades/LDataInMsg.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/FileLists.h"
#include "ui_DDataFromExcel.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>

namespace grades {

TDDataFromExcelF* DDataFromExcelF = nullptr;

namespace {

// Upper bound on the rows the preview shows; the trial import reads the whole sheet again from the
// file.
constexpr int kPreviewRows = 50;
const QString kMessageTitle = QStringLiteral("CorvaneSoftWare");

void tell(QWidget* window, const QString& title, const QString& text) {
    showMessageBox(window, title, text, MsgIcon::Information);
}

// Null cells show as empty text, and every other value goes through CellText.
QString displayText(const QVariant& value) {
    return value.isNull() ? QString() : CellText(value);
}

} // namespace

TDDataFromExcelF::TDDataFromExcelF(QWidget* owner) : FormBase(this, &DDataFromExcelF, owner) {
    folders_ = file_lists::newFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QDir::rootPath());
    ui->DirectoryListBox1->setModel(folders_);
    // Only the name column stays visible in the folder tree.
    for (int c = 1; c < folders_->columnCount(); ++c)
        ui->DirectoryListBox1->hideColumn(c);
    ui->DirectoryListBox1->header()->hide();
    // The model reads folders in the background and sorts them later: each folder read above the start folder adds
    // rows that push it down, so the tree follows it until the user scrolls or opens a folder himself.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // Example: with start folder /home/a/b, loading / or /home/a follows it. Adding '/' keeps
        // /home/ab from counting as a parent of /home/a, and the root, which already ends in '/',
        // gets no second one.
        const QString folder = QDir::cleanPath(path);
        if (folder == startFolder_ || startFolder_.startsWith(folder.endsWith('/') ? folder : folder + '/'))
            ScrollToStartFolder();
    });
    // Sorting moves rows as well, so the start folder is centred again after it.
    connect(folders_, &QAbstractItemModel::layoutChanged, this, &TDDataFromExcelF::ScrollToStartFolder);
    // Clearing startFolder_ ends the following. scrolling_ is set while the window scrolls by
    // itself, so that only the user's own actions clear it.
    const auto stopFollowing = [this] {
        if (!scrolling_)
            startFolder_.clear();
    };
    connect(ui->DirectoryListBox1->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, stopFollowing);
    connect(ui->DirectoryListBox1, &QTreeView::expanded, this, stopFollowing);
    connect(ui->DirectoryListBox1, &QTreeView::collapsed, this, stopFollowing);
    connect(ui->DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { ShowFolder(folders_->filePath(index)); });
    // The item's UserRole holds the absolute path that ShowFolder stored with it.
    connectGuarded(ui->FileListBox1, &QListWidget::itemDoubleClicked, this,
                   [this](QListWidgetItem* item) { ChooseFile(item->data(Qt::UserRole).toString()); });
    mappingMenu_ = new QMenu(this);
    connect(mappingMenu_->addAction(QStringLiteral("全清(&A)")), &QAction::triggered, this,
            [this] { DeleteMappings(true); });
    connect(mappingMenu_->addAction(QStringLiteral("删除(&D)")), &QAction::triggered, this,
            [this] { DeleteMappings(false); });
    ui->ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
    // The mapping menu opens only while at least one mapping is listed.
    connect(ui->ListView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (ui->ListView2->topLevelItemCount() > 0)
            mappingMenu_->popup(ui->ListView2->viewport()->mapToGlobal(at));
    });
    connectGuarded(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TDDataFromExcelF::ExamChange);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, &TDDataFromExcelF::MapClick);
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TDDataFromExcelF::TrialImport);
    connectGuarded(ui->Button4, &QPushButton::clicked, this, &TDDataFromExcelF::ClearClick);
    connectGuarded(ui->Button5, &QPushButton::clicked, this, &TDDataFromExcelF::DeleteClick);
    connectGuarded(ui->Button6, &QPushButton::clicked, this, &TDDataFromExcelF::ImportClick);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDataFromExcelF::NextClick);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Also fires for cells set by ShowStaging; filling_ makes StagingEdited ignore those.
    connectGuarded(ui->DBGrid1, &QTableWidget::cellChanged, this, &TDDataFromExcelF::StagingEdited);
    ui->ProgressBar1->hide();
    for (auto [column, width] : {std::pair{0, 96}, {1, 36}})
        ui->ListView1->setColumnWidth(column, width);
    for (auto [column, width] : {std::pair{0, 60}, {1, 24}, {2, 68}, {3, 36}})
        ui->ListView2->setColumnWidth(column, width);
    // Runs after every connection is made, so the exam chosen in FormCreate reaches ExamChange.
    runGuarded(this, [this] { FormCreate(); });
}

TDDataFromExcelF::~TDDataFromExcelF() = default;

void TDDataFromExcelF::showEvent(QShowEvent* event) {
    FillAvailableScreen(this);
    QDialog::showEvent(event);
    // Centred again now that the view is shown, since PositionAtCenter depends on the view's size.
    ScrollToStartFolder();
}

void TDDataFromExcelF::ScrollToStartFolder() {
    const QModelIndex current = ui->DirectoryListBox1->currentIndex();
    // Does nothing once following has ended, or once the current item is no longer the start
    // folder.
    if (startFolder_.isEmpty() || !current.isValid() || QDir::cleanPath(folders_->filePath(current)) != startFolder_)
        return;
    scrolling_ = true; // expanding the folders above it is not the user's doing
    ui->DirectoryListBox1->scrollTo(current, QAbstractItemView::PositionAtCenter);
    scrolling_ = false;
}

void TDDataFromExcelF::FormCreate() {
    ui->PageControl1->setCurrentIndex(0);
    ui->Button1->setEnabled(false);
    // The folder tree starts at AppDir when LDmlF exists, and otherwise at the home folder.
    const QString start = markkeep::LDmlF ? markkeep::LDmlF->AppDir : QDir::homePath();
    startFolder_ = QDir::cleanPath(start);
    const QModelIndex folder = folders_->index(startFolder_);
    ui->DirectoryListBox1->setCurrentIndex(folder);
    ScrollToStartFolder();
    ShowFolder(start);
    if (!markkeep::LDmlF)
        return;
    {
        // Keeps ExamChange from running for each item as the list fills.
        const QSignalBlocker blocker(ui->ComboBox1);
        markkeep::LoadExamList(markkeep::LDmlF->ADOConnTeacher(), ui->ComboBox1, &ExamIDs, &GradeTableNames);
    }
    if (ExamIDs.isEmpty()) {
        showInfo(this, QStringLiteral("没有提供统计分析的考试，请先建立考试后再进行数据转入！"));
        UpdateButtons();
        return;
    }
    ui->ComboBox1->setCurrentIndex(0);
    // Called directly, because setCurrentIndex emits no signal when the index is 0 already.
    ExamChange(0);
}

void TDDataFromExcelF::ShowFolder(const QString& folder) {
    ui->FileListBox1->clear();
    // Both letter cases are listed in the filters; the files are sorted by name, ignoring case.
    const QFileInfoList files =
        QDir(folder).entryInfoList({"*.xls", "*.xlsx", "*.XLS", "*.XLSX"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        auto* item = new QListWidgetItem(file.fileName(), ui->FileListBox1);
        item->setData(Qt::UserRole, file.absoluteFilePath());
    }
}

// The workbook is read as long work; on failure the error is logged, the user is told, and false
// is returned.
bool TDDataFromExcelF::ReadSheet(SheetTexts* texts) {
    QString error;
    bool ok = false;
    const QString path = ExcelFile;
    runLongWork(this, QStringLiteral("正在读取Excel文件，请稍候……"),
                [&](Progress&) { ok = ReadWorkbookTexts(path, texts, &error); });
    if (!ok) {
        error_log::write(this, QStringLiteral("不能读取Excel文件"), error);
        showInfo(this, QStringLiteral("不能读取选中的Excel文件，请检查文件后重试！"));
    }
    return ok;
}

void TDDataFromExcelF::ChooseFile(const QString& path) {
    if (path.isEmpty())
        return;
    ExcelFile = path;
    ui->Label2->setText("【" + QDir::toNativeSeparators(path) + "】");
    ui->Button1->setEnabled(true);
    SheetTexts texts;
    // A file that cannot be read clears the preview rather than keeping the previous file's.
    ShowPreview(ReadSheet(&texts) ? texts : SheetTexts());
}

void TDDataFromExcelF::ShowPreview(const SheetTexts& texts) {
    // Example: 80 rows whose first 50 have at most 7 cells give a 50 by 7 preview, and shorter
    // rows leave their last cells empty.
    const int rows = std::min<int>(int(texts.size()), kPreviewRows);
    int columns = 0;
    for (int r = 0; r < rows; ++r)
        columns = std::max<int>(columns, int(texts[r].size()));
    ui->SheetView1->clear();
    ui->SheetView1->setRowCount(rows);
    ui->SheetView1->setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < texts[r].size(); ++c)
            ui->SheetView1->setItem(r, c, new QTableWidgetItem(texts[r][c]));
}

void TDDataFromExcelF::NextClick() {
    const bool toMapping = ui->PageControl1->currentIndex() == 0;
    ui->PageControl1->setCurrentIndex(toMapping ? 1 : 0);
    // The button goes back from the mapping page and forward from the first page.
    ui->Button1->setText(toMapping ? QStringLiteral("&<<上一步") : QStringLiteral("下一步>&>"));
}

void TDDataFromExcelF::ExamChange(int index) {
    if (index < 0 || index >= ExamIDs.size() || !markkeep::LDmlF)
        return;
    examId_ = ExamIDs[index].toInt();
    examName_ = ui->ComboBox1->itemText(index);
    // value() gives an empty name when GradeTableNames has no entry at index.
    ImportTable = GradeTableNames.value(index);
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    markkeep::GridColumnList grid;
    ui->ListView1->clear();
    markkeep::LoadExamSubjects(connection, &grid, ui->ListView1, examId_, -1, -1);
    fields_ = StagingFields(connection, examId_, ImportTable);
    // Staged rows are laid out by the old exam's fields, so they are dropped.
    staging_.clear();
    gridFields_.clear();
    QStringList titles;
    for (const markkeep::GridColumn& column : grid) {
        gridFields_ << column.field;
        titles << column.title;
    }
    ui->DBGrid1->setColumnCount(int(titles.size()));
    ui->DBGrid1->setHorizontalHeaderLabels(titles);
    ShowStaging();
    if (ui->ListView2->topLevelItemCount() > 0)
        ui->ListView2->setCurrentItem(ui->ListView2->topLevelItem(0));
}

// Pairs the current field with the column in Edit1, refusing a field or a column that is paired
// already. It then moves on: pairing the first field with column 2 makes the second field current
// and sets Edit1 to 3.
void TDDataFromExcelF::MapClick() {
    QTreeWidget* fields = ui->ListView1;
    if (fields->topLevelItemCount() == 0)
        return;
    if (!fields->currentItem())
        fields->setCurrentItem(fields->topLevelItem(0));
    QTreeWidgetItem* field = fields->currentItem();
    const QString fieldName = field->data(0, kItemDataRole).toString();
    const int column = ui->Edit1->value();
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* mapped = ui->ListView2->topLevelItem(i);
        if (mapped->data(0, Qt::UserRole).toString() == fieldName) {
            tell(this, QStringLiteral("提示"), "你已经选择了字段【" + field->text(0) + "】的对应Excel列!");
            return;
        }
        if (mapped->data(1, Qt::UserRole).toInt() == column) {
            tell(this, QStringLiteral("提示"), QString("你已经选择了Excel的第【%1】列!").arg(column));
            return;
        }
    }
    auto* item = new QTreeWidgetItem(
        ui->ListView2, {QString("第%1列").arg(column), QStringLiteral("→"), field->text(0), field->text(1)});
    item->setData(0, Qt::UserRole, fieldName);
    item->setData(1, Qt::UserRole, column);
    const int index = fields->indexOfTopLevelItem(field);
    // At the last field, the current field and the column both stay as they are.
    if (index + 1 < fields->topLevelItemCount()) {
        fields->setCurrentItem(fields->topLevelItem(index + 1));
        ui->Edit1->setValue(column + 1);
    }
    UpdateButtons();
}

void TDDataFromExcelF::DeleteMappings(bool all) {
    if (all)
        ui->ListView2->clear();
    else
        qDeleteAll(ui->ListView2->selectedItems());
    UpdateButtons();
}

// Each entry pairs an Excel column with a field name, in the order the mappings are listed.
QList<ColumnMapping> TDDataFromExcelF::Mappings() const {
    QList<ColumnMapping> mappings;
    for (int i = 0; i < ui->ListView2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView2->topLevelItem(i);
        mappings.append({item->data(1, Qt::UserRole).toInt(), item->data(0, Qt::UserRole).toString()});
    }
    return mappings;
}

void TDDataFromExcelF::TrialImport() {
    const int first = ui->Edit2->value();
    const int last = ui->Edit3->value();
    // Both bounds 0 means no range was chosen; an equal first and last gives a single row.
    if (first == 0 && last == 0) {
        tell(this, kMessageTitle, QStringLiteral("请选择要转入EXCEL表中的起止行,以便正确导入数据！"));
        return;
    }
    if (last < first) {
        tell(this, kMessageTitle, QStringLiteral("选择错误，起始行必须比截止行小！"));
        return;
    }
    SheetTexts sheet;
    if (!ReadSheet(&sheet))
        return;
    HourglassCursor hourglass;
    QList<StagingRow> rows;
    // A failed conversion leaves nothing staged, and the grid is emptied.
    const bool ok = grades::TrialImport(sheet, first, last, Mappings(), fields_, &rows);
    staging_ = ok ? rows : QList<StagingRow>();
    ShowStaging();
    if (ok)
        tell(this, kMessageTitle, QStringLiteral("尝试导入成功!"));
    else
        tell(this, QStringLiteral("提示"), QStringLiteral("尝试导入失败!请检查数据系统字段与Excel列是否对应。"));
}

void TDDataFromExcelF::ShowStaging() {
    // Each setItem below fires cellChanged; filling_ makes StagingEdited ignore those.
    filling_ = true;
    ui->DBGrid1->setRowCount(int(staging_.size()));
    for (int r = 0; r < staging_.size(); ++r)
        for (int c = 0; c < gridFields_.size(); ++c) {
            int field = -1;
            // Grid columns are matched to fields_ by name, ignoring case, and a column without a
            // match stays blank.
            for (int f = 0; f < fields_.size() && field < 0; ++f)
                if (fields_[f].name.compare(gridFields_[c], Qt::CaseInsensitive) == 0)
                    field = f;
            ui->DBGrid1->setItem(r, c, new QTableWidgetItem(field < 0 ? QString() : displayText(staging_[r][field])));
        }
    ui->DBGrid1->resizeColumnsToContents();
    filling_ = false;
    ui->Label5->setText(staging_.isEmpty() ? QStringLiteral("临时数据库导入查看：")
                                           : QString("临时数据库导入查看：记录数【:%1】").arg(staging_.size()));
    UpdateButtons();
}

// A converted value is stored, and a refused one keeps the old value; in both cases the cell is
// rewritten from staging_.
void TDDataFromExcelF::StagingEdited(int row, int column) {
    if (filling_ || row < 0 || row >= staging_.size() || column < 0 || column >= gridFields_.size())
        return;
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f].name.compare(gridFields_[column], Qt::CaseInsensitive) == 0) {
            QVariant value;
            if (ConvertForField(fields_[f], ui->DBGrid1->item(row, column)->text(), &value)) {
                staging_[row][f] = value;
            } else {
                // The check runs inside the editor's commit: its message comes once the commit is over.
                open_edits::refuseHandedValue();
                showInfoAfterEvent(this, QStringLiteral("输入的数据与字段类型不符！"));
            }
            // Keeps the rewrite from firing cellChanged and calling this method again.
            const QSignalBlocker blocker(ui->DBGrid1);
            ui->DBGrid1->item(row, column)->setText(displayText(staging_[row][f]));
            return;
        }
}

void TDDataFromExcelF::UpdateButtons() {
    const bool staged = !staging_.isEmpty();
    // Trial import needs at least one mapping and an exam, and nothing staged yet; the other three
    // buttons need staged rows.
    ui->Button3->setEnabled(ui->ListView2->topLevelItemCount() > 0 && !ExamIDs.isEmpty() && !staged);
    ui->Button4->setEnabled(staged);
    ui->Button5->setEnabled(staged);
    ui->Button6->setEnabled(staged);
}

void TDDataFromExcelF::ClearClick() {
    staging_.clear();
    ShowStaging();
}

void TDDataFromExcelF::DeleteClick() {
    const int row = ui->DBGrid1->currentRow();
    if (row < 0 || row >= staging_.size())
        return;
    staging_.removeAt(row);
    ShowStaging();
}

TLDataInMsgF* TDDataFromExcelF::LogWindow() const {
    // Null when log_ holds no TLDataInMsgF.
    return qobject_cast<TLDataInMsgF*>(log_);
}

void TDDataFromExcelF::ImportClick() {
    // A value still in a cell's editor is imported with its row; one refused keeps the window as it is.
    if (staging_.isEmpty() || !markkeep::LDmlF || !open_edits::commitAll(this))
        return;
    // Held while the rows are written, so that no other program saves its copy of the scores over them meanwhile.
    std::unique_ptr<ExamUse> use =
        takeExamUse(this, markkeep::LDmlF->dataDatabasePath(), examId_, examName_, QStringLiteral("导入数据"));
    // Without the hold, nothing is written.
    if (!use)
        return;
    HourglassCursor hourglass;
    // Keeps the staged rows from being edited while they are written.
    ui->DBGrid1->setEnabled(false);
    auto* log = new TLDataInMsgF(this);
    log_ = log;
    log->show();
    const ExcelImportTarget target{examId_, examName_, ImportTable};
    const QList<ColumnMapping> mappings = Mappings();
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    RunLoggedImport(
        this, log,
        [&](const TransferLog& hooks) {
            // Moving the hold into the lambda ends it when the lambda ends, whether it returns or
            // throws.
            const std::unique_ptr<ExamUse> held = std::move(use); // let go before a failure's message
            // staging_ is passed by pointer, and ShowStaging below shows it as the import leaves
            // it.
            ImportStagedRows(connection, target, fields_, mappings, &staging_, hooks);
        },
        [this](const QString& cause) {
            error_log::write(this, QStringLiteral("导入数据失败!请重试"), cause);
            tell(this, kMessageTitle, QStringLiteral("导入数据失败!请重试"));
        });
    // The grid is enabled again after either outcome.
    ui->DBGrid1->setEnabled(true);
    ShowStaging();
}

} // namespace grades
