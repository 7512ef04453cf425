#include "common/core/SaveWait.h"

#include "common/core/Hourglass.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QWidget>
#include <memory>
#include <optional>

namespace {

// Shows the wait on a window and takes it back: the hourglass, and the status text in the window's status bar where it
// has one (the status bar's other panels come back with it).
class WaitOnWindow {
public:
    explicit WaitOnWindow(QWidget* window) : window_(window) {}

    void operator()(bool waiting) {
        // A save on another thread (a background work) shows nothing of itself: the window belongs to this thread.
        if (QThread::currentThread() != qApp->thread())
            return;
        QStatusBar* bar = window_ ? window_->window()->findChild<QStatusBar*>() : nullptr;
        if (!waiting) {
            if (bar)
                bar->clearMessage();
            hourglass_->reset();
            return;
        }
        hourglass_->emplace();
        if (bar) {
            bar->showMessage(QString::fromUtf8(kSaveWaitText));
            // The save waits on this thread: what is shown is drawn now, not at the next turn of the event loop.
            bar->repaint();
        }
    }

private:
    QPointer<QWidget> window_;
    std::shared_ptr<std::optional<HourglassCursor>> hourglass_ = std::make_shared<std::optional<HourglassCursor>>();
};

} // namespace

SaveWaitShown::SaveWaitShown(QWidget* window) : shown_(WaitOnWindow(window)) {}

QString savingElsewhereText() {
    return QStringLiteral("其他程序正在保存该文件，请稍后重试。");
}

bool saveOnClosing(QWidget* window, const QString& text, const std::function<void()>& save) {
    for (;;) {
        try {
            const SaveWaitShown shown(window);
            save();
            return true;
        } catch (const save_lock::Busy& busy) {
            const QString shownText = text + QStringLiteral("\r\r") + savingElsewhereText();
            error_log::write(window, shownText, QString::fromUtf8(busy.what()));
            const QMessageBox::StandardButton answer =
                showMessageBox(window, QApplication::applicationName(), shownText, MsgIcon::Warning,
                               QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Retry,
                               QMessageBox::Cancel);
            if (answer == QMessageBox::Discard)
                return true;
            if (answer != QMessageBox::Retry)
                return false;
        }
    }
}
