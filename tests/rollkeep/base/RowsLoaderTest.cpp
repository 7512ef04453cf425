#include "rollkeep/base/RowsLoader.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "tests/support/AllocationProbe.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
