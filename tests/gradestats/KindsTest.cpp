/*
 * Tests the statistics builders over one grade table: student ranking, class indicators, subject
 * and class score bands, subject indicators, comprehensive analysis, and the ScoreText and
 * MarkedSubjectPrefix helpers. Each builder takes the data connection, a settings struct and the
 * shared Progress, and returns a TotalTable. `rowsOf` turns that table into strings for
 * comparison. Only takers whose state is in StudentStateList ("3") are counted, and missing scores
 * are shown as "0.00". Standard deviations in the expected rows are population deviations, for
 * example 90, 90, 85 gives 2.357.
 */
#include "common/core/LongWork.h"
#include "gradestats/GradeKinds.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <tuple>

using namespace gradestats;
using test::SampleDistrict;
using test::TestInstall;

namespace {

// One examination over the sample district: class A1 scores 语文 90, 90, 85, class A2 90 and none, class B1 70;
// one student of A1 in a state that is not counted. 数学 is a second subject, 评语 a text one.
class KindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = install.data();
        d = SampleDistrict::create(data);
        db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, StudentID INTEGER, ClassID INTEGER, Name "
                      "TEXT, StudentNo TEXT, ExamNumber TEXT, State INTEGER, 语文 REAL, 数学 REAL, 评语 TEXT)");
        add(d.classA1, 3, "张伟", 90, 70, "好");
        add(d.classA1, 3, "王芳", 90, QVariant(), QVariant());
        add(d.classA1, 3, "李娜", 85, 85, QVariant());
        // State 9 is outside StudentStateList "3", so this taker's 100s appear in no expected
        // result.
        add(d.classA1, 9, "离校", 100, 100, QVariant());
        add(d.classA2, 3, "刘洋", 90, 60, QVariant());
        add(d.classA2, 3, "陈静", QVariant(), 50, QVariant());
        add(d.classB1, 3, "杨勇", 70, 40, QVariant());
        // This exam 1, subject 7 row is the teacher shown for class A1 in the ranking and
        // indicator tables.
        test::insertRow(data, "CTeachers",
                        {{"ExamID", 1}, {"ClassID", d.classA1}, {"SubjectID", 7}, {"TeacherName", "周老师"}});
    }
    void add(int classId, int state, const char* name, const QVariant& chinese, const QVariant& maths,
             const QVariant& remark) {
        // StudentNo and ExamNumber are fixed to "no" and "ex". A null QVariant stores NULL, which
        // the tables show as "0.00".
        db::runList(data,
                    "Insert Into CGradeScore1 (ClassID, State, Name, StudentNo, ExamNumber, 语文, 数学, 评语) "
                    "Values (?, ?, ?, ?, ?, ?, ?, ?)",
                    {classId, state, QString::fromUtf8(name), "no", "ex", chinese, maths, remark});
    }
    RankingSettings ranking(bool skip) {
        RankingSettings s;
        s.ExamId = "1";
        s.GradeTableName = "CGradeScore1";
        // The school code and one of its classes overlap, yet each taker appears only once in the
        // result.
        s.UnitCodes = {"010", "01000", "011"}; // a school and one of its classes overlap
        s.StudentStateList = "3";
        s.ChosenSubject = "语文";
        s.SubjectId = "7";
        s.DisplaySubjects = {"语文", "数学", "评语"};
        // Skip mode gives ranks 1, 1, 1, 4, 5 after a three-way tie. Without it the ranks are
        // dense: 1, 1, 1, 2, 3.
        s.RankSkipMode = skip;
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
    // Shared by the builders; after the first ranking it holds 5, one per taker listed.
    Progress progress;
};

} // namespace

TEST_F(KindsTest, StudentRankingBothModes) {
    // A class's first teacher row names its teacher; rows of another subject or examination do not count.
    for (const auto& [exam, subject, name] : {std::tuple{1, 7, "吴老师"}, {1, 8, "郑老师"}, {2, 7, "孙老师"}})
        test::insertRow(data, "CTeachers",
                        {{"ExamID", exam}, {"ClassID", d.classA1}, {"SubjectID", subject}, {"TeacherName", name}});
    // Rows for subject 8 or exam 2 must not replace 周老师 as A1's teacher.
    test::insertRow(data, "CTeachers",
                    {{"ExamID", 1}, {"ClassID", d.classA2}, {"SubjectID", 8}, {"TeacherName", "郑老师"}});
    const TotalTable skip = BuildStudentRanking(data, ranking(true), progress);
    QStringList names;
    for (const TotalColumn& c : skip.columns())
        names << c.name;
    EXPECT_EQ(names,
              (QStringList{"名次", "姓名", "学号", "考号", "班级", "任课教师", "语文", "数学", "评语", "班级名次"}));
    // 陈静 has no 语文 and is left out. 李娜's class rank is 3 in skip mode because two A1 takers tie at
    // 90 above her.
    const QList<QStringList> expected = {
        {"1", "张伟", "no", "ex", "初一(1)班", "周老师", "90.00", "70.00", "好", "1"},
        {"1", "王芳", "no", "ex", "初一(1)班", "周老师", "90.00", "0.00", "0.00", "1"},
        {"1", "刘洋", "no", "ex", "", "", "90.00", "60.00", "0.00", "1"},
        {"4", "李娜", "no", "ex", "初一(1)班", "周老师", "85.00", "85.00", "0.00", "3"},
        {"5", "杨勇", "no", "ex", "", "", "70.00", "40.00", "0.00", "1"},
    };
    EXPECT_EQ(rowsOf(skip), expected);
    EXPECT_EQ(progress.value(), 5);

    const QList<QStringList> dense = rowsOf(BuildStudentRanking(data, ranking(false), progress));
    QStringList ranks, classRanks;
    for (const QStringList& r : dense)
        ranks << r[0], classRanks << r[9];
    EXPECT_EQ(ranks, (QStringList{"1", "1", "1", "2", "3"}));
    // In dense mode, 李娜's 85 ranks 2 overall and in A1, and 杨勇's 70 ranks 3 overall.
    EXPECT_EQ(classRanks, (QStringList{"1", "1", "1", "2", "1"}));
}

// The takers come in SQLite's order of the score column (highest first, equal scores by ID) however the score is
// kept: whole numbers and reals set exactly against each other, and texts, which rank above every number. So they do
// whether the table is scanned (the whole district) or read through the class index (two classes of many), which
// gives the rows class by class.
TEST_F(KindsTest, RankingOrdersScoresAsSQLiteDoes) {
    // A column without a type keeps integers, reals and texts exactly as inserted, so mixed kinds
    // meet in one score column.
    db::run(data, "Alter Table CGradeScore1 Add Column 总分"); // no type: each value kept as given
    db::run(data, "Create Index CGradeScore1Class On CGradeScore1 (ClassID)");
    // Adds twelve units, "01101" to "01112", under 0110, so picking two classes is a few among
    // many.
    for (int i = 0; i < 12; ++i)
        test::insertUnit(data, QString("011%1").arg(i + 1, 2, 10, QChar('0')), "0110", "班", 4, 1);
    // 2^53 + 1 has no exact double, so ranking it against 2^53 only comes out right if whole
    // numbers are compared exactly.
    const qlonglong big = (1LL << 53) + 1;
    const struct {
        const char* name;
        QVariantList scores; // one taker each, in ID order
    } cases[] = {
        {"whole numbers and reals", {90, 89.5, 90.0, 100, -0.0, 0, 90, 89.5}},
        {"beyond a double's whole numbers", {double(1LL << 53), big, big - 1, 1e300}},
        {"texts", {90, "好", 100.5, "85", "优", 85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::run(data, "Delete From CGradeScore1");
        for (int i = 0; i < c.scores.size(); ++i)
            db::runList(data, "Insert Into CGradeScore1 (ClassID, State, Name, 总分) Values (?, 3, ?, ?)",
                        {i % 2 ? d.classA1 : d.classB1, QString::number(i), c.scores[i]});
        QStringList expected;
        // The expected order is taken from SQLite's own ORDER BY over the same rows.
        QSqlQuery q = db::run(data, "Select Name From CGradeScore1 Order By 总分 Desc, ID");
        while (q.next())
            expected << q.value(0).toString();
        // "01" covers the whole district. "01000" and "01100" are two single classes.
        for (const QStringList& units : {QStringList{"01"}, QStringList{"01000", "01100"}}) {
            RankingSettings s = ranking(true);
            s.UnitCodes = units;
            s.ChosenSubject = "总分";
            s.DisplaySubjects = {};
            QStringList names;
            for (const QStringList& row : rowsOf(BuildStudentRanking(data, s, progress)))
                names << row[1];
            EXPECT_EQ(names, expected) << units.join(',').toStdString();
        }
    }
}

// A unit of few classes among many is read through the class condition, the whole district by a scan: both keep
// only the takers of their classes.
TEST_F(KindsTest, RankingOfFewAndManyClasses) {
    // Adds twelve classes coded "011001" to "011012", so one or two codes make a small share of
    // all classes.
    for (int i = 0; i < 12; ++i)
        test::insertUnit(data, QString("0110%1").arg(i + 1, 2, 10, QChar('0')), "0110", "班", 4, 1);
    // "01001" keeps only A2's 刘洋, since 陈静 has no 语文. "010" drops B1's 杨勇. "01" keeps all five.
    for (const auto& [codes, names] : {std::pair<QStringList, QStringList>{{"01001"}, {"刘洋"}},
                                       {{"010"}, {"张伟", "王芳", "刘洋", "李娜"}},
                                       {{"01"}, {"张伟", "王芳", "刘洋", "李娜", "杨勇"}}}) {
        RankingSettings s = ranking(true);
        s.UnitCodes = codes;
        QStringList got;
        for (const QStringList& row : rowsOf(BuildStudentRanking(data, s, progress)))
            got << row[1];
        EXPECT_EQ(got, names) << codes.join(',').toStdString();
    }
}

// A display subject that is not a column of the grade table, and a grade table that does not
// exist, both throw DbError instead of building a table.
TEST_F(KindsTest, RankingRefusesUnknownColumns) {
    RankingSettings s = ranking(true);
    s.DisplaySubjects = {"语文\" from XClassStru --"};
    EXPECT_THROW(BuildStudentRanking(data, s, progress), DbError);
    s = ranking(true);
    s.GradeTableName = "CGradeScore2";
    EXPECT_THROW(BuildStudentRanking(data, s, progress), DbError);
}

// Numbers get two decimals. Null and empty text give "0.00", and other text is returned unchanged.
TEST(ScoreText, Forms) {
    EXPECT_EQ(ScoreText(85), "85.00");
    EXPECT_EQ(ScoreText(QVariant()), "0.00");
    EXPECT_EQ(ScoreText(""), "0.00");
    EXPECT_EQ(ScoreText("良"), "良");
    // 0.125 gives 0.13 and -2.675 gives -2.68: halves round away from zero, even though the double
    // nearest 2.675 lies just below it.
    EXPECT_EQ(ScoreText(0.125), "0.13");
    EXPECT_EQ(ScoreText(-2.675), "-2.68");
}

TEST_F(KindsTest, ClassIndicatorsWithTheStandardScore) {
    // SubjectID -1 is the head-teacher row, shown in the second column. 周老师, the subject-7
    // teacher, fills the third.
    test::insertRow(data, "CTeachers",
                    {{"ExamID", 1}, {"ClassID", d.classA1}, {"SubjectID", -1}, {"TeacherName", "吴老师"}});
    // A class with no takers still gets a row, with every count and score zero.
    test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 1); // no takers
    ClassIndicatorSettings s;
    s.ExamId = "1";
    s.GradeTableName = "CGradeScore1";
    s.StudentStateList = "3";
    s.Subject = "语文";
    s.SubjectId = "7";
    // Rows follow the order of UnitCodes, and a grade may sit among its classes.
    s.UnitCodes = {"01000", "01001", "0100", "01002"};
    s.UnitNames = {"初一(1)班", "初一(2)班", "初一年级", "初一(3)班"};
    const TotalTable table = BuildClassIndicators(data, s, progress);
    ASSERT_EQ(table.columnCount(), 20);
    const QList<QStringList> expected = {
        // A1: 90, 90, 85 against the grade's 88.75: (88.33 - 88.75) / 2.357
        {"初一(1)班", "吴老师", "周老师", "2",     "3",    "3",      "3",     "0",     "66.67",  "100.00",
         "100.00",    "100.00", "0.00",   "88.33", "2.36", "-0.177", "90.00", "85.00", "265.00", "3"},
        // A2: one taker, no deviation
        {"初一(2)班", "",       "",     "1",     "1",    "1",     "1",     "0",     "100.00", "100.00",
         "100.00",    "100.00", "0.00", "90.00", "0.00", "0.000", "90.00", "90.00", "90.00",  "1"},
        // the grade: no standard score
        {"初一年级", "",       "",     "3",     "4",    "4",     "4",     "0",     "75.00",  "100.00",
         "100.00",   "100.00", "0.00", "88.75", "2.17", "0.000", "90.00", "85.00", "355.00", "4"},
        {"初一(3)班", "",     "",     "0",    "0",    "0",     "0",    "0",    "0.00", "0.00",
         "0.00",      "0.00", "0.00", "0.00", "0.00", "0.000", "0.00", "0.00", "0.00", "0"},
    };
    EXPECT_EQ(rowsOf(table), expected);
}

TEST_F(KindsTest, StandardScoreOfTwoClasses) {
    // Means 80 and 70 over equal takers, the first with deviation 5: (80 - 75) / 5.
    db::run(data, "Delete From CGradeScore1");
    // A1 has 75 and 85 (mean 80, deviation 5); A2 has 70 and 70 (mean 70, deviation 0). The grade
    // mean is 75.
    for (int x : {75, 85})
        add(d.classA1, 3, "甲", x, QVariant(), QVariant());
    for (int x : {70, 70})
        add(d.classA2, 3, "乙", x, QVariant(), QVariant());
    ClassIndicatorSettings s;
    s.GradeTableName = "CGradeScore1";
    s.StudentStateList = "3";
    s.Subject = "语文";
    s.UnitCodes = {"01000", "01001"};
    const QList<QStringList> rows = rowsOf(BuildClassIndicators(data, s, progress));
    // A1: (80 - 75) / 5 = 1.000. A2's deviation is 0, and its standard score is reported as 0.000.
    EXPECT_EQ(rows[0][15], "1.000");
    EXPECT_EQ(rows[1][14], "0.00");
    EXPECT_EQ(rows[1][15], "0.000");
    // A class chosen alone is still measured against every class of its grade.
    s.UnitCodes = {"01000"};
    EXPECT_EQ(rowsOf(BuildClassIndicators(data, s, progress))[0][15], "1.000");
}

TEST_F(KindsTest, BandsAreInclusiveAndIndependent) {
    db::run(data, "Delete From CGradeScore1");
    for (double x : {59.0, 59.5, 60.0, 70.0, 100.0})
        add(d.classA1, 3, "甲", x, QVariant(), QVariant());
    SubjectBandSettings s;
    s.GradeTableName = "CGradeScore1";
    s.StudentStateList = "3";
    s.UnitCodes = {"010"};
    s.Subjects = {"语文", "数学"};
    // Both ends are inclusive and the bands may overlap. 60 and 70 fall in 60～100 and 60～70, 70
    // also in 70～80, and 59.5 lies between the first two bands.
    s.Bands = {{0, 59}, {60, 100}, {60, 70}, {70, 80}};
    const TotalTable table = BuildSubjectBands(data, s, progress);
    EXPECT_EQ(table.columns()[1].name, "0分～59分(人)");
    const QList<QStringList> expected = {
        {"语文", "1", "3", "2", "1", "100.00", "59.00"}, // 59.5 in no band, 70 in two
        {"数学", "0", "0", "0", "0", "0.00", "0.00"},
    };
    EXPECT_EQ(rowsOf(table), expected);

    ClassBandSettings c;
    c.ExamId = "1";
    c.GradeTableName = "CGradeScore1";
    c.StudentStateList = "3";
    c.UnitCodes = {"01000", "0100", "01001"};
    c.UnitNames = {"一班", "初一", "二班"};
    c.ChosenSubject = "语文";
    c.SubjectId = "7";
    c.Bands = {{0, 59}, {60, 100}};
    const QList<QStringList> classRows = {
        {"一班", "", "周老师", "1", "3", "100.00", "59.00", "5"},
        {"初一", "", "", "1", "3", "100.00", "59.00", "5"},
        {"二班", "", "", "0", "0", "0.00", "0.00", "0"},
    };
    EXPECT_EQ(rowsOf(BuildClassBands(data, c, progress)), classRows);
}

TEST_F(KindsTest, SubjectIndicatorsWithTheSubjectsLines) {
    SubjectIndicatorSettings s;
    s.GradeTableName = "CGradeScore1";
    s.StudentStateList = "3";
    s.UnitCodes = {"010", "011"};
    s.Subjects = {"语文", "数学"};
    SubjectLines maths;
    // 语文 keeps the default lines. 数学 has 85 as its first line, so only 李娜's 85 counts there, and
    // the later columns add up the higher lines.
    maths.points[0] = 85; // 优秀 at 85: the counts are cumulative
    s.Lines = {SubjectLines(), maths};
    const QList<QStringList> expected = {
        // 90, 90, 85, 90, 70
        {"语文", "3", "4", "5", "5", "0", "60.00", "80.00", "100.00", "100.00", "0.00", "85.00", "7.75", "90.00",
         "70.00", "425.00", "5"},
        // 70, 85, 60, 50, 40: the student without 语文 takes 数学
        {"数学", "1", "1", "2", "3", "1", "20.00", "20.00", "40.00", "60.00", "20.00", "61.00", "15.62", "85.00",
         "40.00", "305.00", "5"},
    };
    EXPECT_EQ(rowsOf(BuildSubjectIndicators(data, s, progress)), expected);
}

TEST_F(KindsTest, ComprehensiveAnalysis) {
    // Adds a taker who fails both subjects, so 二班's pass counts differ from the school's.
    add(d.classA2, 3, "差生", 50, 40, QVariant());
    ComprehensiveSettings s;
    s.GradeTableName = "CGradeScore1";
    s.StudentStateList = "3";
    s.UnitCodes = {"01001", "010"};
    s.UnitNames = {"二班", "第一中学"};
    s.ListedSubjects = {"语文", "数学"};
    s.Analysed = {{"语文", SubjectLines(), true}, {"数学", SubjectLines(), true}};
    const TotalTable table = BuildComprehensiveAnalysis(data, s, progress);
    EXPECT_EQ(table.columns()[9].name, "语文/数学均及格(人)");
    const QList<QStringList> expected = {
        // 二班: 90/60 passes both, 50/40 fails both, the one without 语文 neither
        {"二班", "", "58.00", "70.00", "20.00", "-0.550", "50.00", "8.16", "-1.347", "1", "1", "0", "0", "0"},
        // the school: 90/70 and 85/85 pass too; no standard score
        {"第一中学", "", "71.00", "81.00", "15.62", "0.000", "61.00", "15.62", "0.000", "3", "1", "0", "1", "2"},
    };
    EXPECT_EQ(rowsOf(table), expected);

    const QList<AnalysedSubject> four = {
        {"语文", {}, true}, {"数学", {}, true}, {"英语", {}, true}, {"物理", {}, true}, {"化学", {}, false}};
    // Only marked subjects are joined with '/'. After three of four, the rest become "...", while
    // exactly three are listed whole.
    EXPECT_EQ(MarkedSubjectPrefix(four), "语文/数学/英语/...");
    EXPECT_EQ(MarkedSubjectPrefix(four.mid(1, 3)), "数学/英语/物理");
    // A cut inside a two-byte character leaves the character out.
    EXPECT_EQ(MarkedSubjectPrefix({{"a", {}, true}, {"b", {}, true}, {"语文数学英语物理", {}, true}}),
              "a/b/语文数学英...");
}
