#include "common/startup/LStart.h"
#include "platform/ByteLock.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/app/RollkeepProgram.h"
#include "rollkeep/base/LDml.h"
#include "tests/common/users/UserTestSupport.h"
#include "tests/support/FileDialogFolder.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/StartupSession.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

using test::StartupSeen;
using test::TestInstall;

namespace {

int usersOnline(TestInstall& t) {
    return db::scalar(t.system(), "SELECT count(*) FROM LUsers WHERE OnLine<>0").toInt();
}

startup::Session watchingSession(StartupSeen& seen, bool loginOk, int exitCode) {
    return test::watchingSession(seen, loginOk, exitCode, [] { return LMainF; });
}

} // namespace

TEST(Startup, LoginDecidesBetweenTheMessageLoopAndTheTearDown) {
    for (bool loginOk : {false, true}) {
        SCOPED_TRACE(loginOk ? "logged in" : "cancelled");
        TestInstall t;
        StartupSeen seen;
        const int result = startup::run(rollkeepProgram(), t.dir(), watchingSession(seen, loginOk, 7));
        EXPECT_EQ(result, loginOk ? 7 : 0);
        EXPECT_TRUE(seen.loginAsked);
        EXPECT_TRUE(seen.splashGone);
        EXPECT_TRUE(seen.mainWindowHidden);
        EXPECT_EQ(seen.mainWindowShown, loginOk);
        EXPECT_EQ(QApplication::applicationName(), "Quillmark学籍管理信息系统");
        // Everything is gone afterwards: windows, data module, both connections, and nobody is left online.
        EXPECT_EQ(LMainF, nullptr);
        EXPECT_EQ(rollkeep::LDmlF, nullptr);
        EXPECT_FALSE(QSqlDatabase::contains(seen.dataConnection));
        EXPECT_FALSE(QSqlDatabase::contains(seen.systemConnection));
        EXPECT_EQ(usersOnline(t), 0);
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    }
}

TEST(Startup, DataModuleFailureEndsTheProgramBeforeMainWindowAndLogin) {
    TestInstall t;
    QFile::remove(t.path("System/DBInfo.Ini"));
    error_log::setFile(QString()); // the start-up sets the install folder's own log file
    StartupSeen seen;
    EXPECT_NE(startup::run(rollkeepProgram(), t.dir(), watchingSession(seen, true, 0)), 0);
    EXPECT_FALSE(seen.loginAsked);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, QString::fromUtf8(TLDmlBase::kConnectError));
    EXPECT_EQ(error_log::file(), t.logPath());
    EXPECT_TRUE(t.logText().contains("数据库属性配置不正确，系统不能连接到数据库！ / 请与系统管理员联系！ -- cause: "
                                     "incomplete " +
                                     t.path("System/DBInfo.Ini")))
        << t.logText().toStdString();
    EXPECT_EQ(LMainF, nullptr);
    EXPECT_EQ(LStartF, nullptr);
}

// A program that cannot take its mark on the data database (here its lock file's place is taken by a folder) does not
// start unmarked, where a restore or a data clear elsewhere would replace the rows under it: the box names the file
// within the install, what stands there and who mends it (no rights are wanting, so not the group), the log its path.
TEST(Startup, AMarkThatCannotBeTakenEndsTheStartNamingItsFile) {
    TestInstall t;
    const QString lockFile = t.dataPath() + "-users";
    ASSERT_TRUE(QDir().mkdir(lockFile));
    StartupSeen seen;
    EXPECT_NE(startup::run(rollkeepProgram(), t.dir(), watchingSession(seen, true, 0)), 0);
    EXPECT_FALSE(seen.loginAsked);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text,
              "不能打开文件 Datas/Quilldata.mdb-users！\r\r该位置上是一个文件夹。请系统管理员改正。");
    EXPECT_TRUE(t.logText().contains(" -- cause: the data database cannot be marked: cannot open " + lockFile +
                                     ": Is a directory"))
        << t.logText().toStdString();
}

// What is made in the install after the start is the install group's whatever the clerk's umask: a folder made
// through a file dialog's 新建文件夹 and a working folder made again are read-write for the group and set-group-id, as
// the folders setup made. Outside the install the clerk's umask holds: a folder made through the dialog in his home
// keeps what it gives, and the program runs (and starts the spreadsheet program) under his umask.
TEST(Startup, FoldersMadeAfterTheStartAreTheInstallGroupsAndElsewhereTheClerks) {
    TestInstall t;
    const QTemporaryDir home;
    const test::ScopedUmask umask(0022);
    ASSERT_TRUE(makeOwnerAndGroupOnly(t.path("DataBakup"))); // as setup leaves it
    ASSERT_TRUE(QDir(t.path("Reports")).removeRecursively());
    StartupSeen seen;
    startup::Session session = watchingSession(seen, false, 0);
    const auto login = session.login;
    QStringList made;
    mode_t umaskInTheRun = 0;
    session.login = [&](QWidget* mainWindow) {
        made << test::newFolderThroughFileDialog(t.path("DataBakup")) << test::newFolderThroughFileDialog(home.path());
        umaskInTheRun = ::umask(0022);
        return login(mainWindow);
    };
    startup::run(rollkeepProgram(), t.dir(), session);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(umaskInTheRun, 0022u);
    const std::pair<QString, mode_t> expected[] = {{made[0], 02770}, {t.path("Reports"), 02770}, {made[1], 0755}};
    for (const auto& [folder, mode] : expected) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_EQ(info.st_mode & 07777, mode) << folder.toStdString();
    }
}

// The start-up hands the data module the notice it shows while it waits for another program: here a restore that
// goes on past the limit, after which the start ends before the main window and the login.
TEST(Startup, AStartWaitingForAnotherProgramSaysSoAndEndsWhenItGivesUp) {
    struct LimitBack {
        ~LimitBack() { byte_lock::setWaitLimit(0); }
    } limitBack;
    TestInstall t;
    test::PeerProcess restoring;
    ASSERT_EQ(restoring.ask("sole " + t.dataPath()), "ok 1");
    byte_lock::setWaitLimit(300);
    test::WhenWaitNoticeShown notice([] {});
    StartupSeen seen;
    EXPECT_NE(startup::run(rollkeepProgram(), t.dir(), watchingSession(seen, true, 0)), 0);
    EXPECT_EQ(notice.shown(), QString::fromUtf8(TLDmlBase::kUseWaitNotice));
    EXPECT_FALSE(test::waitNoticeUp());
    EXPECT_FALSE(seen.loginAsked);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, QString::fromUtf8(TLDmlBase::kDataInUseError));
}

// The start-up both programs run removes what a killed run left: here a Markkeep's working table and a backup's
// unfinished file.
TEST(Startup, WhatAKilledRunLeftIsRemovedAtTheNextStart) {
    TestInstall t;
    QFile max("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(max.open(QIODevice::ReadOnly));
    const QString dead = QString::number(max.readAll().trimmed().toLongLong() + 1); // no process has it
    db::run(t.data(), "CREATE TABLE CGradeScore5Temp_" + dead + " (ID INTEGER PRIMARY KEY)");
    const QString unfinished = t.path("DataBakup/2024-09-01.mdb.~" + dead + "-Ab3xY9");
    {
        QFile file(unfinished);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    StartupSeen seen;
    startup::run(rollkeepProgram(), t.dir(), watchingSession(seen, false, 0));
    EXPECT_FALSE(db::tableNames(t.data(), false).contains("CGradeScore5Temp_" + dead));
    EXPECT_FALSE(QFileInfo::exists(unfinished));
}

TEST(Startup, SplashShowsThePictureFileOrTheBuiltInOne) {
    TestInstall t;
    {
        TLStartF splash(t.path("System/XJStart.bmp"), "学籍管理信息系统");
        EXPECT_EQ(splash.size(), QSize(340, 227));
        EXPECT_EQ(splash.findChild<QLabel*>("Image1")->pixmap().size(), QSize(340, 227));
        EXPECT_EQ(splash.findChild<QLabel*>("Label1")->text(), "V2.0");
        EXPECT_EQ(splash.findChild<QLabel*>("Image1")->cursor().shape(), Qt::WaitCursor);
    }
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(t.path("System/XJStart.bmp"), "BMP"));
    TLStartF splash(t.path("System/XJStart.bmp"), "学籍管理信息系统");
    const QPixmap shown = splash.findChild<QLabel*>("Image1")->pixmap();
    EXPECT_EQ(shown.size(), QSize(64, 32));
    EXPECT_EQ(shown.toImage().pixelColor(3, 3), QColor(Qt::darkGreen));
}

// The whole start-up with the real login dialog and message loop: the user looks at the registration window and
// the recovery wizard first, comes back to the login dialog each time, logs in and reaches the main window.
TEST(Startup, TheLoginDialogComesBackFromRegistrationAndRecovery) {
    TestInstall t;
    QStringList loginShown;
    // Opens a window of the login dialog from a click on one of its links, and notes whether the dialog is
    // back afterwards. The click comes from a timer of its own, so the script can act on the window it opens.
    auto openFromLink = [&loginShown](QWidget* login, const char* link) {
        QTimer::singleShot(0, login, [&loginShown, login, link] {
            QTest::mouseClick(usertest::child<QLabel>(login, link), Qt::LeftButton);
            if (login->isVisible() && QApplication::activeModalWidget() == login)
                loginShown << link;
        });
    };
    usertest::ModalScript script;
    script.then("TLLoginF", [&](QWidget* login) {
        usertest::click(login, "Button3");
        openFromLink(login, "Label10");
    });
    script.then("TLNewUserf", [](QWidget* registration) { usertest::click(registration, "Button2"); });
    script.then("TLLoginF", [&](QWidget* login) {
        dialog_script::pushAnswer(QMessageBox::Yes);
        openFromLink(login, "Label7");
    });
    script.then("TLGetPwd1F", [](QWidget* step) { usertest::click(step, "Button3"); });
    script.then("TLLoginF", [](QWidget* login) {
        usertest::typeInto(login, "Edit1", "admin");
        usertest::typeInto(login, "Edit2", test::kAdminPassword);
        usertest::click(login, "Button1");
    });
    // The main window, once it is up, is closed as a user ends the program.
    bool mainWindowShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (LMainF && LMainF->isVisible()) {
            mainWindowShown = true;
            LMainF->close();
        }
    });
    closer.start(0);

    EXPECT_EQ(startup::run(rollkeepProgram(), t.dir(), startup::defaultSession()), 0);
    EXPECT_EQ(loginShown, QStringList({"Label10", "Label7"}));
    EXPECT_TRUE(mainWindowShown);
    EXPECT_EQ(LMainF, nullptr);
    EXPECT_EQ(usersOnline(t), 0);
}
