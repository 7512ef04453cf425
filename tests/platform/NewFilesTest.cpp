// Files made in the install with their rights from the first moment: two clerks' programs starting at once, each under
// a umask of his own, both save.
#include "platform/NewFiles.h"
#include "FileHelpers.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "tests/support/ClerkProcess.h"
#include "tests/support/ScopeGuards.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::kClerkA;
using test::kClerkB;
using test::kInstallGroup;

constexpr char kNotRoot[] = "works as clerks' accounts and gives groups, which only root can";

gid_t groupOf(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
}

// An install folder as the setup lays it out: its data folder the install group's (set-group-id), with a data database
// of the group's rights in WAL mode that no program has open (no log beside it), holding a table Marks.
class Install {
public:
    Install() {
        ::chmod(QFile::encodeName(holder_.path()).constData(), 0755);
        for (const char* name : {"/System", "/Datas"}) {
            const QByteArray folder = QFile::encodeName(holder_.path() + name);
            EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
            EXPECT_EQ(::chown(folder.constData(), 0, kInstallGroup), 0);
            EXPECT_EQ(::chmod(folder.constData(), 02770), 0);
        }
        sqlite3* made = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(database()).constData(), &made), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(made, "PRAGMA journal_mode=WAL; CREATE TABLE Marks (Who TEXT)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(made);
        EXPECT_EQ(::chown(QFile::encodeName(database()).constData(), 0, kInstallGroup), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(database()).constData(), 0660), 0);
    }
    QString folder() const { return holder_.path(); }
    QString database() const { return holder_.path() + "/Datas/Quilldata.mdb"; }

    // The rows of Marks, in order of their writing.
    QStringList marks() const {
        QStringList rows;
        sqlite3* read = nullptr;
        sqlite3_stmt* rowsOf = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(database()).constData(), &read, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(read, "SELECT Who FROM Marks ORDER BY rowid", -1, &rowsOf, nullptr) == SQLITE_OK)
            while (sqlite3_step(rowsOf) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rowsOf, 0)));
        sqlite3_finalize(rowsOf);
        sqlite3_close(read);
        return rows;
    }

private:
    QTemporaryDir holder_;
};

// Makes the install the one the clerk's program knows, as a program's data module does.
void knowInstall(const Install& install) {
    data_files::setInstallDatabases(install.folder() + "/System/QKSystem.mdb", install.database());
}

// A program's save: the data database opened as the programs open it, a row written in a transaction of its own. "ok",
// or where it failed and why.
QByteArray save(const Install& install, const QString& who) {
    QByteArray answer = "ok";
    {
        QString error;
        const QSqlDatabase data = db::openDatabase("clerk", install.database(), &error);
        if (!data.isOpen())
            answer = "open: " + error.toUtf8();
        else
            try {
                db::Transaction transaction(data);
                db::run(data, "INSERT INTO Marks (Who) VALUES (:Who)", {{"Who", who}});
                transaction.commit();
            } catch (const DbError& e) {
                answer = "save: " + e.message().toUtf8();
            }
    }
    db::closeDatabase("clerk");
    return answer;
}

// A program that knows the install saves.
QByteArray saveAsAProgram(const Install& install, const QString& who) {
    knowInstall(install);
    return save(install, who);
}

// SQLite's open as the programs put it in place, and the step after it at which a clerk's process waits once SQLite
// has made a file with the suffix asked for.
sqlite3_syscall_ptr g_programsOpen = nullptr;
QByteArray g_waitAfterMaking;

int openThenWait(const char* path, int flags, int mode) {
    const bool making = (flags & O_CREAT) && ::access(path, F_OK) != 0;
    const int fd = reinterpret_cast<int (*)(const char*, int, int)>(g_programsOpen)(path, flags, mode);
    if (making && fd >= 0 && QByteArray(path).endsWith(g_waitAfterMaking))
        test::ClerkProcess::reportAndWait("made");
    return fd;
}

void waitOnceSqliteMakes(const QByteArray& suffix) {
    db::takeInstallRightsInSqlite();
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    g_programsOpen = vfs->xGetSystemCall(vfs, "open");
    g_waitAfterMaking = suffix;
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openThenWait));
}

} // namespace

// Two clerks start at the same moment: the first one's SQLite makes the log (or its shared memory) beside the data
// database, and the other opens the database right then. The file has the group's rights from the moment it has its
// name, so the other's connection may write, and both save; neither waits for the other.
TEST(NewFiles, AClerkStartingWhileAnotherClerksSqliteMakesTheLogSaves) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const Install install;
        test::ClerkProcess first(kClerkA, [&] {
            knowInstall(install);
            waitOnceSqliteMakes(suffix);
            return save(install, "a");
        });
        ASSERT_EQ(first.next(), "made");
        const QString side = install.database() + suffix;
        EXPECT_EQ(modeOf(side), 0660u);
        EXPECT_EQ(groupOf(side), kInstallGroup);
        {
            test::ClerkProcess other(kClerkB, [&] { return saveAsAProgram(install, "b"); });
            EXPECT_EQ(other.next(), "done ok");
        }
        first.goOn();
        EXPECT_EQ(first.next(), "done ok");
        EXPECT_EQ(install.marks(), (QStringList{"b", "a"}));
    }
}

// An older program's SQLite makes the file with what its clerk's umask leaves and gives it the group's rights a moment
// later: a start that meets it in between waits for the rights instead of reading the database only, and saves. A log
// another program left that this account could not write when the start opened it: the connection that SQLite opened
// for reading only is opened again once it may write, before the clerk works with it.
TEST(NewFiles, AClerkMeetingAFileBesideTheDatabaseWithoutTheGroupsRightsYetSavesOnceItHasThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    const struct {
        const char* what;
        const char* suffix;
        QByteArray bytes;
    } cases[] = {
        {"the log being made", "-wal", {}},
        {"its shared memory being made", "-shm", {}},
        {"a log left with pages in it", "-wal", QByteArray(64, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Install install;
        const QString side = install.database() + c.suffix;
        ASSERT_TRUE(writeFile(side, c.bytes));
        ASSERT_EQ(::chown(QFile::encodeName(side).constData(), kClerkA.uid, kInstallGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(side).constData(), 0640), 0);
        test::ClerkProcess clerk(kClerkB, [&] { return saveAsAProgram(install, "b"); });
        ASSERT_EQ(clerk.next(), "pause 1");
        ASSERT_EQ(::chmod(QFile::encodeName(side).constData(), 0660), 0);
        clerk.goOn();
        EXPECT_EQ(clerk.next(), "done ok");
        EXPECT_EQ(install.marks(), QStringList{"b"});
    }
}

// A file or a folder made has its rights and group whatever the umask, and nothing that stands at its name is replaced
// or written through: a link there, another's folder, is left as it is.
TEST(NewFiles, AFileOrFolderMadeHasItsRightsWhateverTheUmaskAndTakesNoNameThatIsTaken) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNotRoot;
    const test::ScopedUmask umask(0077);
    QTemporaryDir dir;
    const QString made = dir.filePath("Quilldata.mdb-users");
    const int fd = new_files::makeFile(QFile::encodeName(made), O_RDWR | O_CLOEXEC, 0660, kInstallGroup);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_EQ(modeOf(made), 0660u);
    EXPECT_EQ(groupOf(made), kInstallGroup);
    EXPECT_EQ(readFile(made), "x");

    const QString theirs = dir.filePath("theirs");
    ASSERT_TRUE(writeFile(theirs, "他的"));
    ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);
    EXPECT_EQ(new_files::makeFile(QFile::encodeName(dir.filePath("link")), O_RDWR, 0660), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(theirs), "他的");
    EXPECT_EQ(modeOf(theirs), 0600u);

    const QString folder = dir.filePath("Temp");
    ASSERT_TRUE(new_files::makeFolder(QFile::encodeName(folder), 02770));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02770u);
    ASSERT_TRUE(writeFile(folder + "/kept", "k"));
    EXPECT_FALSE(new_files::makeFolder(QFile::encodeName(folder), 02770));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(folder + "/kept"), "k");
    QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Quilldata.mdb-users", "Temp", "link", "theirs"})); // no temporary left
}
