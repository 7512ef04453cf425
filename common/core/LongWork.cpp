#include "common/core/LongWork.h"

#include "platform/Database.h"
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

void runWhileHandlingEvents(const std::function<void(Progress&)>& work,
                            const std::function<void(const Progress&)>& onTick) {
    Progress progress;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The worker's end reaches the loop as an event, so the loop ends even when the work ends before it starts.
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer ticks;
    ticks.setInterval(kTickMs);
    if (onTick)
        QObject::connect(&ticks, &QTimer::timeout, [&] { onTick(progress); });
    worker->start();
    ticks.start();
    loop.exec();
    ticks.stop();
    worker->wait();
    if (onTick)
        onTick(progress);
    if (failure)
        std::rethrow_exception(failure);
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
