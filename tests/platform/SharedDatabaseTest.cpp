#include "platform/Database.h"
#include "tests/support/PeerProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// What the program holding a connection does with the same file besides: each must leave the locks of its open
// connection in place, or another program's closing takes the database as unused and deletes its log.
struct SideStep {
    const char* name;
    QStringList commands; // %1 is the database's path
};
void PrintTo(const SideStep& step, std::ostream* out) {
    *out << step.name;
}

// A database file with a table Marks (ID, Who), for programs to share.
class SharedFile : public ::testing::Test {
protected:
    void SetUp() override {
        const QString conn = "shared-make";
        {
            QSqlDatabase d = db::createDatabase(conn, path());
            db::run(d, "CREATE TABLE Marks (ID INTEGER PRIMARY KEY, Who TEXT)");
        }
        db::closeDatabase(conn);
    }
    QString path() const { return dir.filePath("Quilldata.mdb"); }
    QTemporaryDir dir;
};

class SharedDatabase : public SharedFile, public ::testing::WithParamInterface<SideStep> {};

} // namespace

// One program holds a connection and writes, and besides opens the same file in one of its ways; the other opens,
// writes and closes its connections (the last one of its process included). Both writes land, the log stays while
// the first program holds its connection, and the holder's next write is seen by everyone.
TEST_P(SharedDatabase, ClosingAnotherProgramsConnectionsKeepsTheHoldersLog) {
    test::PeerProcess holder;
    test::PeerProcess visitor;
    ASSERT_EQ(holder.ask("open held " + path()), "ok");
    ASSERT_EQ(holder.ask("insert held holder-1"), "ok");
    for (const QString& command : GetParam().commands)
        ASSERT_EQ(holder.ask(QString(command).replace("%1", path())).substr(0, 2), "ok") << command.toStdString();

    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(visitor.ask("check " + path()), "ok 1");
        ASSERT_EQ(visitor.ask("open visit " + path()), "ok");
        EXPECT_EQ(visitor.ask(QString("insert visit visitor-%1").arg(round)), "ok");
        EXPECT_EQ(visitor.ask("close visit"), "ok");
        EXPECT_TRUE(QFileInfo::exists(path() + "-wal")) << "round " << round;
        EXPECT_TRUE(QFileInfo::exists(path() + "-shm")) << "round " << round;
    }

    EXPECT_EQ(holder.ask("insert held holder-2"), "ok");
    EXPECT_EQ(holder.ask("count held"), "ok 4");
    ASSERT_EQ(visitor.ask("open visit " + path()), "ok");
    EXPECT_EQ(visitor.ask("count visit"), "ok 4");
    EXPECT_EQ(visitor.ask("close visit"), "ok");
    EXPECT_EQ(holder.ask("close held"), "ok");

    const QString conn = "shared-check";
    {
        QSqlDatabase d = db::openDatabase(conn, path());
        EXPECT_EQ(db::scalar(d, "PRAGMA integrity_check").toString(), "ok");
        QStringList who;
        QSqlQuery q = db::run(d, "SELECT Who FROM Marks ORDER BY ID");
        while (q.next())
            who << q.value(0).toString();
        EXPECT_EQ(who, QStringList({"holder-1", "visitor-1", "visitor-2", "holder-2"}));
    }
    db::closeDatabase(conn);
}

// Two programs write transaction after transaction, each beginning its next as soon as it committed the last; a
// third program's save waits its turn and lands while they still write (they stop when they see it).
TEST_F(SharedFile, ASaveWaitsItsTurnWhileOthersWriteTransactionAfterTransaction) {
    test::PeerProcess first;
    test::PeerProcess second;
    ASSERT_EQ(first.ask("open held " + path()), "ok");
    ASSERT_EQ(second.ask("open held " + path()), "ok");
    first.send("burst held first");
    second.send("burst held second");
    const QString conn = "shared-save";
    {
        QSqlDatabase d = db::openDatabase(conn, path());
        // Reading never waits for a writer; both programs are writing once both have rows.
        const QDeadlineTimer bound(30000);
        while (!bound.hasExpired() &&
               db::scalar(d, "SELECT count(DISTINCT Who) FROM Marks WHERE Who IN ('first','second')").toInt() < 2)
            QThread::yieldCurrentThread();
        ASSERT_FALSE(bound.hasExpired());
        EXPECT_NO_THROW({
            db::Transaction transaction(d);
            db::run(d, "INSERT INTO Marks (Who) VALUES ('stop')");
            transaction.commit();
        });
    }
    db::closeDatabase(conn);
    EXPECT_EQ(first.answer().substr(0, 3), "ok ");
    EXPECT_EQ(second.answer().substr(0, 3), "ok ");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SharedDatabase,
    ::testing::Values(SideStep{"SecondConnection", {"open second %1", "count second", "close second"}},
                      SideStep{"Reopen", {"open second %1", "reopen second", "close second"}},
                      SideStep{"HeaderCheck", {"check %1"}}, SideStep{"ProtectedCheck", {"protected %1"}}),
    [](const ::testing::TestParamInfo<SideStep>& step) { return std::string(step.param.name); });
