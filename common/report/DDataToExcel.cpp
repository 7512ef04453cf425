#include "common/report/DDataToExcel.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "common/report/ReportRows.h"
#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/Spreadsheet.h"
#include "ui_DDataToExcel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

TDDataToExcelF* DDataToExcelF = nullptr;

namespace {

const char kAskExport[] = "您真的要把这些数据导出到Excel文件中吗？";
const char kExportFailed[] = "数据未能成功导出到Excel中，请检查您的计算机中是否正确安装Office软件！";
const char kNoOpenData[] = "没有打开的数据，不能导出到Excel中！";
const char kWriteFailed[] = "数据未能成功导出到Excel中，不能写入文件！";
const char kNotOpened[] = "数据已导出到文件：\r%1\r但不能打开它，请检查您的计算机中是否正确安装Office软件！";
const char kKeepCaption[] = "保存Excel文件";
const char kWorkbookFilter[] = "Excel文档文件(*.xlsx)";
// The clerk's own settings (his account's, in his home), where the folder of his last export is kept: the install's
// settings are shared by every clerk, and a folder of one clerk's home means nothing to another.
const char kUserSettingsName[] = "Quillmark";
const char kLastFolderKey[] = "GridExport/LastFolder";

// Columns A to IV carry the text number format, so that what is typed there later stays text too.
constexpr int kLastTextColumn = 255;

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

// A piece of the grids' cells; a grid's first piece begins its sheet with the name and the column titles.
struct GridSlice {
    bool beginsSheet = false;
    QString sheetName;
    QStringList captions;
    QList<QStringList> rows; // cell texts in the grid's column order
};

// The grids' cells, read on the UI thread a slice at a time from a timer of the event loop, and handed to the thread
// that writes the workbook. Only a bounded number of rows waits at once, so a large grid is never held whole.
class GridCellFeed : public QObject {
public:
    explicit GridCellFeed(const QList<QTableView*>& grids) : grids_(grids) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &GridCellFeed::readSlice);
    }

    void start() { timer_.start(); }

    // The worker's side: the next slice, waiting for it; nothing once every row has been handed out or the feed was
    // given up.
    std::optional<GridSlice> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !slices_.empty() || finished_ || givenUp_; });
        if (slices_.empty() || givenUp_)
            return std::nullopt;
        GridSlice slice = std::move(slices_.front());
        slices_.pop_front();
        const bool wasFull = pendingRows_ >= kMaxPendingRows;
        pendingRows_ -= int(slice.rows.size());
        // Reading stopped while the feed was full: the UI thread goes on with it.
        if (wasFull && pendingRows_ < kMaxPendingRows)
            QMetaObject::invokeMethod(
                this, [this] { timer_.start(); }, Qt::QueuedConnection);
        return slice;
    }

    // The worker's side: no more slices are wanted (the workbook cannot be written).
    void giveUp() {
        std::lock_guard lock(mutex_);
        givenUp_ = true;
    }

private:
    static constexpr int kMaxPendingRows = 20000;
    // How long one slice may keep the UI thread from its other events.
    static constexpr int kSliceMs = 10;
    static constexpr int kRowsBetweenClockReads = 64;

    void readSlice() {
        QElapsedTimer clock;
        clock.start();
        GridSlice slice;
        int pending = 0;
        {
            std::lock_guard lock(mutex_);
            if (finished_ || givenUp_ || pendingRows_ >= kMaxPendingRows) {
                timer_.stop();
                return;
            }
            pending = pendingRows_;
        }
        QTableView* grid = grids_[grid_];
        QAbstractItemModel* model = grid->model();
        if (row_ == 0 && !sheetBegun_) {
            sheetBegun_ = true;
            fetchAllRows(model);
            columns_ = columnsInGridOrder(grid);
            pictures_.clear();
            slice.beginsSheet = true;
            slice.sheetName = grid->objectName();
            for (int column : columns_) {
                slice.captions << model->headerData(column, Qt::Horizontal).toString();
                pictures_ << isPictureColumn(model, column);
            }
        }
        const int rows = model->rowCount();
        while (row_ < rows && pending + slice.rows.size() < kMaxPendingRows &&
               (slice.rows.size() % kRowsBetweenClockReads != 0 || clock.elapsed() < kSliceMs)) {
            QStringList cells;
            cells.reserve(columns_.size());
            for (int c = 0; c < columns_.size(); ++c) // a picture column's cells stay empty
                cells << (pictures_[c] ? QString() : model->index(row_, columns_[c]).data().toString());
            slice.rows << cells;
            ++row_;
        }
        // The cells are read from the model, so the grid's current row stays where the user left it.
        const bool gridDone = row_ >= rows;
        if (gridDone) {
            ++grid_;
            row_ = 0;
            sheetBegun_ = false;
        }
        const bool allDone = gridDone && grid_ >= grids_.size();
        if (allDone)
            timer_.stop();
        {
            std::lock_guard lock(mutex_);
            pendingRows_ += int(slice.rows.size());
            slices_.push_back(std::move(slice));
            finished_ = allDone;
        }
        ready_.notify_one();
    }

    const QList<QTableView*> grids_;
    int grid_ = 0;
    int row_ = 0;
    bool sheetBegun_ = false;
    QList<int> columns_;
    QList<bool> pictures_;
    QTimer timer_;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<GridSlice> slices_;
    int pendingRows_ = 0;
    bool finished_ = false;
    bool givenUp_ = false;
};

// The worker's side of an export: every slice of the feed into a new workbook at path, row after row.
bool writeFeed(GridCellFeed& feed, const QString& path, Progress& progress, QString* error) {
    // Every cell is written row after row, so the rows need not stay in memory until the file is written.
    spreadsheet::WorkbookWriter book(path, {.rowsInOrder = true});
    spreadsheet::CellFormat text;
    text.numberFormat = QStringLiteral("@");
    const int textFormat = book.addFormat(text);
    int sheet = -1;
    int row = 0;
    int written = 0;
    while (book.ok()) {
        const std::optional<GridSlice> slice = feed.take();
        if (!slice)
            break;
        if (slice->beginsSheet) {
            sheet = book.addSheet(slice->sheetName);
            book.setColumnWidth(sheet, 0, kLastTextColumn, spreadsheet::kDefaultColumnWidth, textFormat);
            for (int c = 0; c < slice->captions.size(); ++c)
                book.writeText(sheet, 0, c, slice->captions[c], textFormat);
            row = 1;
        }
        for (const QStringList& cells : slice->rows) {
            for (int c = 0; c < cells.size(); ++c)
                book.writeText(sheet, row, c, cells[c], textFormat);
            ++row;
        }
        written += int(slice->rows.size());
        progress.setValue(written);
    }
    if (!book.ok())
        feed.giveUp();
    if (!book.close()) {
        if (error)
            *error = book.error();
        return false;
    }
    return true;
}

} // namespace

QString proposedWorkbookName(const QTableView* grid) {
    QString title = grid->window()->windowTitle().trimmed();
    if (title.isEmpty())
        title = grid->objectName();
    for (QChar& c : title)
        if (!data_files::isFileNameCharacter(c))
            c = '_';
    return title + '-' + appclock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

namespace {

// The clerk's own settings, for his account alone.
std::unique_ptr<QSettings> ownSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(kUserSettingsName), QString::fromLatin1(kUserSettingsName));
}

// The next save choice starts where this workbook was kept.
void rememberExportFolder(const QString& workbook) {
    ownSettings()->setValue(QString::fromLatin1(kLastFolderKey), QFileInfo(workbook).absolutePath());
}

} // namespace

QString chooseExportWorkbook(QWidget* parent, const QTableView* grid) {
    const QString last = ownSettings()->value(QString::fromLatin1(kLastFolderKey)).toString();
    const QDir folder(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath());
    return chooseSaveFile(parent, QString::fromUtf8(kKeepCaption), folder.filePath(proposedWorkbookName(grid)),
                          QString::fromUtf8(kWorkbookFilter), QStringLiteral("xlsx"));
}

void openExportedWorkbook(QWidget* owner, const QString& workbook) {
    // Told from the opener's end, an event of its own: no error goes further.
    spreadsheet_program::open(workbook, [owner = QPointer<QWidget>(owner), workbook](const QString& why) {
        runGuarded(owner, [&] {
            showFailure(owner, QString::fromUtf8(kNotOpened).arg(QDir::toNativeSeparators(workbook)),
                        QStringLiteral("the desktop did not open the workbook %1: %2").arg(workbook, why));
        });
    });
}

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
    GridCellFeed feed(grids);
    feed.start();
    bool ok = false;
    runWhileHandlingEvents([&](Progress& written) { ok = writeFeed(feed, path, written, error); },
                           [&](const Progress& written) {
                               if (progress)
                                   progress(written.value());
                           });
    return ok;
}

TDDataToExcelF::TDDataToExcelF(QWidget* owner)
    : FormBase(this, &DDataToExcelF, owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    FormCreate();
}

TDDataToExcelF::~TDDataToExcelF() = default;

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
    } catch (const std::exception& e) {
        showFailure(resultBoxOwner(), QString::fromUtf8(kExportFailed), error_log::causeOf(e));
    }
    Done = true;
    accept();
}

QWidget* TDDataToExcelF::resultBoxOwner() {
    // The box tells how the export ended: the progress window goes first, and the box comes over its owner.
    hide();
    return parentWidget() ? parentWidget() : this;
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
    // The workbook is built in a private folder of the run, made again when it was removed: no other account can lay a
    // name there (a link into another place, which the workbook's writer would follow) nor read the workbook.
    const QString folder = keptPrivateFolder();
    if (folder.isEmpty())
        return QString();
    // Named after the first grid (made safe as a file name the way a sheet name is) and the moment of the export.
    const QString base = spreadsheet::validSheetName(grids.first()->objectName(), {}) + '-' +
                         appclock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The file is made here, new and for its owner only; an export in the same second takes the next number.
    for (int n = 1;; ++n) {
        const QString path = QDir(folder).filePath(base + (n == 1 ? QString() : '-' + QString::number(n)) + ".xlsx");
        QFile file(path);
        if (openForOwnerAndGroup(file, QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return path;
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            return QString();
    }
}

bool TDDataToExcelF::ExportGrids(const QList<QTableView*>& grids) {
    if (!allHaveOpenData(grids)) {
        showInfo(resultBoxOwner(), QString::fromUtf8(kNoOpenData));
        return false;
    }
    if (FileName.isEmpty())
        FileName = chooseExportWorkbook(parentWidget() ? parentWidget() : this, grids.first());
    if (FileName.isEmpty())
        return false;
    bool written = false;
    QString error;
    try {
        // The hourglass while the workbook is written; the clerk is told how it ended with the usual cursor.
        HourglassCursor hourglass;
        const int total = gridRowCount(grids);
        ui->ProgressBar1->setMaximum(total);
        ui->ProgressBar1->setValue(0);
        auto progress = [this](int rows) { ui->ProgressBar1->setValue(rows); };
        const QString built = newWorkbookPath(grids);
        const auto removeBuilt = qScopeGuard([&] {
            if (!built.isEmpty())
                QFile::remove(built);
        });
        if (built.isEmpty())
            error = QStringLiteral("no private folder for the workbook in %1").arg(QDir::tempPath());
        else if (writeGridsToWorkbook(grids, built, progress, &error))
            // The copy takes the chosen name only when whole, replacing a file the clerk agreed to replace.
            runWhileHandlingEvents([&](Progress&) { written = copyFileForOwnerAndGroup(built, FileName, &error); });
        if (written)
            ui->ProgressBar1->setValue(total);
    } catch (const data_files::RefusedWrite& refused) {
        showInfo(resultBoxOwner(), refused.text());
        return false;
    }
    if (!written) {
        showError(resultBoxOwner(), data_files::withRightsCause(QString::fromUtf8(kWriteFailed), FileName), error);
        return false;
    }
    rememberExportFolder(FileName);
    openExportedWorkbook(resultBoxOwner(), FileName);
    return true;
}

void ExportGridToExcel(QWidget* owner, QTableView* grid) {
    if (!askYesNo(owner, QString::fromUtf8(kAskExport)))
        return;
    if (!hasOpenData(grid)) {
        showInfo(owner, QString::fromUtf8(kNoOpenData));
        return;
    }
    const QString target = chooseExportWorkbook(owner, grid);
    if (target.isEmpty())
        return;
    TDDataToExcelF form(owner);
    form.Grid = grid;
    form.FileName = target;
    form.exec();
}
