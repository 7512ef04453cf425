#include "common/setup/SchemaUpgrade.h"
#include "common/setup/InstalledFiles.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

using test::TestInstall;

namespace {
// The sign-up and health tables with their indexes, as the start-up made them before their text columns had a
// collation.
QStringList startupTablesWithoutCollations() {
    const QString conn = QStringLiteral("startup-tables");
    QStringList statements;
    {
        QSqlDatabase made = db::createDatabase(conn, QStringLiteral(":memory:"));
        DbQuery command;
        EnsureExtraTables(&command, made);
        QSqlQuery rows = db::run(made, "SELECT sql FROM sqlite_master WHERE type IN ('table','index') AND "
                                       "name NOT LIKE 'sqlite_%' ORDER BY type DESC, rowid");
        while (rows.next())
            statements << rows.value(0).toString().remove(" COLLATE NOCASE");
    }
    db::closeDatabase(conn);
    return statements;
}

// The data database as an earlier version made it, holding the installed rows, students whose numbers differ in
// letter case, and rows in the sign-up and health tables. Version 0 had no collation on any text column (that schema
// differed from today's only in " COLLATE NOCASE"); version 1 had it on the installed tables only.
void writeOlderDataDatabase(const QString& path, int version = 0) {
    QFile::remove(path);
    const QString conn = QStringLiteral("older-schema");
    {
        QSqlDatabase database = db::createDatabase(conn, path);
        ASSERT_TRUE(database.isOpen());
        QString installed = install_setup::installedText("Quilldata.sql");
        db::runScript(database, version == 0 ? installed.remove(" COLLATE NOCASE") : installed);
        for (const QString& statement : startupTablesWithoutCollations())
            db::run(database, statement);
        DbQuery command;
        EnsureExtraTables(&command, database); // the views
        db::runScript(database, "BEGIN;\n" + install_setup::installedText("Quilldata-seed.sql") + "\nCOMMIT;");
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'a001', 'Li Ming')");
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'A002', 'WANG FANG')");
        // A deleted last row: its ID is never given again, before the upgrade or after it.
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'A003', 'gone')");
        db::run(database, "DELETE FROM XStudents WHERE StudentNo='A003'");
        db::run(database, "INSERT INTO ZSign (SignName) VALUES ('Spring')");
        db::run(database, "INSERT INTO ZSignTable (SignID, ClassID, StudentNo, Name, Sex) "
                          "VALUES (1, 1, 'a001', 'Li Ming', 'M'), (1, 1, 'A002', 'WANG FANG', 'F')");
        db::run(database, "INSERT INTO XSign_Up (StudentID, Year1_UpTerm) VALUES (1, 'Good')");
        db::run(database, "INSERT INTO XHealth (StudentID, AcademicYear, Term) VALUES (1, '2025-2026', 'Up')");
        db::run(database, "INSERT INTO XHealth (StudentID, AcademicYear, Term) VALUES (2, 'gone', 'gone')");
        db::run(database, "DELETE FROM XHealth WHERE Term='gone'");
        db::run(database, QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    db::closeDatabase(conn);
}

int count(const QSqlDatabase& database, const QString& sql) {
    return db::scalar(database, sql).toInt();
}

// The collation of every column of the sign-up and health tables, as "table.column=COLLATION".
QStringList startupTablesCollations(const QSqlDatabase& database) {
    QStringList result;
    for (const char* table : {"ZSign", "ZSignTable", "XSign_Up", "XHealth"}) {
        for (const QString& column : db::columnNames(database, table)) {
            const char* collation = nullptr;
            sqlite3_table_column_metadata(db::handle(database), "main", table, column.toUtf8().constData(), nullptr,
                                          &collation, nullptr, nullptr, nullptr);
            result << QStringLiteral("%1.%2=%3").arg(table, column, collation);
        }
    }
    return result;
}

// The files beside the data database whose names begin like the copies kept before an upgrade.
QStringList copyFiles(const TestInstall& t) {
    return QDir(t.path("Datas")).entryList({"Quilldata.mdb.v*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The copy of the version-0 database is whole: alone (no journal or unfinished copy beside it), for the owner and
// group only, and holding the database as it was.
void expectWholeCopy(const TestInstall& t) {
    EXPECT_EQ(copyFiles(t), QStringList{"Quilldata.mdb.v0.bak"});
    const QString copy = t.dataPath() + ".v0.bak";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u);
    const QString conn = QStringLiteral("kept-copy");
    {
        QSqlDatabase kept = db::openDatabase(conn, copy);
        EXPECT_EQ(db::scalar(kept, "PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(count(kept, "PRAGMA user_version"), 0);
        EXPECT_EQ(count(kept, "SELECT count(*) FROM XStudents"), 2);
    }
    db::closeDatabase(conn);
}

// Starts Rollkeep on the install in a process of its own and holds it there once its copy of the database is under
// way, with the upgrade's turn.
void startHeldWhileCopying(test::PeerProcess& rollkeep, const TestInstall& t) {
    ASSERT_EQ(rollkeep.ask("hold-backups"), "ok");
    rollkeep.send("rollkeep " + t.dir());
    ASSERT_EQ(rollkeep.answer(), "held");
}

} // namespace

TEST(SchemaUpgrade, OlderDataDatabaseGetsCollationsOnceAndKeepsRowsIndexesViewsAndIds) {
    TestInstall t;
    writeOlderDataDatabase(t.dataPath());
    int rows = 0, indexes = 0, views = 0, lastId = 0;
    {
        QSqlDatabase older = t.data();
        EXPECT_EQ(count(older, "SELECT count(*) FROM XStudents WHERE StudentNo='A001'"), 0);
        rows = count(older, "SELECT (SELECT count(*) FROM XStudents) + (SELECT count(*) FROM XCodeData) + "
                            "(SELECT count(*) FROM XDataDict)");
        indexes = count(older, "SELECT count(*) FROM sqlite_master WHERE type='index'");
        views = count(older, "SELECT count(*) FROM sqlite_master WHERE type='view'");
        lastId = count(older, "SELECT seq FROM sqlite_sequence WHERE name='XStudents'");
        ASSERT_GT(views, 0);
    }

    auto dml = t.createDml(); // the start-up upgrades both databases
    const QSqlDatabase data = t.data();
    EXPECT_EQ(count(data, "PRAGMA user_version"), schema_upgrade::currentVersion(schema_upgrade::Schema::Data));
    EXPECT_EQ(count(t.system(), "PRAGMA user_version"), schema_upgrade::currentVersion(schema_upgrade::Schema::System));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE StudentNo='a002' AND Name='wang fang'"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE StudentNo='A001'"), 1);
    EXPECT_EQ(count(data, "SELECT (SELECT count(*) FROM XStudents) + (SELECT count(*) FROM XCodeData) + "
                          "(SELECT count(*) FROM XDataDict)"),
              rows);
    EXPECT_EQ(count(data, "SELECT count(*) FROM sqlite_master WHERE type='index'"), indexes);
    EXPECT_EQ(count(data, "SELECT count(*) FROM sqlite_master WHERE type='view'"), views);
    EXPECT_EQ(count(data, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'quillmark_upgrade_%'"), 0);
    EXPECT_EQ(db::scalar(data, "PRAGMA integrity_check").toString(), "ok");
    db::run(data, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'A004', 'new')");
    EXPECT_EQ(count(data, "SELECT ID FROM XStudents WHERE StudentNo='A004'"), lastId + 1);

    // The database as it was is kept beside it.
    const QString copy = t.dataPath() + ".v0.bak";
    ASSERT_TRUE(QFileInfo::exists(copy));
    {
        const QString conn = QStringLiteral("kept-copy");
        {
            QSqlDatabase kept = db::openDatabase(conn, copy);
            EXPECT_EQ(count(kept, "PRAGMA user_version"), 0);
            EXPECT_EQ(count(kept, "SELECT count(*) FROM XStudents WHERE StudentNo='A001'"), 0);
        }
        db::closeDatabase(conn);
    }

    // Up to date: a second start runs no step.
    EXPECT_EQ(schema_upgrade::upgrade(data, schema_upgrade::Schema::Data), 0);
}

TEST(SchemaUpgrade, FolderMadeWithCollationsButNoVersionIsOnlyMarked) {
    TestInstall t;
    const QSqlDatabase data = t.data();
    db::run(data, "PRAGMA user_version = 0");
    const QString schemaBefore =
        db::scalar(data, "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)").toString();
    const int current = schema_upgrade::currentVersion(schema_upgrade::Schema::Data);
    EXPECT_EQ(schema_upgrade::upgrade(data, schema_upgrade::Schema::Data), current);
    EXPECT_EQ(
        db::scalar(data, "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)").toString(),
        schemaBefore);
    EXPECT_EQ(count(data, "PRAGMA user_version"), current);
}

TEST(SchemaUpgrade, StartKilledWhileCopyingLeavesNoHalfCopyAndTheNextStartMakesAWholeOne) {
    TestInstall t;
    writeOlderDataDatabase(t.dataPath());
    {
        // Rollkeep starts in a process of its own and is killed once its copy of the database is under way.
        test::PeerProcess rollkeep;
        ASSERT_NO_FATAL_FAILURE(startHeldWhileCopying(rollkeep, t));
        const QString unfinished = QStringLiteral("Quilldata.mdb.v0.bak.~quillmark-%1-").arg(rollkeep.processId());
        rollkeep.kill();
        const QStringList left = copyFiles(t);
        ASSERT_FALSE(left.isEmpty());
        for (const QString& name : left)
            EXPECT_TRUE(name.startsWith(unfinished)) << name.toStdString();
    }
    EXPECT_EQ(count(t.data(), "PRAGMA user_version"), 0);
    EXPECT_EQ(db::scalar(t.data(), "PRAGMA integrity_check").toString(), "ok");

    // The next start removes what the killed one left, keeps a whole copy and upgrades.
    auto dml = t.createDml();
    EXPECT_EQ(count(t.data(), "PRAGMA user_version"), schema_upgrade::currentVersion(schema_upgrade::Schema::Data));
    expectWholeCopy(t);
}

// Two starts upgrading one install at once take turns: the second waits while the first copies and upgrades, and
// then finds the database up to date, so it neither copies nor runs a step.
TEST(SchemaUpgrade, TwoStartsUpgradeOneAtATime) {
    TestInstall t;
    writeOlderDataDatabase(t.dataPath());
    test::PeerProcess first;
    ASSERT_NO_FATAL_FAILURE(startHeldWhileCopying(first, t));

    std::atomic<int> stepsRun{-1};
    std::atomic<bool> waiting{false};
    std::thread second([&t, &stepsRun, &waiting] {
        const QString conn = QStringLiteral("second-start");
        {
            const QSqlDatabase data = db::openDatabase(conn, t.dataPath());
            stepsRun = schema_upgrade::upgrade(data, schema_upgrade::Schema::Data, [&waiting] { waiting = true; });
        }
        db::closeDatabase(conn);
    });
    EXPECT_TRUE(test::waitFor([&waiting] { return waiting.load(); }));
    EXPECT_EQ(stepsRun, -1);
    // The first start's upgrade is done when it ends.
    db::run(
        t.data(),
        QStringLiteral("PRAGMA user_version = %1").arg(schema_upgrade::currentVersion(schema_upgrade::Schema::Data)));
    first.kill();
    second.join();
    EXPECT_EQ(stepsRun, 0);
    EXPECT_FALSE(QFileInfo::exists(t.dataPath() + ".v0.bak"));
}

TEST(SchemaUpgrade, CopyCutOffUnderItsOwnNameIsMadeAgain) {
    // What a start killed while writing the copy straight under its own name left behind.
    struct Case {
        const char* what;
        bool halfWritten;
        bool journal;
    };
    for (const Case& c :
         {Case{"half written, its journal beside it", true, true}, Case{"half written, no journal", true, false},
          Case{"empty, its journal beside it", false, true}, Case{"empty", false, false}}) {
        SCOPED_TRACE(c.what);
        TestInstall t;
        writeOlderDataDatabase(t.dataPath());
        const QString copy = t.dataPath() + ".v0.bak";
        const QString scratch = t.path("Temp/whole.mdb");
        db::run(t.data(), "VACUUM INTO :copy", {{"copy", scratch}});
        QFile whole(scratch);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(copy);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        if (c.halfWritten)
            cut.write(whole.read(whole.size() / 2));
        cut.close();
        if (c.journal) {
            QFile journal(copy + "-journal");
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write(whole.read(4096));
        }

        auto dml = t.createDml();
        EXPECT_EQ(count(t.data(), "PRAGMA user_version"), schema_upgrade::currentVersion(schema_upgrade::Schema::Data));
        expectWholeCopy(t);
    }
}

TEST(SchemaUpgrade, EarlierInstallsGetCollationsOnTheStartupTablesAndBothProgramsOpenThem) {
    TestInstall fresh;
    const QStringList wanted = startupTablesCollations(fresh.data());
    ASSERT_TRUE(wanted.contains("ZSignTable.StudentNo=NOCASE"));
    ASSERT_TRUE(wanted.contains("XHealth.StudentID=BINARY"));
    const QString rows = "SELECT (SELECT count(*) FROM ZSign) || ',' || (SELECT count(*) FROM ZSignTable) || ',' || "
                         "(SELECT count(*) FROM XSign_Up) || ',' || (SELECT count(*) FROM XHealth)";
    const QString objects = "SELECT group_concat(type || ' ' || name, ',') FROM "
                            "(SELECT type, name FROM sqlite_master WHERE tbl_name IN ('ZSign','ZSignTable','XSign_Up',"
                            "'XHealth','VHealth','VSign_Up') ORDER BY type, name)";
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        TestInstall t;
        writeOlderDataDatabase(t.dataPath(), version);
        const QString rowsBefore = db::scalar(t.data(), rows).toString();
        ASSERT_NE(startupTablesCollations(t.data()), wanted);
        EXPECT_EQ(count(t.data(), "SELECT count(*) FROM ZSignTable WHERE StudentNo='A001'"), 0);

        auto dml = t.createDml();
        const QSqlDatabase data = t.data();
        EXPECT_EQ(count(data, "PRAGMA user_version"), schema_upgrade::currentVersion(schema_upgrade::Schema::Data));
        EXPECT_EQ(startupTablesCollations(data), wanted);
        EXPECT_EQ(db::scalar(data, rows).toString(), rowsBefore);
        EXPECT_EQ(db::scalar(data, objects).toString(), db::scalar(fresh.data(), objects).toString());
        EXPECT_EQ(db::scalar(data, "PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(count(data, "SELECT count(*) FROM ZSignTable WHERE StudentNo='A001' AND Name='li ming'"), 1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM VHealth WHERE Term='UP' AND StuName='LI MING'"), 1);
        db::run(data, "INSERT INTO XHealth (StudentID, Term) VALUES (2, 'Down')");
        EXPECT_EQ(count(data, "SELECT max(ID) FROM XHealth"), 3);
        EXPECT_TRUE(QFileInfo::exists(t.dataPath() + QStringLiteral(".v%1.bak").arg(version)));

        // Markkeep, in a process of its own, opens the upgraded install too.
        test::PeerProcess markkeep;
        EXPECT_EQ(markkeep.ask("markkeep " + t.dir()), "ok");
    }
}
