// Runs long work on a worker thread: behind a progress window, or in the background while a window goes on.
#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QDialog;
class QObject;
class QThread;
class QWidget;

// Work that grows with the data runs on a worker thread while the calling (UI) thread goes on handling events, so
// that every window keeps painting. The calls below return when the work has ended, and an exception the work
// throws is thrown again by the call, on the calling thread; BackgroundWork returns at once and hands the work's end,
// its failure included, to the calling thread later. No exception leaves a worker thread.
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

// What a user is shown for an error that ended work, and what the error log gets as its cause besides: for a
// std::exception the words shownErrorText gives and the exception's type and text, for any other exception the
// program's words for an unknown error.
struct WorkFailure {
    QString text;
    QString cause;
};
WorkFailure describeFailure(const std::exception_ptr& failure);

// A worker thread kept for several pieces of work of one window (a statistics centre), with a connection to the
// database of the work kept open on it, so that the next piece costs neither a new thread nor a new connection.
// The connection closes on the thread when the worker goes.
class LongWorkThread {
public:
    LongWorkThread();
    ~LongWorkThread();
    LongWorkThread(const LongWorkThread&) = delete;
    LongWorkThread& operator=(const LongWorkThread&) = delete;

    // Runs work on this thread while the calling thread handles events, as runWhileHandlingEvents does. meanwhile,
    // when given, runs on the calling thread once the work has been handed to this thread, so the two overlap (the
    // windows a result goes into can be made while it is counted); it must not use what the work changes. The call
    // returns when both have ended; the work's exception is thrown again first, else meanwhile's.
    void run(const std::function<void(Progress&)>& work, const std::function<void(const Progress&)>& onTick = {},
             const std::function<void()>& meanwhile = {});
    // For the work running on this thread: the thread's connection to the database at path, opened by the first
    // call and anew for another path. Throws DbError when the file cannot be opened.
    QSqlDatabase connection(const QString& path);

private:
    struct Worker;
    std::unique_ptr<Worker> d_;
};

// Work running on a worker thread of its own with no window, for a window that goes on meanwhile and takes the
// work's result when it comes (a list that is shown at once and filled when every row is read). An exception the
// work throws ends it as its failure. done runs on receiver's thread once the work has ended, given the failure or
// null, unless the work was cancelled or finish() ran it already; done may destroy this object. The receiver owns
// this object or outlives it.
class BackgroundWork {
public:
    // What the work asks of its run, on the worker thread.
    class Control {
    public:
        bool cancelled() const;
        // Sets what cancelling calls (once, on the cancelling thread) to stop at once what the work waits in (a
        // running statement); an empty function takes it back, which the work must do before what stop uses is gone.
        // False, and nothing set, when the work has been cancelled already.
        bool setStop(std::function<void()> stop);

    private:
        friend class BackgroundWork;
        void cancel();

        mutable std::mutex mutex_;
        bool cancelled_ = false;
        std::function<void()> stop_;
    };
    using Work = std::function<void(Control&)>;
    using Done = std::function<void(const WorkFailure* failure)>;

    // Starts work on its worker thread.
    BackgroundWork(QObject* receiver, Work work, Done done);
    // Cancels the work and waits for its worker; what work and done hold is gone when it returns.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // The work's result is no longer wanted: its stop is called and done will not run.
    void cancel();
    // Waits for the work to end and runs done now, when it is still due.
    void finish();

private:
    struct State;
    static void deliver(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::unique_ptr<QThread> thread_;
};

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
