#include "rollkeep/base/RowsLoader.h"

#include "common/core/LongWork.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>

struct RowsLoader::Job {
    std::unique_ptr<DataSet> set = std::make_unique<DataSet>();
    std::thread thread;
    std::mutex mutex;          // guards handle and cancelled
    sqlite3* handle = nullptr; // the worker's connection while it is open
    bool cancelled = false;
    bool failed = false;
    QString error;
    QString cause;

    // Stops the worker's statement, so that joining it does not wait for rows nobody wants.
    void interrupt() {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        if (handle)
            sqlite3_interrupt(handle);
    }
    void join() {
        if (thread.joinable())
            thread.join();
    }
};

RowsLoader::RowsLoader(DataSet* target, QObject* parent) : QObject(parent), target_(target) {}

RowsLoader::~RowsLoader() {
    cancel();
}

bool RowsLoader::loading() const {
    return bool(job_);
}

void RowsLoader::cancel() {
    if (!job_)
        return;
    const std::shared_ptr<Job> job = std::move(job_);
    job->interrupt();
    job->join();
}

bool RowsLoader::start(const Request& request) {
    cancel();
    // The first part sorts as the dataset does; a statement that names no order gives the first rows it finds.
    target_->fillFromQuery(request.connection, request.firstSql, request.params);
    if (target_->indexFieldNames().compare(request.sortFields, Qt::CaseInsensitive) != 0)
        target_->setIndexFieldNames(request.sortFields);
    if (target_->rowCount() < request.firstRows)
        return true;
    if (request.sql == request.firstSql)
        return true;

    auto job = std::make_shared<Job>();
    job->thread = std::thread([this, job, path = request.databasePath, sql = request.sql, params = request.params,
                               sortFields = request.sortFields] {
        try {
            WorkerConnection connection(path);
            if (!connection.database().isOpen())
                throw DbError(connection.error());
            // The handle is given up before the connection closes, however the work ends.
            struct HandleGuard {
                Job& job;
                ~HandleGuard() {
                    std::lock_guard<std::mutex> lock(job.mutex);
                    job.handle = nullptr;
                }
            } guard{*job};
            bool cancelled = false;
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                cancelled = job->cancelled;
                if (!cancelled)
                    job->handle = db::handle(connection.database());
            }
            if (!cancelled) {
                job->set->fillFromQuery(connection.database(), sql, params);
                job->set->setIndexFieldNames(sortFields);
            }
        } catch (const std::exception& e) {
            // Whatever stops the worker (the database, the dataset, memory running out) is the load's failure:
            // nothing may leave the thread, which would end the program.
            job->failed = true;
            job->error = shownErrorText(e);
            job->cause = error_log::causeOf(e);
        } catch (...) {
            job->failed = true;
            job->error = QString::fromUtf8(error_log::kUnknownErrorText);
            job->cause = QString::fromUtf8(error_log::kUnknownErrorCause);
        }
        // The loader hears of the end on its own thread. It outlives the worker (its destructor joins it); the call
        // is dropped when the loader is gone before the call is due.
        QMetaObject::invokeMethod(
            this, [this, job] { deliver(job); }, Qt::QueuedConnection);
    });
    job_ = job;
    return false;
}

void RowsLoader::finish() {
    if (job_)
        deliver(job_);
}

void RowsLoader::deliver(std::shared_ptr<Job> job) {
    // A load cancelled, or delivered already by finish(), is not this loader's business any more.
    if (job != job_)
        return;
    job_.reset();
    job->join();
    if (job->failed) {
        emit failed(job->error, job->cause);
        return;
    }
    emit aboutToTake();
    target_->takeRows(*job->set);
    emit finished();
}
