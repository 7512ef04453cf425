/*
 * Tests the lookups that statistics draw from the database: student-state sets kept as
 * comma-wrapped text in SysCfg, and units, schools, teachers, class lists, averages and scores.
 * The lookups run against a test install holding a sample district. The indexes (UnitIndex,
 * TeacherIndex and ClassScores) read their tables once, and they are checked call for call against
 * the single lookups and a LIKE query, so the two paths must agree on every input. Codes or
 * fragments shaped like SQL are taken literally and come back as not found, and a bad table or
 * column name raises DbError.
 */
#include "gradestats/StatLookups.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace gradestats;
using test::SampleDistrict;
using test::TestInstall;

TEST(StateSet, StoredTextTicksExactIds) {
    // Wrapping every id in commas lets a search for ",2," never match inside ",12,".
    const QString stored = ",3,12,";
    EXPECT_TRUE(StateTextHas(stored, "3"));
    EXPECT_TRUE(StateTextHas(stored, "12"));
    EXPECT_FALSE(StateTextHas(stored, "2")); // inside 12
    EXPECT_FALSE(StateTextHas(stored, "1"));
    EXPECT_FALSE(StateTextHas("", "3"));
    EXPECT_EQ(StateTextOf({"3", "12"}), ",3,12,");
    EXPECT_EQ(StudentStateListOf(",3,12,"), "3,12");
    // Only whole numbers reach a statement.
    EXPECT_EQ(StudentStateListOf(",3,1) or (1=1,12,"), "3,12");
    EXPECT_EQ(StudentStateListOf(""), "");
}

TEST(StateSet, RowIsUpdatedNeverInserted) {
    TestInstall install;
    QSqlDatabase sys = install.system();
    EXPECT_EQ(ReadStudentStateText(sys), "");
    // The write updates the existing SysCfg row and reads back as written.
    WriteStudentStateText(sys, ",3,12,");
    EXPECT_EQ(ReadStudentStateText(sys), ",3,12,");
    db::run(sys, "Delete From SysCfg Where ConfigName='TotalStudentState'");
    WriteStudentStateText(sys, ",5,");
    // Once the row is gone, the write inserts nothing, so the setting reads as empty.
    EXPECT_EQ(ReadStudentStateText(sys), "");
    EXPECT_EQ(db::scalar(sys, "Select Count(*) From SysCfg Where ConfigName='TotalStudentState'").toInt(), 0);
}

TEST(Lookups, UnitsSchoolsAndTeachers) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    EXPECT_EQ(GetUnitId(data, "01000"), QString::number(d.classA1));
    // An unknown code gives "0" rather than an empty text.
    EXPECT_EQ(GetUnitId(data, "99999"), "0");
    EXPECT_EQ(GetUnitId(data, "0' or '1'='1"), "0");

    QString parent;
    EXPECT_TRUE(GetUnitParent(data, QString::number(d.classA1), &parent));
    EXPECT_EQ(parent, "0100");
    // A school has no parent unit, so the call returns false, yet it still writes the school's
    // code "01" into parent.
    EXPECT_FALSE(GetUnitParent(data, QString::number(d.schoolA), &parent));
    EXPECT_EQ(parent, "01");
    // An unknown id returns false and clears parent.
    EXPECT_FALSE(GetUnitParent(data, "987654", &parent));
    EXPECT_EQ(parent, "");

    // Walks up from a class code to the unit that is a school.
    EXPECT_EQ(GetSchoolName(data, "01000"), "第一中学");
    EXPECT_EQ(GetSchoolName(data, "011"), "实验小学");
    EXPECT_EQ(GetSchoolName(data, "01"), ""); // above every school
    // A chain of parents that turns back on itself ends with no name.
    test::insertUnit(data, "9", "91", "甲", 1, 0);
    test::insertUnit(data, "91", "9", "乙", 2, 1);
    // The walk round that loop stops and yields no name.
    EXPECT_EQ(GetSchoolName(data, "91"), "");

    test::insertRow(data, "CTeachers",
                    {{"ExamID", 1}, {"ClassID", d.classA1}, {"SubjectID", -1}, {"TeacherName", "周老师"}});
    // SubjectID −1 matches the stored row; another class of the same exam gives an empty name.
    EXPECT_EQ(GetTeacherName(data, "1", QString::number(d.classA1), "-1"), "周老师");
    EXPECT_EQ(GetTeacherName(data, "1", QString::number(d.classA2), "-1"), "");
}

TEST(Lookups, ClassListAndUnitAverage) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    // The result starts with −1 and lists the class ids under each code, so it is never empty;
    // with no match it is "-1" alone.
    EXPECT_EQ(ClassIdList(data, {"010"}), QString("-1,%1,%2").arg(d.classA1).arg(d.classA2));
    EXPECT_EQ(ClassIdList(data, {"01000", "011"}), QString("-1,%1,%2").arg(d.classA1).arg(d.classB1));
    EXPECT_EQ(ClassIdList(data, {}), "-1");
    EXPECT_EQ(ClassIdList(data, {"%"}), "-1"); // a code is taken literally
    // Every node of a large district chosen.
    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many << QString("9%1").arg(i);
    // Fifteen hundred codes that match nothing, plus one real one, still give just that school's
    // class.
    EXPECT_EQ(ClassIdList(data, many + QStringList{"011"}), QString("-1,%1").arg(d.classB1));

    db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, State INTEGER, 语文 REAL)");
    auto score = [&](int classId, int state, const QVariant& value) {
        db::runList(data, "Insert Into CGradeScore1 (ClassID, State, 语文) Values (?, ?, ?)", {classId, state, value});
    };
    score(d.classA1, 3, 90);
    score(d.classA1, 3, 81);
    score(d.classA1, 3, QVariant()); // no taker
    score(d.classA2, 4, 10);         // a state not counted
    score(d.classB1, 3, 50);
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "010", "语文", "3"), 85.5);
    // Adding state 4 brings in A2's 10: (90 + 81 + 10) / 3.
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "010", "语文", "3,4"), 181.0 / 3);
    // A unit with no rows of the given state averages 0, as does an empty state list.
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "0110", "语文", "4"), 0);
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "010", "语文", ""), 0);
    // A subject column the table lacks, or a table name carrying a second statement, raises
    // DbError instead of running.
    EXPECT_THROW(UnitSubjectAverage(data, "CGradeScore1", "010", "数学", "3"), DbError);
    EXPECT_THROW(UnitSubjectAverage(data, "CGradeScore1; Drop Table XClassStru", "010", "语文", "3"), DbError);
}

// The class structure read once answers every unit as the lookups of one unit and the database's LIKE do,
// letters in either case and codes taken literally included.
TEST(Lookups, UnitIndexAnswersAsTheSingleLookups) {
    TestInstall install;
    QSqlDatabase data = install.data();
    SampleDistrict::create(data);
    // A lowercase letter in a code and a school without classes test case handling and empty
    // results. The LIKE operator of SQLite ignores ASCII case, so 010B and 010b must be answered
    // alike.
    test::insertUnit(data, "010b", "010", "乙班", 3, 1);
    test::insertUnit(data, "012", "01", "无班学校", 2, -1);
    const UnitIndex index(data);
    for (const QString code :
         {"01", "010", "0100", "01000", "011", "01100", "010B", "010b", "012", "99999", "%", "", "0' or '1'='1"}) {
        SCOPED_TRACE(code.toStdString());
        const QString id = GetUnitId(data, code);
        EXPECT_EQ(index.unitId(code), id);
        QString parent, indexedParent;
        EXPECT_EQ(index.unitParent(id, &indexedParent), GetUnitParent(data, id, &parent));
        EXPECT_EQ(indexedParent, parent);
        QList<qlonglong> classes;
        // The reference answer uses an escaped LIKE prefix, so "%" and "" are matched as the index
        // must match them.
        QSqlQuery q = db::run(data,
                              QString("Select ID From XClassStru Where UnitCode Like :P%1 and CodeKind=1 Order By ID")
                                  .arg(db::kLikeEscape),
                              {{"P", db::likeEscaped(code) + '%'}});
        while (q.next())
            classes << q.value(0).toLongLong();
        EXPECT_EQ(index.classesUnder(code), classes);
    }
}

TEST(Lookups, TeacherIndexAnswersAsGetTeacherName) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    auto teacher = [&](int exam, int classId, int subject, const char* name) {
        test::insertRow(data, "CTeachers",
                        {{"ExamID", exam}, {"ClassID", classId}, {"SubjectID", subject}, {"TeacherName", name}});
    };
    teacher(1, d.classA1, 7, "周老师");
    teacher(1, d.classA1, 7, "后来的"); // a second row for the class: the first one counts
    teacher(1, d.classA2, -1, "吴老师");
    teacher(2, d.classB1, 7, "别的考试");
    const QString a1 = QString::number(d.classA1), a2 = QString::number(d.classA2), b1 = QString::number(d.classB1);
    // An empty subject id is compared too, so the index must agree with GetTeacherName even there.
    for (const QString subject : {"7", "-1", ""}) {
        const TeacherIndex index(data, "1", subject);
        // Class "0" and the non-numeric "x" must give the same answer as the single lookup.
        for (const QString& classId : {a1, a2, b1, QString("0"), QString("x")}) {
            SCOPED_TRACE((subject + " " + classId).toStdString());
            EXPECT_EQ(index.name(classId), GetTeacherName(data, "1", classId, subject));
        }
    }
    EXPECT_EQ(TeacherIndex(data, "1", "7").name(a1), "周老师");
}

// Scores of some classes, read in one statement whichever way the database goes through the table: per class in
// table order, a null score as NaN; a subject the table lacks is refused.
TEST(Lookups, ClassScoresKeepEachClassInTableOrder) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, State INTEGER, 语文 REAL, "
                  "数学 REAL)");
    // The two indexes give the database other paths through the table; the rows must still come
    // back in table order for each class.
    db::run(data, "Create Index CGradeScore1_State On CGradeScore1 (State)");
    db::run(data, "Create Index CGradeScore1_ClassID On CGradeScore1 (ClassID)");
    auto score = [&](int classId, int state, const QVariant& chinese, const QVariant& maths) {
        db::runList(data, "Insert Into CGradeScore1 (ClassID, State, 语文, 数学) Values (?, ?, ?, ?)",
                    {classId, state, chinese, maths});
    };
    // States alternate, so that going through the state index gives another order than the table's.
    score(d.classA1, 4, 1, 10);
    score(d.classB1, 3, 7, 70);
    score(d.classA1, 3, 2, QVariant());
    score(d.classA1, 4, 3, 30);
    score(d.classA2, 3, 5, 50);
    // State 9 is not in "3,4", so this row is never read.
    score(d.classA1, 9, 99, 99); // a state not counted
    score(d.classA2, 4, QVariant(), 60);

    auto read = [&](const QList<qlonglong>& classes) {
        const ClassScores scores(data, "CGradeScore1", {"语文", "数学"}, classes, "3,4");
        QStringList rows;
        scores.forEachRow(classes, [&](const double* row) {
            rows << QString("%1/%2").arg(std::isnan(row[0]) ? QString("-") : QString::number(row[0]),
                                         std::isnan(row[1]) ? QString("-") : QString::number(row[1]));
        });
        return rows;
    };
    const QList<qlonglong> a{d.classA1, d.classA2, d.classB1};
    const QStringList expected{"1/10", "2/-", "3/30", "5/50", "-/60", "7/70"};
    // These three classes are most of the district.
    EXPECT_EQ(read(a), expected); // most of the classes: the whole table is read
    for (int i = 0; i < 10; ++i)
        test::insertUnit(data, QString("0101%1").arg(i), "0101", "空班", 4, 1);
    EXPECT_EQ(read(a), expected); // a few of many: through the class index
    // scores() groups values by the class list in the order given, A2 before A1, and leaves out
    // nulls. A2's maths is 50 and 60, and A1's is 10 and 30, with its null and its state-9 row
    // gone. forEachRow, by contrast, passes the null as NaN.
    EXPECT_EQ(
        ClassScores(data, "CGradeScore1", {"数学"}, {d.classA2, d.classA1}, "3,4").scores({d.classA2, d.classA1}, 0),
        (QList<double>{50, 60, 10, 30}));

    // A column the table lacks, or a table that does not exist, raises DbError when the scores are
    // built.
    EXPECT_THROW(ClassScores(data, "CGradeScore1", {"物理"}, a, "3"), DbError);
    EXPECT_THROW(ClassScores(data, "CGradeScore2", {"语文"}, a, "3"), DbError);
}
