#include "common/setup/SchemaUpgrade.h"
#include "common/setup/InstalledFiles.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {
// The data database as the schema before text columns had a collation made it (that schema differed from today's
// only in " COLLATE NOCASE"), holding the installed rows and two students whose names differ in letter case.
void writeOlderDataDatabase(const QString& path) {
    QFile::remove(path);
    const QString conn = QStringLiteral("older-schema");
    {
        QSqlDatabase database = db::createDatabase(conn, path);
        ASSERT_TRUE(database.isOpen());
        db::runScript(database, install_setup::installedText("Quilldata.sql").remove(" COLLATE NOCASE"));
        DbQuery command;
        EnsureExtraTables(&command, database);
        db::runScript(database, "BEGIN;\n" + install_setup::installedText("Quilldata-seed.sql") + "\nCOMMIT;");
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'a001', 'Li Ming')");
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'A002', 'WANG FANG')");
        // A deleted last row: its ID is never given again, before the upgrade or after it.
        db::run(database, "INSERT INTO XStudents (ClassID, StudentNo, Name) VALUES (1, 'A003', 'gone')");
        db::run(database, "DELETE FROM XStudents WHERE StudentNo='A003'");
    }
    db::closeDatabase(conn);
}

int count(const QSqlDatabase& database, const QString& sql) {
    return db::scalar(database, sql).toInt();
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
    EXPECT_EQ(schema_upgrade::upgrade(data, schema_upgrade::Schema::Data), 1);
    EXPECT_EQ(
        db::scalar(data, "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)").toString(),
        schemaBefore);
    EXPECT_EQ(count(data, "PRAGMA user_version"), 1);
}
