// Loads the rows of a select into a dataset: the first screen at once, the rest on a worker thread.
#pragma once

#include "platform/DataSet.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <memory>

class BackgroundWork;
struct WorkFailure;

// Loads the rows of a select into a dataset in two parts, so that a large list opens at once: the first screen
// of rows on the calling (UI) thread, then every row on a worker thread, on a connection of its own, into a set
// no view watches; the dataset takes those rows over (DataSet::takeRows) when they are complete. The worker
// sorts them as the dataset is sorted, so nothing grows with the rows on the UI thread. The worker is the program's
// background work (BackgroundWork): whatever stops it is the load's failure.
class RowsLoader : public QObject {
    Q_OBJECT
public:
    struct Request {
        QSqlDatabase connection; // the UI thread's connection, for the first part
        QString databasePath;    // the same database, for the worker's connection
        QString sql;             // every row
        QString firstSql;        // the first rows, in the order the dataset sorts them; may be the same as sql
        QVariantMap params;      // values of both statements' named parameters
        int firstRows = 0;       // firstSql returning fewer rows than this returned them all
        QString sortFields;      // the dataset's sort order (DataSet::setIndexFieldNames), kept by both parts
        int wholeRows = 0;       // a select of at most this many rows is read whole at once, without a worker
    };

    explicit RowsLoader(DataSet* target, QObject* parent = nullptr);
    // Cancels a load still running and waits for its worker.
    ~RowsLoader() override;

    // Cancels a load still running. A select of no more than wholeRows rows fills the dataset at once; otherwise
    // the worker starts and the dataset is filled with the first part meanwhile, and the worker is cancelled when
    // the first part held every row. True when every row is in already. Throws DbError when the rows read here
    // fail (the dataset is unchanged and no worker runs then).
    bool start(const Request& request);
    // True while a worker is filling.
    bool loading() const;
    // Waits for the running worker and lets the dataset take its rows (finished or failed is emitted first).
    void finish();
    // Drops the running load; the dataset keeps its first part.
    void cancel();

signals:
    // The dataset is about to take every row over (its views are reset).
    void aboutToTake();
    // Every row of the load is in the dataset.
    void finished();
    // The worker failed; the dataset keeps its first part. message is what the user is shown, cause what the log
    // gets besides.
    void failed(const QString& message, const QString& cause);

private:
    // Fills the dataset with every row of the request, sorted, into the memory of rows let go, when there are no
    // more than wholeRows of them; false (the dataset unchanged) when there are more.
    bool fillWhole(const Request& request);
    // Lets rows fill into the memory kept from earlier loads, and leave it there again when they are dropped (a
    // failed load, or one cancelled before the dataset takes its rows).
    void useSpareRows(DataSet& rows) const;
    // Starts the worker that reads every row of the request.
    void startWorker(const Request& request);
    void deliver(DataSet& rows, const WorkFailure* failure);

    DataSet* target_;
    std::unique_ptr<BackgroundWork> work_;
    std::shared_ptr<DataSet::SpareRows> spare_; // the memory of the rows the dataset let go, for the next worker
};
