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

// True when the select gives at most limit rows; no more than limit + 1 of them are counted.
bool holdsAtMost(const RowsLoader::Request& request, int limit) {
    const QString count =
        "Select count(*) From (Select 1 From (" + request.sql + ") Limit " + QString::number(qint64(limit) + 1) + ")";
    return db::scalar(request.connection, count, request.params).toLongLong() <= limit;
}

} // namespace

bool RowsLoader::start(const Request& request) {
    cancel();
    const bool parts = request.sql != request.firstSql;
    if (parts && request.wholeRows > 0 && holdsAtMost(request, request.wholeRows)) {
        // A set this small is read whole at once: sorting its rows for a first screen would read them all anyway.
        fillWhole(request);
        return true;
    }
    // The worker starts first, so that it reads every row while this thread reads the first screen: the whole load
    // takes as long as the longer of the two, not both.
    if (parts)
        startWorker(request);
    try {
        // The first part sorts as the dataset does; a statement that names no order gives the first rows it finds.
        fillSorted(request, request.firstSql);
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

void RowsLoader::fillWhole(const Request& request) {
    struct Spare {
        DataSet& rows;
        ~Spare() { rows.fillIntoSpareRows(nullptr); }
    } spare{*target_};
    target_->fillIntoSpareRows(spare_);
    fillSorted(request, request.sql);
}

void RowsLoader::fillSorted(const Request& request, const QString& sql) {
    target_->fillFromQuery(request.connection, sql, request.params);
    if (target_->indexFieldNames().compare(request.sortFields, Qt::CaseInsensitive) != 0)
        target_->setIndexFieldNames(request.sortFields);
}

void RowsLoader::startWorker(const Request& request) {
    auto rows = std::make_shared<DataSet>();
    // The worker's set fills into the memory kept from earlier loads, and leaves it there again when its load is
    // dropped (failed, or cancelled before the dataset takes its rows).
    rows->fillIntoSpareRows(spare_);
    rows->keepReplacedRowsIn(spare_);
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
            rows->fillFromQuery(connection.database(), sql, params);
            rows->setIndexFieldNames(sortFields);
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
