#include "common/core/AfterEvent.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <deque>

namespace {

struct PendingShow {
    QPointer<QWidget> window;
    bool forWindow = false;
    std::function<void()> show;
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

} // namespace

void showAfterEvent(QWidget* window, std::function<void()> show) {
    // A queued call runs once control is back in the event loop, after the event in hand and whatever Qt does with
    // it on the way out; a show for a window is dropped when the window goes first.
    pendingShows().push_back({window, window != nullptr, std::move(show)});
    QMetaObject::invokeMethod(QCoreApplication::instance(), &runPendingShows, Qt::QueuedConnection);
}

void showInfoAfterEvent(QWidget* window, const QString& text) {
    showAfterEvent(window, [window, text] { showInfo(window, text); });
}

void showApplicationErrorAfterEvent(QWidget* window, const std::exception& error) {
    // The words and the cause are taken now, while the error lives; the box takes its turn among the others, and
    // comes (and is logged) also when the window has gone meanwhile.
    showAfterEvent(nullptr, [window = QPointer<QWidget>(window), text = shownErrorText(error),
                             cause = error_log::causeOf(error)] { showApplicationError(window, text, cause); });
}
