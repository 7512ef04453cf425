#include "rollkeep/base/RowsLoader.h"

#include "common/core/LongWork.h"
#include "platform/Database.h"

#include <sqlite3.h>

RowsLoader::RowsLoader(DataSet* target, QObject* parent)
    : QObject(parent), target_(target), spare_(DataSet::newSpareRows()) {
    // Each load fills into the memory of the rows an earlier one left: the rows of a large list take many pages,
    // and fresh pages cost more than reading the rows.
    target_->keepReplacedRowsIn(spare_);
}

RowsLoader::~RowsLoader() {
    cancel();
}

bool RowsLoader::loading() const {
    return bool(work_);
}

void RowsLoader::cancel() {
    if (!work_)
        return;
    const std::unique_ptr<BackgroundWork> work = std::move(work_);
    work->cancel();
}

namespace {

// Sorts rows by sortFields unless they are sorted so already: sorting a set anew also redoes the views watching it.
void sortBy(DataSet& rows, const QString& sortFields) {
    if (rows.indexFieldNames().compare(sortFields, Qt::CaseInsensitive) != 0)
        rows.setIndexFieldNames(sortFields);
}

// Fills rows with the rows of sql, sorted by sortFields.
void fillSorted(DataSet& rows, const QSqlDatabase& connection, const QString& sql, const QVariantMap& params,
                const QString& sortFields) {
    rows.fillFromQuery(connection, sql, params);
    sortBy(rows, sortFields);
}

} // namespace

bool RowsLoader::start(const Request& request) {
    cancel();
    const bool parts = request.sql != request.firstSql;
    // A set of at most wholeRows rows is read whole at once: sorting its rows for a first screen would read them all
    // anyway.
    if (parts && request.wholeRows > 0 && fillWhole(request))
        return true;
    // The worker starts first, so that it reads every row while this thread reads the first screen: the whole load
    // takes as long as the longer of the two, not both.
    if (parts)
        startWorker(request);
    try {
        // The first part sorts as the dataset does; a statement that names no order gives the first rows it finds.
        fillSorted(*target_, request.connection, request.firstSql, request.params, request.sortFields);
    } catch (...) {
        cancel();
        throw;
    }
    if (target_->rowCount() < request.firstRows) {
        // The first part held every row: the worker is not needed. Its memory goes back to the spare rows.
        cancel();
        return true;
    }
    return !work_;
}

bool RowsLoader::fillWhole(const Request& request) {
    // One row more than wholeRows tells a larger set apart without counting its rows first. The rows are read into
    // a set of their own, so that the dataset and its views see nothing of a set that turns out too large; its memory
    // then goes to the worker that reads every row.
    DataSet rows;
    useSpareRows(rows);
    const QString limited =
        "Select * From (" + request.sql + ") Limit " + QString::number(qint64(request.wholeRows) + 1);
    fillSorted(rows, request.connection, limited, request.params, request.sortFields);
    if (rows.rowCount() > request.wholeRows)
        return false;
    target_->takeRows(rows);
    sortBy(*target_, request.sortFields);
    return true;
}

void RowsLoader::useSpareRows(DataSet& rows) const {
    rows.fillIntoSpareRows(spare_);
    rows.keepReplacedRowsIn(spare_);
}

void RowsLoader::startWorker(const Request& request) {
    auto rows = std::make_shared<DataSet>();
    useSpareRows(*rows);
    work_ = std::make_unique<BackgroundWork>(
        this,
        [rows, path = request.databasePath, sql = request.sql, params = request.params,
         sortFields = request.sortFields](BackgroundWork::Control& control) {
            WorkerConnection connection(path);
            if (!connection.database().isOpen())
                throw DbError(connection.error());
            // Cancelling stops the statement, so that waiting for the worker does not wait for rows nobody wants.
            // The stop is taken back before the connection closes, however the work ends.
            sqlite3* handle = db::handle(connection.database());
            struct StopGuard {
                BackgroundWork::Control& control;
                ~StopGuard() { control.setStop({}); }
            } guard{control};
            if (!control.setStop([handle] { sqlite3_interrupt(handle); }))
                return;
            fillSorted(*rows, connection.database(), sql, params, sortFields);
        },
        [this, rows](const WorkFailure* failure) { deliver(*rows, failure); });
}

void RowsLoader::finish() {
    if (work_)
        work_->finish();
}

void RowsLoader::deliver(DataSet& rows, const WorkFailure* failure) {
    // The load has ended; the handlers of the signals below may start the next one.
    const std::unique_ptr<BackgroundWork> ended = std::move(work_);
    if (failure) {
        emit failed(failure->text, failure->cause);
        return;
    }
    emit aboutToTake();
    target_->takeRows(rows);
    emit finished();
}
