/*
 * Builds a startup::Session whose login and message-loop callbacks record the start-up's state
 * into the caller's StartupSeen. seen is captured by reference, so it must outlive the session,
 * and mainWindow is called at each step rather than when the session is built.
 */
#include "tests/support/StartupSession.h"

#include "common/core/LDmlBase.h"
#include "common/startup/LStart.h"

#include <QWidget>

namespace test {

startup::Session watchingSession(StartupSeen& seen, bool loginOk, int exitCode,
                                 const std::function<QWidget*()>& mainWindow) {
    startup::Session s;
    s.login = [&seen, loginOk, mainWindow](QWidget* shownWindow) {
        seen.loginAsked = true;
        // A null LStartF is what counts as the splash being gone.
        seen.splashGone = LStartF == nullptr;
        seen.mainWindowHidden = shownWindow && shownWindow == mainWindow() && !shownWindow->isVisible();
        seen.dataConnection = sharedDml()->dataConnectionName();
        seen.systemConnection = sharedDml()->sysConnectionName();
        sharedDml()->SetCurrentUserOnline("admin");
        return loginOk;
    };
    s.messageLoop = [&seen, exitCode, mainWindow] {
        seen.mainWindowShown = mainWindow() && mainWindow()->isVisible();
        return exitCode;
    };
    return s;
}

} // namespace test
