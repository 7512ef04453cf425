#include "common/core/CommandEdits.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/HelpViewer.h"
#include "platform/Secrets.h"
#include "platform/Spreadsheet.h"

#include "platform/Application.h"
#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    error_log::install();
    // The windows under test meet commands as the programs' own start-up sets them up.
    open_edits::handOverBeforeCommands();
    // A clerk's own settings go to a folder of this run, never into the home of the account that runs the tests.
    const QTemporaryDir userSettings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());
    dialog_script::setScripted(true);
    help_viewer::setRecording(true);
    spreadsheet_program::setRecording(true);
    // Password hashes of few rounds keep the many tests that create users fast; the rounds of a real installation
    // are tested where hashes are upgraded.
    secrets::setIterations(1000);
    const int result = RUN_ALL_TESTS();
    // Deletions a test left queued (the scripts of dialogs that came and went) run before the program ends, so that
    // the leak checker of the sanitizer build sees nothing they own.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
