#include "common/core/LongWork.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "ui_LongWork.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace {

// How often a window is told the work's progress.
constexpr int kTickMs = 50;

QAtomicInt g_workerConnections;

// Keeps a wait window up while the work runs: the window system's close and the Escape key are refused.
class HoldOpen : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

// Shows window modally while the work runs; the window stays up afterwards.
void showWhile(QDialog& window, const std::function<void(Progress&)>& work,
               const std::function<void(const Progress&)>& onTick) {
    HoldOpen hold;
    window.installEventFilter(&hold);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    runWhileHandlingEvents(work, onTick);
}

} // namespace

struct LongWorkThread::Worker {
    QThread thread;
    QObject context; // lives on the thread: what is queued to it runs there
    std::unique_ptr<WorkerConnection> connection;
    QString path;
};

LongWorkThread::LongWorkThread() : d_(std::make_unique<Worker>()) {
    d_->thread.start();
    d_->context.moveToThread(&d_->thread);
}

LongWorkThread::~LongWorkThread() {
    // The connection belongs to the thread: it closes there, and the context comes back before the thread ends.
    QThread* home = QThread::currentThread();
    QMetaObject::invokeMethod(
        &d_->context,
        [this, home] {
            d_->connection.reset();
            d_->context.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    d_->thread.quit();
    d_->thread.wait();
}

void LongWorkThread::run(const std::function<void(Progress&)>& work, const std::function<void(const Progress&)>& onTick,
                         const std::function<void()>& meanwhile) {
    Progress progress;
    std::exception_ptr failure;
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &d_->context,
        [&] {
            try {
                work(progress);
            } catch (...) {
                failure = std::current_exception();
            }
            // Reaches the loop as an event, so the loop ends even when the work ends before it starts.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The work uses this frame's locals: whatever meanwhile throws waits until the work has ended.
    std::exception_ptr meanwhileFailure;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            meanwhileFailure = std::current_exception();
        }
    }
    QTimer ticks;
    ticks.setInterval(kTickMs);
    if (onTick)
        QObject::connect(&ticks, &QTimer::timeout, [&] { onTick(progress); });
    ticks.start();
    loop.exec();
    ticks.stop();
    if (onTick)
        onTick(progress);
    if (failure)
        std::rethrow_exception(failure);
    if (meanwhileFailure)
        std::rethrow_exception(meanwhileFailure);
}

QSqlDatabase LongWorkThread::connection(const QString& path) {
    Q_ASSERT(QThread::currentThread() == &d_->thread);
    if (!d_->connection || d_->path != path) {
        d_->connection.reset();
        d_->connection = std::make_unique<WorkerConnection>(path);
        d_->path = path;
    }
    if (!d_->connection->database().isOpen()) {
        const QString error = d_->connection->error();
        d_->connection.reset();
        throw DbError(error);
    }
    return d_->connection->database();
}

void runWhileHandlingEvents(const std::function<void(Progress&)>& work,
                            const std::function<void(const Progress&)>& onTick) {
    LongWorkThread().run(work, onTick);
}

WorkFailure describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return {shownErrorText(e), error_log::causeOf(e)};
    } catch (...) {
        return {QString::fromUtf8(error_log::kUnknownErrorText), QString::fromUtf8(error_log::kUnknownErrorCause)};
    }
}

bool BackgroundWork::Control::cancelled() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

bool BackgroundWork::Control::setStop(std::function<void()> stop) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_ && stop)
        return false;
    stop_ = std::move(stop);
    return true;
}

void BackgroundWork::Control::cancel() {
    // Under the lock, so that what stop uses is not taken back while it runs.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    if (stop_)
        stop_();
}

struct BackgroundWork::State {
    Control control;
    std::exception_ptr failure; // written by the worker before it hands over its end
    Done done;                  // the rest only on the receiver's thread
    bool delivered = false;
};

BackgroundWork::BackgroundWork(QObject* receiver, Work work, Done done) : state_(std::make_shared<State>()) {
    state_->done = std::move(done);
    thread_.reset(QThread::create([state = state_, receiver, job = std::move(work)] {
        try {
            job(state->control);
        } catch (...) {
            state->failure = std::current_exception();
        }
        // The call is dropped when the receiver is gone before it is due.
        QMetaObject::invokeMethod(
            receiver, [state] { deliver(state); }, Qt::QueuedConnection);
    }));
    thread_->start();
}

BackgroundWork::~BackgroundWork() {
    cancel();
    thread_->wait();
    // What done holds goes with this object, not with the call still queued to the receiver, which may come much
    // later or never.
    state_->done = nullptr;
}

void BackgroundWork::cancel() {
    state_->control.cancel();
}

void BackgroundWork::finish() {
    thread_->wait();
    deliver(state_); // last: done may destroy this object
}

void BackgroundWork::deliver(const std::shared_ptr<State>& state) {
    if (state->delivered || state->control.cancelled())
        return;
    state->delivered = true;
    const std::shared_ptr<State> keep = state; // state may be this object's own, which done may destroy
    const Done done = std::move(keep->done);
    if (!keep->failure) {
        done(nullptr);
        return;
    }
    const WorkFailure failure = describeFailure(keep->failure);
    done(&failure);
}

void runLongWork(QWidget* owner, const QString& text, const std::function<void(Progress&)>& work) {
    QDialog window(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Ui::LongWorkWindow ui;
    ui.setupUi(&window);
    window.setWindowTitle(owner ? owner->window()->windowTitle() : QApplication::applicationDisplayName());
    ui.Label1->setText(text);
    showWhile(window, work, [&ui](const Progress& progress) {
        if (const QString now = progress.text(); !now.isEmpty() && now != ui.Label1->text())
            ui.Label1->setText(now);
        if (progress.maximum() <= 0)
            return;
        ui.ProgressBar1->setMaximum(progress.maximum());
        ui.ProgressBar1->setValue(qMin(progress.value(), progress.maximum()));
    });
}

void runLongWork(QDialog& window, const std::function<void(Progress&)>& work) {
    showWhile(window, work, {});
}

WorkerConnection::WorkerConnection(const QString& path)
    : name_(QStringLiteral("worker#%1").arg(g_workerConnections.fetchAndAddRelaxed(1))) {
    db::openDatabase(name_, path, &error_);
}

WorkerConnection::~WorkerConnection() {
    db::closeDatabase(name_);
}

QSqlDatabase WorkerConnection::database() const {
    return QSqlDatabase::database(name_, false);
}
