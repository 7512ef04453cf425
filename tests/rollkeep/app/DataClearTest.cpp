/*
 * Tests the main window's data-clear command (the "CustomItem26" action) on a filled install. Each
 * test builds a Bench, which fills the data database, snapshots each table's row count and the
 * system database's user count, and only then creates the data module and main window.
 * Bench::clear scripts the answers to the message boxes and triggers the command. The tests then
 * check the boxes shown, in order (the first question, the keep-structure question, then a
 * result), and compare the row counts with the snapshot. A clear that is refused, fails or is
 * answered No must leave every count as it was and restore the cursor.
 */
#include "platform/Dialogs.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/HeldForTheWork.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QSqlQuery>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

const QString kQuestion = "如果您没有备份数据，数据清空以后将不能恢复！\r\r您真的要清空数据吗？";
const QString kKeepQuestion = "是否保留班级机构数据？";
const QString kDone = "学籍数据已全部清空！";
const QString kFailed = "在清空数据过程中发生错误，系统有可能不能正常使用，请恢复以前的数据备份！";

using Counts = QMap<QString, int>;

// Counts keyed by table name in a QMap, so comparing two snapshots ignores order but fails if any
// table appears, disappears or changes its count.
Counts rowCounts(const QSqlDatabase& d) {
    Counts counts;
    for (const QString& table : db::tableNames(d, false))
        counts[table] = db::scalar(d, "SELECT count(*) FROM " + db::quoteName(table)).toInt();
    return counts;
}

// A data database with rows everywhere: the sample district, two examinations with their score tables,
// template and examination subjects, and a row in every table that has none yet, including a table whose
// name begins with "B9" and one beginning with "V".
void fill(QSqlDatabase d) {
    // One score table per examination. Examination 2 stores its table name in lower case, so the
    // clear must match names regardless of letter case.
    test::SampleDistrict::create(d);
    for (int exam : {1, 2}) {
        const QString table = QString("CGradeScore%1").arg(exam);
        db::run(d, QString("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, StudentID INTEGER, Score REAL)").arg(table));
        db::run(d, QString("INSERT INTO %1 (StudentID, Score) VALUES (1, 90)").arg(table));
        // The second examination names its table in other letter case.
        test::insertRow(d, "CExam",
                        {{"ID", exam},
                         {"ExamName", QString("期中%1").arg(exam)},
                         {"GradeTableName", exam == 1 ? table : table.toLower()}});
    }
    // Five subject rows, two of them with ExamID -1. The clear test expects exactly those two to
    // survive and none with another ExamID.
    for (int examId : {-1, -1, 1, 2, 2})
        test::insertRow(d, "CSubjects", {{"ExamID", examId}, {"SubjectName_c", "语文"}});
    // These tables are created before the loop below, so they also get a row. The clear test then
    // expects their counts to be kept.
    db::run(d, "CREATE TABLE B9Notes (Note TEXT)");
    db::run(d, "CREATE TABLE VLegacy (Note TEXT)");
    // Every table that is still empty gets one default row, so a table the clear empties shows a
    // drop from at least one row.
    for (const QString& table : db::tableNames(d, false))
        if (db::scalar(d, "SELECT count(*) FROM " + db::quoteName(table)).toInt() == 0)
            db::run(d, "INSERT INTO " + db::quoteName(table) + " DEFAULT VALUES");
}

// A filled install folder with Rollkeep's data module and main window over it.
struct Bench {
    // The snapshot is taken after fill and before the data module and window exist, so it holds
    // the filled data alone.
    Bench() {
        fill(t.data());
        before = rowCounts(t.data());
        users = db::scalar(t.system(), "SELECT count(*) FROM LUsers").toInt();
        dml = t.createDml();
        window = std::make_unique<TLMainF>();
    }
    // dialog_script::clear resets the record of shown boxes, so each call's boxes are counted on
    // their own. The second answer goes to the keep-structure question and is not reached when the
    // first answer is No.
    void clear(QMessageBox::StandardButton first, QMessageBox::StandardButton second = QMessageBox::No) {
        dialog_script::clear();
        dialog_script::pushAnswer(first);
        dialog_script::pushAnswer(second);
        window->findChild<QAction*>("CustomItem26")->trigger();
    }

    // Declared first, so the install exists before the constructor body runs. Members are
    // destroyed in reverse order, so the window and the data module go before the install.
    TestInstall t;
    Counts before;
    int users = 0;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    std::unique_ptr<TLMainF> window;
};

} // namespace

// Each pass builds a fresh Bench, so the keep and no-keep runs do not see each other's clear.
TEST(DataClear, EmptiesTheDataButKeepsDictionaryCodesTemplatesAndStructure) {
    for (bool keepStructure : {true, false}) {
        SCOPED_TRACE(keepStructure ? "keeping the structure" : "without the structure");
        Bench b;
        ASSERT_GT(b.before.value("XStudents"), 0);
        ASSERT_GT(b.before.value("XStudentNoRole"), 0);
        // Counted before the clear. When the structure is not kept, XClassStru should hold exactly
        // these top nodes afterwards.
        const int topNodes = db::scalar(b.t.data(), "SELECT count(*) FROM XClassStru WHERE CodeKind=-2").toInt();
        b.clear(QMessageBox::Yes, keepStructure ? QMessageBox::Yes : QMessageBox::No);

        const auto& boxes = dialog_script::shownBoxes();
        ASSERT_EQ(boxes.size(), 3);
        EXPECT_EQ(boxes[0].text, kQuestion);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(boxes[1].text, kKeepQuestion);
        EXPECT_EQ(boxes[2].text, kDone);
        for (const auto& box : boxes) {
            EXPECT_EQ(box.title, "提示");
            EXPECT_EQ(box.icon, MsgIcon::Information);
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // The expected counts are derived from the snapshot. Score tables are left out because
        // they are dropped. The listed tables keep their counts, CSubjects keeps its two ExamID -1
        // rows, and all other tables go to 0. XClassStru and XStudentNoRole keep their counts only
        // when the structure is kept.
        Counts expected;
        for (auto it = b.before.begin(); it != b.before.end(); ++it) {
            const QString& table = it.key();
            if (table.startsWith("CGradeScore"))
                continue; // dropped
            int rows = 0;
            if (QStringList({"XDataDict", "XCodeData", "XStateSet", "B9Notes", "VLegacy"}).contains(table))
                rows = it.value();
            else if (table == "CSubjects")
                rows = 2;
            else if (table == "XClassStru")
                rows = keepStructure ? it.value() : topNodes;
            else if (table == "XStudentNoRole")
                rows = keepStructure ? it.value() : 0;
            expected[table] = rows;
        }
        EXPECT_EQ(rowCounts(b.t.data()), expected);
        EXPECT_EQ(db::scalar(b.t.data(), "SELECT count(*) FROM CSubjects WHERE ExamID<>-1").toInt(), 0);
        EXPECT_TRUE(db::tableExists(b.t.data(), "VHealth")); // views stay
        EXPECT_EQ(db::scalar(b.t.system(), "SELECT count(*) FROM LUsers").toInt(), b.users);
    }
}

TEST(DataClear, NoAtTheFirstQuestionChangesNothing) {
    Bench b;
    b.clear(QMessageBox::No);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(rowCounts(b.t.data()), b.before);
}

// Each case makes one step of the clear fail. After it, the counts and tables must match the
// snapshot, so no earlier step's work may remain. The cause must reach the error log.
TEST(DataClear, AFailingStatementChangesNothing) {
    struct Case {
        const char* what;
        const char* arrange;
        const char* cause; // as logged
    };
    const Case cases[] = {
        {"a delete refused",
         "CREATE TRIGGER NoDelete BEFORE DELETE ON XToSchool BEGIN SELECT RAISE(ABORT, 'no refusal'); END",
         "no refusal"},
        {"an examination names a table that is no score table",
         "UPDATE CExam SET GradeTableName='XDataDict' WHERE ID=2", "no such score table: XDataDict"},
        {"an examination names a view", "UPDATE CExam SET GradeTableName='VHealth' WHERE ID=2",
         "no such score table: VHealth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        // This runs after the snapshot, but a trigger or an UPDATE of one CExam row changes no row
        // count, so the snapshot still applies.
        db::run(b.t.data(), c.arrange);
        b.clear(QMessageBox::Yes, QMessageBox::No);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 3);
        EXPECT_EQ(dialog_script::shownBoxes()[2].text, kFailed);
        EXPECT_EQ(dialog_script::shownBoxes()[2].icon, MsgIcon::Information);
        const QString logged = b.t.logText();
        EXPECT_TRUE(logged.contains("[TLMainF] " + kFailed + " -- cause: DbError: ") && logged.contains(c.cause))
            << logged.toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(rowCounts(b.t.data()), b.before);
        EXPECT_TRUE(db::tableExists(b.t.data(), "CGradeScore1"));
        EXPECT_TRUE(db::tableExists(b.t.data(), "CGradeScore2"));
        EXPECT_TRUE(db::tableExists(b.t.data(), "XDataDict"));
    }
}

// A backup restored without one examination's score table: that examination has nothing to drop, and the clear
// goes on with the others.
TEST(DataClear, AnExaminationWhoseScoreTableIsGoneDoesNotStopTheClear) {
    // Examination 2's score table is missing. The clear still reports success, drops the other
    // score table and empties CExam.
    Bench b;
    db::run(b.t.data(), "DROP TABLE CGradeScore2");
    b.clear(QMessageBox::Yes, QMessageBox::Yes);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 3);
    EXPECT_EQ(dialog_script::shownBoxes()[2].text, kDone);
    EXPECT_FALSE(db::tableExists(b.t.data(), "CGradeScore1"));
    EXPECT_EQ(db::scalar(b.t.data(), "SELECT count(*) FROM CExam").toInt(), 0);
    EXPECT_EQ(db::scalar(b.t.data(), "SELECT count(*) FROM XStudents").toInt(), 0);
}

// While another program has the data open the clear is refused after its questions, naming it, and nothing is
// cleared; once it has ended the clear goes ahead.
TEST(DataClear, IsRefusedWhileAnotherProgramHasTheDataOpen) {
    // The inner block ends the peer before the second clear, which must then succeed.
    Bench b;
    {
        test::PeerProcess markkeep;
        ASSERT_EQ(markkeep.ask("markkeep " + b.t.dir()), "ok");
        b.clear(QMessageBox::Yes, QMessageBox::Yes);
        const auto& boxes = dialog_script::shownBoxes();
        ASSERT_EQ(boxes.size(), 3);
        // The refusal names the other program by its process id.
        EXPECT_TRUE(boxes[2].text.startsWith("其他程序正在使用用户数据库，不能清空数据！") &&
                    boxes[2].text.contains(QString("，进程 %1）").arg(markkeep.processId())))
            << boxes[2].text.toStdString();
        EXPECT_EQ(boxes[2].icon, MsgIcon::Information);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(rowCounts(b.t.data()), b.before);
        EXPECT_EQ(markkeep.ask("end"), "ok");
    }
    b.clear(QMessageBox::Yes, QMessageBox::Yes);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 3);
    EXPECT_EQ(dialog_script::shownBoxes()[2].text, kDone);
}

// The data is held to the clear alone for its work only: at each of its boxes, both questions and the result, another
// program can start on the data (a start kept waiting would give up within the peer's shortened limit).
TEST(DataClear, HoldsTheDataToItselfOnlyForTheWork) {
    // Three answers are given, Yes, No and Ok, one per box including the final result box. At each
    // box the helper checks that another program can start on the data.
    Bench b;
    test::expectOthersStartAtEachBox(b.window->findChild<QAction*>("CustomItem26"), "markkeep", b.t.dir(),
                                     {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok});
    const auto& boxes = dialog_script::shownBoxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1].text, kKeepQuestion);
    EXPECT_EQ(boxes[2].text, kDone);
    EXPECT_EQ(db::scalar(b.t.data(), "SELECT count(*) FROM XStudents").toInt(), 0);
}
