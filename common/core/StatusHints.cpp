/*
 * Filters its window's events: a status tip sent to the window itself goes to showHint and is
 * consumed, and every other event passes on.
 */
#include "common/core/StatusHints.h"

#include <QStatusTipEvent>
#include <QWidget>

StatusTipForwarder::StatusTipForwarder(QWidget* window, std::function<void(const QString&)> showHint)
    : window_(window), showHint_(std::move(showHint)) {
    window->installEventFilter(this);
}

bool StatusTipForwarder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::StatusTip)
        return QObject::eventFilter(watched, event);
    showHint_(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
}
