// Clerks sharing one install through its group: programs under accounts whose own groups differ, as root runs them.
#include "common/core/InstallAccess.h"
#include "common/core/SoleDataUse.h"
#include "common/setup/InstallSetup.h"
#include "platform/DatabaseUse.h"
#include "platform/IniFile.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The install's group and the clerks' accounts, each with a group of its own; clerkc is no member of the install's.
constexpr gid_t kInstallGroup = 47110;
const test::PeerAccount kClerkA{47111, 47111, {kInstallGroup}};
const test::PeerAccount kClerkB{47112, 47112, {kInstallGroup}};
const test::PeerAccount kClerkC{47113, 47113, {}};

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
    // the next clerk could not open, or where a file made next would not be the group's.
    QStringList outsideTheGroup() const {
        QStringList wrong;
        for (const QString& path : everything()) {
            struct stat info = {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            const mode_t needed = S_ISDIR(info.st_mode) ? (S_ISGID | S_IRWXG) : (S_IRGRP | S_IWGRP);
            if (info.st_gid != kInstallGroup || (info.st_mode & needed) != needed)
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

std::string ok(const QString& value = QString()) {
    return ("ok " + value).trimmed().toStdString();
}

} // namespace

// Two clerks start at once, save in turn, keep each other's settings, one backs up (into a folder the other made
// through a file dialog, and into a working folder made again) and the other restores: everything made on the way
// is the install's group's.
TEST(SharedInstall, TwoClerksWorkTogetherThroughTheInstallsGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    ASSERT_TRUE(QDir(install.path("DataBakup")).removeRecursively()); // a working folder a clerk deleted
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

    EXPECT_EQ(a.ask("backup " + install.path("DataBakup/先.mdb")), ok()); // the working folder made again
    const std::string made = b.ask("new-folder " + install.path("DataBakup"));
    ASSERT_EQ(made.substr(0, 3), "ok ");
    const QString backup = QString::fromStdString(made.substr(3)) + "/共享.mdb";
    EXPECT_EQ(a.ask("backup " + backup), ok());
    EXPECT_EQ(a.ask("end"), ok());
    EXPECT_EQ(b.ask("restore " + backup), ok("已成功恢复用户数据库！"));
    EXPECT_EQ(b.ask("end"), ok());

    EXPECT_EQ(install.outsideTheGroup(), QStringList());
}

// A clerk whose account cannot open a file the program needs is told which file, and that the administrator must give
// the account the install's group: the start ends where the databases or the mark are concerned, and goes on without
// the settings.
TEST(SharedInstall, AnAccountThatCannotOpenAFileIsToldWhichAndWhoMendsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    struct Case {
        const char* what;
        test::PeerAccount clerk;
        const char* file;     // the file the clerk cannot open
        const char* ownGroup; // made beforehand in clerka's own group, as before the folders were set-group-id
        bool starts;
    };
    const Case cases[] = {
        {"an account outside the install's group", kClerkC, "System/DBInfo.Ini", nullptr, false},
        {"the mark's file in another clerk's group", kClerkB, "Datas/Quilldata.mdb-users", "Datas/Quilldata.mdb-users",
         false},
        {"SQLite's log in another clerk's group", kClerkB, "Datas/Quilldata.mdb-wal", "Datas/Quilldata.mdb-wal", false},
        {"the settings in another clerk's group", kClerkB, "System/System.Ini", "System/System.Ini", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedInstall install;
        if (c.ownGroup) {
            const QByteArray name = QFile::encodeName(install.path(c.ownGroup));
            QFile made(install.path(c.ownGroup));
            ASSERT_TRUE(made.open(QIODevice::Append));
            made.close();
            ASSERT_EQ(::chown(name.constData(), kClerkA.uid, kClerkA.group), 0);
            ASSERT_EQ(::chmod(name.constData(), 0660), 0);
        }
        const QString refusal = install_access::cannotOpenText(install.path(c.file)).simplified();
        test::PeerProcess clerk(c.clerk);
        const std::string started = clerk.ask("rollkeep " + install.dir());
        if (c.starts) {
            EXPECT_EQ(started, ok());
            EXPECT_EQ(clerk.ask("boxes"), ok(refusal));
        } else {
            EXPECT_EQ(started, ("error " + refusal).toStdString());
        }
    }
}

// The setup gives the install folder itself to the group: with every working folder deleted while nobody runs, a
// clerk's start makes them all again, the group's and set-group-id. What another account owns there (the programs)
// no clerk can rename or remove.
TEST(SharedInstall, AClerksStartMakesTheDeletedWorkingFoldersAgain) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    for (const QString& name : install_setup::workingFolderNames())
        ASSERT_TRUE(QDir(install.path(name)).removeRecursively());
    test::PeerProcess a(kClerkA);
    ASSERT_EQ(a.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(a.ask("working-folders " + install.dir()), ok());
    for (const QString& name : install_setup::workingFolderNames())
        EXPECT_TRUE(QFileInfo(install.path(name)).isDir()) << name.toStdString();
    EXPECT_EQ(install.outsideTheGroup(), QStringList());

    QFile program(install.path("Rollkeep"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly) && program.write("the program") == 11);
    program.close();
    EXPECT_EQ(a.ask("lay-link " + install.path("Temp") + ' ' + install.path("Rollkeep")),
              "error the link was not laid");
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "the program");
}

// An install laid out by an older setup: the install folder not the group's to write, and a folder inside it that is
// not set-group-id. Where a clerk's program cannot make a working folder, the clerk is told which folder he may not
// write and who mends it; the setup run over the install again mends the rights of every folder.
TEST(SharedInstall, AnOlderInstallNamesTheRightThatIsMissingAndTheSetupMendsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    SharedInstall install;
    ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), 02755), 0);
    ASSERT_TRUE(QDir(install.path("Temp")).removeRecursively());
    const QString older = install.path("DataBakup/旧备份");
    ASSERT_TRUE(QDir().mkdir(older));
    for (const QString& folder : {install.path("DataBakup"), older}) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), kInstallGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    }
    test::PeerProcess a(kClerkA);
    ASSERT_EQ(a.ask("rollkeep " + install.dir()), ok());
    EXPECT_EQ(a.ask("working-folder " + install.path("Temp")),
              ok("文件夹 Temp 不能建立！ 本用户没有在文件夹 Quillmark 中建立文件夹的权限。"
                 "请系统管理员让本系统安装文件夹所属的用户组可以写入该文件夹。"));

    QString error;
    ASSERT_TRUE(install_setup::setup(install.dir(), QString(), &error)) << error.toStdString();
    ASSERT_TRUE(QDir(install.path("Temp")).removeRecursively());
    EXPECT_EQ(a.ask("working-folder " + install.path("Temp")), ok());
    EXPECT_EQ(install.outsideTheGroup(), QStringList());
}
