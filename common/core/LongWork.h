// Runs long work on a worker thread behind a modal progress window.
#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>

class QDialog;
class QWidget;

// Work that grows with the data runs on a worker thread of its own while the calling (UI) thread goes on handling
// events, so that every window keeps painting; the calls below return when the work has ended. An exception the
// work throws is thrown again by the call, on the calling thread.
//
// The work must not touch widgets, and must not use the calling thread's database connections: a QtSql connection
// belongs to the thread that opened it, so the work opens one of its own (WorkerConnection).

// What the work reports while it runs; set on the worker thread, read on the UI thread.
class Progress {
public:
    // 0 while the length of the work is unknown (the bar then only shows that work goes on).
    void setMaximum(int maximum) { maximum_.store(maximum, std::memory_order_relaxed); }
    void setValue(int value) { value_.store(value, std::memory_order_relaxed); }
    int maximum() const { return maximum_.load(std::memory_order_relaxed); }
    int value() const { return value_.load(std::memory_order_relaxed); }
    // What the work is doing now, shown by the progress window in place of its own text; empty while none is set.
    void setText(const QString& text) {
        const QMutexLocker lock(&mutex_);
        text_ = text;
    }
    QString text() const {
        const QMutexLocker lock(&mutex_);
        return text_;
    }

private:
    std::atomic<int> maximum_{0};
    std::atomic<int> value_{0};
    mutable QMutex mutex_;
    QString text_;
};

// Runs work behind a modal progress window over owner, titled like owner's window, showing text (or the work's
// Progress text once it sets one) and a bar fed by the work's Progress. The window cannot be closed while the work runs
// and is gone when the call returns.
void runLongWork(QWidget* owner, const QString& text, const std::function<void(Progress&)>& work);

// Runs work behind the caller's own wait window, shown modally while the work runs. The window stays up when the
// call returns, so the caller can finish on the UI thread before it closes the window.
void runLongWork(QDialog& window, const std::function<void(Progress&)>& work);

// Runs work while the calling thread handles events, for a caller whose window is already up (and modal).
// onTick(progress) is called on the calling thread every few milliseconds while the work runs, and once after.
void runWhileHandlingEvents(const std::function<void(Progress&)>& work,
                            const std::function<void(const Progress&)>& onTick = {});

// A connection of the calling thread's own to a database file, opened with the program's settings (db::openDatabase)
// under a name no other connection has, closed and removed when it goes. When the file cannot be opened the
// connection is not open and error() says why; statements on it then fail as on any closed connection. Queries on it
// must be gone before it goes.
class WorkerConnection {
public:
    explicit WorkerConnection(const QString& path);
    ~WorkerConnection();
    WorkerConnection(const WorkerConnection&) = delete;
    WorkerConnection& operator=(const WorkerConnection&) = delete;

    QString name() const { return name_; }
    QSqlDatabase database() const;
    QString error() const { return error_; }

private:
    QString name_;
    QString error_;
};
