#include "rollkeep/base/RowsLoader.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "tests/support/AllocationProbe.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database of its own with a table of keys that sort with ties (and a date column left empty), and one of many
// rows.
class RowsLoaderDb : public ::testing::Test {
protected:
    void SetUp() override {
        const QSqlDatabase file = db::createDatabase(kConnection, dir_.filePath("rows.db"));
        ASSERT_TRUE(file.isOpen());
        db::runScript(file, "CREATE TABLE Keys (ID INTEGER PRIMARY KEY, K TEXT, D DATE);"
                            "INSERT INTO Keys (K) VALUES ('c'), ('a'), ('b'), ('a'), ('c'), ('b'), ('a'), ('d'), "
                            "('b'), ('c'), ('a'), ('d');"
                            "CREATE TABLE Many (ID INTEGER PRIMARY KEY, Name TEXT);"
                            "INSERT INTO Many WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 20000) SELECT i, 'name' || i FROM n;");
    }
    void TearDown() override { db::closeDatabase(kConnection); }

    // A copy of Many with a row of 4 MB of text at the end, for a load that runs out of memory at its last row.
    void addHuge() const {
        db::runScript(QSqlDatabase::database(kConnection, false),
                      "CREATE TABLE Huge AS SELECT * FROM Many;"
                      "INSERT INTO Huge VALUES (20001, hex(zeroblob(2097152)));");
    }

    RowsLoader::Request request(const QString& table, const QString& sortFields, const QString& where = {}) const {
        RowsLoader::Request r;
        r.connection = QSqlDatabase::database(kConnection, false);
        r.databasePath = dir_.filePath("rows.db");
        r.sql = "SELECT * FROM " + table + where;
        r.firstSql = r.sql + " ORDER BY " + sortFields + " LIMIT 2";
        r.firstRows = 2;
        r.sortFields = sortFields;
        return r;
    }

    static constexpr const char* kConnection = "rows-loader-db";
    QTemporaryDir dir_;
};

QList<qlonglong> ids(const DataSet& rows) {
    QList<qlonglong> list;
    for (int r = 0; r < rows.rowCount(); ++r)
        list << rows.value(r, "ID").toLongLong();
    return list;
}

// A select read whole at once and one read in two parts end with the same rows in the same order, ties in the order
// the select gives them.
TEST_F(RowsLoaderDb, RowsReadAtOnceOrInTwoPartsComeInTheSameOrder) {
    const struct {
        int wholeRows;
        bool atOnce;
    } cases[] = {{0, false}, {11, false}, {12, true}, {5000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wholeRows);
        RowsLoader::Request r = request("Keys", "K");
        r.wholeRows = c.wholeRows;
        DataSet rows;
        RowsLoader loader(&rows);
        QSignalSpy finished(&loader, &RowsLoader::finished);
        EXPECT_EQ(loader.start(r), c.atOnce);
        EXPECT_EQ(loader.loading(), !c.atOnce);
        EXPECT_EQ(rows.rowCount(), c.atOnce ? 12 : 2);
        loader.finish();
        EXPECT_EQ(finished.size(), c.atOnce ? 0 : 1);
        EXPECT_EQ(ids(rows), QList<qlonglong>({2, 4, 7, 11, 3, 6, 9, 1, 5, 10, 8, 12}));
        // Both ways take the columns' kinds from their declarations, also where no value tells (D holds nulls).
        EXPECT_EQ(rows.column(1).type, DataSet::Type::Text);
        EXPECT_EQ(rows.column(2).type, DataSet::Type::Date);
    }
}

// A load that is dropped (its first part held every row, or its worker failed) after its worker took the memory of
// earlier loads leaves that memory to the next large load.
TEST_F(RowsLoaderDb, ADroppedLoadLeavesTheMemoryOfEarlierLoadsToTheNext) {
    addHuge();
    const RowsLoader::Request large = request("Many", "ID");
    RowsLoader::Request small = request("Many", "ID", " WHERE ID <= 3");
    small.firstRows = 200;
    small.firstSql = small.sql + " ORDER BY ID LIMIT 200";
    DataSet rows;
    RowsLoader loader(&rows);
    for (int load = 0; load < 2; ++load) {
        ASSERT_FALSE(loader.start(large));
        loader.finish();
    }
    ASSERT_TRUE(loader.start(small));
    EXPECT_EQ(rows.rowCount(), 3);
    {
        // The worker fills its rows into the memory kept and fails at the last one.
        QSignalSpy failed(&loader, &RowsLoader::failed);
        AllocationProbe outOfMemory(1 << 20);
        ASSERT_FALSE(loader.start(request("Huge", "ID")));
        loader.finish();
        ASSERT_EQ(failed.size(), 1);
    }
    {
        AllocationProbe probe;
        ASSERT_FALSE(loader.start(large));
        loader.finish();
        EXPECT_LT(probe.largest(), size_t(8 * 20000)); // an integer column of that many rows takes 8 bytes a row
    }
    ASSERT_EQ(rows.rowCount(), 20000);
    EXPECT_EQ(rows.value(19999, "Name"), QVariant(QString("name20000")));
}

// Whichever thread comes first to the memory kept, the next large load finds it again: after a first load whose worker
// failed when no memory was kept yet, and after a load dropped once its worker had filled its rows into the memory
// kept.
TEST_F(RowsLoaderDb, TheMemoryADroppedLoadsWorkerFilledGoesToTheNextLoad) {
    addHuge();
    DataSet rows;
    RowsLoader loader(&rows);
    const auto loadWithoutFreshMemory = [&] {
        AllocationProbe probe;
        ASSERT_FALSE(loader.start(request("Many", "ID")));
        loader.finish();
        EXPECT_LT(probe.largest(), size_t(8 * 20000)); // an integer column of that many rows takes 8 bytes a row
        EXPECT_EQ(rows.rowCount(), 20000);
    };
    {
        // The worker fills its rows into fresh memory and fails at the last one; the first part is small.
        QSignalSpy failed(&loader, &RowsLoader::failed);
        AllocationProbe outOfMemory(1 << 20);
        ASSERT_FALSE(loader.start(request("Huge", "ID")));
        loader.finish();
        ASSERT_EQ(failed.size(), 1);
    }
    loadWithoutFreshMemory();
    // The rows shown go; the next load's first part holds every row but is slow to read, so its worker has filled
    // its rows into their memory by the time the load is dropped.
    rows.emptyRows();
    RowsLoader::Request small = request("Many", "ID", " WHERE ID <= 3");
    small.firstRows = 200;
    small.firstSql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) " + small.sql +
                     " AND (SELECT max(i) FROM n) > 0 ORDER BY ID LIMIT 200";
    ASSERT_TRUE(loader.start(small));
    EXPECT_EQ(rows.rowCount(), 3);
    loadWithoutFreshMemory();
}

// Memory running out while the worker reads every row is the load's failure, as a database error is: the loader
// reports it and the dataset keeps its first part, and the program goes on.
TEST(RowsLoader, AWorkerThatRunsOutOfMemoryFailsTheLoad) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.db");
    {
        const QSqlDatabase file = db::createDatabase("rows-loader-test", path);
        ASSERT_TRUE(file.isOpen());
        db::run(file, "CREATE TABLE t (ID INTEGER PRIMARY KEY, Note TEXT)");
        db::run(file, "INSERT INTO t VALUES (1, 'short')");
        db::run(file, "INSERT INTO t VALUES (2, hex(zeroblob(2097152)))"); // 4 MB of text
    }
    RowsLoader::Request request;
    request.connection = QSqlDatabase::database("rows-loader-test", false);
    request.databasePath = path;
    request.sql = "SELECT ID, Note FROM t";
    request.firstSql = "SELECT ID, Note FROM t ORDER BY ID LIMIT 1";
    request.firstRows = 1;
    request.sortFields = "ID";

    DataSet rows;
    {
        RowsLoader loader(&rows);
        QSignalSpy failed(&loader, &RowsLoader::failed);
        QSignalSpy finished(&loader, &RowsLoader::finished);
        {
            AllocationProbe outOfMemory(1 << 20);
            ASSERT_FALSE(loader.start(request));
            loader.finish();
        }
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), "std::bad_alloc");
        EXPECT_EQ(finished.size(), 0);
        EXPECT_FALSE(loader.loading());
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, "Note"), QVariant(QString("short")));
    }
    request.connection = QSqlDatabase();
    db::closeDatabase("rows-loader-test");
}

} // namespace
