#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <functional>

// The commands of a window, found from the window as a clerk finds them (its buttons and tool buttons, and the
// actions it offers by keys), and a probe that fires one by click or by key and looks at the window's rows at the
// moment the command would start, without letting it run.
namespace test {

struct WindowCommand {
    QString name;
    QAbstractButton* button = nullptr; // clicked, when the command has one
    QAction* action = nullptr;         // the action behind it, when there is one
    QKeySequence keys;                 // its shortcut or its button's Alt+letter, when it has one
};

// The enabled, visible buttons of the window (not those inside a list or grid) and the enabled actions it offers by
// keys, each once.
inline QList<WindowCommand> commandsOf(QWidget* window) {
    QList<WindowCommand> commands;
    QList<QAction*> seen;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        bool inView = false;
        for (QWidget* w = button->parentWidget(); w && !inView; w = w->parentWidget())
            inView = qobject_cast<QAbstractItemView*>(w) != nullptr;
        if (inView || !button->isEnabled() || !button->isVisibleTo(window) || button->window() != window)
            continue;
        WindowCommand c{button->objectName(), button, nullptr, QKeySequence::mnemonic(button->text())};
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction()) {
            c.action = tool->defaultAction();
            c.name = c.action->objectName();
            if (!c.action->shortcut().isEmpty())
                c.keys = c.action->shortcut();
            seen << c.action;
        }
        commands << c;
    }
    for (QAction* action : window->findChildren<QAction*>())
        if (!seen.contains(action) && action->isEnabled() && !action->shortcut().isEmpty() && !action->menu())
            commands << WindowCommand{action->objectName(), nullptr, action, action->shortcut()};
    return commands;
}

// The tool button that shows an action, or null.
inline QAbstractButton* buttonOf(QAction* action) {
    for (QObject* shown : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown))
            return button;
    return nullptr;
}

// Stops the event that starts a command where it reaches the command, after telling what holds then.
class CommandStop : public QObject {
public:
    CommandStop(const WindowCommand& command, std::function<bool()> holds) : holds_(std::move(holds)) {
        for (QObject* target : {static_cast<QObject*>(command.button), static_cast<QObject*>(command.action)})
            if (target)
                target->installEventFilter(this);
    }
    bool reached = false; // the command's event reached it
    bool held = false;    // what holds held then

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::Shortcut)
            return false;
        reached = true;
        held = holds_();
        return true;
    }

private:
    std::function<bool()> holds_;
};

// Fires the command by a click on its button, or by its keys typed where the focus is, and tells whether holds() was
// true when the command's event reached it (false when it never did); the command itself does not run.
inline bool heldAtStart(const WindowCommand& command, bool byKey, const std::function<bool()>& holds) {
    CommandStop stop(command, holds);
    if (byKey) {
        const QKeyCombination key = command.keys[0];
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    } else {
        QTest::mouseClick(command.button, Qt::LeftButton);
    }
    return stop.reached && stop.held;
}

} // namespace test
