#include "common/core/AfterEvent.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <deque>

namespace {

struct PendingShow {
    QPointer<QWidget> window;
    bool forWindow = false;
    std::function<void()> show;
    // Whether show is the "提示" box of showBoxAfterEvent, and that box's text and icon.
    bool box = false;
    QString boxText;
    MsgIcon boxIcon = MsgIcon::None;
};

std::deque<PendingShow>& pendingShows() {
    static std::deque<PendingShow> pending;
    return pending;
}

bool showing = false;

// Runs the shows waiting, in the order they were asked for. A box runs an event loop of its own, where the next
// call of this comes: it leaves the shows asked for meanwhile to the call whose box is up, so that each box comes
// after the one before it has been closed, not on top of it.
void runPendingShows() {
    if (showing)
        return;
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    std::deque<PendingShow>& pending = pendingShows();
    while (!pending.empty()) {
        PendingShow next = std::move(pending.front());
        pending.pop_front();
        if (!next.forWindow || next.window)
            next.show();
    }
}

void queueShow(PendingShow pending) {
    // A queued call runs once control is back in the event loop, after the event in hand and whatever Qt does with
    // it on the way out; a show for a window is dropped when the window goes first.
    pendingShows().push_back(std::move(pending));
    QMetaObject::invokeMethod(QCoreApplication::instance(), &runPendingShows, Qt::QueuedConnection);
}

} // namespace

void showAfterEvent(QWidget* window, std::function<void()> show) {
    queueShow({window, window != nullptr, std::move(show), false, QString(), MsgIcon::None});
}

void showBoxAfterEvent(QWidget* window, const QString& text, MsgIcon icon) {
    const std::deque<PendingShow>& pending = pendingShows();
    if (std::any_of(pending.begin(), pending.end(), [&](const PendingShow& waiting) {
            return waiting.box && waiting.window == window && waiting.boxText == text && waiting.boxIcon == icon;
        }))
        return;
    queueShow({window, window != nullptr,
               [window, text, icon] { showMessageBox(window, QStringLiteral("提示"), text, icon); }, true, text, icon});
}

void showInfoAfterEvent(QWidget* window, const QString& text) {
    showBoxAfterEvent(window, text, MsgIcon::Information);
}

void showApplicationErrorAfterEvent(QWidget* window, const std::exception& error) {
    // The words and the cause are taken now, while the error lives; the box takes its turn among the others, and
    // comes (and is logged) also when the window has gone meanwhile.
    showAfterEvent(nullptr, [window = QPointer<QWidget>(window), text = shownErrorText(error),
                             cause = error_log::causeOf(error)] { showApplicationError(window, text, cause); });
}
