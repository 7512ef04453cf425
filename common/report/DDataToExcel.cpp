#include "common/report/DDataToExcel.h"

#include "common/Hourglass.h"
#include "common/LDmlBase.h"
#include "common/report/ReportRows.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "ui_DDataToExcel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <future>

TDDataToExcelF* DDataToExcelF = nullptr;

namespace {

const char kAskExport[] = "您真的要把这些数据导出到Excel文件中吗？";
const char kExportFailed[] = "数据未能成功导出到Excel中，请检查您的计算机中是否正确安装Office软件！";
const char kNoOpenData[] = "没有打开的数据，不能导出到Excel中！";
const char kWriteFailed[] = "数据未能成功导出到Excel中，不能写入文件！";
const char kNotOpened[] = "数据已导出到文件：\r%1\r但不能打开它，请检查您的计算机中是否正确安装Office软件！";

// Columns A to IV carry the text number format, so that what is typed there later stays text too.
constexpr int kLastTextColumn = 255;
// How often a long export lets the window repaint and move.
constexpr int kEventIntervalMs = 40;
// Rows read from the grid before they are handed over to be written.
constexpr int kRowsPerBlock = 1000;

bool hasOpenData(const QTableView* grid) {
    return grid && grid->model() && grid->model()->columnCount() > 0;
}

bool allHaveOpenData(const QList<QTableView*>& grids) {
    return !grids.isEmpty() && std::all_of(grids.begin(), grids.end(), hasOpenData);
}

// The model's columns in the order the grid shows them; hidden columns keep their place.
QList<int> columnsInGridOrder(const QTableView* grid) {
    const QHeaderView* header = grid->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual)
        columns << header->logicalIndex(visual);
    return columns;
}

// Reading the grid and writing the workbook overlap: this thread reads a block of rows from the model (a model
// belongs to the window's thread) while a helper thread writes the block before it. Only the helper touches the
// workbook until its block is written.
void writeGrid(spreadsheet::WorkbookWriter& book, int textFormat, QTableView* grid, int* written,
               const std::function<void(int)>& progress) {
    const int sheet = book.addSheet(grid->objectName());
    book.setColumnWidth(sheet, 0, kLastTextColumn, spreadsheet::kDefaultColumnWidth, textFormat);
    QAbstractItemModel* model = grid->model();
    const int rows = fetchAllRows(model);
    const QList<int> columns = columnsInGridOrder(grid);
    for (int c = 0; c < columns.size(); ++c)
        book.writeText(sheet, 0, c, model->headerData(columns[c], Qt::Horizontal).toString(), textFormat);
    std::future<void> writing;
    QList<QString> block; // the cells of the rows from firstRow on, row after row
    block.reserve(kRowsPerBlock * columns.size());
    int firstRow = 0;
    // Hands the block over once the one before has been written; false when writing has failed.
    auto handOver = [&] {
        if (writing.valid())
            writing.get();
        if (!book.ok())
            return false;
        writing = std::async(std::launch::async, [&book, sheet, textFormat, width = int(columns.size()),
                                                  first = firstRow + 1, cells = std::move(block)] {
            for (int i = 0; i < cells.size() && book.ok(); ++i)
                book.writeText(sheet, first + i / width, i % width, cells[i], textFormat);
        });
        block = {};
        block.reserve(kRowsPerBlock * columns.size());
        return true;
    };
    for (int r = 0; r < rows; ++r) {
        if (block.isEmpty())
            firstRow = r;
        for (int c : columns)
            block.push_back(model->index(r, c).data().toString());
        ++*written;
        if (progress)
            progress(*written);
        if (block.size() >= kRowsPerBlock * columns.size() && !handOver())
            break;
    }
    if (!block.isEmpty())
        handOver();
    if (writing.valid())
        writing.get();
    // The grid is left on its last row, where going through the rows ended.
    if (rows > 0)
        grid->setCurrentIndex(model->index(rows - 1, qMax(0, grid->currentIndex().column())));
}

} // namespace

int gridRowCount(const QList<QTableView*>& grids) {
    int rows = 0;
    for (QTableView* grid : grids)
        if (hasOpenData(grid))
            rows += fetchAllRows(grid->model());
    return rows;
}

bool writeGridsToWorkbook(const QList<QTableView*>& grids, const QString& path,
                          const std::function<void(int rowsWritten)>& progress, QString* error) {
    if (!allHaveOpenData(grids)) {
        if (error)
            *error = QString::fromUtf8(kNoOpenData);
        return false;
    }
    // Every cell is written row after row, so the rows need not stay in memory until the file is written.
    spreadsheet::WorkbookWriter book(path, {.rowsInOrder = true});
    spreadsheet::CellFormat text;
    text.numberFormat = QStringLiteral("@");
    const int textFormat = book.addFormat(text);
    int written = 0;
    for (QTableView* grid : grids)
        writeGrid(book, textFormat, grid, &written, progress);
    // Packing the file takes a while for large grids: progress keeps being called meanwhile.
    if (!book.close([&] {
            if (progress)
                progress(written);
        })) {
        if (error)
            *error = book.error();
        return false;
    }
    return true;
}

TDDataToExcelF::TDDataToExcelF(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::TDDataToExcelF) {
    ui->setupUi(this);
    FormCreate();
}

TDDataToExcelF::~TDDataToExcelF() {
    if (DDataToExcelF == this)
        DDataToExcelF = nullptr;
}

void TDDataToExcelF::FormCreate() {
    Done = false;
}

void TDDataToExcelF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The export starts once the window is up, and the window closes when it has ended.
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &TDDataToExcelF::FormActivate);
    }
}

void TDDataToExcelF::FormActivate() {
    try {
        QList<QTableView*> grids;
        if (Grid)
            grids << Grid;
        ExportGrids(grids);
    } catch (const std::exception&) {
        showInfo(this, QString::fromUtf8(kExportFailed));
    }
    Done = true;
    accept();
}

// The window has no close button; it cannot be closed while the export runs.
void TDDataToExcelF::closeEvent(QCloseEvent* event) {
    if (Done)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TDDataToExcelF::reject() {
    if (Done)
        QDialog::reject();
}

QString TDDataToExcelF::newWorkbookPath(const QList<QTableView*>& grids) const {
    const TLDmlBase* dml = sharedDml();
    const QString folder = dml ? dml->TempDir : QDir::tempPath() + '/';
    QDir().mkpath(folder);
    // Named after the first grid (made safe as a file name the way a sheet name is) and the moment of the export.
    const QString base = spreadsheet::validSheetName(grids.first()->objectName(), {}) + '-' +
                         appclock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder + base + ".xlsx";
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + base + '-' + QString::number(n) + ".xlsx";
    return path;
}

bool TDDataToExcelF::ExportGrids(const QList<QTableView*>& grids) {
    HourglassCursor hourglass;
    FileName.clear();
    if (!allHaveOpenData(grids)) {
        showInfo(this, QString::fromUtf8(kNoOpenData));
        return false;
    }
    const int total = gridRowCount(grids);
    ui->ProgressBar1->setMaximum(total);
    ui->ProgressBar1->setValue(0);
    repaint();

    // A long export keeps the window painted and movable; user input waits until it has ended.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    auto progress = [&](int written) {
        if (sinceEvents.elapsed() >= kEventIntervalMs) {
            ui->ProgressBar1->setValue(written);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        }
    };
    const QString path = newWorkbookPath(grids);
    QString error;
    if (!writeGridsToWorkbook(grids, path, progress, &error)) {
        showError(this, QString::fromUtf8(kWriteFailed) + '\r' + error);
        return false;
    }
    ui->ProgressBar1->setValue(total);
    FileName = path;
    if (!spreadsheet_program::open(path)) {
        showInfo(this, QString::fromUtf8(kNotOpened).arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void ExportGridToExcel(QWidget* owner, QTableView* grid) {
    if (!askYesNo(owner, QString::fromUtf8(kAskExport)))
        return;
    HourglassCursor hourglass;
    TDDataToExcelF form(owner);
    DDataToExcelF = &form;
    form.Grid = grid;
    form.exec();
}
