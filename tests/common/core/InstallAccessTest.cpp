// The install's files looked at as a clerk's account: what stands at a name, a right that is wanting, and a file still
// being made.
#include "common/core/InstallAccess.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ClerkProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Lays a socket at path, as a program that listens there does; false when it cannot.
bool laySocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool laid = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return laid;
}

using test::kClerkA;
using test::kClerkB;
using test::kInstallGroup;

constexpr char kNotRoot[] = "looks at files as other accounts, which only root can take";

// A data folder of the install's group, set-group-id as the setup lays it, with a database that has the group's rights
// (what it holds is no matter here).
class DataFolder {
public:
    DataFolder() {
        ::chmod(QFile::encodeName(holder_.path()).constData(), 0755);
        QDir().mkpath(folder());
        EXPECT_EQ(::chown(QFile::encodeName(folder()).constData(), 0, kInstallGroup), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(folder()).constData(), 02770), 0);
        lay(database(), 0, kInstallGroup, 0660);
    }
    QString install() const { return holder_.path(); }
    QString folder() const { return holder_.path() + "/Datas"; }
    QString database() const { return folder() + "/Quilldata.mdb"; }

    // Lays a file with bytes at path, owned by user and group, with mode.
    static void lay(const QString& path, uid_t user, gid_t group, mode_t mode, const QByteArray& bytes = {}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chown(name.constData(), user, group), 0);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
    }

private:
    QTemporaryDir holder_;
};

// What firstInaccessible found under another account, and the pauses it made between its looks.
struct Looked {
    bool refused = false;
    QString file;
    QString cause;
    int pauses = 0;
    std::chrono::milliseconds paused{0};
};

// Runs firstInaccessible over files in a clerk's process under account. Each pause the check makes there waits for
// duringPause, run here (as root) with the number of the pause, so that what another program does to the files
// between two looks happens exactly then.
Looked lookAs(const test::PeerAccount& account, const QStringList& files,
              const std::function<void(int)>& duringPause = {}) {
    test::ClerkProcess clerk(account, [&] {
        QString file;
        QString cause;
        const bool refused = install_access::firstInaccessible(files, &file, &cause);
        return QByteArray::number(refused) + '\t' + file.toUtf8() + '\t' + cause.toUtf8();
    });
    Looked looked;
    QByteArray line;
    while ((line = QByteArray::fromStdString(clerk.next())).startsWith("pause ")) {
        ++looked.pauses;
        looked.paused += std::chrono::milliseconds(line.mid(6).toLongLong());
        if (duringPause)
            duringPause(looked.pauses);
        clerk.goOn();
    }
    EXPECT_TRUE(line.startsWith("done ")) << "the check under the other account did not end: " << line.toStdString();
    const QList<QByteArray> found = line.mid(5).split('\t');
    looked.refused = found.value(0) == "1";
    looked.file = QString::fromUtf8(found.value(1));
    looked.cause = QString::fromUtf8(found.value(2));
    return looked;
}

} // namespace

// Another clerk's SQLite or program makes a file beside the database with the rights his umask leaves (read-only for
// the group) and gives it the group's a moment later: a start whose look falls in between looks again and finds
// nothing wanting, for every file beside a database.
TEST(InstallAccess, AFileBesideADatabaseGivenItsRightsDuringTheLookIsNoFault) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    for (const char* suffix : {"-wal", "-shm", "-journal", "-turn", "-users"}) {
        SCOPED_TRACE(suffix);
        const DataFolder data;
        const QString side = data.database() + suffix;
        DataFolder::lay(side, kClerkA.uid, kInstallGroup, 0640);
        const Looked looked =
            lookAs(kClerkB, {data.database(), side}, [&](int) { ::chmod(QFile::encodeName(side).constData(), 0660); });
        EXPECT_FALSE(looked.refused) << looked.cause.toStdString();
        EXPECT_EQ(looked.pauses, 1);
    }
}

// A right that is really missing is refused as before, naming the file and who mends it: a file beside the database
// that keeps the rights its maker's umask left is refused once the wait of about a second has passed; one that is not
// being made (in another clerk's group, not empty, or no file beside a database) at once.
TEST(InstallAccess, ARightThatStaysMissingIsRefusedWithTheSameWords) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    struct Case {
        const char* what;
        const char* name; // within the data folder
        gid_t group;
        QByteArray bytes;
        bool waited;
    };
    const Case cases[] = {
        {"SQLite's log left without the group's rights", "Quilldata.mdb-wal", kInstallGroup, {}, true},
        {"the users' lock file left without the group's rights", "Quilldata.mdb-users", kInstallGroup, {}, true},
        {"SQLite's log in another clerk's group", "Quilldata.mdb-wal", kClerkA.group, {}, false},
        {"SQLite's log with pages in it", "Quilldata.mdb-wal", kInstallGroup, "pages", false},
        {"a file beside no database", "Quilldata.mdb.bak", kInstallGroup, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolder data;
        const QString file = data.folder() + '/' + c.name;
        DataFolder::lay(file, kClerkA.uid, c.group, 0640, c.bytes);
        const Looked looked = lookAs(kClerkB, {data.database(), file});
        EXPECT_TRUE(looked.refused);
        EXPECT_EQ(looked.file, file);
        EXPECT_EQ(looked.cause, QStringLiteral("cannot open %1: Permission denied").arg(file));
        EXPECT_EQ(install_access::cannotOpenText(file, data.install()),
                  QStringLiteral("不能打开文件 Datas/%1！\r\r请系统管理员把本用户加入本系统安装文件夹所属的用户组。")
                      .arg(QLatin1String(c.name)));
        if (c.waited) {
            EXPECT_GE(looked.paused, std::chrono::milliseconds(1000));
            EXPECT_LE(looked.paused, std::chrono::milliseconds(1200));
        } else {
            EXPECT_EQ(looked.pauses, 0);
        }
    }
}

// What stands at a file's name is named by its kind, each with who mends it; nothing is said of a plain file with one
// name, nor where nothing stands.
TEST(InstallAccess, WhatStandsThereNamesItsKind) {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(writeFile(path("plain"), "x"));
    ASSERT_TRUE(writeFile(path("named twice"), "x"));
    ASSERT_TRUE(QFile::link(path("named twice"), path("link")));
    ASSERT_EQ(::link(QFile::encodeName(path("named twice")).constData(), QFile::encodeName(path("second")).constData()),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(laySocket(path("socket")));
    const struct {
        const char* name;
        QString standing;
    } cases[] = {
        {"nothing", QString()},
        {"plain", QString()},
        {"link", "该位置上是一个链接。请系统管理员改正。"},
        {"folder", "该位置上是一个文件夹。请系统管理员改正。"},
        {"pipe", "该位置上是一个命名管道。请系统管理员改正。"},
        {"socket", "该位置上不是一个普通文件。请系统管理员改正。"},
        {"second", "该文件另有一个名字（硬链接）。请系统管理员改正。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(install_access::whatStandsThere(path(c.name)), c.standing) << c.name;
}
