#pragma once

#include "common/startup/Startup.h"

#include <QString>
#include <functional>

class QWidget;

namespace test {

// What a start-up's session saw while it ran.
struct StartupSeen {
    bool loginAsked = false;
    bool splashGone = false;
    bool mainWindowHidden = false;
    bool mainWindowShown = false;
    QString dataConnection;
    QString systemConnection;
};

// A session that records what it sees instead of asking anyone. At the login: whether the splash is gone and the
// main window (the program's global, mainWindow()) is the hidden window handed over, the data module's
// connections; then it marks "admin" online and answers loginOk. The message loop records whether the main
// window is shown and returns exitCode.
startup::Session watchingSession(StartupSeen& seen, bool loginOk, int exitCode,
                                 const std::function<QWidget*()>& mainWindow);

} // namespace test
