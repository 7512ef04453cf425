#include "common/core/CommandEdits.h"

#include "common/core/OpenEditors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace open_edits {

namespace {

constexpr char kDrops[] = "dropsOpenEdits";

// The window a command belongs to: a popup's (a menu's) is the window of the widget it was opened from, an action's
// that of the widget it belongs to; without one, the active window.
QWidget* windowOf(QObject* command) {
    QObject* owner = command;
    if (auto* action = qobject_cast<QAction*>(command))
        owner = action->parent();
    auto* widget = qobject_cast<QWidget*>(owner);
    while (widget && widget->isWindow() && widget->windowType() == Qt::Popup)
        widget = widget->parentWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    return widget ? widget->window() : nullptr;
}

// True when the widget is an open editor of the window, or part of one, or opened from one (its menus).
bool partOfEditor(QObject* target, QWidget* window) {
    QList<QWidget*> editors;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (QWidget* editor = view->window() == window ? editorOf(view) : nullptr)
            editors << editor;
    if (editors.isEmpty())
        return false;
    if (auto* action = qobject_cast<QAction*>(target))
        target = action->parent();
    for (QObject* o = target; o; o = o->parent())
        if (editors.contains(o))
            return true;
    return false;
}

bool dropsEdits(QObject* command) {
    if (command->property(kDrops).toBool())
        return true;
    auto* tool = qobject_cast<QToolButton*>(command);
    return tool && tool->defaultAction() && tool->defaultAction()->property(kDrops).toBool();
}

bool isCommandKey(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                    key->key() == Qt::Key_Space || key->key() == Qt::Key_Select);
}

// The command an event starts, or null when it starts none.
QObject* commandOf(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return nullptr;
        if (auto* button = qobject_cast<QAbstractButton*>(receiver); button && button->isEnabled())
            return button;
        return nullptr;
    case QEvent::KeyPress:
        if (auto* button = qobject_cast<QAbstractButton*>(receiver); button && button->isEnabled())
            return isCommandKey(event) ? button : nullptr;
        return nullptr;
    case QEvent::Shortcut:
        // A label's Alt+letter only moves the focus to its buddy.
        return qobject_cast<QLabel*>(receiver) ? nullptr : receiver;
    case QEvent::Show:
        return qobject_cast<QMenu*>(receiver);
    case QEvent::Close: {
        auto* window = qobject_cast<QWidget*>(receiver);
        return window && window->isWindow() && window->windowType() != Qt::Popup ? window : nullptr;
    }
    default:
        return nullptr;
    }
}

class CommandWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (busy_)
            return false;
        QObject* command = commandOf(receiver, event);
        if (!command || dropsEdits(command))
            return false;
        QWidget* window = windowOf(command);
        if (!window || partOfEditor(command, window))
            return false;
        busy_ = true;
        const bool taken = commitAll(window);
        busy_ = false;
        if (taken)
            return false;
        // A check refused a value: the command does not run, the window stays, a menu goes again.
        if (event->type() == QEvent::Show) {
            QMetaObject::invokeMethod(static_cast<QMenu*>(command), &QWidget::close, Qt::QueuedConnection);
            return false;
        }
        event->ignore();
        return true;
    }

private:
    bool busy_ = false;
};

} // namespace

void handOverBeforeCommands() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("OpenEditsCommandWatch");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* watch = new CommandWatch(app);
    watch->setObjectName(name);
    app->installEventFilter(watch);
}

void dropsOpenEdits(QObject* command) {
    command->setProperty(kDrops, true);
}

} // namespace open_edits
