/*
 * Tests examination storage against the fixture's sample district. Creating an examination writes
 * its CExam row, copies the template subjects (ExamID -1) in SubjectIndex order, adds teacher rows
 * per class and builds a score table. A failure while creating leaves neither rows nor schema
 * changes. Score edits go through a working table: CreateWorkingTable copies the score table,
 * ComputeScores fills computed subjects inside one unit, and SaveWorkingTable swaps the copy back.
 * Until a save, the score table is unchanged. Name lookup, deletion, cleanup of other programs'
 * working tables and reading many rows in parts are covered too.
 */
#include "grades/ExamStore.h"
#include "platform/DataSet.h"
#include "tests/grades/GradesFixture.h"

#include <unistd.h>

using namespace grades;
using namespace grades_test;

namespace {

class ExamStore : public GradesTest {};

} // namespace

TEST_F(ExamStore, CreationMakesEveryRow) {
    setTemplate(data, {{"数学"}, {"语文"}, {"品德", 1}});
    // The template's order is its SubjectIndex, not its row order.
    db::run(data, "UPDATE CSubjects SET SubjectIndex = 5 - SubjectIndex WHERE ExamID = -1");
    // A student whose State is this new code row is left out of the score table; the expected list
    // below drops studentsA1[0] for that reason.
    const int other = test::insertRow(
        data, "XCodeData", {{"CodeTypeName", QString::fromUtf8("学生状态")}, {"CodeValue", QString::fromUtf8("休学")}});
    db::run(data, "UPDATE XStudents SET State = :S WHERE ID = :ID", {{"S", other}, {"ID", district.studentsA1[0]}});

    // A school and one of its classes listed together: each student still once; the other school is left out.
    const int id = createExam(QString::fromUtf8("期中考试"), {"010", "01000"});
    const QString table = markkeep::GradeTableNameOf(id);
    EXPECT_EQ(rowsOf(data, "SELECT ExamName, GradeTableName, ExamOvered FROM CExam WHERE ID=:ID", {{"ID", id}}),
              QStringList{QString::fromUtf8("期中考试|") + table + "|0"});
    // Subjects are copied in template SubjectIndex order, so ID order follows the index. For
    // example, 数学 had index 0 and becomes 5 - 0 = 5, so it comes last.
    EXPECT_EQ(
        rowsOf(data, "SELECT SubjectIndex, SubjectName_c FROM CSubjects WHERE ExamID=:ID ORDER BY ID", {{"ID", id}}),
        QStringList({QString::fromUtf8("3|品德"), QString::fromUtf8("4|语文"), QString::fromUtf8("5|数学")}));
    // Every class of the database: the head-teacher row and one per subject.
    EXPECT_EQ(
        db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID=:ID AND SubjectID=-1", {{"ID", id}}).toInt(), 3);
    // Three classes with a head-teacher row plus three subject rows each: 3 × (1 + 3) = 12.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID=:ID", {{"ID", id}}).toInt(), 12);
    // The fixed columns come first, then one column per subject in SubjectIndex order.
    EXPECT_EQ(db::columnNames(data, table),
              QStringList({"ID", "StudentID", "ClassID", "Name", "StudentNo", "ExamNumber", "State",
                           QString::fromUtf8("品德"), QString::fromUtf8("语文"), QString::fromUtf8("数学")}));
    QStringList expected;
    for (int s : district.studentsA1.mid(1) + district.studentsA2)
        expected << QString::number(s);
    EXPECT_EQ(rowsOf(data, "SELECT StudentID FROM " + table + " ORDER BY StudentID"), expected);
}

TEST_F(ExamStore, ThousandsOfChosenUnitsStillSelectTheirClasses) {
    setTemplate(data, {{"数学"}});
    // Chosen one by one in a large district: far more units than SQLite's expression depth would take as one chain.
    QStringList codes{"01000"};
    for (int i = 0; i < 1500; ++i)
        codes << QString("9%1").arg(i, 4, 10, QChar('0'));
    const int id = createExam(QString::fromUtf8("期末考试"), codes);
    QStringList expected;
    for (int s : district.studentsA1)
        expected << QString::number(s);
    EXPECT_EQ(rowsOf(data, "SELECT StudentID FROM " + markkeep::GradeTableNameOf(id) + " ORDER BY StudentID"),
              expected);
}

TEST_F(ExamStore, EmptyTemplateGivesHeadTeachersAndFixedColumns) {
    setTemplate(data, {});
    const int id = createExam();
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID=:ID", {{"ID", id}}).toInt(), 3);
    EXPECT_EQ(db::columnNames(data, markkeep::GradeTableNameOf(id)), markkeep::FixedGradeColumns(false));
    // Even with no subjects, the score table still gets one row per student in the chosen units.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + markkeep::GradeTableNameOf(id)).toInt(), 6);
}

TEST_F(ExamStore, LateFailureLeavesNothing) {
    // A subject named like a fixed column makes the score table fail after rows, subjects and teachers were written.
    setTemplate(data, {{"数学"}, {"Name"}});
    const QStringList before = test::schemaOf(data);
    // CExam, copied subjects and teachers all return to empty, and the schema matches the earlier
    // snapshot.
    EXPECT_THROW(createExam(), DbError);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CExam").toInt(), 0);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CSubjects WHERE ExamID <> -1").toInt(), 0);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers").toInt(), 0);
    EXPECT_EQ(test::schemaOf(data), before);
}

TEST_F(ExamStore, NamesCompareIgnoringCaseAndDeletionWorksWithoutTable) {
    setTemplate(data, {{"数学"}});
    const int id = createExam("Midterm");
    EXPECT_TRUE(ExamNameExists(data, "MIDTERM"));
    EXPECT_FALSE(ExamNameExists(data, "Final"));
    db::run(data, "DROP TABLE " + markkeep::GradeTableNameOf(id));
    DeleteExam(data, id);
    // -2 is the ID FindExamInfo reports for an examination that no longer exists.
    EXPECT_EQ(FindExamInfo(data, id).ID, -2);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CSubjects WHERE ExamID=:ID", {{"ID", id}}).toInt(), 0);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID=:ID", {{"ID", id}}).toInt(), 0);
}

TEST_F(ExamStore, ComputesWithinTheUnit) {
    setTemplate(data, {
                          {"A"},
                          {"B"},
                          {"E", 0, 1, 1, "F+1"}, // a computed operand of higher index: its value before this run
                          {"F", 0, 1, 1, "A*2"},
                          {"C", 0, 1, 1, "A+B"},        // an empty entered operand counts as 0
                          {"G", 0, 1, 1, "A", "A>=60"}, // rows outside the condition keep their value
                          {"H", 0, 2, 1, "A/B"},        // real division; by zero no score
                          {"Z", 0, 1, 1, "A-A"},        // a result of 0 is no score
                          {"R", 0, 0, 1, "A*0.29"},     // 50*0.29 is 14.499999999999998 in binary: 15
                          {"P", 1},
                      });
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    const QString working = WorkingTableName(table);
    // Writes each named column of the working table for one student, using the map key as the
    // column name.
    auto set = [&](int student, const QVariantMap& values) {
        for (auto it = values.begin(); it != values.end(); ++it)
            db::run(data, "UPDATE " + working + " SET " + it.key() + " = :V WHERE StudentID = :S",
                    {{"V", it.value()}, {"S", student}});
    };
    CreateWorkingTable(data, table, working);
    set(district.studentsA1[0], {{"A", 80}, {"G", 5}, {"F", 7}});
    set(district.studentsA1[1], {{"A", 50}, {"B", 3}, {"G", 5}, {"P", "good"}});
    set(district.studentsB1[0], {{"A", 90}});

    // Only rows under unit "010" are computed, so studentsB1[0] keeps nothing but its entered A.
    // "~" is how rowsOf shows an empty cell here.
    ComputeScores(data, working, ExamSubjects(data, id), "010");
    const QString sql = "SELECT A, B, E, F, C, G, H, Z, R, P FROM " + working + " WHERE StudentID = :S";
    struct Row {
        int student;
        const char* expected;
    };
    // Traced for studentsA1[0]: E uses F's entered 7, giving 8. F = 80 × 2 = 160. C = 80 + empty B
    // = 80. G = A since 80 ≥ 60. H has B empty, so it is left empty. R = 80 × 0.29 = 23.2, rounded
    // to 23. For studentsA1[1]: H = 50 / 3 = 16.67, and G keeps 5 because 50 < 60.
    for (const Row& r : {Row{district.studentsA1[0], "80|~|8|160|80|80|~|~|23|~"},
                         Row{district.studentsA1[1], "50|3|~|100|53|5|16.67|~|15|good"},
                         Row{district.studentsB1[0], "90|~|~|~|~|~|~|~|~|~"}})
        EXPECT_EQ(rowsOf(data, sql, {{"S", r.student}}), QStringList{QString::fromUtf8(r.expected)}) << r.student;
    // The score table itself is untouched until a save.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table + " WHERE A IS NOT NULL").toInt(), 0);
}

TEST_F(ExamStore, ComputingIsAllOrNothing) {
    setTemplate(data, {{"A"}, {"C", 0, 1, 1, "A+1"}, {"D", 0, 1, 1, "A+"}});
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    const QString working = WorkingTableName(table);
    CreateWorkingTable(data, table, working);
    db::run(data, "UPDATE " + working + " SET A = 10");
    // The formula of D is incomplete, so the run throws. C, computed before D, is checked below to
    // confirm no value was kept.
    EXPECT_THROW(ComputeScores(data, working, ExamSubjects(data, id), "01"), DbError);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + working + " WHERE C IS NOT NULL").toInt(), 0);
}

TEST_F(ExamStore, SaveFailingAfterTheCopyKeepsTheScoreTable) {
    setTemplate(data, {{"A"}});
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    const QString working = WorkingTableName(table);
    // The score table holds A = 1. The working copy gets A = 2 and loses one student, leaving 5
    // rows.
    db::run(data, "UPDATE " + table + " SET A = 1");
    CreateWorkingTable(data, table, working);
    db::run(data, "UPDATE " + working + " SET A = 2");
    db::run(data, "DELETE FROM " + working + " WHERE StudentID = :S", {{"S", district.studentsA1[0]}});

    // An index name the save needs for the new table is taken elsewhere: the swap fails at its very end.
    db::run(data, "DROP INDEX " + table + "_State");
    // The index name the save wants for the new score table is now used by an index on XStudents,
    // so the swap fails at its last step.
    db::run(data, "CREATE INDEX " + table + "_State ON XStudents (State)");
    const QStringList before = rowsOf(data, "SELECT * FROM " + table + " ORDER BY ID");
    EXPECT_THROW(SaveWorkingTable(data, table, working), DbError);
    EXPECT_EQ(rowsOf(data, "SELECT * FROM " + table + " ORDER BY ID"), before);
    // The working table survives the failure with its 5 rows, so the save can be tried again.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + working).toInt(), 5);

    db::run(data, "DROP INDEX " + table + "_State");
    SaveWorkingTable(data, table, working);
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT A FROM " + table), QStringList{"2"});
    // After a successful save, the score table is the working copy: every A is 2, and the deleted
    // student's row is gone.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table).toInt(), 5);
}

TEST_F(ExamStore, TwoProgramsKeepTheirOwnWorkingTables) {
    setTemplate(data, {{"A"}});
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    const QString mine = WorkingTableName(table);
    // Another program still running (this test's parent process) and one that ended long ago.
    const QString running = table + "Temp_" + QString::number(getppid());
    const QString gone = table + "Temp_999999999";
    db::run(data, "CREATE TABLE " + running + " (ID INTEGER)");
    db::run(data, "CREATE TABLE " + gone + " (ID INTEGER)");
    CreateWorkingTable(data, table, mine);
    EXPECT_TRUE(db::tableExists(data, running));
    EXPECT_FALSE(db::tableExists(data, gone));
    // The new working table starts as a full copy of the 6 score rows.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + mine).toInt(), 6);
    DropWorkingTable(data, mine);
    EXPECT_FALSE(db::tableExists(data, mine));
}

// A working table spanning many IDs is read in parts at once: every row once, in the order of the IDs, whichever
// part each ID falls in.
TEST_F(ExamStore, AWideWorkingTableGivesEveryRowOnceInOrder) {
    setTemplate(data, {{"A"}});
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    const QString mine = WorkingTableName(table);
    CreateWorkingTable(data, table, mine);
    // Adds IDs 1000 to 13000, which is 12001 rows. The 4000 multiples of 3 (1002 … 12999) go to
    // classA2, leaving 8001 in classA1 alongside the copied rows.
    db::run(data,
            "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 13000) "
            "INSERT INTO " +
                mine +
                " (ID, StudentID, ClassID, Name, StudentNo, State) "
                "SELECT i, 0, CASE WHEN i % 3 = 0 THEN :Other ELSE :C END, 'x', i, :S FROM n",
            {{"C", district.classA1}, {"Other", district.classA2}, {"S", district.stateInSchool}});
    DataSet rows;
    ReadWorkingRows(data, install.dataPath(), mine, "ClassID = :C", {{"C", district.classA1}}, rows);
    QStringList read;
    for (int r = 0; r < rows.rowCount(); ++r)
        read << rows.value(r, "ID").toString();
    EXPECT_EQ(read,
              rowsOf(data, "SELECT ID FROM " + mine + " WHERE ClassID = :C ORDER BY ID", {{"C", district.classA1}}));
    EXPECT_GT(read.size(), 8000);
}
