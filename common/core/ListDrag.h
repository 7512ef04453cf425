// Dragging items between the two lists of a window.
#pragma once

#include <QDropEvent>
#include <QEvent>
#include <QTreeWidget>
#include <functional>

// Dragging between the two lists of a window: a drag is accepted only when it comes from the other list, and a
// drop calls drop(from, to). Called from the window's event filter, with both lists' viewports watched; true when
// the event was a drag over one of the lists (it is then handled).
inline bool filterListDrag(QObject* watched, QEvent* event, QTreeWidget* first, QTreeWidget* second,
                           const std::function<void(QTreeWidget* from, QTreeWidget* to)>& drop) {
    QTreeWidget* self = watched == first->viewport() ? first : watched == second->viewport() ? second : nullptr;
    if (!self ||
        (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop))
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    QTreeWidget* other = self == first ? second : first;
    if (drag->source() != other) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        drop(other, self);
    return true;
}
