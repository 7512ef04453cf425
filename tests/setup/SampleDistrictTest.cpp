/*
 * Checks the sample district that the setup program lays out with --sample and that
 * generateDistrict builds: one district node with three schools, eighteen grades and thirty-six
 * classes, their students, the states and the records and journal rows behind each, the statistic
 * of states, and Markkeep's template, examination and sign-up register. The first test runs the
 * setup program on real folders. The others use the SampleDistrict fixture, which pins the
 * application clock to 15 March 2027 before generating into a fresh TestInstall, so class dates
 * and history follow from that day. Helpers turn queries into counts or into "a|b|c" rows that
 * compare against expected lists.
 */
#include "cards/TotalKinds.h"
#include "common/core/LongWork.h"
#include "grades/ExamUnits.h"
#include "grades/LNewExam.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "movements/DReClass.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "setup/DistrictGenerator.h"
#include "tests/support/SetupProgram.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using test::SetupRun;

// Runs the setup program on a folder, giving the administrator's password on standard input.
SetupRun runSetup(const QStringList& args) {
    // Passes the arguments straight on and returns the run's exit code and messages.
    return test::runSetupProgram(args);
}

int count(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    // The first column of the first row as an int, used for count(*) and for single-ID queries.
    return db::scalar(data, sql, params).toInt();
}

// Rows of a statement as "a|b|c" texts.
QStringList rowsOf(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    QStringList rows;
    QSqlQuery q = db::run(data, sql, params);
    while (q.next()) {
        QStringList cells;
        // Cells keep the statement's column order and rows keep its row order.
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join('|');
    }
    return rows;
}

// The students of a state below a unit, as the wizards list them: "[number]name|class".
const char* const kStudentsInState =
    "SELECT '[' || s.StudentNo || ']' || s.Name || '|' || c.UnitCode_c FROM XStudents s "
    "JOIN XCodeData d ON d.ID=s.State JOIN XClassStru c ON c.ID=s.ClassID "
    "WHERE d.CodeValue=:State AND c.UnitCode LIKE :Unit || '%' ORDER BY 1";

// The sample district laid out in a fresh install on 15 March 2027.
class SampleDistrict : public ::testing::Test {
protected:
    SampleDistrict() {
        // The clock is pinned before generating, because class dates and the two years of history
        // are counted back from today.
        appclock::setFixed(QDateTime(QDate(2027, 3, 15), QTime(10, 0)));
        made = generateDistrict(data, sampleDistrictSize());
    }
    ~SampleDistrict() override { appclock::setFixed(QDateTime()); }

    QStringList schoolCodes() {
        // Units of kind -1 are the schools; their codes come in code order.
        return rowsOf(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind=-1 ORDER BY UnitCode");
    }

    // t is declared first, so its install exists when data is initialized from it.
    test::TestInstall t;
    QSqlDatabase data = t.data();
    GeneratedDistrict made;
};

// Each top-level entry as its first two columns joined by '|', sorted so the view's own order does
// not matter.
QStringList listed(const QTreeWidget* view) {
    QStringList entries;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        entries << view->topLevelItem(i)->text(0) + '|' + view->topLevelItem(i)->text(1);
    entries.sort();
    return entries;
}

} // namespace

TEST(SampleDistrictSetup, FirstSetupWithSampleLaysOutTheDistrictAndLeavesDataAloneLater) {
    QTemporaryDir dir;
    // plain is set up without --sample as a baseline, and folder with it.
    const QString plain = dir.filePath("plain");
    const QString folder = dir.filePath("Quillmark");
    SetupRun run = runSetup({plain});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    run = runSetup({"--sample", folder});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    EXPECT_TRUE(run.messages.contains("Sample district laid out")) << run.messages.toStdString();
    {
        QSqlDatabase data = db::openDatabase("sample-plain", plain + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        // Without the option the install holds the top node only, and no subject template.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru"), 1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents"), 0);
        EXPECT_EQ(count(data, "SELECT count(*) FROM CSubjects"), 0);
    }
    db::closeDatabase("sample-plain");

    int students = 0;
    {
        QSqlDatabase data = db::openDatabase("sample-check", folder + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        // One district node 01 at the top, three schools under it, and 18 grades and 36 classes in
        // all.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=-2 AND CodeLevel=1 AND UnitCode='01'"),
                  1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=-1 AND ParentCode='01'"), 3);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=0"), 18);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE CodeKind=1"), 36);
        // Every class hangs under a grade of its school, has its number rules and students.
        EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru c JOIN XClassStru g ON g.UnitCode=c.ParentCode "
                              "WHERE c.CodeKind=1 AND g.CodeKind=0 AND c.UnitCode LIKE g.UnitCode || '%' AND "
                              "EXISTS (SELECT 1 FROM XStudents s WHERE s.ClassID=c.ID)"),
                  36);
        // Each of the 36 classes has its own number rules, and no two students share a number.
        EXPECT_EQ(count(data, "SELECT count(DISTINCT UnitID) FROM XStudentNoRole"), 36);
        students = count(data, "SELECT count(*) FROM XStudents");
        EXPECT_GT(students, 330);
        EXPECT_EQ(count(data, "SELECT count(DISTINCT StudentNo) FROM XStudents"), students);
        // The history and Markkeep's part are there.
        EXPECT_GT(count(data, "SELECT count(*) FROM XUnconvty"), 30);
        EXPECT_EQ(count(data, "SELECT count(*) FROM CSubjects WHERE ExamID=-1"), 6);
        EXPECT_EQ(count(data, "SELECT count(*) FROM CExam"), 1);
        EXPECT_EQ(count(data, "SELECT count(*) FROM ZSign"), 1);
        // A changed name marks the data, so a later run that laid the district again would show.
        db::run(data, "UPDATE XStudents SET Name='改过的名字' WHERE ID=1");
    }
    db::closeDatabase("sample-check");

    // Later runs leave the data alone.
    run = runSetup({"--sample", folder});
    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    // The second run reports that it lays no sample district; the student count and the changed
    // name must stay.
    EXPECT_TRUE(run.messages.contains("no sample district")) << run.messages.toStdString();
    {
        QSqlDatabase data = db::openDatabase("sample-again", folder + "/Datas/Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents"), students);
        EXPECT_EQ(db::scalar(data, "SELECT Name FROM XStudents WHERE ID=1").toString(), "改过的名字");
    }
    db::closeDatabase("sample-again");
}

// Each grade's classes opened on 1 September of their year for six years: the sixth grades graduate this summer.
TEST_F(SampleDistrict, ClassesFitTheirGradesAndEverySchoolHoldsStudents) {
    // made reports what generateDistrict laid, and its count must agree with the table.
    EXPECT_EQ(made.classes, 36);
    EXPECT_EQ(made.students, count(data, "SELECT count(*) FROM XStudents"));
    // Worked: the sixth grade opened 2021-09-01 with six years of schooling and ends 2027-07-01,
    // the first 1 July after the pinned day 2027-03-15; each lower grade opened a year later.
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT g.UnitCode_c, c.ClassStartDate, c.LengthOfSchooling, c.OverDate "
                           "FROM XClassStru c JOIN XClassStru g ON g.UnitCode=c.ParentCode WHERE c.CodeKind=1 "
                           "ORDER BY 1"),
              QStringList({"1年级|2026-09-01|6|2032-07-01", "2年级|2025-09-01|6|2031-07-01",
                           "3年级|2024-09-01|6|2030-07-01", "4年级|2023-09-01|6|2029-07-01",
                           "5年级|2022-09-01|6|2028-07-01", "6年级|2021-09-01|6|2027-07-01"}));
    // The graduation of 1 July takes the six classes of the sixth grades.
    const QStringList sixth = rowsOf(data, "SELECT c.ID FROM XClassStru c JOIN XClassStru g ON g.UnitCode=c.ParentCode "
                                           "WHERE c.CodeKind=1 AND g.UnitCode_c='6年级' ORDER BY c.ID");
    EXPECT_EQ(sixth.size(), 6);
    // Exactly the sixth grades' classes end by 2027-07-01, compared as sorted ID lists.
    EXPECT_EQ(rowsOf(data, "SELECT ID FROM XClassStru WHERE CodeKind=1 AND date(OverDate)<='2027-07-01' ORDER BY ID"),
              sixth);
    for (const QString& school : schoolCodes())
        EXPECT_GT(count(data,
                        "SELECT count(*) FROM XStudents s JOIN XClassStru c ON c.ID=s.ClassID "
                        "WHERE c.UnitCode LIKE :Unit || '%'",
                        {{"Unit", school}}),
                  100)
            << school.toStdString();
}

// The wizards that bring students back list exactly the students of their state: each school's suspended and lost
// students, and every lent-out student of the district, each in the class the student is in.
TEST_F(SampleDistrict, WizardsListEveryStudentTheyShould) {
    auto dml = t.createDml();
    struct Wizard {
        const char* state;
        std::function<ReturnWizard*(const QString& school)> open;
        bool bySchool;
    };
    // The suspended and lost wizards take a school's code through MovementSelection and are opened
    // once per school; the lent-out wizard takes no unit and is compared against the whole
    // district 01.
    const Wizard wizards[] = {
        {"休学",
         [](const QString& s) {
             return new TDReClassF(MovementSelection{{}, nullptr, s});
         },
         true},
        {"流失",
         [](const QString& s) {
             return new TDcallbackF(MovementSelection{{}, nullptr, s});
         },
         true},
        {"借出", [](const QString&) { return new TDReSchoolF(); }, false},
    };
    for (const Wizard& w : wizards) {
        int total = 0;
        for (const QString& school : w.bySchool ? schoolCodes() : QStringList{"01"}) {
            // Each wizard is deleted at the end of its iteration.
            std::unique_ptr<ReturnWizard> wizard(w.open(school));
            const QStringList expected = rowsOf(data, kStudentsInState, {{"State", w.state}, {"Unit", school}});
            EXPECT_EQ(listed(wizard->sourceView()), expected) << w.state << " " << school.toStdString();
            total += int(expected.size());
        }
        // At least three students over all units, so each state has students to list.
        EXPECT_GE(total, 3) << w.state;
    }
}

// Every state on the roll has its records, every record its journal rows, no student who left is on the roll, and
// the statistic of states counts the rows.
TEST_F(SampleDistrict, EveryStateHasItsRecordsAndTheStatisticMatchesTheRows) {
    // The states on the roll in code ID order; a state the sample left empty would drop out of
    // this list.
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT d.CodeValue FROM XStudents s JOIN XCodeData d ON d.ID=s.State ORDER BY "
                           "d.ID"),
              QStringList({"在读", "借入", "转入", "复学", "回收", "返校", "借出", "休学", "流失"}));

    // A student of each state and the record that put the student there.
    const struct {
        const char* state;
        const char* record; // over the student s
    } records[] = {
        {"休学", "SELECT 1 FROM XStopClass r WHERE r.IsResume<>1 AND r.ClassID=s.ClassID"},
        {"流失", "SELECT 1 FROM XLost r WHERE r.IsUnLost<>1 AND r.ClassID=s.ClassID"},
        {"借出", "SELECT 1 FROM XOutClassJ r WHERE r.IsReSchool<>1 AND r.ClassID=s.ClassID"},
        {"复学", "SELECT 1 FROM XResumeClass r WHERE r.ClassID=s.ClassID"},
        {"回收", "SELECT 1 FROM XUnLost r WHERE r.ClassID=s.ClassID"},
        {"返校", "SELECT 1 FROM XOutClassJ r WHERE r.IsReSchool=1 AND r.ClassID=s.ClassID"},
        {"转入", "SELECT 1 FROM XInClassZ r WHERE r.ClassID=s.ClassID"},
        {"借入", "SELECT 1 FROM XInClassJ r WHERE r.ClassID=s.ClassID"},
    };
    // Each state must be held by at least one student, and no such student may lack a record in
    // its table with the same class, number and name.
    for (const auto& r : records) {
        const QString inState = "SELECT count(*) FROM XStudents s JOIN XCodeData d ON d.ID=s.State "
                                "WHERE d.CodeValue=:State";
        EXPECT_GT(count(data, inState, {{"State", r.state}}), 0) << r.state;
        EXPECT_EQ(
            count(data,
                  inState + QString(" AND NOT EXISTS (%1 AND r.StudentNo=s.StudentNo AND r.Name=s.Name)").arg(r.record),
                  {{"State", r.state}}),
            0)
            << r.state;
    }

    // Each record table and its journal rows.
    const struct {
        const char* table;
        const char* kind;
        int rows; // journal rows per record
    } journal[] = {
        {"XStopClass", "休学", 1},   {"XResumeClass", "复学", 1}, {"XLost", "流失", 1},      {"XUnLost", "流失回收", 1},
        {"XOutClassJ", "借出", 1},   {"XInClassJ", "借入", 1},    {"XOutClassZ", "转出", 1}, {"XInClassZ", "转入", 1},
        {"XLeaveSchool", "退学", 1}, {"XDied", "死亡", 1},        {"XChgClass", "转班", 2},
    };
    // A 转班 record writes two journal rows and every other kind one, so each kind's XUnconvty count
    // is its table's row count times rows.
    for (const auto& j : journal) {
        const int tableRows = count(data, QString("SELECT count(*) FROM %1").arg(j.table));
        EXPECT_GT(tableRows, 0) << j.table;
        EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty WHERE UnconvKind=:Kind", {{"Kind", j.kind}}),
                  tableRows * j.rows)
            << j.table;
    }
    // Returned lendings are journaled apart under 借出返校, one row per record with IsReSchool=1.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty WHERE UnconvKind='借出返校'"),
              count(data, "SELECT count(*) FROM XOutClassJ WHERE IsReSchool=1"));
    // Removals from the roll, hortations and punishments must all be present in the history.
    EXPECT_GT(count(data, "SELECT count(*) FROM XUnconvty WHERE UnconvKind='学籍注销'"), 0);
    EXPECT_GT(count(data, "SELECT count(*) FROM XHortation"), 10);
    EXPECT_GT(count(data, "SELECT count(*) FROM XPunish"), 0);
    // The history lies in the two years before today.
    EXPECT_EQ(rowsOf(data, "SELECT min(UnconvDate) >= '2025-03-15', max(UnconvDate) < '2027-03-15' FROM XUnconvty"),
              QStringList{"1|1"});

    // Who left is no longer on the roll, under any number the student had.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents s WHERE EXISTS (SELECT 1 FROM XUnconvty u WHERE "
                          "u.UnconvKind IN ('退学', '死亡', '学籍注销') AND u.StudentNo=s.StudentNo AND u.Name=s.Name) "
                          "OR EXISTS (SELECT 1 FROM XOutClassZ r WHERE r.StudentNo=s.StudentNo AND r.Name=s.Name)"),
              0);

    // The statistic of states, for the district and each school.
    QList<TotalUnit> units{{"01", "教育局"}};
    // The district row uses the code 01 with its own name; each school row uses its code as both
    // code and name.
    for (const QString& school : schoolCodes())
        units.append({school, school});
    Progress progress;
    // The expected rows below are counted with the same prefix match on class codes: the unit's
    // name, one count per state, then the total.
    const TotalTable table = buildCategoryTotal(data, kStateTotal, units, progress);
    // The states in ID order, without the '#Keep Kind#' row, give the statistic's columns.
    const QStringList states = rowsOf(data, "SELECT CodeValue FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                            "CodeValue<>'#Keep Kind#' ORDER BY ID");
    ASSERT_EQ(table.rowCount(), units.size());
    for (int u = 0; u < units.size(); ++u) {
        QStringList expected{units[u].name};
        int total = 0;
        for (const QString& state : states) {
            const int n = count(data,
                                "SELECT count(*) FROM XStudents s JOIN XCodeData d ON d.ID=s.State JOIN XClassStru c "
                                "ON c.ID=s.ClassID WHERE d.CodeValue=:State AND c.UnitCode LIKE :Unit || '%'",
                                {{"State", state}, {"Unit", units[u].code}});
            expected << QString::number(n);
            total += n;
        }
        expected << QString::number(total);
        QStringList shown;
        for (const QVariant& v : table.rows()[u])
            shown << v.toString();
        EXPECT_EQ(shown, expected) << units[u].code.toStdString();
    }
}

TEST_F(SampleDistrict, SameClockSameDistrict) {
    // A second install generated under the same pinned clock must give identical students, journal
    // rows and hortations, row by row in ID order.
    test::TestInstall other;
    QSqlDatabase again = other.data();
    generateDistrict(again, sampleDistrictSize());
    const auto digest = [](const QSqlDatabase& d) {
        return rowsOf(d, "SELECT c.UnitCode, s.StudentNo, s.Name, s.Sex, s.BornDate, s.State, s.StudentKind FROM "
                         "XStudents s JOIN XClassStru c ON c.ID=s.ClassID ORDER BY s.ID") +
               rowsOf(d, "SELECT Name, StudentNo, UnconvKind, UnconvDate, SrcClass, DstClass, ChangeKind FROM "
                         "XUnconvty ORDER BY ID") +
               rowsOf(d, "SELECT StudentNo, Kind, HortationDate FROM XHortation ORDER BY ID");
    };
    EXPECT_EQ(digest(again), digest(data));
}

// Markkeep's part: the subject template, the sixth grades' examination with every score, the sign-up register; and
// a new examination takes the template's subjects.
TEST_F(SampleDistrict, MarkkeepHasATemplateAnExamWithScoresAndASignUpRegister) {
    // The template, ExamID -1, in subject order: 品德 is of kind 1 with no decimals, and 总分 has
    // input kind 1 with a maximum of 400, the sum of the four scored subjects at 100 each.
    EXPECT_EQ(rowsOf(data, "SELECT SubjectName_c, SubjectKind, DecimalDigits, MaxValue, InputKind FROM CSubjects "
                           "WHERE ExamID=-1 ORDER BY SubjectIndex"),
              QStringList({"语文|0|1|100|0", "数学|0|1|100|0", "英语|0|1|100|0", "科学|0|0|100|0", "品德|1|0|100|0",
                           "总分|0|1|400|1"}));
    // Takers are sixth-grade students in the six states listed; 借出, 休学 and 流失 are not among them.
    const QString takingPart =
        "SELECT count(*) FROM XStudents s JOIN XClassStru c ON c.ID=s.ClassID JOIN XCodeData d ON d.ID=s.State "
        "WHERE c.UnitCode_c LIKE '6年级%' AND d.CodeValue IN ('在读', '借入', '转入', '复学', '回收', '返校')";
    const int students = count(data, takingPart);
    EXPECT_GT(students, 50);
    // With exactly one exam, its ID is read through count.
    const int examId = count(data, "SELECT ID FROM CExam");
    const QString table = db::quoteName(markkeep::GradeTableNameOf(examId));
    EXPECT_EQ(count(data, "SELECT count(*) FROM " + table), students);
    // No score may be missing; 总分 must lie within 0.05 of 语文 + 数学 + 英语 + 科学, leaving 品德 out; 语文
    // stays at most 100 and 科学 is whole.
    EXPECT_EQ(count(data, "SELECT count(*) FROM " + table +
                              " WHERE 语文 IS NULL OR 数学 IS NULL OR 英语 IS NULL OR 科学 IS NULL OR 品德 IS NULL OR "
                              "总分 IS NULL OR abs(总分 - (语文 + 数学 + 英语 + 科学)) > 0.05 OR 语文 > 100 OR 科学 <> "
                              "round(科学)"),
              0);
    // The sign-up register holds one row per taker.
    EXPECT_EQ(count(data, "SELECT count(*) FROM ZSignTable WHERE SignID=(SELECT ID FROM ZSign)"), students);

    // Created before the dialog and kept until the test ends.
    auto dml = t.createDataModule<markkeep::TLDmlF>();
    grades::TLNewExamF dialog;
    dialog.show();
    // Both combo boxes take their first entries and Edit1 the name 期末考试.
    for (const char* box : {"ComboBox2", "ComboBox3"})
        dialog.findChild<QComboBox*>(box)->setCurrentIndex(0);
    dialog.findChild<QLineEdit*>("Edit1")->setText("期末考试");
    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    // SpeedButton1 is clicked once with each school's node current in TreeView1.
    for (const QString& school : schoolCodes()) {
        tree->setCurrentItem(test::treeNode(tree, school));
        dialog.findChild<QToolButton*>("SpeedButton1")->click();
    }
    dialog.findChild<grades::StateCheckList*>("ListView1")->SetChecks(0);
    // CanCreate must accept the settings before Button1Click creates the exam and leaves its ID in
    // NewExamID.
    ASSERT_TRUE(dialog.CanCreate());
    dialog.Button1Click();
    ASSERT_GT(dialog.NewExamID, 0);
    // The new exam's grade table must have a column for each template subject.
    const QStringList columns = db::columnNames(data, markkeep::GradeTableNameOf(dialog.NewExamID));
    for (const char* subject : {"语文", "数学", "英语", "科学", "品德", "总分"})
        EXPECT_TRUE(columns.contains(QString::fromUtf8(subject))) << subject;
    // Its row count must equal the number of students the generator made.
    EXPECT_EQ(count(data, "SELECT count(*) FROM " + db::quoteName(markkeep::GradeTableNameOf(dialog.NewExamID))),
              made.students);
}
