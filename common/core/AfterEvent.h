// Message boxes of checks run inside an editor's commit, close or focus change, shown once that event has ended.
#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Message boxes of checks that run inside an item delegate's commit, an editor's close or a focus change. A modal box
// runs an event loop of its own: shown from inside such an event, that loop lets the editor lose its focus, commit
// again and be deleted while Qt's code further up the stack still uses it. So the check does its work at once and
// hands the box here; the box comes once the event has been handled, from the event loop the window runs in.

// Runs show (which shows a box, and may go on afterwards, e.g. to put the focus back) after the event being
// handled. Several calls run in the order they were made, each once the one before it has ended (its box closed);
// nothing runs when the window is gone by then.
void showAfterEvent(QWidget* window, std::function<void()> show);

// The "提示" box with text and icon, after the event. While such a box for the window waits its turn, the same box is
// not asked for again: a paste of several values that one check refuses gives one box, not another after each click.
void showBoxAfterEvent(QWidget* window, const QString& text, MsgIcon icon);

// The usual "提示" information box, after the event, as showBoxAfterEvent.
void showInfoAfterEvent(QWidget* window, const QString& text);

// The application's standard error box for an error, after the event, in the words shownErrorText gives, in its
// turn among the other boxes (written to the error log with its cause then, also when the window is gone by that
// time).
void showApplicationErrorAfterEvent(QWidget* window, const std::exception& error);

// runGuarded for code that runs inside such an event: an error the code does not handle itself is shown in the
// application's standard error box after the event, and the window goes on.
template <class Command> void runGuardedInEvent(QWidget* window, Command&& command) {
    try {
        command();
    } catch (const std::exception& e) {
        showApplicationErrorAfterEvent(window, e);
    }
}
