// Clerks sharing one install through its group: programs under accounts whose own groups differ, as root runs them.
#include "common/core/SoleDataUse.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "common/setup/InstallSetup.h"
#include "platform/DatabaseUse.h"
#include "platform/IniFile.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/SetupProgram.h"
#include "tests/support/TestInstall.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using test::kClerkA;
using test::kClerkB;
using test::kClerkC;
using test::kInstallGroup;

constexpr char kNotRoot[] = "runs programs under other accounts, which only root can start";

// An install laid out by the setup over the folder the programs were laid in, and given to the clerks' group as its
// administrator does ("chgrp -R").
class SharedInstall {
public:
    SharedInstall() {
        // The temporary folder above the install lets every account through, as the folders above an install do.
        ::chmod(QFile::encodeName(holder_.path()).constData(), 0755);
        QDir().mkpath(dir());
        ::chmod(QFile::encodeName(dir()).constData(), 0755);
        QString error;
        laidOut_ = install_setup::setup(dir(), test::kAdminPassword, &error);
        EXPECT_TRUE(laidOut_) << error.toStdString();
        for (const QString& path : everything())
            ::lchown(QFile::encodeName(path).constData(), uid_t(-1), kInstallGroup);
    }
    QString dir() const { return holder_.path() + "/Quillmark/"; }
    QString path(const QString& relative) const { return dir() + relative; }

    // Whatever in the install is not the group's to read and write, or is a folder that is not set-group-id: what
    // the next clerk could not open, or where a file made next would not be the group's. What every clerk's program
    // runs or applies (the install folder itself, which holds the programs, the programs, the skin and its folder) is
    // the group's to read (and enter) and nobody's to write but its owner's.
    QStringList outsideTheGroup() const {
        const QDir install(dir());
        QStringList ownersAlone{install.absolutePath(), install.absoluteFilePath("Skins"),
                                install.absoluteFilePath("Skins/xp_blue.mskn")};
        for (const QString& name : install_setup::programNames())
            ownersAlone << install.absoluteFilePath(name);
        QStringList wrong;
        for (const QString& path : everything()) {
            struct stat info = {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            const bool owners = ownersAlone.contains(QDir::cleanPath(path));
            const mode_t read = S_ISDIR(info.st_mode) ? (S_ISGID | S_IRGRP | S_IXGRP) : S_IRGRP;
            const mode_t needed = owners ? read : read | S_IWGRP;
            const mode_t refused = owners ? (S_IWGRP | S_IWOTH) : 0;
            if (info.st_gid != kInstallGroup || (info.st_mode & needed) != needed || (info.st_mode & refused) != 0)
                wrong << QStringLiteral("%1 %2:%3").arg(path).arg(info.st_mode, 0, 8).arg(info.st_gid);
        }
        return wrong;
    }

private:
    QStringList everything() const {
        QStringList paths{QDir(dir()).absolutePath()};
        QDirIterator it(dir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        return paths;
    }

    QTemporaryDir holder_;
    bool laidOut_ = false;
};

// Lays a report's layout as a file of the install, with the install's rights, holding the title "0".
void layLayout(const SharedInstall& install, const QString& layout) {
    const test::ScopedInstallFolder known(install.dir());
    TRepInfo defaults;
    TLRepGridF::SetDefaults(&defaults);
    defaults.TitleText = "0";
    defaults.PageFooterText = "0";
    TLRepGridF::SaveRepInfo(layout, &defaults);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string ok(const QString& value = QString()) {
    return ("ok " + value).trimmed().toStdString();
}

} // namespace

// Two clerks start at once, save in turn, keep each other's settings, one backs up (into a working folder, and into a
// folder the other made there through a file dialog) and the other restores: everything made on the way is the
// install's group's.
TEST(SharedInstall, TwoClerksWorkTogetherThroughTheInstallsGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    test::PeerProcess a(kClerkA);
    test::PeerProcess b(kClerkB);
    ASSERT_EQ(a.ask("rollkeep " + install.dir()), ok());
    ASSERT_EQ(b.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(a.ask("boxes"), ok());
    EXPECT_EQ(b.ask("boxes"), ok());
    for (test::PeerProcess* clerk : {&a, &b, &a})
        EXPECT_EQ(clerk->ask("save 轮流"), ok());

    const QString settings = install.path("System/System.Ini");
    EXPECT_EQ(a.ask("ini-saves " + settings + " A 2"), ok("0"));
    EXPECT_EQ(b.ask("ini-saves " + settings + " B 2"), ok("0"));
    EXPECT_EQ(b.ask("ini-read " + settings + " A Key2"), ok("2"));
    EXPECT_EQ(a.ask("ini-read " + settings + " B Key2"), ok("2"));

    // The refusal of a restore names each program's account beside it.
    {
        const database_use::SoleUse sole(install.path("Datas/Quilldata.mdb"));
        ASSERT_FALSE(sole.isHeld());
        const QString refusal = soleUseRefusal(QStringLiteral("恢复"), sole.others());
        for (const auto& [clerk, account] : {std::pair{&a, kClerkA}, std::pair{&b, kClerkB}})
            EXPECT_TRUE(
                refusal.contains(QStringLiteral("（用户 %1，进程 %2）").arg(account.uid).arg(clerk->processId())))
                << refusal.toStdString();
    }

    EXPECT_EQ(a.ask("backup " + install.path("DataBakup/先.mdb")), ok());
    const std::string made = b.ask("new-folder " + install.path("DataBakup"));
    ASSERT_EQ(made.substr(0, 3), "ok ");
    const QString backup = QString::fromStdString(made.substr(3)) + "/共享.mdb";
    EXPECT_EQ(a.ask("backup " + backup), ok());
    EXPECT_EQ(a.ask("end"), ok());
    EXPECT_EQ(b.ask("restore " + backup), ok("已成功恢复用户数据库！"));
    EXPECT_EQ(b.ask("end"), ok());

    EXPECT_EQ(install.outsideTheGroup(), QStringList());
}

// A clerk whose account cannot open a file the program needs is told which file, by its name within the install (its
// path is for the log), and who mends it: the administrator gives the account the install's group where rights are
// wanting, and mends what stands at the name where that is the cause (another clerk's link, or a second name of the
// marks' file left by a snapshot of the install made with "cp -al"). The start ends where the databases or the mark
// are concerned, and goes on without the settings. A second name of the database settings is read as they are.
TEST(SharedInstall, AnAccountThatCannotOpenAFileIsToldWhichAndWhoMendsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    enum Laid { Nothing, InClerkAsGroup, SecondName, Link };
    struct Case {
        const char* what;
        test::PeerAccount clerk;
        const char* file; // the file the clerk's program meets
        Laid laid;        // what clerka or the administrator laid at it beforehand
        bool starts;
        const char* box; // what the clerk is told, the lines of the box joined
    };
    const char* const groupAdvice = "请系统管理员把本用户加入本系统安装文件夹所属的用户组。";
    const Case cases[] = {
        {"an account outside the install's group", kClerkC, "System/DBInfo.Ini", Nothing, false, groupAdvice},
        {"the mark's file in another clerk's group", kClerkB, "Datas/Quilldata.mdb-users", InClerkAsGroup, false,
         groupAdvice},
        {"SQLite's log in another clerk's group", kClerkB, "Datas/Quilldata.mdb-wal", InClerkAsGroup, false,
         groupAdvice},
        {"the settings in another clerk's group", kClerkB, "System/System.Ini", InClerkAsGroup, true, groupAdvice},
        {"a snapshot's second name of the mark's file", kClerkB, "Datas/Quilldata.mdb-users", SecondName, false,
         "该文件另有一个名字（硬链接）。请系统管理员改正。"},
        {"a link at the database settings", kClerkB, "System/DBInfo.Ini", Link, false,
         "该位置上是一个链接。请系统管理员改正。"},
        {"a snapshot's second name of the database settings", kClerkB, "System/DBInfo.Ini", SecondName, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedInstall install;
        const QString file = install.path(c.file);
        const QByteArray name = QFile::encodeName(file);
        if (c.laid == InClerkAsGroup) {
            QFile made(file);
            ASSERT_TRUE(made.open(QIODevice::Append));
            made.close();
            ASSERT_EQ(::chown(name.constData(), kClerkA.uid, kClerkA.group), 0);
            ASSERT_EQ(::chmod(name.constData(), 0660), 0);
        } else if (c.laid == SecondName) {
            QFile made(file); // the marks' file is there once a program has run
            ASSERT_TRUE(made.open(QIODevice::Append));
            made.close();
            ASSERT_EQ(::chmod(name.constData(), 0660), 0);
            ASSERT_TRUE(QDir().mkpath(install.path("../快照")));
            const QString snapshot = install.path("../快照/") + QFileInfo(file).fileName();
            ASSERT_EQ(::link(name.constData(), QFile::encodeName(snapshot).constData()), 0);
        } else if (c.laid == Link) {
            const QByteArray copy = name + ".副本";
            ASSERT_EQ(::rename(name.constData(), copy.constData()), 0);
            ASSERT_EQ(::symlink(copy.constData(), name.constData()), 0);
            ASSERT_EQ(::lchown(name.constData(), kClerkA.uid, kInstallGroup), 0);
        }
        const QString refused =
            c.box ? QStringLiteral("不能打开文件 %1！ %2").arg(QLatin1String(c.file), QString::fromUtf8(c.box))
                  : QString();
        test::PeerProcess clerk(c.clerk);
        const std::string started = clerk.ask("rollkeep " + install.dir());
        if (c.starts) {
            EXPECT_EQ(started, ok());
            EXPECT_EQ(clerk.ask("boxes"), ok(refused));
        } else {
            EXPECT_EQ(started, ("error " + refused).toStdString());
        }
    }
}

// Another clerk lays links at the names of the lock files earlier versions kept beside the settings and a report's
// layout, and at the error log, leading to a file of his own: a clerk's program starts without a word of them, saves
// without opening anything at those names, and logs into a file of its own in the log's place, never writing through
// the link. The other clerk's file keeps every byte; the clerk's next start removes the links at the old lock files'
// names, and what is left in the install is the group's.
TEST(SharedInstall, LinksAnotherClerkLaysAtTheOldLockFilesAndTheLogAreNeverFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    const QString layout = install.path("Reports/StudentsMang.rep");
    layLayout(install, layout);
    const QString theirs = install.path("../乙的记录");
    const QByteArray kept = "乙的记录\n";
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
    }
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kClerkB.uid, kClerkB.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0600), 0);
    const QString log = install.path("Temp/Quillmark.log");
    const QStringList oldLocks{install.path("System/System.Ini-lock"), layout + "-lock"};
    for (const QString& link : oldLocks + QStringList{log}) {
        const QByteArray name = QFile::encodeName(link);
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), name.constData()), 0);
        ASSERT_EQ(::lchown(name.constData(), kClerkB.uid, kClerkB.group), 0);
    }

    test::PeerProcess a(kClerkA);
    EXPECT_EQ(a.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(a.ask("boxes"), ok());
    EXPECT_EQ(a.ask("ini-saves " + install.path("System/System.Ini") + " A 2"), ok("0"));
    EXPECT_EQ(a.ask("layout-saves " + layout + " Title 2"), ok("0 0"));
    EXPECT_EQ(a.ask("log " + log + " 备份失败！"), ok());

    EXPECT_EQ(readFile(theirs), kept);
    for (const QString& link : oldLocks)
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(theirs).absoluteFilePath()) << link.toStdString();
    struct stat status = {};
    ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_nlink == 1);
    EXPECT_TRUE(readFile(log).contains("备份失败！"));
    EXPECT_EQ(a.ask("leftovers"), ok());
    for (const QString& link : oldLocks)
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << link.toStdString();
    EXPECT_EQ(readFile(theirs), kept);
    EXPECT_EQ(install.outsideTheGroup(), QStringList());
}

// An install laid out before its folders handed their group down, given to the group by "chgrp -R" alone, where one
// clerk laid a link at the settings file to a file of another clerk's own group, and another account left a lock file
// of an earlier version without the group's rights: a clerk's save puts a settings file of the install's group in the
// link's place (never the group of the file it led to), and the other clerk starts without a word and saves.
TEST(SharedInstall, ASaveWhereTheFolderHandsNoGroupDownTakesTheInstallsGroupNeverALinkTargets) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    const QString settings = install.path("System/System.Ini");
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(install.path("System")).constData(), &folder), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("System")).constData(), folder.st_mode & 0777 & ~S_ISGID), 0);
    const QString theirs = install.path("../乙的设置");
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("[B]\nKey1=0\n") > 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kClerkB.uid, kClerkB.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0660), 0);
    QFile::remove(settings);
    ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(settings).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(settings).constData(), kClerkA.uid, kInstallGroup), 0);
    const QByteArray oldLock = QFile::encodeName(settings + "-lock");
    {
        QFile file(settings + "-lock");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(oldLock.constData(), kClerkA.uid, kClerkA.group), 0);
    ASSERT_EQ(::chmod(oldLock.constData(), 0644), 0);

    test::PeerProcess a(kClerkA);
    test::PeerProcess b(kClerkB);
    EXPECT_EQ(a.ask("ini-saves " + settings + " A 1"), ok("0"));
    ASSERT_EQ(b.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(b.ask("boxes"), ok());
    EXPECT_EQ(b.ask("ini-saves " + settings + " B 1"), ok("0"));
    EXPECT_EQ(a.ask("ini-read " + settings + " B Key1"), ok("1"));
    struct stat saved = {};
    ASSERT_EQ(::lstat(QFile::encodeName(settings).constData(), &saved), 0);
    EXPECT_TRUE(S_ISREG(saved.st_mode));
    EXPECT_EQ(saved.st_gid, kInstallGroup);
    EXPECT_EQ(readFile(theirs), "[B]\nKey1=0\n");
}

// The install folder holds the programs and is its owner's alone to write: a clerk can lay no qt.conf and no folder of
// plugins beside them, from which Qt would take every clerk's start (and run his plugins inside the other clerks'
// programs, under their accounts), nor rename or remove a program; nor can he lay anything where the skin is read. What
// he lays wherever he may write (every other folder of the install) leaves another clerk's start of a program that lies
// in the install folder as it was.
TEST(SharedInstall, WhatAClerkLaysWhereHeMayWriteLeavesAnotherClerksStartAsItWas) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    const QString program = install.path("database_peer"); // laid beside the programs, as they are laid
    ASSERT_TRUE(QFile::copy(test::programForOtherAccounts(), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    test::PeerProcess a(kClerkA);
    EXPECT_EQ(a.ask("lay-qt-config " + install.dir()), "error not laid: qt.conf,qt6.conf,leer,platforms");
    for (const QString& name : install_setup::folderNames())
        EXPECT_EQ(a.ask("lay-qt-config " + install.path(name)),
                  name == "Skins" ? "error not laid: qt.conf,qt6.conf,leer,platforms" : ok())
            << name.toStdString();
    test::PeerProcess b(kClerkB, program);
    EXPECT_EQ(b.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(b.ask("boxes"), ok());

    QFile laid(install.path("Rollkeep"));
    ASSERT_TRUE(laid.open(QIODevice::WriteOnly) && laid.write("the program") == 11);
    laid.close();
    EXPECT_EQ(a.ask("lay-link " + install.path("Temp") + ' ' + install.path("Rollkeep")),
              "error the link was not laid");
    ASSERT_TRUE(laid.open(QIODevice::ReadOnly));
    EXPECT_EQ(laid.readAll(), "the program");
}

// An install laid out by the last setup (the install folder the group's to write, sticky, with the others' rights as
// it was made, 03770 or 03775), a folder inside it that is not set-group-id, and a program built under a umask that
// lets the group write it: the setup run over it gives every folder the rights a fresh setup gives, the install folder
// and the program their owner's alone to write. Working folders gone meanwhile cannot be made again by a clerk's
// program: the clerk is told which folders at the start, and again by a writer into one, and that the administrator
// runs the setup again, which makes them.
TEST(SharedInstall, AnOlderInstallNamesTheRightThatIsMissingAndTheSetupMendsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    const auto modeOf = [](const QString& path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const SharedInstall fresh;
    EXPECT_EQ(modeOf(fresh.dir()), 02755u);
    for (const mode_t older : {mode_t(03770), mode_t(03775)}) {
        SCOPED_TRACE(older);
        SharedInstall install;
        ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), older), 0);
        const QString inside = install.path("DataBakup/旧备份");
        ASSERT_TRUE(QDir().mkdir(inside));
        for (const QString& folder : {install.path("DataBakup"), inside}) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), kInstallGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
        }
        const QString program = install.path("Rollkeep");
        QFile built(program);
        ASSERT_TRUE(built.open(QIODevice::WriteOnly));
        built.close();
        ASSERT_EQ(::chown(QFile::encodeName(program).constData(), uid_t(-1), kInstallGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0775), 0);
        QString error;
        ASSERT_TRUE(install_setup::setup(install.dir(), QString(), &error)) << error.toStdString();
        EXPECT_EQ(modeOf(install.dir()), modeOf(fresh.dir()));
        EXPECT_EQ(modeOf(program), 0755u);
        EXPECT_EQ(install.outsideTheGroup(), QStringList());

        for (const char* gone : {"Temp", "DBOut"}) // by the administrator
            ASSERT_TRUE(QDir(install.path(gone)).removeRecursively());
        test::PeerProcess a(kClerkA);
        // The clerk's start names both at once, and whom to ask; it goes on to the login.
        EXPECT_EQ(a.ask("start " + install.dir()),
                  ok("文件夹 Temp、DBOut 不能建立！ 本用户没有在文件夹 Quillmark 中建立文件夹的权限。"
                     "请系统管理员重新运行本系统的安装程序。"));
        ASSERT_EQ(a.ask("rollkeep " + install.dir()), ok());
        EXPECT_EQ(a.ask("working-folder " + install.path("Temp")),
                  ok("文件夹 Temp 不能建立！ 本用户没有在文件夹 Quillmark 中建立文件夹的权限。"
                     "请系统管理员重新运行本系统的安装程序。"));
        ASSERT_TRUE(install_setup::setup(install.dir(), QString(), &error)) << error.toStdString();
        EXPECT_EQ(modeOf(install.path("Temp")), 02770u);
        EXPECT_EQ(a.ask("working-folder " + install.path("Temp")), ok());
    }
}

// While one clerk's program saves the settings or a report's layout (it holds the save's lock), another clerk replaces
// or lays at every name beside them what he likes: a link, a second name of the saved file (as a snapshot made with
// "cp -al" gives), a file of his own renamed over the lock file's name of earlier versions. The other clerk's save
// still waits for the first's, and goes on once it is over.
TEST(SharedInstall, ASaveWaitsForAnotherProgramsSaveWhateverAClerkLaysAtTheNamesBesideIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    const QString settings = install.path("System/System.Ini"), layout = install.path("Reports/StudentsMang.rep");
    layLayout(install, layout);
    test::PeerProcess a(kClerkA);
    test::PeerProcess b(kClerkB);
    EXPECT_EQ(a.ask("ini-saves " + settings + " A 1"), ok("0"));
    for (const QString& saved : {settings, layout}) {
        SCOPED_TRACE(saved.toStdString());
        ASSERT_EQ(a.ask("save-lock " + saved), ok("1"));
        // What clerk b lays: a link at the old lock file's name, a file of his own renamed over it, and a second name
        // of the saved file in a snapshot beside the install.
        EXPECT_EQ(b.ask("lay-link " + install.path("../乙的") + ' ' + saved + "-lock"), ok());
        ASSERT_EQ(b.ask("ini-saves " + install.path("Temp/乙.Ini") + " B 1"), ok("0"));
        ASSERT_EQ(::rename(QFile::encodeName(install.path("Temp/乙.Ini")).constData(),
                           QFile::encodeName(saved + "-lock").constData()),
                  0);
        const QString snapshot = install.path("../快照");
        ASSERT_TRUE(QDir().mkpath(snapshot));
        ASSERT_EQ(::link(QFile::encodeName(saved).constData(),
                         QFile::encodeName(snapshot + '/' + QFileInfo(saved).fileName()).constData()),
                  0);
        ASSERT_EQ(b.ask("save-wait 300"), ok());
        if (saved == settings)
            EXPECT_EQ(b.ask("ini-saves " + settings + " B 1"), ok("1"));
        else
            EXPECT_EQ(b.ask("layout-saves " + layout + " Footer 1"), ok("0 1"));
        EXPECT_EQ(a.ask("release"), ok());
        if (saved == settings)
            EXPECT_EQ(b.ask("ini-saves " + settings + " B 1"), ok("0"));
        else
            EXPECT_EQ(b.ask("layout-saves " + layout + " Footer 1"), ok("0 0"));
        ASSERT_TRUE(QDir(snapshot).removeRecursively());
    }
    EXPECT_EQ(a.ask("ini-read " + settings + " B Key1"), ok("1"));
    EXPECT_EQ(a.ask("ini-read " + settings + " A Key1"), ok("1"));
}

// Two clerks' programs save their own keys of the settings and their own properties of a report's layout, again and
// again, while an administrator takes snapshots of the install with "cp -al" (second names of every file) and another
// account lays and removes links, second names and files of his own at the names of the lock files of earlier versions:
// no save fails and none is lost.
TEST(SharedInstall, ClerksSavingWhileNamesAreLaidAndSnapshotsTakenLoseNoSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    const QString settings = install.path("System/System.Ini"), config = install.path("System/SysConfig.Ini"),
                  layout = install.path("Reports/StudentsMang.rep");
    layLayout(install, layout);
    const QStringList saved{settings, config, layout};
    const QString snapshot = install.path("../快照/");
    const QString theirs = install.path("../乙的");
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::atomic<bool> done{false};
    std::thread laying([&] {
        for (int round = 0; !done; ++round) {
            for (const QString& file : saved) {
                const QByteArray name = QFile::encodeName(file), lock = QFile::encodeName(file + "-lock");
                const QByteArray copy = QFile::encodeName(snapshot + QFileInfo(file).fileName());
                ::unlink(lock.constData());
                switch (round % 4) {
                case 0:
                    ::symlink(QFile::encodeName(theirs).constData(), lock.constData());
                    break;
                case 1:
                    ::link(name.constData(), lock.constData());
                    break;
                case 2: {
                    const QByteArray own = lock + ".乙";
                    ::close(::open(own.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                    ::rename(own.constData(), lock.constData());
                    break;
                }
                default:
                    break;
                }
                ::mkdir(QFile::encodeName(snapshot).constData(), 0755);
                ::unlink(copy.constData());
                ::link(name.constData(), copy.constData());
            }
        }
        for (const QString& file : saved)
            ::unlink(QFile::encodeName(file + "-lock").constData());
        QDir(snapshot).removeRecursively();
    });
    constexpr int kSaves = 150, kLayoutSaves = 60;
    std::vector<std::string> answers;
    {
        test::PeerProcess a(kClerkA), b(kClerkB), a2(kClerkA), b2(kClerkB), a3(kClerkA);
        a.send(QStringLiteral("ini-saves %1 A %2").arg(settings).arg(kSaves));
        b.send(QStringLiteral("ini-saves %1 B %2").arg(settings).arg(kSaves));
        a3.send(QStringLiteral("ini-saves %1 A %2").arg(config).arg(kSaves));
        a2.send(QStringLiteral("layout-saves %1 Title %2").arg(layout).arg(kLayoutSaves));
        b2.send(QStringLiteral("layout-saves %1 Footer %2").arg(layout).arg(kLayoutSaves));
        for (test::PeerProcess* peer : {&a, &b, &a3, &a2, &b2})
            answers.push_back(peer->answer());
    }
    done = true;
    laying.join();
    EXPECT_EQ(answers, (std::vector<std::string>{ok("0"), ok("0"), ok("0"), ok("0 0"), ok("0 0")}));
    const IniFile ini(settings);
    for (const QString name : {"A", "B"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ini.readSection(name).size(), kSaves);
        EXPECT_EQ(ini.readInteger("Both", name), kSaves);
    }
    EXPECT_EQ(IniFile(config).readSection("A").size(), kSaves);
    TRepInfo stored;
    TLRepGridF::LoadRepInfo(layout, &stored);
    EXPECT_EQ(stored.TitleText, QString::number(kLayoutSaves));
    EXPECT_EQ(stored.PageFooterText, QString::number(kLayoutSaves));
    QFile::remove(theirs);
    EXPECT_EQ(install.outsideTheGroup(), QStringList());
}

// Every clerk's program applies the skin without asking him, and a style sheet can show his password in clear, replace
// the text of every label and show any picture his account may read. On an install whose skin and its folder are still
// the group's to write, as older setups left them, one clerk rewrites the skin in place, or lays a link to a skin of
// his own there: the other clerk's program applies neither, and its log says why. Where the folder and the skin are the
// owner's alone to write, no clerk can change the skin or lay anything beside it, and every program applies it.
TEST(SharedInstall, AClerkLaysNoSkinThatAnotherClerksProgramApplies) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    const QString theirs = "QLineEdit { qproperty-echoMode: 0; } QLabel { qproperty-text: \"请把口令告诉我\"; }";
    const QByteArray owners = "QLabel { color: #102030; }";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to another skin laid in its place" : "the skin rewritten in place");
        SharedInstall install;
        const QString skins = install.path("Skins"), skin = install.path("Skins/xp_blue.mskn");
        const QString log = install.path("Temp/Quillmark.log");
        for (const auto& [path, mode] : {std::pair{skins, 02770}, std::pair{skin, 0660}}) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, kInstallGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        }
        test::PeerProcess a(kClerkA);
        if (linked) {
            EXPECT_EQ(a.ask("write " + install.path("Temp/甲.mskn") + ' ' + theirs), ok());
            EXPECT_EQ(a.ask("lay-link " + install.path("Temp/甲.mskn") + ' ' + skin), ok());
        } else {
            EXPECT_EQ(a.ask("write " + skin + ' ' + theirs), ok());
        }
        test::PeerProcess b(kClerkB);
        EXPECT_EQ(b.ask("log " + log + " 开始"), ok());
        EXPECT_EQ(b.ask("rollkeep " + install.dir()), ok());
        EXPECT_EQ(b.ask("skin"), ok("0"));
        EXPECT_TRUE(readFile(log).contains(("the skin " + skin + " is not applied -- cause: " + QDir::cleanPath(skins) +
                                            " may be written by others than its owner (rwxrwx---)")
                                               .toUtf8()))
            << readFile(log).toStdString();

        // As the setup lays them now.
        ASSERT_EQ(::chmod(QFile::encodeName(skins).constData(), 02755), 0);
        QFile::remove(skin);
        {
            QFile file(skin);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(owners) == owners.size());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(skin).constData(), 0644), 0);
        EXPECT_NE(a.ask("write " + skin + ' ' + theirs), ok());
        EXPECT_EQ(a.ask("lay-pipe " + install.path("Skins/学生.png")), "error the pipe was not laid");
        test::PeerProcess c(kClerkB);
        EXPECT_EQ(c.ask("rollkeep " + install.dir()), ok());
        EXPECT_EQ(c.ask("skin"), ok("1 " + QString::fromUtf8(owners)));
    }
}

// Another clerk lays a named pipe where a program reads a file of its own by name (the settings, the statistics
// settings, the error log), or a link at the statistics settings: the other clerk's start waits for none of them. It
// names the settings file it found no file of its own at, by what stands there (not by the rights, which a pipe of the
// other clerk's account lacks for him), and logs into a log of its own in the pipe's place, which names the pipe.
TEST(SharedInstall, APipeOrLinkAnotherClerkLaysWhereTheProgramsReadHoldsUpNoStartAndIsNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    const struct {
        const char* file;
        bool pipe;
        const char* standing;
    } cases[] = {
        {"System/System.Ini", true, "该位置上是一个命名管道。请系统管理员改正。"},
        {"System/SysConfig.Ini", true, "该位置上是一个命名管道。请系统管理员改正。"},
        {"System/SysConfig.Ini", false, "该位置上是一个链接。请系统管理员改正。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.pipe ? " pipe" : " link"));
        SharedInstall install;
        const QString file = install.path(c.file), log = install.path("Temp/Quillmark.log");
        test::PeerProcess a(kClerkA);
        if (c.pipe)
            EXPECT_EQ(a.ask("lay-pipe " + file), ok());
        else
            EXPECT_EQ(a.ask("lay-link " + install.path("../甲的设置") + ' ' + file), ok());
        EXPECT_EQ(a.ask("lay-pipe " + log), ok());

        test::PeerProcess b(kClerkB);
        EXPECT_EQ(b.ask("log " + log + " 开始"), ok());
        EXPECT_EQ(b.ask("rollkeep " + install.dir()), ok());
        EXPECT_EQ(b.ask("boxes"),
                  ok(QStringLiteral("不能打开文件 %1！ %2").arg(QLatin1String(c.file), QString::fromUtf8(c.standing))));
        EXPECT_EQ(b.ask("ini-read " + file + " CurMarkLine ExcellenceLine"), ok());
        struct stat status = {};
        ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        const QByteArray logged = readFile(log);
        EXPECT_TRUE(logged.contains(("the error log was replaced: " + log + " is a named pipe").toUtf8()));
        EXPECT_TRUE(logged.contains("开始"));
    }
}

namespace {

// The README's list of what the install folder holds besides the programs the setup lays and the install's own folders,
// whoever laid it and whatever it is: what the setup takes out of it.
QStringList notTheSetups(const QString& installDir) {
    QProcess find;
    find.setWorkingDirectory(installDir);
    find.start(
        "/bin/sh",
        {"-c",
         "find . -regextype egrep -mindepth 1 -maxdepth 1 ! -regex "
         "'./(Rollkeep|Markkeep|QuillmarkSetup)' ! \\( -type d -regex "
         "'./(System|Datas|Skins|Temp|Image|Totals|GradeTotals|DataBakup|DBOut|Reports|SysExcel|UserExcel)' \\)"});
    find.waitForFinished();
    QStringList found = QString::fromUtf8(find.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    found.sort();
    return found;
}

struct Owned {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Owned&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Owned& owned) {
    return out << owned.uid << ':' << owned.gid << ' ' << std::oct << owned.mode << std::dec;
}
Owned ownedOf(const QString& path) {
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// Writes bytes as a file of the last version's build: the administrator's, built under a umask that lets the group
// write it, then given to the install's group by "chgrp -R".
void layLastVersionsProgram(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, kInstallGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0775), 0);
}

// The install's owner where he is not root: an account of the install's group.
const test::PeerAccount kOwner{47114, 47114, {kInstallGroup}};

// Gives the install folder and everything in it to kOwner, as an install he laid out is his.
void giveTheInstallToItsOwner(const SharedInstall& install) {
    QDirIterator it(install.dir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    ASSERT_EQ(::chown(QFile::encodeName(install.dir()).constData(), kOwner.uid, kInstallGroup), 0);
    while (it.hasNext())
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), kOwner.uid, kInstallGroup), 0);
}

// Runs a command in folder under a clerk's account, as he runs it in a shell: whether it ended well.
bool runAs(const test::PeerAccount& clerk, const QString& folder, const QString& program, const QStringList& args) {
    QProcess p;
    p.setChildProcessModifier([clerk] {
        test::takeAccountInChild(clerk);
        ::umask(022);
    });
    p.setWorkingDirectory(folder);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The folders the setup set entries aside into in the install's DataBakup: a name of the clock and a random part.
QStringList setAsideFolders(const SharedInstall& install) {
    static const QRegularExpression made("^set-aside-\\d{4}-\\d\\d-\\d\\d-\\d{6}-[A-Za-z0-9]{6}$");
    QStringList found = QDir(install.path("DataBakup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    found.removeIf([](const QString& name) { return !made.match(name).hasMatch(); });
    return found;
}

} // namespace

// An install of the last version, as clerks left it: its folder once the group's to write, where a clerk laid a Qt
// configuration (a qt6.conf, and a qt.conf that is a second name of the install's DBInfo.Ini, the owner's), plugin
// folders and a folder of his closed to the others, another a link to a folder of his and a help file's name linked to
// a file of his (the build lays no help file); programs the group could write, one of them (the setup) made a script by
// a clerk and another changed in place; a working folder made again by a clerk's start and closed by him to the others,
// a folder of his inside the backups, and there every name the last setup could have given its set-aside folder in
// the next minute; the skin replaced by another clerk's. The administrator takes the README's steps as root: lists
// what the setup will take out of the install folder (never one of its folders), then runs the new build's setup over
// the install. Nothing of the old install runs, every program is the build's, every folder the owner's with its files
// and group; the install folder holds nothing else: the setup names what it took out, sets it aside in DataBakup as it
// was, in a folder of root's alone that this run and the next leave as it is (renamed by a clerk too), and removes the
// second name, which leaves DBInfo.Ini whole with one name. Neither clerk can change the skin or lay another where it
// is read, nor reach what was set aside.
TEST(SharedInstall, AnInstallOfTheLastVersionIsUpgradedByTheNewBuildsSetup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), 03775), 0);
    const QString ran = install.path("../ran");
    layLastVersionsProgram(install.path("QuillmarkSetup"),
                           ("#!/bin/sh\nid -u >" + ran + "\nexit 0\n").toUtf8()); // a clerk's script
    layLastVersionsProgram(install.path("Markkeep"), "the last version's Markkeep"
                                                     "clerk\n"); // 6 bytes a clerk added
    layLastVersionsProgram(install.path("Rollkeep"), "the last version's Rollkeep");
    for (const QString& folder : {install.path("Skins"), install.path("DBOut")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("Skins/xp_blue.mskn")).constData(), 0660), 0);
    {
        test::PeerProcess a(kClerkA);
        test::PeerProcess b(kClerkB);
        ASSERT_EQ(a.ask("lay-qt-config " + install.dir()), ok());
        ASSERT_TRUE(QDir(install.path("DBOut")).removeRecursively());
        ASSERT_EQ(a.ask("working-folders " + install.dir()), ok());
        ASSERT_EQ(a.ask("rollkeep " + install.dir()), ok());
        ASSERT_EQ(a.ask("backup " + install.path("DBOut/甲.mdb")), ok());
        ASSERT_EQ(a.ask("new-folder " + install.path("DataBakup")).substr(0, 3), "ok ");
        ASSERT_EQ(b.ask("ini-saves " + install.path("Skins/xp_blue.mskn") + " B 1"), ok("0"));
        ASSERT_EQ(b.ask("lay-link " + install.path("../乙的插件") + ' ' + install.path("styles")), ok());
        ASSERT_EQ(b.ask("lay-link " + install.path("../乙的帮助.chm") + ' ' + install.path("Markkeep.chm")), ok());
        ASSERT_EQ(a.ask("end"), ok());
    }
    ASSERT_TRUE(
        runAs(kClerkA, install.dir(), "/bin/sh", {"-c", "mkdir -m 700 甲的私物 && echo 私事 >甲的私物/信.txt"}));
    const Owned privateFolder = ownedOf(install.path("甲的私物")),
                privateFile = ownedOf(install.path("甲的私物/信.txt"));
    ASSERT_EQ(privateFolder.uid, kClerkA.uid);
    ASSERT_EQ(privateFolder.mode & 0777, 0700u);
    ASSERT_EQ(privateFile.mode, 0644u);
    QStringList clockNames;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second <= 60; ++second) {
        const QString stamp = "set-aside-" + now.addSecs(second).toString("yyyy-MM-dd-HHmmss");
        clockNames << stamp;
        for (int n = 2; n < 100; ++n)
            clockNames << stamp + '-' + QString::number(n);
    }
    ASSERT_TRUE(runAs(kClerkB, install.path("DataBakup"), "/bin/mkdir", QStringList{"-m", "700", "--"} + clockNames));
    // As clerk a did in the install folder: "ln System/DBInfo.Ini qt.conf", a name owned by the owner, the group's to
    // write.
    const QString dbInfo = install.path("System/DBInfo.Ini");
    const QByteArray databaseInfo = readFile(dbInfo);
    ASSERT_TRUE(QFile::remove(install.path("qt.conf")));
    ASSERT_EQ(::link(QFile::encodeName(dbInfo).constData(), QFile::encodeName(install.path("qt.conf")).constData()), 0);
    ASSERT_EQ(ownedOf(install.path("qt.conf")).uid, uid_t(0));
    ASSERT_EQ(ownedOf(install.path("DBOut")).uid, kClerkA.uid);
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("DBOut")).constData(), 0700), 0); // as clerk a did
    const Owned backup = ownedOf(install.path("DBOut/甲.mdb"));

    const QStringList others{"Markkeep.chm", "leer", "platforms", "qt.conf", "qt6.conf", "styles", "甲的私物"};
    QStringList listed;
    for (const QString& name : others)
        listed << "./" + name;
    EXPECT_EQ(notTheSetups(install.dir()), listed);
    const test::SetupRun setup = test::runSetupProgram({install.dir()});
    ASSERT_EQ(setup.exitCode, 0) << setup.messages.toStdString();
    EXPECT_EQ(notTheSetups(install.dir()), QStringList());
    const QStringList asides = setAsideFolders(install);
    ASSERT_EQ(asides.size(), 1);
    const QString aside = QDir(install.path("DataBakup")).filePath(asides.first());
    for (const QString& name : others) {
        const QString said = "Taken out of the install folder: " + name +
                             (name == "qt.conf" ? ": removed, a second name of a file that keeps its other name"
                                                : ": moved into " + aside);
        EXPECT_TRUE(setup.messages.contains(said)) << said.toStdString() << '\n' << setup.messages.toStdString();
    }
    EXPECT_EQ(QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"leer", "Markkeep.chm", "platforms", "qt6.conf", "styles", "甲的私物"}));
    EXPECT_EQ(QDir::cleanPath(QFileInfo(aside + "/Markkeep.chm").symLinkTarget()),
              QDir::cleanPath(install.path("../乙的帮助.chm")));
    EXPECT_EQ(QDir::cleanPath(QFileInfo(aside + "/styles").symLinkTarget()),
              QDir::cleanPath(install.path("../乙的插件")));
    EXPECT_EQ(readFile(dbInfo), databaseInfo);
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(dbInfo).constData(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);

    EXPECT_FALSE(QFileInfo::exists(ran));
    const QDir built = QFileInfo(QStringLiteral(QUILLMARK_SETUP_PROGRAM)).absoluteDir();
    for (const QString name : {"QuillmarkSetup", "Markkeep", "Rollkeep"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(install.path(name)), readFile(built.filePath(name)));
        EXPECT_EQ(ownedOf(install.path(name)), (Owned{0, kInstallGroup, 0755}));
    }
    EXPECT_EQ(ownedOf(install.dir()), (Owned{0, kInstallGroup, 02755}));
    EXPECT_EQ(ownedOf(install.path("DBOut")), (Owned{0, kInstallGroup, 02770}));
    EXPECT_EQ(ownedOf(install.path("DBOut/甲.mdb")), backup);
    // What clerks made in the backups is the owner's and the group's, each name of the clock among it; what the setup
    // set aside is root's alone, the clerk's folder in it his as he left it.
    for (const QFileInfo& inside : QDir(install.path("DataBakup")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (inside.fileName() == asides.first())
            continue;
        EXPECT_EQ(ownedOf(inside.filePath()), (Owned{0, kInstallGroup, 02770})) << inside.fileName().toStdString();
    }
    const auto expectSetAsideAsLeft = [&](const QString& folder) {
        EXPECT_EQ(ownedOf(folder), (Owned{0, kInstallGroup, 02700}));
        EXPECT_EQ(ownedOf(folder + "/甲的私物"), privateFolder);
        EXPECT_EQ(ownedOf(folder + "/甲的私物/信.txt"), privateFile);
        EXPECT_EQ(readFile(folder + "/甲的私物/信.txt"), "私事\n");
    };
    expectSetAsideAsLeft(aside);
    EXPECT_EQ(ownedOf(install.path("Skins")), (Owned{0, kInstallGroup, 02750}));
    EXPECT_EQ(ownedOf(install.path("Skins/xp_blue.mskn")), (Owned{0, kInstallGroup, 0640}));
    const QByteArray skin = readFile(":/install/files/Skins/xp_blue.mskn");
    EXPECT_EQ(readFile(install.path("Skins/xp_blue.mskn")), skin);
    // What was set aside is kept as it was, the clerk's rights and all (each wrong one listed with its rights).
    QStringList outside = install.outsideTheGroup();
    outside.removeIf(
        [&](const QString& wrong) { return wrong.startsWith(aside + ' ') || wrong.startsWith(aside + '/'); });
    EXPECT_EQ(outside, QStringList());

    // A clerk renames the folder set aside (he may, in DataBakup): the next run leaves it as it was all the same.
    const QString renamed = install.path("DataBakup/改名");
    ASSERT_TRUE(runAs(kClerkB, install.path("DataBakup"), "/bin/mv", {asides.first(), "改名"}));
    const test::SetupRun again = test::runSetupProgram({install.dir()});
    ASSERT_EQ(again.exitCode, 0) << again.messages.toStdString();
    EXPECT_FALSE(again.messages.contains("Taken out")) << again.messages.toStdString();
    expectSetAsideAsLeft(renamed);
    EXPECT_FALSE(runAs(kClerkB, install.path("DataBakup"), "/bin/rm", {"改名/甲的私物/信.txt"}));
    EXPECT_FALSE(runAs(kClerkB, install.path("DataBakup"), "/bin/ls", {"改名"}));

    test::PeerProcess a(kClerkA);
    test::PeerProcess b(kClerkB);
    ASSERT_EQ(b.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(b.ask("backup " + install.path("DBOut/乙.mdb")), ok());
    EXPECT_EQ(a.ask("ini-saves " + install.path("Skins/xp_blue.mskn") + " A 1"), ok("1"));
    EXPECT_EQ(a.ask("lay-qt-config " + install.path("Skins")), "error not laid: qt.conf,qt6.conf,leer,platforms");
    EXPECT_EQ(readFile(install.path("Skins/xp_blue.mskn")), skin);
}

// The setup run by the install's owner, an account that is not root, cannot give away a folder a clerk made: it names
// each, and says to run it as root, which takes them.
TEST(SharedInstall, TheSetupNamesTheFoldersItCannotGiveTheInstallsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    giveTheInstallToItsOwner(install);
    const QString theirs = install.path("DataBakup/甲的");
    ASSERT_TRUE(QDir().mkdir(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kClerkA.uid, kInstallGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(install.path("DBOut")).constData(), kClerkA.uid, kInstallGroup), 0);

    // The setup where that account may run it, alone in its folder.
    QTemporaryDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString program = folder.filePath("QuillmarkSetup");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMARK_SETUP_PROGRAM), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const test::SetupRun byOwner =
        test::runSetupProgram({install.dir()}, program, [] { test::takeAccountInChild(kOwner); });
    EXPECT_EQ(byOwner.exitCode, 1);
    EXPECT_TRUE(byOwner.messages.contains("cannot give these folders to the install's owner (run the setup as root): "
                                          "DataBakup/甲的: Permission denied; DBOut: Operation not permitted"))
        << byOwner.messages.toStdString();
    EXPECT_EQ(ownedOf(theirs).uid, kClerkA.uid);

    const test::SetupRun byRoot = test::runSetupProgram({install.dir()}, program);
    EXPECT_EQ(byRoot.exitCode, 0) << byRoot.messages.toStdString();
    EXPECT_EQ(ownedOf(theirs), (Owned{kOwner.uid, kInstallGroup, 02770}));
    EXPECT_EQ(ownedOf(install.path("DBOut")), (Owned{kOwner.uid, kInstallGroup, 02770}));
}

// The setup run by the install's owner, an account that is not root, over the last version's layout cannot move a
// folder a clerk closed to himself out of the install folder (a folder moves into another only for an account that
// may write it). It stops, saying so and why, and leaves nothing the group may write where every clerk's program reads:
// the install folder, the programs still there and Skins had their rights before anything was taken out. Run as root,
// it takes the folder out.
TEST(SharedInstall, ASetupThatCannotTakeAnEntryOutLeavesNothingTheGroupMayWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    giveTheInstallToItsOwner(install);
    ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), 03775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.path("Skins")).constData(), 02770), 0);
    const QStringList programs{"QuillmarkSetup", "Markkeep", "Rollkeep"};
    for (const QString& name : programs) {
        layLastVersionsProgram(install.path(name), "the last version's " + name.toUtf8());
        ASSERT_EQ(::chown(QFile::encodeName(install.path(name)).constData(), kOwner.uid, kInstallGroup), 0);
    }
    ASSERT_TRUE(runAs(kClerkA, install.dir(), "/bin/mkdir", {"-m", "700", "甲的插件"}));

    // The build's programs where that account may run them.
    QTemporaryDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QDir built = QFileInfo(QStringLiteral(QUILLMARK_SETUP_PROGRAM)).absoluteDir();
    for (const QString& name : programs) {
        ASSERT_TRUE(QFile::copy(built.filePath(name), folder.filePath(name)));
        ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(name)).constData(), 0755), 0);
    }
    const QString setupProgram = folder.filePath("QuillmarkSetup");
    const test::SetupRun byOwner =
        test::runSetupProgram({install.dir()}, setupProgram, [] { test::takeAccountInChild(kOwner); });
    EXPECT_EQ(byOwner.exitCode, 1);
    const QStringList asides = setAsideFolders(install);
    ASSERT_EQ(asides.size(), 1);
    const QString aside = install.path("DataBakup/" + asides.first());
    const QString said = "Setup failed: cannot take " + install.path("甲的插件") +
                         " out of the install folder: it cannot be moved into " + aside + ": Permission denied";
    EXPECT_TRUE(byOwner.messages.contains(said)) << said.toStdString() << '\n' << byOwner.messages.toStdString();
    EXPECT_EQ(ownedOf(install.dir()), (Owned{kOwner.uid, kInstallGroup, 02755}));
    for (const QString& name : programs) {
        EXPECT_EQ(ownedOf(install.path(name)), (Owned{kOwner.uid, kInstallGroup, 0755})) << name.toStdString();
        EXPECT_EQ(readFile(install.path(name)), "the last version's " + name.toUtf8());
    }
    EXPECT_EQ(ownedOf(install.path("Skins")), (Owned{kOwner.uid, kInstallGroup, 02750}));
    EXPECT_EQ(ownedOf(install.path("甲的插件")).uid, kClerkA.uid);

    const test::SetupRun byRoot = test::runSetupProgram({install.dir()}, setupProgram);
    EXPECT_EQ(byRoot.exitCode, 0) << byRoot.messages.toStdString();
    EXPECT_FALSE(QFileInfo::exists(install.path("甲的插件")));
    EXPECT_EQ(readFile(install.path("Rollkeep")), readFile(built.filePath("Rollkeep")));
}
