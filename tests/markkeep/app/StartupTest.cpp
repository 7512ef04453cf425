/*
 * Tests the grade program's start-up description and the startup::run sequence it drives.
 * quickProgram uses the program description with its splash delay set to zero. watchingSession
 * records in a StartupSeen what the run did (login asked, splash gone, main window shown or
 * hidden) and finds the main window through markkeep::LMainF. After each run the tests check that
 * the global window and module pointers, both connections and the online flags are cleared, so
 * each loop iteration starts from nothing.
 */
#include "common/report/LRepGrid.h"
#include "common/setup/DataBackup.h"
#include "common/startup/LStart.h"
#include "markkeep/app/LMain.h"
#include "markkeep/app/MarkkeepProgram.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "tests/support/StartupSession.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSqlDatabase>
#include <gtest/gtest.h>

using test::StartupSeen;
using test::TestInstall;

namespace {

// Counts the users still flagged online in the system database; after a run that ended properly
// the count is zero.
int usersOnline(TestInstall& t) {
    return db::scalar(t.system(), "SELECT count(*) FROM LUsers WHERE OnLine<>0").toInt();
}

startup::Session watchingSession(StartupSeen& seen, bool loginOk, int exitCode) {
    return test::watchingSession(seen, loginOk, exitCode, [] { return markkeep::LMainF; });
}

// The program as it starts, without the long splash delay where a test does not look at it.
startup::Program quickProgram() {
    startup::Program p = markkeep::markkeepProgram();
    p.splashDelay = 0;
    return p;
}

} // namespace

TEST(MarkkeepStartup, TheProgramAndItsRules) {
    // markkeepProgram() is expected to set the backup rules and the grid's row limit as side
    // effects, so both are reset first to show that the call sets them.
    data_backup::setMarkkeepRules(false);
    TLRepGridF::AutoFitRowLimit = -1;
    const startup::Program p = markkeep::markkeepProgram();
    EXPECT_EQ(p.title, "Quillmark成绩管理系统");
    EXPECT_EQ(p.splashPicture, "System/CJStart.bmp");
    EXPECT_EQ(p.splashDelay, 1000001);
    EXPECT_TRUE(data_backup::markkeepRules());
    EXPECT_EQ(TLRepGridF::AutoFitRowLimit, 1001);
}

TEST(MarkkeepStartup, LoginDecidesBetweenTheMessageLoopAndTheTearDown) {
    for (bool loginOk : {false, true}) {
        SCOPED_TRACE(loginOk ? "logged in" : "cancelled");
        TestInstall t;
        StartupSeen seen;
        // The session's exit code 7 becomes the result only when the login succeeds; a cancelled
        // login makes run return 0, and the main window is never shown.
        const int result = startup::run(quickProgram(), t.dir(), watchingSession(seen, loginOk, 7));
        EXPECT_EQ(result, loginOk ? 7 : 0);
        EXPECT_TRUE(seen.loginAsked);
        EXPECT_TRUE(seen.splashGone);
        EXPECT_TRUE(seen.mainWindowHidden);
        EXPECT_EQ(seen.mainWindowShown, loginOk);
        EXPECT_EQ(QApplication::applicationName(), "Quillmark成绩管理系统");
        // Everything is gone afterwards: windows, data module, both connections, and nobody is left online.
        EXPECT_EQ(markkeep::LMainF, nullptr);
        EXPECT_EQ(markkeep::LDmlF, nullptr);
        EXPECT_FALSE(QSqlDatabase::contains(seen.dataConnection));
        EXPECT_FALSE(QSqlDatabase::contains(seen.systemConnection));
        EXPECT_EQ(usersOnline(t), 0);
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    }
}

TEST(MarkkeepStartup, ASettingsErrorEndsTheProgramBeforeTheLogin) {
    // A missing settings file and an empty Server Name each make the data connection fail before
    // the login is asked. Each gives one error box with kConnectError, and no main window, data
    // module or splash is left behind.
    for (bool fileMissing : {true, false}) {
        TestInstall t;
        if (fileMissing)
            QFile::remove(t.path("System/DBInfo.Ini"));
        else
            writeIniString(t.path("System/DBInfo.Ini"), "Database Info", "Server Name", "");
        StartupSeen seen;
        EXPECT_NE(startup::run(quickProgram(), t.dir(), watchingSession(seen, true, 0)), 0);
        EXPECT_FALSE(seen.loginAsked);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].text, QString::fromUtf8(TLDmlBase::kConnectError));
        EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
        EXPECT_EQ(markkeep::LMainF, nullptr);
        EXPECT_EQ(markkeep::LDmlF, nullptr);
        EXPECT_EQ(LStartF, nullptr);
    }
}

TEST(MarkkeepStartup, SplashShowsTheGradePictureOrTheBuiltInOne) {
    TestInstall t;
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(t.path("System/CJStart.bmp"), "BMP"));
    const startup::Program p = quickProgram();
    // The splash path is the install folder followed by the program's relative splashPicture; the
    // dark blue pixel at (3,3) shows that the picture on disk was used and not the built-in one.
    TLStartF splash(t.dir() + p.splashPicture, p.programName);
    EXPECT_EQ(splash.findChild<QLabel*>("Image1")->pixmap().toImage().pixelColor(3, 3), QColor(Qt::darkBlue));
}
