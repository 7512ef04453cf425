#include "gradestats/TeacherEvaluations.h"
#include "common/core/LongWork.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <gtest/gtest.h>

using namespace gradestats;
using test::SampleDistrict;
using test::TestInstall;

TEST(TeacherEvaluationRows, JuniorFigures) {
    JuniorTeacherSettings s;
    struct Case {
        const char* what;
        TeacherCounts counts;
        double coefficient;
        QStringList cells;
    };
    const Case cases[] = {
        {"every rate at 100 with the default weights",
         {10, 0, 0, 10, 4, 4, 4, 4, 360, 0},
         1.2,
         {"100.00%", "100.00%", "100.00%", "100.00%", "100.00%", "90.00", "100.00", "1.20", "120.00"}},
        {"no students, no exits and no scores",
         {},
         0,
         {"0.00%", "0.00%", "0.00%", "0.00%", "0.00%", "0.00", "0.00", "0.00", "0.00"}},
        {"rates of a third",
         {2, 1, 0, 1, 3, 1, 1, 1, 100, 0},
         1,
         {"33.33%", "66.67%", "33.33%", "33.33%", "33.33%", "33.33", "43.33", "1.00", "43.33"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JuniorTeacherCells(c.counts, s, c.coefficient), c.cells) << c.what;
}

TEST(TeacherEvaluationRows, SeniorFigures) {
    SeniorTeacherSettings s;
    // A teacher whose classes are the whole examination: 1.00 everywhere and 100.00.
    ReferenceCounts whole;
    whole.ownIntake = 4;
    whole.rows = 4;
    whole.subjects = {{4, 1, 3, 300, 300}};
    const SeniorReference ref = SeniorReferenceOf(whole, s.Archive);
    EXPECT_EQ(QStringList({ref.retention, ref.average, ref.excellent, ref.pass, ref.effective}),
              QStringList({"100.00", "75.00", "25.00", "75.00", "400.00"}));
    const TeacherCounts same{4, 0, 0, 4, 4, 1, 3, 0, 300, 300};
    EXPECT_EQ(SeniorTeacherCells(same, ref, s, 1.2),
              QStringList({"1.00", "1.00", "1.00", "1.00", "1.00", "100.00", "1.20", "120.00"}));

    // The totals are added once per subject: two subjects double the reference total.
    ReferenceCounts two = whole;
    two.subjects = {{2, 0, 2, 150, 300}, {2, 0, 2, 150, 300}};
    EXPECT_EQ(SeniorReferenceOf(two, 400).effective, "200.00"); // 75 / (600 / 4) x 400, not 75 / 75 x 400

    // Nothing scored: the references are 0.00 and so is every relative figure.
    const SeniorReference none = SeniorReferenceOf(ReferenceCounts{}, 400);
    EXPECT_EQ(QStringList({none.retention, none.average, none.excellent, none.pass, none.effective}),
              QStringList({"0.00", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(SeniorTeacherCells(same, none, s, 1),
              QStringList({"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "1.00", "0.00"}));

    // The teacher's rate is set against the reference unrounded: 66.666…/49.94 gives 1.33, where the rounded
    // 66.67 would give 1.34.
    SeniorReference close = ref;
    close.excellent = "49.94";
    const TeacherCounts third{0, 0, 0, 0, 3, 2, 0, 0, 0, 0};
    EXPECT_EQ(SeniorTeacherCells(third, close, s, 1)[2], "1.33");
}

namespace {

// One examination over the sample district: 语文 and 数学 entered by hand, 总分 computed, 评语 assessed. Class A1
// has an exit of its own intake and A2 a student who came in; A1's coefficient is 1.2, B1 has none.
class TeacherEvaluationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = install.data();
        d = SampleDistrict::create(data);
        db::run(data, "Update XClassStru Set LayQuotiety=1.2 Where ID=:ID", {{"ID", d.classA1}});
        db::run(data, "Update XClassStru Set LayQuotiety=NULL Where ID=:ID", {{"ID", d.classB1}});
        test::insertRow(data, "XStudents", {{"Name", "转入"}, {"ClassID", d.classA2}, {"StudentKind", 1}});
        test::insertRow(data, "XUnconvty", {{"Name", "转出"}, {"ClassID", d.classA1}, {"ChangeKind", 1}});
        test::insertRow(data, "XUnconvty", {{"Name", "借出"}, {"ClassID", d.classA1}, {"ChangeKind", 2}});
        chinese = subject("语文", 0, 0);
        maths = subject("数学", 0, 0);
        subject("总分", 0, 1);
        subject("评语", 1, 0);
        db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, Name TEXT, State INTEGER, "
                      "语文 REAL, 数学 REAL, 总分 REAL, 评语 TEXT)");
        score(d.classA1, 3, 90, 70);
        score(d.classA1, 3, 80, QVariant()); // no 数学: 0 in the totals
        score(d.classA1, 3, 0, 50);
        score(d.classA1, 9, 100, 100); // a state not counted
        score(d.classA2, 3, 60, 85);
        score(d.classA2, 3, QVariant(), 40);
        score(d.classB1, 3, 70, 0);
        // Teacher codes: one code in two classes (letter case aside), a row whose class is gone, an empty code, a
        // code whose only class is gone, and the head teacher's row.
        teacher(d.classA1, chinese, "t01", "周老师");
        teacher(d.classA2, chinese, "T01", "周老师");
        teacher(d.classB1, chinese, "t02", "吴老师");
        teacher(d.classA1, maths, "m01", "郑老师");
        teacher(999, maths, "m01", "郑老师");
        teacher(d.classA2, maths, "", "无代码");
        teacher(998, maths, "m09", "王老师");
        teacher(d.classB1, maths, "m02", "孙老师");
        teacher(d.classA1, -1, "h01", "班主任");
    }
    int subject(const char* name, int kind, int input) {
        return test::insertRow(data, "CSubjects",
                               {{"ExamID", 1}, {"SubjectName_c", name}, {"SubjectKind", kind}, {"InputKind", input}});
    }
    void score(int classId, int state, const QVariant& chineseScore, const QVariant& mathsScore) {
        db::runList(data, "Insert Into CGradeScore1 (ClassID, State, Name, 语文, 数学) Values (?, ?, 'x', ?, ?)",
                    {classId, state, chineseScore, mathsScore});
    }
    void teacher(int classId, int subjectId, const char* code, const char* name) {
        test::insertRow(data, "CTeachers",
                        {{"ExamID", 1},
                         {"ClassID", classId},
                         {"SubjectID", subjectId},
                         {"TeacherCode", code},
                         {"TeacherName", name}});
    }
    template <class Settings> Settings settings() {
        Settings s;
        s.ExamId = "1";
        s.GradeTableName = "CGradeScore1";
        s.StudentStateList = "3";
        return s;
    }
    static QList<QStringList> rowsOf(const TotalTable& table) {
        QList<QStringList> rows;
        for (const QVariantList& r : table.rows()) {
            QStringList row;
            for (const QVariant& v : r)
                row << v.toString();
            rows << row;
        }
        return rows;
    }

    TestInstall install;
    QSqlDatabase data;
    SampleDistrict d;
    int chinese = 0, maths = 0;
    Progress progress;
};

const char kA[] = "第一中学\\初一(1)班";
const char kAA[] = "第一中学\\初一(1)班\\初一(2)班";
const char kB[] = "实验小学\\一年级(1)班";

} // namespace

TEST_F(TeacherEvaluationsTest, JuniorRowsPerSubjectAndTeacherCode) {
    const TotalTable table = BuildJuniorTeacherEvaluation(data, settings<JuniorTeacherSettings>(), progress);
    QStringList names;
    for (const TotalColumn& c : table.columns())
        names << c.name;
    EXPECT_EQ(names, QStringList({"姓名", "科目", "学校及班级", "巩固率", "直升率", "优生率", "合格率", "非后进率",
                                  "平均分", "权重分", "层次系数", "权重实际得分"}));
    const QList<QStringList> expected = {
        // A1 and A2: enrolment 3+1+0 and 2+0+1, 5 rows; 语文 90, 80, 0, 60
        {"周老师", "语文", kAA, "71.43%", "71.43%", "50.00%", "75.00%", "75.00%", "57.50", "68.22", "1.20", "81.86"},
        {"吴老师", "语文", kB, "100.00%", "100.00%", "0.00%", "100.00%", "100.00%", "70.00", "80.00", "0.00", "0.00"},
        // A1 only (the row of a class that is gone is left out): 数学 70, 50
        {"郑老师", "数学", kA, "75.00%", "75.00%", "0.00%", "50.00%", "100.00%", "60.00", "55.00", "1.20", "66.00"},
        // a present 0 is a taker that reaches no line
        {"孙老师", "数学", kB, "100.00%", "100.00%", "0.00%", "0.00%", "0.00%", "0.00", "50.00", "0.00", "0.00"},
    };
    EXPECT_EQ(rowsOf(table), expected);
    EXPECT_EQ(progress.value(), 4);
}

TEST_F(TeacherEvaluationsTest, SeniorRowsAgainstTheWholeExamination) {
    // The reference: enrolment 6+1+1 with 6 rows (75.00); nonzero scores 语文 90, 80, 60, 70 and 数学 70, 50, 85, 40
    // (545 over 8: 68.13); totals 545 added for both subjects (136.25); effective 68.13 / 136.25 x 400 = 200.01.
    const TotalTable table = BuildSeniorTeacherEvaluation(data, settings<SeniorTeacherSettings>(), progress);
    EXPECT_EQ(table.columnCount(), 11);
    const QList<QStringList> expected = {
        // m 3 (the 0 left out), sum 230, totals 160+80+50+145+40
        {"周老师", "语文", kAA, "0.95", "1.13", "1.78", "1.33", "0.97", "126.60", "1.20", "151.92"},
        {"吴老师", "语文", kB, "1.33", "1.03", "0.00", "1.33", "2.00", "100.75", "0.00", "0.00"},
        {"郑老师", "数学", kA, "1.00", "0.88", "0.00", "0.67", "0.83", "67.30", "1.20", "80.76"},
        // only a 0 in 数学: no taker
        {"孙老师", "数学", kB, "1.33", "0.00", "0.00", "0.00", "0.00", "26.60", "0.00", "0.00"},
    };
    EXPECT_EQ(rowsOf(table), expected);
}

TEST_F(TeacherEvaluationsTest, UnknownSubjectColumnAndStoredScoresUntouched) {
    const QString before = db::scalar(data, "Select Group_Concat(Coalesce(语文,'~')) From CGradeScore1").toString();
    BuildSeniorTeacherEvaluation(data, settings<SeniorTeacherSettings>(), progress);
    EXPECT_EQ(db::scalar(data, "Select Group_Concat(Coalesce(语文,'~')) From CGradeScore1").toString(), before);
    subject("物理", 0, 0); // no column in the score table
    EXPECT_THROW(BuildJuniorTeacherEvaluation(data, settings<JuniorTeacherSettings>(), progress), DbError);
}
