// The handler of a command in a window's command table, and its guarded connection to the command's action.
#pragma once

#include "common/core/CommandGuard.h"

#include <QAction>
#include <functional>
#include <type_traits>

// The handler of a command in a window's command table: a member function of the window, whatever it returns, or a
// callable that takes the window; empty where the command has none.
template <class Window> using CommandHandler = std::function<void(Window&)>;

// Connects a command's action to its handler, guarded. An action without a handler is disabled.
template <class Window>
void connectCommand(QAction* action, Window* window, const std::type_identity_t<CommandHandler<Window>>& handler) {
    if (handler)
        connectGuarded(action, &QAction::triggered, window, [window, handler] { handler(*window); });
    else
        action->setEnabled(false);
}
