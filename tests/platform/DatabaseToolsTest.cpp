#include "platform/DatabaseTools.h"
#include "FileHelpers.h"
#include "platform/Database.h"
#include "tests/support/ScopeGuards.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace {

// A plain database with a table of n rows of padded text, under a connection that is closed again. With keep,
// the rows after the first keep are deleted again, leaving free pages for a compaction.
void makeDatabase(const QString& path, int rows, int keep = -1) {
    const QString conn = "tools-make";
    {
        QSqlDatabase d = db::createDatabase(conn, path);
        db::run(d, "CREATE TABLE Pupils (ID INTEGER PRIMARY KEY, Name TEXT)");
        db::Transaction t(d);
        for (int i = 0; i < rows; ++i)
            db::run(d, "INSERT INTO Pupils (Name) VALUES (:n)", {{"n", QString("学生%1").arg(i).leftJustified(200)}});
        t.commit();
        if (keep >= 0)
            db::runScript(d, QString("DELETE FROM Pupils WHERE ID > %1; PRAGMA wal_checkpoint(TRUNCATE);").arg(keep));
    }
    db::closeDatabase(conn);
}

int rowCount(const QSqlDatabase& d) {
    return db::scalar(d, "SELECT count(*) FROM Pupils").toInt();
}

// Row count through a connection of its own; -1 when the file does not open as a plain database.
int plainRowCount(const QString& path) {
    const QString conn = "tools-count";
    int n = -1;
    {
        QSqlDatabase d = db::openDatabase(conn, path);
        if (d.isOpen() && db::scalar(d, "PRAGMA quick_check").toString() == "ok")
            n = rowCount(d);
    }
    db::closeDatabase(conn);
    return n;
}

// Row count of a protected database opened with password; -1 when it does not open.
int protectedRowCount(const QString& path, const QString& password) {
    ProtectedDatabase p;
    if (!p.open("tools-protected", path, password))
        return -1;
    return rowCount(p.database());
}

class DatabaseTools : public ::testing::Test {
protected:
    void SetUp() override { setDatabaseToolsLockWait(200); }
    void TearDown() override { setDatabaseToolsLockWait(5000); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// The names lie in a private folder of the system's temporary folder, where no other user can take or plant them.
TEST_F(DatabaseTools, TempNamesAreFreshPrivateAndCarryThePrefix) {
    const QString a = MakeTempFileName();
    const QString b = MakeTempFileName();
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.fileName().startsWith("~SM")) << name.toStdString();
        EXPECT_GE(info.fileName().size(), 3 + 16) << name.toStdString(); // a random number too long to guess
        EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(QFile::permissions(info.absolutePath()) & 0x0077, 0); // no rights for group or others
        EXPECT_FALSE(QFileInfo::exists(name));
    }
    // The name is usable as it is, for a new database as for a compaction's scratch file.
    ASSERT_TRUE(CreateEmptyDatabase(a, "", 0));
    EXPECT_TRUE(db::isSqliteFile(a));
    QFile::remove(a);
}

// Files the tools write in the install are for their owner and group only, whatever they replace.
TEST_F(DatabaseTools, WrittenFilesAreForOwnerAndGroupOnly) {
    const test::ScopedInstallFolder install(dir.path());
    const QString file = path("Out.mdb");
    makeDatabase(file, 10);
    QFile::setPermissions(file, QFile::Permissions(0x6644));
    ASSERT_TRUE(ChangeDatabasePassword(file, "", "pw"));
    EXPECT_EQ(QFile::permissions(file) & 0x0777, 0x0660);
    ASSERT_TRUE(CompactDatabaseWithPassword(file, "pw"));
    EXPECT_EQ(QFile::permissions(file) & 0x0777, 0x0660);
    ASSERT_TRUE(CreateEmptyDatabase(path("Empty.mdb"), "", 0));
    EXPECT_EQ(QFile::permissions(path("Empty.mdb")) & 0x0777, 0x0660);
    // A private working copy stays its owner's alone when it is protected in place.
    const QString own = path("Own.mdb");
    makeDatabase(own, 10);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(ChangeDatabasePassword(own, "", "pw"));
    EXPECT_EQ(QFile::permissions(own) & 0x0777, 0x0600);
}

// What the shared writers make inside the install takes its rights (files 0660, folders 02770) whatever the umask; what
// they make outside it (in the clerk's home) keeps what his umask gives it, as any program's files.
TEST_F(DatabaseTools, WhatIsMadeInsideTheInstallTakesItsRightsAndElsewhereTheUmasks) {
    const test::ScopedInstallFolder install(path("Quillmark"));
    const test::ScopedUmask umask(0027);
    struct Writer {
        const char* name;
        std::function<bool(const QString& target)> write; // makes target, a file or a folder
    };
    const Writer writers[] = {
        {"whole file", [](const QString& target) { return writeFileForOwnerAndGroup(target, "bytes"); }},
        {"copy",
         [this](const QString& target) {
             return writeFile(path("source"), "bytes") && copyFileForOwnerAndGroup(path("source"), target);
         }},
        {"finished file placed",
         [](const QString& target) {
             QTemporaryFile finished(target + ".XXXXXX");
             if (!openForOwnerAndGroup(finished, QIODevice::ReadWrite) || finished.write("bytes") != 5 ||
                 !finished.flush())
                 return false;
             finished.setAutoRemove(false);
             return placeFinishedFile(finished.fileName(), target);
         }},
        {"new file",
         [](const QString& target) {
             QFile file(target);
             return openForOwnerAndGroup(file);
         }},
        {"folder", [](const QString& target) { return makeFolderForOwnerAndGroup(target); }},
    };
    for (const Writer& writer : writers) {
        for (const char* place : {"Quillmark/Reports", "home"}) {
            SCOPED_TRACE(std::string(writer.name) + " in " + place);
            const QString target = path(place) + "/made/" + writer.name;
            ASSERT_TRUE(makeFolderForFile(target));
            ASSERT_TRUE(writer.write(target));
            const bool inside = QString(place).startsWith("Quillmark");
            const bool folder = QFileInfo(target).isDir();
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, inside ? (folder ? 02770u : 0660u) : (folder ? 0750u : 0640u));
            ASSERT_EQ(::stat(QFile::encodeName(path(place) + "/made").constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, inside ? 02770u : 0750u);
        }
    }
}

// A header that asks for far more key-derivation rounds than the writer uses is refused before any are spent: it
// would hold up every opening for seconds. Refused by its header, the file is "not a protected database"; a key
// derived with the wrong rounds would fail later, as a wrong password.
TEST_F(DatabaseTools, ProtectedFileDemandingTooManyRoundsIsRefusedAtOnce) {
    const QString file = path("Out.mdb");
    ASSERT_TRUE(CreateEmptyDatabase(file, "pw", 0));
    const QByteArray sealed = readFile(file);
    ASSERT_TRUE(ProtectedDatabase().open("tools-protected", file, "pw")); // as written, it opens
    const std::pair<quint32, const char*> cases[] = {
        {10000000u, "not a protected database"},   {2000000u, "not a protected database"},
        {0xFFFFFFFFu, "not a protected database"}, {0u, "not a protected database"},
        {1000u, "wrong password or damaged file"}, // few enough to be derived, and then the key is wrong
    };
    for (const auto& [rounds, expected] : cases) {
        SCOPED_TRACE(rounds);
        QByteArray bytes = sealed;
        for (int i = 0; i < 4; ++i)
            bytes[9 + i] = char(rounds >> (24 - 8 * i));
        ASSERT_TRUE(writeFile(file, bytes));
        ProtectedDatabase p;
        QString error;
        EXPECT_FALSE(p.open("tools-protected", file, "pw", &error));
        EXPECT_EQ(error, expected);
    }
}

TEST_F(DatabaseTools, CompactionShrinksTheDatabaseAndKeepsItsRowsAndOtherConnections) {
    const QString database = path("Quilldata.mdb");
    const QString scratch = path("QLCompact.MDB");
    makeDatabase(database, 3000, 100);
    const qint64 before = QFileInfo(database).size();
    QSqlDatabase reader = db::openDatabase("tools-reader", database);
    // A scratch file left over from an earlier run is no obstacle.
    ASSERT_TRUE(writeFile(scratch, "left over from an earlier run"));

    EXPECT_TRUE(CompactDatabase(database, scratch));
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_LT(QFileInfo(database).size(), before / 4);
    EXPECT_EQ(rowCount(reader), 100); // the other connection reads the compacted content
    db::run(reader, "INSERT INTO Pupils (Name) VALUES ('后来')");
    reader = QSqlDatabase();
    db::closeDatabase("tools-reader");
    EXPECT_EQ(plainRowCount(database), 101);
}

// Another program saving while the database is compacted: the compaction waits its turn in the line of the writers,
// and what the other program saved meanwhile is kept, not undone by a copy made before it.
TEST_F(DatabaseTools, CompactionWaitsItsTurnAndKeepsWhatAnotherConnectionSavedMeanwhile) {
    const QString database = path("Quilldata.mdb");
    const QString scratch = path("QLCompact.MDB");
    makeDatabase(database, 3000, 100);
    ASSERT_FALSE(QFileInfo::exists(database + "-turn"));
    const qint64 before = QFileInfo(database).size();
    setDatabaseToolsLockWait(5000);
    // The other connection, in a thread of its own, holds the lock with a row not yet committed, and commits once the
    // compaction stands in line for the lock (bounded: when it never does, the row is committed late and the
    // compaction fails).
    std::promise<void> holding;
    std::thread holder([&] {
        {
            QSqlDatabase h = db::openDatabase("tools-holder", database);
            db::Transaction transaction(h);
            db::run(h, "INSERT INTO Pupils (Name) VALUES ('保存中')");
            holding.set_value();
            const QDeadlineTimer bound(10000);
            while (!bound.hasExpired() && !QFileInfo::exists(database + "-turn"))
                std::this_thread::yield();
            transaction.commit();
        }
        db::closeDatabase("tools-holder");
    });
    holding.get_future().wait();
    EXPECT_TRUE(CompactDatabase(database, scratch));
    holder.join();
    EXPECT_EQ(plainRowCount(database), 101);
    EXPECT_LT(QFileInfo(database).size(), before / 4);
}

TEST_F(DatabaseTools, CompactionFailsWhileAnotherConnectionWritesAndLeavesTheDatabaseIntact) {
    const QString database = path("Quilldata.mdb");
    const QString scratch = path("QLCompact.MDB");
    makeDatabase(database, 500, 50);
    {
        QSqlDatabase writer = db::openDatabase("tools-writer", database);
        db::run(writer, "BEGIN IMMEDIATE");
        db::run(writer, "INSERT INTO Pupils (Name) VALUES ('未提交')");

        EXPECT_FALSE(CompactDatabase(database, scratch));
        EXPECT_FALSE(QFileInfo::exists(scratch));
        db::run(writer, "COMMIT");
        EXPECT_EQ(rowCount(writer), 51);
    }
    db::closeDatabase("tools-writer");
    EXPECT_EQ(plainRowCount(database), 51);
    // With the lock gone the same compaction succeeds.
    EXPECT_TRUE(CompactDatabase(database, scratch));
    EXPECT_EQ(plainRowCount(database), 51);
    // Not a database, or none at all: nothing to compact.
    EXPECT_FALSE(CompactDatabase(path("missing.mdb"), scratch));
    EXPECT_FALSE(QFileInfo::exists(path("missing.mdb")));
}

TEST_F(DatabaseTools, EmptyProtectedDatabaseOpensWithItsPasswordOnlyAndKeepsItsPlainCopyPrivate) {
    const QString file = path("Out.mdb");
    ASSERT_TRUE(CreateEmptyDatabase(file, "plomvirtus", 0));
    EXPECT_TRUE(isProtectedDatabaseFile(file));
    EXPECT_FALSE(db::isSqliteFile(file));
    {
        ProtectedDatabase p;
        QString error;
        ASSERT_TRUE(p.open("tools-protected", file, "plomvirtus", &error)) << error.toStdString();
        const QString plain = p.database().databaseName();
        EXPECT_NE(QFileInfo(plain).absolutePath(), QFileInfo(file).absolutePath());
        EXPECT_EQ(QFileInfo(plain).permissions() & 0x0077, 0); // no rights for group or others
        EXPECT_EQ(QFile::permissions(QFileInfo(plain).absolutePath()) & 0x0077, 0);
        db::run(p.database(), "CREATE TABLE Pupils (ID INTEGER PRIMARY KEY, Name TEXT)");
        db::run(p.database(), "INSERT INTO Pupils (Name) VALUES ('秘密的名字')");
        ASSERT_TRUE(p.save(&error)) << error.toStdString();
        db::run(p.database(), "INSERT INTO Pupils (Name) VALUES ('unsaved')");
        p.close();
        EXPECT_FALSE(QFileInfo::exists(plain));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(plain).absolutePath()));
    }
    EXPECT_FALSE(readFile(file).contains(QString("秘密的名字").toUtf8()));
    EXPECT_EQ(protectedRowCount(file, "plomvirtus"), 1);
    for (const char* wrong : {"", "Plomvirtus", "plomvirtu"})
        EXPECT_EQ(protectedRowCount(file, wrong), -1) << wrong;

    // An existing target stays as it is unless it may be replaced.
    const QByteArray before = readFile(file);
    EXPECT_FALSE(CreateEmptyDatabase(file, "other", 0));
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(CreateEmptyDatabase(file, "other", 1));
    EXPECT_EQ(protectedRowCount(file, "plomvirtus"), -1);
    ProtectedDatabase fresh;
    ASSERT_TRUE(fresh.open("tools-protected", file, "other"));
    EXPECT_TRUE(db::tableNames(fresh.database()).isEmpty());

    // Without a password the new database is a plain one.
    ASSERT_TRUE(CreateEmptyDatabase(path("Plain.mdb"), "", 0));
    EXPECT_TRUE(db::isSqliteFile(path("Plain.mdb")));
}

TEST_F(DatabaseTools, DamagedProtectedFileDoesNotOpen) {
    const QString file = path("Out.mdb");
    makeDatabase(path("source.mdb"), 20);
    QFile::copy(path("source.mdb"), file);
    ASSERT_TRUE(ChangeDatabasePassword(file, "", "pw"));
    QByteArray bytes = readFile(file);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    ASSERT_TRUE(writeFile(file, bytes));
    ProtectedDatabase p;
    QString error;
    EXPECT_FALSE(p.open("tools-protected", file, "pw", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DatabaseTools, PasswordIsSetChangedAndRemoved) {
    const QString file = path("Out.mdb");
    makeDatabase(file, 30);

    struct Step {
        const char* oldPassword;
        const char* newPassword;
        bool ok;
        const char* opensWith; // nullptr: a plain database
        const char* refused;   // a password that must not open it
    };
    const Step steps[] = {
        {"x", "a", false, nullptr, "x"},                              // a plain database has no old password to give
        {"", "a", true, "a", ""},        {"b", "c", false, "a", "b"}, // wrong old password: nothing changes
        {"", "c", false, "a", "c"},      {"a", "b", true, "b", "a"},  {"b", "", true, nullptr, "b"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.oldPassword) + " -> " + s.newPassword);
        EXPECT_EQ(ChangeDatabasePassword(file, s.oldPassword, s.newPassword), s.ok);
        if (s.opensWith) {
            EXPECT_EQ(protectedRowCount(file, s.opensWith), 30);
            EXPECT_EQ(plainRowCount(file), -1);
        } else {
            EXPECT_EQ(plainRowCount(file), 30);
        }
        EXPECT_EQ(protectedRowCount(file, s.refused), -1);
    }
}

TEST_F(DatabaseTools, PasswordChangeRefusesADatabaseThatIsOpenElsewhere) {
    const QString file = path("Out.mdb");
    makeDatabase(file, 10);
    {
        QSqlDatabase other = db::openDatabase("tools-other", file);
        EXPECT_FALSE(ChangeDatabasePassword(file, "", "pw"));
        EXPECT_EQ(rowCount(other), 10);
    }
    db::closeDatabase("tools-other");
    EXPECT_TRUE(db::isSqliteFile(file));

    ASSERT_TRUE(ChangeDatabasePassword(file, "", "pw"));
    ProtectedDatabase session;
    ASSERT_TRUE(session.open("tools-protected", file, "pw"));
    EXPECT_FALSE(ChangeDatabasePassword(file, "pw", "new"));
    EXPECT_FALSE(CompactDatabaseWithPassword(file, "pw"));
    session.close();
    EXPECT_TRUE(ChangeDatabasePassword(file, "pw", "new"));
}

TEST_F(DatabaseTools, CompactionWithPasswordKeepsThePassword) {
    const QString file = path("Out.mdb");
    makeDatabase(file, 2000, 10);
    ASSERT_TRUE(ChangeDatabasePassword(file, "", "pw"));
    const qint64 before = QFileInfo(file).size();

    EXPECT_FALSE(CompactDatabaseWithPassword(file, "wrong"));
    EXPECT_EQ(QFileInfo(file).size(), before);
    EXPECT_TRUE(CompactDatabaseWithPassword(file, "pw"));
    EXPECT_LT(QFileInfo(file).size(), before / 4);
    EXPECT_EQ(protectedRowCount(file, "pw"), 10);
    EXPECT_EQ(protectedRowCount(file, ""), -1);
}
