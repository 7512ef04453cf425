#include "common/core/CommandEdits.h"

#include "common/core/OpenEditors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace open_edits {

namespace {

constexpr char kDrops[] = "dropsOpenEdits";
constexpr char kWindowKeys[] = "windowKeys";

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

// The open editor that the widget is or is part of, with its view; nulls when it is none.
struct HeldEditor {
    QAbstractItemView* view = nullptr;
    QWidget* editor = nullptr;
};
HeldEditor editorHolding(QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            if (QWidget* editor = editorOf(view); editor && (editor == widget || editor->isAncestorOf(widget)))
                return {view, editor};
    return {};
}

// True when the widget is the editor, part of it, or part of a popup opened from it: a pick list's or a date's
// popup is a window of its own, whose list takes the focus as it opens, and it belongs to the editor all the same.
bool openedFrom(const QWidget* widget, const QWidget* editor) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == editor)
            return true;
    return false;
}

bool dropsEdits(QObject* command) {
    if (command->property(kDrops).toBool())
        return true;
    auto* tool = qobject_cast<QToolButton*>(command);
    return tool && tool->defaultAction() && tool->defaultAction()->property(kDrops).toBool();
}

// True when the button cancels its window: a "取消" (its Alt+letter aside) or a button box's reject button.
bool isCancel(const QObject* command) {
    const auto* button = qobject_cast<const QAbstractButton*>(command);
    if (!button)
        return false;
    if (const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget()))
        return box->buttonRole(const_cast<QAbstractButton*>(button)) == QDialogButtonBox::RejectRole;
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)$|&"));
    return QString(button->text()).remove(mnemonic) == QStringLiteral("取消");
}

// True when the command cancels its window: a cancel button pressed, or the window closed (by its ×, by Alt+F4 or by
// the cancel's own close) where it has a cancel that can be pressed.
bool cancels(QObject* command, const QEvent* event, QWidget* window) {
    if (event->type() != QEvent::Close)
        return isCancel(command);
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [window](const QAbstractButton* b) {
        return b->window() == window && b->isEnabled() && isCancel(b);
    });
}

// True when a press on the button that is let go at pos clicks it: the button's own test of where it was hit.
struct ButtonHit : QAbstractButton {
    static bool clicks(const QAbstractButton* button, const QPoint& pos) {
        const auto hit = &ButtonHit::hitButton;
        return button->isDown() && (button->*hit)(pos);
    }
};

bool isPress(const QEvent* event) {
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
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
        // A tab changes the page on its press, without taking the focus from an editor of the page it leaves.
        return qobject_cast<QTabBar*>(receiver);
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
        if (event->type() == QEvent::FocusOut)
            return focusLeaves(receiver, static_cast<QFocusEvent*>(event));
        if (event->type() == QEvent::ShortcutOverride)
            return givesWay(receiver, static_cast<QKeyEvent*>(event));
        if (stopped_ && stops(receiver, event))
            return true;
        // The window system's release reaches the dialog's window (a QWindow) before the widget under the press: only
        // the widget's tells whether the press ended on the cancel.
        if (event->type() == QEvent::MouseButtonRelease && cancelPressed_ && receiver->isWidgetType())
            cancelLetGo(receiver, static_cast<QMouseEvent*>(event));
        QObject* command = commandOf(receiver, event);
        if (!command || dropsEdits(command))
            return false;
        QWidget* window = windowOf(command);
        if (!window || partOfEditor(command, window))
            return false;
        if (cancels(command, event, window)) {
            // What the clerk gives up is dropped unchecked: no message about a value he no longer wants. A press
            // gives it up only when it ends in a click: the values wait for its release (cancelLetGo).
            if (isPress(event) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                cancelPressed_ = static_cast<QAbstractButton*>(command);
            else
                dropAll(window);
            return false;
        }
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
    // An editor losing the focus to a widget outside it hands its value over as before a command; the view's own
    // end of the edit on the focus-out finds the editor closed then. A value refused stops what the focus went for,
    // within the event that moved it. An editor whose text its validator refuses stays open: the view does not close
    // it on this focus-out. A popup's focus or another window's is no move away from the editor, nor is one to a
    // popup opened from the editor (a pick list's list).
    bool focusLeaves(QObject* receiver, const QFocusEvent* event) {
        if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
            return false;
        const HeldEditor held = editorHolding(qobject_cast<QWidget*>(receiver));
        if (!held.view)
            return false;
        QWidget* now = QApplication::focusWidget();
        if (openedFrom(now, held.editor))
            return false;
        if (event->reason() == Qt::MouseFocusReason && isCancel(now) && now->window() == held.view->window()) {
            // A press on the window's cancel: the editor stays open with its value, unchecked, until the press ends
            // in a click that drops it or is let go elsewhere and gives the editor its focus back.
            cancelPressed_ = static_cast<QAbstractButton*>(now);
            cancelFocusFrom_ = held.editor;
            return true;
        }
        busy_ = true;
        const bool taken = commit(held.view);
        busy_ = false;
        if (taken)
            return false;
        stopped_ = true;
        stoppedIn_ = held.view;
        QMetaObject::invokeMethod(
            this,
            [this] {
                stopped_ = false;
                stoppedIn_ = nullptr;
            },
            Qt::QueuedConnection);
        return editorOf(held.view) != nullptr;
    }

    // After a refused value took the focus away: a press outside its grid (a move within the grid leaves the cell
    // as Enter does), a context menu and a menu do not happen, and the focus goes back to the grid's editor or the
    // grid.
    bool stops(QObject* receiver, QEvent* event) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (stoppedIn_ && (widget == stoppedIn_ || stoppedIn_->isAncestorOf(widget)))
                return false;
            if (stoppedIn_ && event->type() != QEvent::MouseButtonRelease) {
                QWidget* editor = editorOf(stoppedIn_);
                (editor ? editor : stoppedIn_.data())->setFocus(Qt::OtherFocusReason);
            }
            event->accept();
            return true;
        case QEvent::ContextMenu:
            event->accept();
            return true;
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(widget))
                QMetaObject::invokeMethod(menu, &QWidget::close, Qt::QueuedConnection);
            return false;
        default:
            return false;
        }
    }

    // The release of a press on a cancel: one that clicks it drops the open editors' values of its window unchecked
    // before the click cancels; one let go off the button leaves them as they were, an editor the press took the focus
    // from getting it back.
    void cancelLetGo(QObject* receiver, const QMouseEvent* event) {
        const QPointer<QAbstractButton> button = std::exchange(cancelPressed_, nullptr);
        const QPointer<QWidget> editor = std::exchange(cancelFocusFrom_, nullptr);
        if (event->button() == Qt::LeftButton && receiver == button &&
            ButtonHit::clicks(button, event->position().toPoint())) {
            if (QWidget* window = windowOf(button))
                dropAll(window);
            return;
        }
        if (editor && editorHolding(editor).editor == editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
    }

    // A key of the window (addWindowKeys) typed into a cell editor is the window's command, not the editor's own; the
    // undo key is the editor's whatever the window gives it: it takes back what was typed in the line, or nothing when
    // nothing was, and never a change of another row.
    static bool givesWay(QObject* receiver, QKeyEvent* event) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!editorHolding(widget).view)
            return false;
        if (event->matches(QKeySequence::Undo)) {
            event->accept();
            return true;
        }
        const QKeySequence typed(event->keyCombination());
        for (const QAction* action : widget->window()->actions())
            if (action->property(kWindowKeys).toBool() && action->isEnabled() && action->shortcuts().contains(typed)) {
                event->ignore();
                return true;
            }
        return false;
    }

    bool busy_ = false;
    // The cancel being pressed, and the editor its press took the focus from, until the press is let go.
    QPointer<QAbstractButton> cancelPressed_;
    QPointer<QWidget> cancelFocusFrom_;
    // Set within the event in which a focus change away from an editor was refused its value, with the editor's view.
    bool stopped_ = false;
    QPointer<QAbstractItemView> stoppedIn_;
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

void addWindowKeys(QWidget* window, QAction* command, const QKeySequence& keys) {
    command->setShortcut(keys);
    command->setShortcutContext(Qt::WindowShortcut);
    command->setProperty(kWindowKeys, true);
    window->addAction(command);
}

} // namespace open_edits
