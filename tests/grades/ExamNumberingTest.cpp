/*
 * Tests exam-number generation end to end: the text of a single number, each order over the
 * working table and over a sign-up register, the column's length limit, the checks on the score
 * source, and the wizard windows that drive it. The Numbering fixture builds two examinations,
 * where the second holds subject A scores for the first one's students, and gives each test the
 * expected output as one "StudentNo=ExamNumber" string. NumberingWizard adds a data module and
 * helpers that click through the wizard pages. Dialogs are answered ahead of time with pushAnswer,
 * and their text is read back with dialog_script::lastText.
 */
#include "grades/ExamNumbering.h"
#include "grades/DExamNum.h"
#include "grades/ExamProgress.h"
#include "grades/LExamMang.h"
#include "grades/LExamNum.h"
#include "grades/LOpenExam.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::shownBoxes;

namespace {

// The sample district's six students (A1: 010240001-3, A2: 010240004-5, B1: 011240001) in an examination, and a
// second examination whose subject A orders them: 3 < 1 = 5 < 4 < 2 by score, 010240002 without a row there.
class Numbering : public GradesTest {
protected:
    // Scores in the other examination: 010240001=70, 010240003=90, 010240004=80, 010240005=70 and
    // 011240001=60. Deleting 010240002's row leaves that student with no score row at all, not a
    // NULL score.
    void SetUp() override {
        GradesTest::SetUp();
        setTemplate(data, {{"A"}, {"P", 1}});
        exam = createExam("本次考试");
        table = markkeep::GradeTableNameOf(exam);
        other = createExam("上次考试");
        const QString scores = markkeep::GradeTableNameOf(other);
        for (const auto& [no, score] :
             {std::pair{"010240001", 70}, {"010240003", 90}, {"010240004", 80}, {"010240005", 70}, {"011240001", 60}})
            db::run(data, "UPDATE " + scores + " SET A = :S WHERE StudentNo = :N", {{"S", score}, {"N", no}});
        db::run(data, "DELETE FROM " + scores + " WHERE StudentNo = '010240002'");
    }
    // "StudentNo=ExamNumber" of every row of the target, in student-number order; "~" for none.
    QString numbers(const NumberingTarget& target) {
        // A target with a scope column shares its table with other rows, so only the rows whose
        // column holds the scope value are listed.
        QString where;
        QVariantMap values;
        if (!target.scopeColumn.isEmpty()) {
            where = " WHERE " + target.scopeColumn + " = :S";
            values.insert("S", target.scopeValue);
        }
        return rowsOf(data,
                      "SELECT StudentNo || '=' || IFNULL(ExamNumber, '~') FROM " + target.table + where +
                          " ORDER BY StudentNo",
                      values)
            .join(' ');
    }
    // The examination's students as register 1 of the sign-up table, with a row of register 2 beside them.
    void makeRegister() {
        // Register 1 copies the examination's rows in ID order, so ties keep the same order there
        // as in the working table. The register 2 row repeats 010240001 to show that numbering
        // stays inside its own register.
        db::run(data, "INSERT INTO ZSign (ID, SignName) VALUES (1, 'R1'), (2, 'R2')");
        db::run(data, "INSERT INTO ZSignTable (SignID, ClassID, StudentNo, Name) SELECT 1, ClassID, StudentNo, Name "
                      "FROM " +
                          table + " ORDER BY ID");
        test::insertRow(data, "ZSignTable", {{"SignID", 2}, {"ClassID", district.classA1}, {"StudentNo", "010240001"}});
    }
    // count more rows in class A1 of the examination, student numbers 9000... .
    void addRows(int count) {
        // printf('9%04d', i) yields 90001 up to 90144 for 144 rows. These numbers sort after all
        // six sample numbers, so in student-number order the sample students stay first.
        db::run(data,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :Count) INSERT INTO " +
                    table + " (ClassID, StudentNo) SELECT :Class, printf('9%04d', i) FROM n",
                {{"Count", count}, {"Class", district.classA1}});
    }
    // The score source is always the other examination's subject A; each test varies only the
    // order, the units, the fixed part and the length.
    NumberingSetup setup(NumberOrder order, const QStringList& units, const QString& fixed = "K", int length = 2) {
        NumberingSetup s;
        s.order = order;
        s.unitCodes = units;
        s.fixedPart = fixed;
        s.variableLength = length;
        s.scoreExamId = other;
        s.scoreSubject = "A";
        return s;
    }

    int exam = 0, other = 0;
    QString table;
};

TEST(ExamNumberText, FixedPartThenPaddedSequence) {
    struct Case {
        const char* fixed;
        int length, n;
        const char* number;
    } cases[] = {
        {"AB", 4, 1, "AB0001"}, {"X", 2, 99, "X99"},  {"X", 2, 150, "X150"}, // written in full, not cut
        {"考", 3, 7, "考007"},  {" A", 2, 3, " A03"}, {"", 0, 12, "12"},
    };
    // Each case joins the fixed part to n, padded with zeros to the length. A number wider than
    // the length is kept whole, so 150 with length 2 gives "X150".
    for (const Case& c : cases)
        EXPECT_EQ(ExamNumberOf(QString::fromUtf8(c.fixed), c.length, c.n), QString::fromUtf8(c.number)) << c.fixed;
    // Bytes of GB2312: a Chinese character counts two; a run that outgrows the length counts its longest number.
    EXPECT_EQ(LongestExamNumber(QString::fromUtf8("考试"), 4, 9), 8);
    EXPECT_EQ(LongestExamNumber("K", 2, 150), 4);
    EXPECT_EQ(LongestExamNumber("K", 2, 0), 0);
}

TEST_F(Numbering, EveryOrderOnBothTargets) {
    struct Case {
        NumberOrder order;
        QStringList units;
        const char* expected; // by student number: 010240001..5, 011240001
    } cases[] = {
        {NumberOrder::StudentNoAscending, {"010"}, "K01 K02 K03 K04 K05 ~"},
        {NumberOrder::StudentNoDescending, {"01"}, "K06 K05 K04 K03 K02 K01"},
        // No score sorts first going up and last going down; equal scores keep the rows' order.
        {NumberOrder::ScoreAscending, {"01"}, "K03 K01 K06 K05 K04 K02"},
        {NumberOrder::ScoreDescending, {"01"}, "K03 K06 K01 K02 K04 K05"},
        // Classes of 3 and 1: A, B, A, A.
        {NumberOrder::ClassesInTurn, {"01000", "01100"}, "K01 K03 K04 ~ ~ K02"},
        {NumberOrder::ClassesInTurn, {"01"}, "K01 K04 K06 K02 K05 K03"},
        // A school and one of its classes: each student once.
        {NumberOrder::StudentNoAscending, {"010", "01000"}, "K01 K02 K03 K04 K05 ~"},
        // A unit without students: nothing to number.
        {NumberOrder::Random, {"012"}, "~ ~ ~ ~ ~ ~"},
    };
    // Worked ScoreAscending: 010240002 has no score and takes K01, 011240001 (60) takes K02,
    // 010240001 and 010240005 (70, in row order) take K03 and K04, 010240004 (80) takes K05, and
    // 010240003 (90) takes K06. For ClassesInTurn over "01", classes A1, A2 and B1 give one
    // student each round: 001, 004, 011, then 002, 005, then 003.
    makeRegister();
    // Both targets must give the same numbers for the same students, since the register copies the
    // examination's rows.
    for (const NumberingTarget& target : {WorkingTableTarget(table), SignRegisterTarget(1)}) {
        for (const Case& c : cases) {
            // Clearing first means a "~" shows that the case left the row out, not a value left
            // over from the previous case.
            db::run(data, "UPDATE " + target.table + " SET ExamNumber = NULL");
            const NumberingResult result = GenerateExamNumbers(data, target, setup(c.order, c.units));
            QStringList expected;
            const QStringList nos = {"010240001", "010240002", "010240003", "010240004", "010240005", "011240001"};
            const QStringList got = QString::fromUtf8(c.expected).split(' ');
            for (int i = 0; i < nos.size(); ++i)
                expected << nos[i] + '=' + got[i];
            EXPECT_EQ(numbers(target), expected.join(' ')) << target.table.toStdString() << " order " << int(c.order);
            // rows counts only the rows that received a number, so the "~" entries are subtracted.
            EXPECT_EQ(result.rows, got.size() - got.count("~"));
        }
    }
    // The other register was never touched.
    EXPECT_EQ(numbers(SignRegisterTarget(2)), "010240001=~");
}

TEST_F(Numbering, OrdersAgreeWithTheDatabasesOwnOrder) {
    // Student numbers of every kind, ties among them, and students whom the other examination holds twice (the
    // first of the rows counts), with a score of another kind, with none, or not at all; in both tables a student
    // comes after students of higher IDs and numbers.
    const QString scores = markkeep::GradeTableNameOf(other);
    // Eight rows with awkward student numbers: empty, a prefix of another, a blob, a Chinese
    // character, a duplicate '0102', a letter and NULL. Student 9001 is inserted last, so its ID
    // comes after IDs that have higher student IDs.
    db::run(data,
            "INSERT INTO " + table +
                " (ClassID, StudentID, StudentNo) VALUES (:C, 9002, ''), (:C, 9003, '0102'), (:C, 9004, '01020'), "
                "(:C, 9005, X'00'), (:C, 9006, :Han), (:C, 9007, '0102'), (:C, 9008, 'a'), (:C, 9001, NULL)",
            {{"C", district.classA1}, {"Han", QString::fromUtf8("考")}});
    // 9003 has two score rows, and the first by ID (65) is the one that counts. The scores include
    // a text, a blob, a real and a NULL, while 9002 and 9005 have no score row.
    db::run(data,
            "INSERT INTO " + scores +
                " (ClassID, StudentID, StudentNo, A) VALUES (:C, 9003, '0102', 65), (:C, 9004, '01020', 'abc'), "
                "(:C, 9006, :Han, X'01'), (:C, 9003, '0102', 95), (:C, 9007, '0102', 70.5), (:C, 9008, 'a', NULL), "
                "(:C, 9001, NULL, 5)",
            {{"C", district.classA1}, {"Han", QString::fromUtf8("考")}});
    // The register is built after the inserts, so register 1 also holds all 14 rows.
    makeRegister();
    struct Case {
        NumberOrder order;
        const char* key; // the row's place in the database's order, "%1" its student key
        const char* direction;
    } cases[] = {
        {NumberOrder::StudentNoAscending, "StudentNo", ""},
        {NumberOrder::StudentNoDescending, "StudentNo", " DESC"},
        {NumberOrder::ScoreAscending, "(SELECT A FROM %2 s WHERE s.%1 = t.%1 ORDER BY s.ID LIMIT 1)", ""},
        {NumberOrder::ScoreDescending, "(SELECT A FROM %2 s WHERE s.%1 = t.%1 ORDER BY s.ID LIMIT 1)", " DESC"},
    };
    for (const NumberingTarget& target : {WorkingTableTarget(table), SignRegisterTarget(1)}) {
        const QString scope = target.scopeColumn.isEmpty() ? QString() : " WHERE SignID = 1";
        for (const Case& c : cases) {
            // 14 is the 6 sample rows plus the 8 inserted ones. Every row in scope is renumbered
            // in every case, so no clearing is needed between cases.
            const int rows = GenerateExamNumbers(data, target, setup(c.order, {"01"})).rows;
            ASSERT_EQ(rows, 14);
            QStringList expected;
            for (int n = 1; n <= rows; ++n)
                expected << ExamNumberOf("K", 2, n);
            // The key is the database's own sort of the student key, or of the first score row,
            // with ties broken by ID. Numbers read in that order must therefore come out as K01 to
            // K14.
            const QString key = QString(c.key).replace("%1", target.studentKey).replace("%2", scores);
            EXPECT_EQ(rowsOf(data, "SELECT ExamNumber FROM " + target.table + " t" + scope + " ORDER BY " + key +
                                       c.direction + ", ID"),
                      expected)
                << target.table.toStdString() << " order " << int(c.order);
        }
    }
}

TEST_F(Numbering, RandomIsAPermutationThatOutgrowsItsLength) {
    // The fixture's 6 rows plus 144 added rows make 150.
    addRows(144); // 150 rows in all
    const NumberingTarget target = WorkingTableTarget(table);
    NumberingSetup s = setup(NumberOrder::Random, {"01"}, "", 2);
    s.seed = 7;
    ASSERT_EQ(GenerateExamNumbers(data, target, s).rows, 150);
    QStringList inOrder;
    for (int n = 1; n <= 150; ++n)
        inOrder << ExamNumberOf("", 2, n);
    const QStringList first = rowsOf(data, "SELECT ExamNumber FROM " + table + " ORDER BY ID");
    // Read in ID order, seed 7 yields something other than the plain sequence.
    EXPECT_NE(first, inOrder);
    QStringList sorted = first, expected = inOrder;
    // Both lists are sorted as text the same way, so the comparison checks that each number
    // appears exactly once, whatever the permutation.
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected); // 01 ... 99, then 100 ... 150 in full, each once
    // The same seed numbers the same way.
    db::run(data, "UPDATE " + table + " SET ExamNumber = NULL");
    // The rerun with the same seed starts from cleared numbers, so matching 'first' proves the
    // order is repeated, not left over.
    GenerateExamNumbers(data, target, s);
    EXPECT_EQ(rowsOf(data, "SELECT ExamNumber FROM " + table + " ORDER BY ID"), first);
}

TEST_F(Numbering, WrittenNumbersAreTheirTexts) {
    addRows(144); // 150 rows: the sequence passes 9 and 99 on its way
    const NumberingTarget target = WorkingTableTarget(table);
    struct Case {
        const char* fixed;
        int length;
    } cases[] = {{"考", 3}, {" A", 1}, {"", 0}, {"KS", 2}};
    // The cases cover a Chinese fixed part, a leading blank with length 1, an empty fixed part
    // with length 0, and an ordinary two-letter part.
    for (const Case& c : cases) {
        const QString fixed = QString::fromUtf8(c.fixed);
        const NumberingSetup s = setup(NumberOrder::StudentNoAscending, {"01"}, fixed, c.length);
        ASSERT_EQ(GenerateExamNumbers(data, target, s).rows, 150);
        QStringList expected;
        for (int n = 1; n <= 150; ++n)
            expected << ExamNumberOf(fixed, c.length, n);
        // Ordering by StudentNo, ID puts the sample numbers before the 9xxxx rows, matching the
        // ascending order that was used.
        EXPECT_EQ(rowsOf(data, "SELECT ExamNumber FROM " + table + " ORDER BY StudentNo, ID"), expected) << c.fixed;
    }
}

TEST_F(Numbering, NumbersLongerThanTheColumnAreRefusedWhole) {
    addRows(144);
    const NumberingTarget target = WorkingTableTarget(table);
    // 150 rows need three digits: a fixed part of 12 bytes still fits, 13 does not.
    EXPECT_FALSE(
        GenerateExamNumbers(data, target, setup(NumberOrder::StudentNoAscending, {"01"}, "ABCDEFGHIJKL", 2)).tooLong);
    // LENGTH counts characters: "ABCDEFGHIJKL" plus a three-digit number is 15.
    const QString written = "SELECT COUNT(*), MAX(LENGTH(ExamNumber)) FROM " + table + " WHERE ExamNumber LIKE 'ABC%'";
    EXPECT_EQ(rowsOf(data, written), QStringList{"150|15"});
    // "考试" three times makes 12 bytes, and "A" makes 13; with three digits the total is 16, over
    // 15. If any row had been written, its number would no longer start with "ABC", so an
    // unchanged count shows that nothing was written.
    const NumberingResult refused = GenerateExamNumbers(
        data, target, setup(NumberOrder::StudentNoDescending, {"01"}, QString::fromUtf8("考试考试考试A"), 2));
    EXPECT_TRUE(refused.tooLong);
    EXPECT_EQ(rowsOf(data, written), QStringList{"150|15"});
}

TEST_F(Numbering, ScoreSourceMustBeTheExaminationsOwn) {
    const NumberingTarget target = WorkingTableTarget(table);
    struct Case {
        const char* gradeTable; // the other examination's stored table name
        const char* subject;
    } cases[] = {
        {"XStudents", "A"},                // a row naming a table not its own
        {nullptr, "A) FROM XStudents --"}, // a subject that is no column
        {nullptr, "Name\" FROM XStudents --"},
    };
    for (const Case& c : cases) {
        // Cases with no table name put back the examination's own table, so only the subject is
        // wrong in those cases.
        db::run(data, "UPDATE CExam SET GradeTableName = :T WHERE ID = :ID",
                {{"T", c.gradeTable ? QString(c.gradeTable) : markkeep::GradeTableNameOf(other)}, {"ID", other}});
        NumberingSetup s = setup(NumberOrder::ScoreAscending, {"01"});
        s.scoreSubject = QString::fromUtf8(c.subject);
        EXPECT_THROW(GenerateExamNumbers(data, target, s), DbError) << c.subject;
        // The error must come before any row is numbered.
        EXPECT_EQ(rowsOf(data, "SELECT COUNT(ExamNumber) FROM " + table), QStringList{"0"});
    }
}

// ---- The windows

class Progressed : public ExamProgressSink {
public:
    void ShowStatus(const QString& text) override { status << text; }
    // Only the latest position is kept, which is enough to check that the bar reached its maximum.
    void ShowProgress(int position, int maximum) override { last = {position, maximum}; }
    void HideProgress() override { hidden = true; }
    QStringList status;
    QPair<int, int> last;
    bool hidden = false;
};

class NumberingWizard : public Numbering {
protected:
    void SetUp() override {
        Numbering::SetUp();
        // The data module is kept for the whole test, because the windows opened below use it.
        dml = install.createDataModule<markkeep::TLDmlF>();
    }
    template <class W> W* child(QWidget* w, const char* name) { return w->findChild<W*>(name); }
    // Page 1: the units added through the add button.
    void addUnits(TLExamNumF* w, const QStringList& codes) {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        for (const QString& code : codes) {
            // The unit is chosen by selecting its tree node by code, then pressing the add button.
            tree->setCurrentItem(test::treeNode(tree, code));
            child<QToolButton>(w, "SpeedButton1")->click();
        }
    }
    // From page 1 to page 3 in the order of the radio button, the rule typed in.
    void fillIn(TLExamNumF* w, const QStringList& units, int radio, const QString& fixed, const QString& length) {
        addUnits(w, units);
        child<QPushButton>(w, "BtnNext")->click();
        // Order radio buttons are addressed by number through their object names.
        child<QRadioButton>(w, QString("RadioButton%1").arg(radio).toUtf8())->setChecked(true);
        child<QPushButton>(w, "BtnNext")->click();
        QTest::keyClicks(child<QLineEdit>(w, "Edit1"), fixed);
        QTest::keyClicks(child<QLineEdit>(w, "Edit2"), length);
    }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

TEST_F(NumberingWizard, PagesAndTheirChecks) {
    TLExamNumF w;
    w.Exam = FindExamInfo(data, exam);
    w.WorkingTable = table;
    ASSERT_TRUE(test::showActive(&w));
    auto* pages = child<QStackedWidget>(&w, "PageControl1");
    auto* next = child<QPushButton>(&w, "BtnNext");
    // Next stays disabled until at least one unit is in the list.
    EXPECT_FALSE(next->isEnabled());
    // Adding the same unit twice shows a message and keeps a single entry.
    addUnits(&w, {"010", "010"});
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的班级单位！");
    EXPECT_EQ(child<QListWidget>(&w, "ListView1")->count(), 1);
    next->click();
    EXPECT_EQ(pages->currentWidget()->objectName(), "Step2");

    // The score orders need an examination, other than this one, and one of its scored subjects.
    auto* exams = child<QComboBox>(&w, "ComboBox1");
    // The examination list is enabled only once a score order is chosen.
    EXPECT_FALSE(exams->isEnabled());
    child<QRadioButton>(&w, "RadioButton3")->setChecked(true);
    EXPECT_TRUE(exams->isEnabled());
    // Only the other examination is offered, not the one being numbered.
    ASSERT_EQ(exams->count(), 1);
    EXPECT_EQ(exams->itemText(0), "上次考试");
    next->click();
    EXPECT_EQ(dialog_script::lastText(), "如果要按某次考试某科目成绩生成考号，请选择考试及科目！");
    EXPECT_EQ(pages->currentWidget()->objectName(), "Step2");
    exams->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted here to load that
    // examination's subjects.
    emit exams->activated(0);
    auto* subjects = child<QComboBox>(&w, "ComboBox2");
    EXPECT_EQ(subjects->count(), 1); // P is assessed
    EXPECT_EQ(subjects->currentIndex(), -1);
    subjects->setCurrentIndex(0);
    next->click();
    EXPECT_EQ(pages->currentWidget()->objectName(), "Step3");

    // Execute is there once both fields hold something; Enter moves on from field to field to the button.
    auto* fixed = child<QLineEdit>(&w, "Edit1");
    auto* length = child<QLineEdit>(&w, "Edit2");
    auto* execute = child<QPushButton>(&w, "BtnExecute");
    EXPECT_FALSE(execute->isEnabled());
    QTest::keyClicks(length, "a-1.5");
    // The length field's input filter drops the letter and the minus sign and keeps "1." from
    // "a-1.5".
    EXPECT_EQ(length->text(), "1.");
    struct Case {
        const char* fixed;
        const char* length;
        const char* message;
    } cases[] = {
        {"AB", "1.", "可变部分长度设置有误！"},
        {"ABCDEFGHIJK", "5", "固定部分的长度加上可变部分长度不能大于15！"},
        {"考试考试考试", "4", "固定部分的长度加上可变部分长度不能大于15！"}, // 12 bytes
        {" ABCDEFGHIJK", "4", "固定部分的长度加上可变部分长度不能大于15！"}, // the blank counts
        {"ABCDEFGHIJK", "4", "您真的要按此设置生成考号吗？"},
    };
    // Each case is answered No, so even the last case, which reaches the confirmation (11 bytes +
    // 4 = 15), writes nothing. The earlier cases stop on a length check, with the Chinese
    // characters and the leading blank counted in bytes.
    for (const Case& c : cases) {
        fixed->setText(QString::fromUtf8(c.fixed));
        length->setText(c.length);
        EXPECT_TRUE(execute->isEnabled());
        pushAnswer(QMessageBox::No);
        execute->click();
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(c.message)) << c.fixed;
        EXPECT_EQ(pages->currentWidget()->objectName(), "Step3");
    }
    // A fixed part made only of blanks counts as empty and disables Execute.
    fixed->setText("  ");
    EXPECT_FALSE(execute->isEnabled());
    fixed->setText("A");
    fixed->setFocus();
    QTest::keyClick(fixed, Qt::Key_Return);
    EXPECT_TRUE(length->hasFocus());
    QTest::keyClick(length, Qt::Key_Return);
    EXPECT_TRUE(execute->hasFocus());
    // After all the refusals and the declined confirmation, no number has been written and the
    // window reports no generation.
    EXPECT_EQ(rowsOf(data, "SELECT COUNT(ExamNumber) FROM " + table), QStringList{"0"});
    EXPECT_FALSE(w.NumbersGenerated);

    child<QPushButton>(&w, "BtnPrior")->click();
    EXPECT_EQ(pages->currentWidget()->objectName(), "Step2");

    // Back on page 3 and confirmed: the score order chosen on page 2 numbers the school's students.
    next->click();
    fixed->setText("ABCDEFGHIJK");
    length->setText("4");
    pushAnswer(QMessageBox::Yes);
    execute->click();
    EXPECT_EQ(dialog_script::lastText(), "学生考号生成完成！");
    EXPECT_TRUE(w.NumbersGenerated);
    EXPECT_EQ(numbers(WorkingTableTarget(table)), "010240001=ABCDEFGHIJK0002 010240002=ABCDEFGHIJK0001 "
                                                  "010240003=ABCDEFGHIJK0005 010240004=ABCDEFGHIJK0004 "
                                                  "010240005=ABCDEFGHIJK0003 011240001=~");
}

TEST_F(NumberingWizard, CentreNumbersItsWorkingTableAndReloads) {
    auto opened = std::make_shared<bool>(false);
    // Showing the centre opens an open-examination dialog first. It is rejected, and the test
    // waits until no modal window remains before opening the examination directly.
    test::onNextDialog<TLOpenExamF>([opened](TLOpenExamF* d) {
        *opened = true;
        d->reject();
    });
    TLExamMangF centre;
    centre.show();
    ASSERT_TRUE(QTest::qWaitFor([opened] { return *opened && !QApplication::activeModalWidget(); }));
    centre.OpenExam(exam);
    QAction* command = centre.findChild<QAction*>("ToolButton7");
    ASSERT_TRUE(command->isEnabled());
    // The wizard is modal, so it is filled in and executed from inside the dialog hook before
    // trigger returns.
    test::onNextDialog<TLExamNumF>([this](TLExamNumF* w) {
        EXPECT_EQ(w->windowTitle(), "学生考号设置向导");
        // Radio 1 numbers by student number ascending, as the expected "AB0001" to "AB0005" show.
        fillIn(w, {"010"}, 1, "AB", "4");
        pushAnswer(QMessageBox::Yes);
        child<QPushButton>(w, "BtnExecute")->click();
    });
    command->trigger();
    EXPECT_EQ(dialog_script::lastText(), "学生考号生成完成！");
    // The grid shows the numbers at once; the score table gets them with the next save.
    EXPECT_EQ(centre.CurrentQuery->value(0, "ExamNumber").toString(), "AB0001");
    EXPECT_TRUE(centre.CurrentChanged());
    // The centre numbers its working copy, not the score table. The score table gets its 5 numbers
    // only after SaveClick.
    EXPECT_EQ(rowsOf(data, "SELECT COUNT(ExamNumber) FROM " + table), QStringList{"0"});
    EXPECT_EQ(numbers(WorkingTableTarget(centre.CurrentWorkingTable())),
              "010240001=AB0001 010240002=AB0002 010240003=AB0003 010240004=AB0004 010240005=AB0005 011240001=~");
    EXPECT_TRUE(centre.SaveClick());
    EXPECT_EQ(rowsOf(data, "SELECT COUNT(ExamNumber) FROM " + table), QStringList{"5"});
    centre.CloseExamClick();
}

TEST_F(NumberingWizard, RegisterWizardWritesTheRegisterAndReloads) {
    makeRegister();
    Progressed progress;
    bool reloaded = false;
    // The register wizard is driven the same way but opened by RunSignExamNumbers for register 1.
    test::onNextDialog<TDExamNumF>([this](TDExamNumF* w) {
        EXPECT_EQ(w->windowTitle(), "招生报名考试学生考号设置向导");
        addUnits(w, {"01"});
        child<QPushButton>(w, "BtnNext")->click();
        // Every examination is offered.
        EXPECT_EQ(child<QComboBox>(w, "ComboBox1")->count(), 2);
        child<QPushButton>(w, "BtnPrior")->click();
        // Going back and forward again leaves the unit list unchanged for the next page.
        child<QPushButton>(w, "BtnNext")->click();
        child<QRadioButton>(w, "RadioButton6")->setChecked(true);
        child<QPushButton>(w, "BtnNext")->click();
        QTest::keyClicks(child<QLineEdit>(w, "Edit1"), "Z");
        QTest::keyClicks(child<QLineEdit>(w, "Edit2"), "3");
        pushAnswer(QMessageBox::Yes);
        child<QPushButton>(w, "BtnExecute")->click();
    });
    EXPECT_TRUE(RunSignExamNumbers(nullptr, 1, &progress, [&] { reloaded = true; }));
    EXPECT_TRUE(reloaded);
    // The numbers follow the same turn through classes A1, A2 and B1 as the ClassesInTurn case for
    // unit 01: 001, 004, 011, 002, 005, 003.
    EXPECT_EQ(numbers(SignRegisterTarget(1)),
              "010240001=Z001 010240002=Z004 010240003=Z006 010240004=Z002 010240005=Z005 011240001=Z003");
    EXPECT_EQ(numbers(SignRegisterTarget(2)), "010240001=~");
    EXPECT_EQ(progress.status, QStringList({"正在生成学生考号……", "学生考号生成完毕。"}));
    // The last position reported is 6 of 6, one step for each row of register 1.
    EXPECT_EQ(progress.last, qMakePair(6, 6));
    EXPECT_TRUE(progress.hidden);

    // Cancelled: nothing generated, nothing reloaded.
    reloaded = false;
    test::onNextDialog<TDExamNumF>([](TDExamNumF* w) { w->reject(); });
    // A null progress sink is accepted, and a rejected wizard returns false without calling the
    // reload callback.
    EXPECT_FALSE(RunSignExamNumbers(nullptr, 1, nullptr, [&] { reloaded = true; }));
    EXPECT_FALSE(reloaded);
}

} // namespace
