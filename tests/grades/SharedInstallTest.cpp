#include "tests/grades/GradesFixture.h"
#include "tests/support/PeerProcess.h"

#include <QFileInfo>

using namespace grades_test;

namespace {

// Markkeep and Rollkeep as two processes of their own on one install folder (their data modules, started and closed
// as the programs start and close). This test program holds no connection while they run.
class SharedInstall : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        setTemplate(data, {{"数学"}});
        examId = createExam();
        QSqlQuery q = db::run(data, "SELECT StudentID FROM " + markkeep::GradeTableNameOf(examId) + " ORDER BY ID");
        while (q.next())
            students << q.value(0).toInt();
        data.close();
        data = QSqlDatabase();
    }

    // Markkeep enters and saves a new score of the next student, round the students again and again; each student's
    // last score is remembered to be checked at the end.
    std::string saveScore(test::PeerProcess& markkeep) {
        sendScore(markkeep);
        return markkeep.answer();
    }
    void sendScore(test::PeerProcess& markkeep) {
        const int student = students.value(scoresSaved % students.size());
        const int score = 60 + scoresSaved++;
        scores.insert(student, score);
        markkeep.send(QString("score %1 %2").arg(student).arg(score));
    }
    std::string saveCode(test::PeerProcess& rollkeep) {
        sendCode(rollkeep);
        return rollkeep.answer();
    }
    void sendCode(test::PeerProcess& rollkeep) {
        codes << QString("saved-%1").arg(codes.size() + 1);
        rollkeep.send("save " + codes.last());
    }
    bool logsPresent() const {
        return QFileInfo::exists(install.dataPath() + "-wal") && QFileInfo::exists(install.dataPath() + "-shm");
    }

    // Every score and every code value written is there, and both databases are whole.
    void expectEverySaveLanded() {
        const QString conn = "shared-install-check";
        {
            QSqlDatabase d = db::openDatabase(conn, install.dataPath());
            EXPECT_EQ(db::scalar(d, "PRAGMA integrity_check").toString(), "ok");
            QMap<int, int> found;
            QSqlQuery q = db::run(d, "SELECT StudentID, \"数学\" FROM " + markkeep::GradeTableNameOf(examId) +
                                         " WHERE \"数学\" IS NOT NULL");
            while (q.next())
                found.insert(q.value(0).toInt(), q.value(1).toInt());
            EXPECT_EQ(found, scores);
            QStringList saved;
            q = db::run(d, "SELECT CodeValue FROM XCodeData WHERE CodeTypeName = 'PeerSaves' ORDER BY CodeValue");
            while (q.next())
                saved << q.value(0).toString();
            QStringList expected = codes;
            expected.sort();
            EXPECT_EQ(saved, expected);
        }
        db::closeDatabase(conn);
        {
            QSqlDatabase s = db::openDatabase(conn, install.systemPath());
            EXPECT_EQ(db::scalar(s, "PRAGMA integrity_check").toString(), "ok");
        }
        db::closeDatabase(conn);
    }

    int examId = 0;
    QList<int> students;
    int scoresSaved = 0;
    QMap<int, int> scores;
    QStringList codes;
};

} // namespace

// Markkeep stays open on an examination and saves scores while Rollkeep starts, logs in, saves and closes again and
// again, both saving at once too. Every save lands and Markkeep's log is never taken from under it.
TEST_F(SharedInstall, ScoresSavedWhileRollkeepStartsSavesAndCloses) {
    ASSERT_GE(students.size(), 2);
    test::PeerProcess markkeep;
    ASSERT_EQ(markkeep.ask("markkeep " + install.dir()), "ok");
    ASSERT_EQ(markkeep.ask("login").substr(0, 2), "ok");
    ASSERT_EQ(markkeep.ask("exam " + QString::number(examId)), "ok");
    ASSERT_EQ(saveScore(markkeep), "ok");
    for (int round = 1; round <= 3; ++round) {
        test::PeerProcess rollkeep;
        ASSERT_EQ(rollkeep.ask("rollkeep " + install.dir()), "ok");
        ASSERT_EQ(rollkeep.ask("login").substr(0, 2), "ok");
        EXPECT_EQ(saveCode(rollkeep), "ok");
        EXPECT_EQ(saveScore(markkeep), "ok");
        // Both save at once.
        sendCode(rollkeep);
        sendScore(markkeep);
        EXPECT_EQ(rollkeep.answer(), "ok");
        EXPECT_EQ(markkeep.answer(), "ok");
        EXPECT_EQ(rollkeep.ask("end"), "ok");
        EXPECT_TRUE(logsPresent()) << "round " << round;
        EXPECT_EQ(saveScore(markkeep), "ok") << "round " << round;
    }
    EXPECT_EQ(markkeep.ask("end"), "ok");
    expectEverySaveLanded();
}

// The other way: Rollkeep stays open while Markkeep starts, saves a score and closes; Rollkeep's later save is seen
// at once by a program started after it.
TEST_F(SharedInstall, RollkeepSavesStayVisibleAfterMarkkeepCloses) {
    test::PeerProcess rollkeep;
    ASSERT_EQ(rollkeep.ask("rollkeep " + install.dir()), "ok");
    ASSERT_EQ(rollkeep.ask("login").substr(0, 2), "ok");
    ASSERT_EQ(saveCode(rollkeep), "ok");
    for (int round = 1; round <= 2; ++round) {
        {
            test::PeerProcess markkeep;
            ASSERT_EQ(markkeep.ask("markkeep " + install.dir()), "ok");
            ASSERT_EQ(markkeep.ask("exam " + QString::number(examId)), "ok");
            EXPECT_EQ(saveScore(markkeep), "ok");
            EXPECT_EQ(markkeep.ask("end"), "ok");
        }
        EXPECT_TRUE(logsPresent()) << "round " << round;
        EXPECT_EQ(saveCode(rollkeep), "ok");
        test::PeerProcess reader;
        ASSERT_EQ(reader.ask("rollkeep " + install.dir()), "ok");
        EXPECT_EQ(reader.ask("end"), "ok");
        expectEverySaveLanded();
    }
    EXPECT_EQ(rollkeep.ask("end"), "ok");
    expectEverySaveLanded();
}
