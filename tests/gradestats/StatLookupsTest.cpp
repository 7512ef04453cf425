#include "gradestats/StatLookups.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <gtest/gtest.h>

using namespace gradestats;
using test::SampleDistrict;
using test::TestInstall;

TEST(StateSet, StoredTextTicksExactIds) {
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
    WriteStudentStateText(sys, ",3,12,");
    EXPECT_EQ(ReadStudentStateText(sys), ",3,12,");
    db::run(sys, "Delete From SysCfg Where ConfigName='TotalStudentState'");
    WriteStudentStateText(sys, ",5,");
    EXPECT_EQ(ReadStudentStateText(sys), "");
    EXPECT_EQ(db::scalar(sys, "Select Count(*) From SysCfg Where ConfigName='TotalStudentState'").toInt(), 0);
}

TEST(Lookups, UnitsSchoolsAndTeachers) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    EXPECT_EQ(GetUnitId(data, "01000"), QString::number(d.classA1));
    EXPECT_EQ(GetUnitId(data, "99999"), "0");
    EXPECT_EQ(GetUnitId(data, "0' or '1'='1"), "0");

    QString parent;
    EXPECT_TRUE(GetUnitParent(data, QString::number(d.classA1), &parent));
    EXPECT_EQ(parent, "0100");
    EXPECT_FALSE(GetUnitParent(data, QString::number(d.schoolA), &parent));
    EXPECT_EQ(parent, "01");
    EXPECT_FALSE(GetUnitParent(data, "987654", &parent));
    EXPECT_EQ(parent, "");

    EXPECT_EQ(GetSchoolName(data, "01000"), "第一中学");
    EXPECT_EQ(GetSchoolName(data, "011"), "实验小学");
    EXPECT_EQ(GetSchoolName(data, "01"), ""); // above every school
    // A chain of parents that turns back on itself ends with no name.
    test::insertUnit(data, "9", "91", "甲", 1, 0);
    test::insertUnit(data, "91", "9", "乙", 2, 1);
    EXPECT_EQ(GetSchoolName(data, "91"), "");

    test::insertRow(data, "CTeachers",
                    {{"ExamID", 1}, {"ClassID", d.classA1}, {"SubjectID", -1}, {"TeacherName", "周老师"}});
    EXPECT_EQ(GetTeacherName(data, "1", QString::number(d.classA1), "-1"), "周老师");
    EXPECT_EQ(GetTeacherName(data, "1", QString::number(d.classA2), "-1"), "");
}

TEST(Lookups, ClassListAndUnitAverage) {
    TestInstall install;
    QSqlDatabase data = install.data();
    const SampleDistrict d = SampleDistrict::create(data);
    EXPECT_EQ(ClassIdList(data, {"010"}), QString("-1,%1,%2").arg(d.classA1).arg(d.classA2));
    EXPECT_EQ(ClassIdList(data, {"01000", "011"}), QString("-1,%1,%2").arg(d.classA1).arg(d.classB1));
    EXPECT_EQ(ClassIdList(data, {}), "-1");
    EXPECT_EQ(ClassIdList(data, {"%"}), "-1"); // a code is taken literally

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
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "010", "语文", "3,4"), 181.0 / 3);
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "0110", "语文", "4"), 0);
    EXPECT_DOUBLE_EQ(UnitSubjectAverage(data, "CGradeScore1", "010", "语文", ""), 0);
    EXPECT_THROW(UnitSubjectAverage(data, "CGradeScore1", "010", "数学", "3"), DbError);
    EXPECT_THROW(UnitSubjectAverage(data, "CGradeScore1; Drop Table XClassStru", "010", "语文", "3"), DbError);
}
