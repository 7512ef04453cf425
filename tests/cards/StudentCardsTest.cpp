/*
 * Tests the generation of student record-card workbooks and the TDStuKpF window that drives it.
 * The fixture fills the sample data with subjects, final and other examinations that each have
 * their own grade table, and one student's photo, résumé, family, remark and attendance rows. It
 * also adds suspension, resumption, transfer and leaving records keyed by student number. Each
 * test builds a Job, runs student_cards::generate with a progress callback that does nothing, and
 * reads the written sheet back to check cells block by block. Each student's block starts a fixed
 * number of rows below the previous one: 65 on the primary card and 55 on the secondary. Other
 * tests spoil one input at a time, or click the window's buttons while scripted file dialogs
 * answer.
 */
#include "cards/StudentCards.h"
#include "cards/DKpgl.h"
#include "cards/DStuKp.h"
#include "common/setup/CardTemplates.h"
#include "tests/cards/CardFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using cardtest::readSheet;

namespace {

// The text of a cell named as on the card ("E63"), in the block starting at row top.
QString cellAt(const spreadsheet::SheetCells& cells, const char* name, int top = 0) {
    // The row is the digits after the letter minus one, shifted by top, and the column is the
    // letter's distance from 'A'. For example, "E63" in the block at top 65 reads row 65 + 63 - 1
    // = 127, column 4. Only one-letter columns can be named.
    const QString n = QString::fromLatin1(name);
    return cells.text(top + n.mid(1).toInt() - 1, n.at(0).unicode() - 'A');
}

// Runs of spaces that the expected texts hold where a movement has no reason to show: 31 in
// resumption and transfer lines, and 27 in a suspension line without a note.
const QString k27(27, ' ');
const QString k31(31, ' ');

} // namespace

// Class 初一(1)班 started in 2024: school year 1 is 2024-2025. 张伟 has a full card, 王芳 left school, 李娜 was
// suspended; 无名 is no student of the class.
class StudentCards : public CardFixture {
protected:
    void SetUp() override {
        // The base fixture's setup runs first, because every step below writes into its data() and
        // reads its d.
        CardFixture::SetUp();
        // Eight subjects, added in this order, which is the order the card headings show. The
        // primary card has room for six, D17 to I17.
        for (const char* name : {"语文", "数学", "英语", "科学", "物理", "化学", "生物", "历史"})
            addSubject(QString::fromUtf8(name));
        // Scores of the final examinations; 科学 has no column.
        exam("2024-2025", "第一学期", "期末考试", "CGradeScore1", {{zhang(), {95, 88.5, "良"}}});
        // 2025-2026 with 下学期 is year 2, second term, so its 70 lands in D21 on the primary card.
        exam("2025-2026", "下学期", "期末考试", "CGradeScore2", {{zhang(), {70, {}, {}}}});
        exam("2024-2025", "第二学期", "期中考试", "CGradeScore3", {{zhang(), {11, 11, "差"}}});   // not a final
        exam("2027-2028", "第一学期", "期末", "CGradeScore4", {{zhang(), {60, 61, "中"}}});       // school year 4
        exam("2023-2024", "第二学期", "期末", "CGradeScore5", {{zhang(), {1, 1, "差"}}});         // before the start
        exam("2024-2025", "第二学期", "期末", "CGradeScore6", {{d.studentsA2[0], {1, 1, "差"}}}); // another class
        // A final whose grade table is never created. The runs below still succeed, so generation
        // passes over such an exam.
        addRow("CExam", {{"AcademicYear", "2024-2025"}, {"ExamKind", "期末"}, {"GradeTableName", "CGradeGone"}});

        // Only 张伟 gets a photo and the personal fields of card rows 4 to 7. The picture counts of
        // one rely on this.
        db::run(data(),
                "UPDATE XStudents SET Photo = :photo, NativePlace = '山东', Folk = '汉族', CityOrCountry = '城镇', "
                "InSchoolDate = '2024-09-01', PoliticsInfo = '团员', InteamDate = '2019-06-01', "
                "HomeAddress = '东路1号', Postalcode = '250000' WHERE ID = :id",
                {{"photo", cardtest::bitmapPhoto()}, {"id", zhang()}});
        // Five résumé rows: the primary card shows three (R1 to R3), the secondary four.
        for (int i = 1; i <= 5; ++i)
            addRow(
                "XResume",
                {{"StudentID", zhang()}, {"DateFromTo", QString("R%1").arg(i)}, {"InSchool", QString("S%1").arg(i)}});
        // Four family members; both cards show only three, since a fourth would cover the next
        // headings.
        for (int i = 1; i <= 4; ++i)
            addRow("XFamilial", {{"StudentID", zhang()},
                                 {"Relation", QString("关系%1").arg(i)},
                                 {"Name", QString("成员%1").arg(i)},
                                 {"Age", 40 + i},
                                 {"PoliticsInfo", "群众"},
                                 {"JobInfot", QString("单位%1").arg(i)},
                                 {"Tel", QString("tel%1").arg(i)}});
        // Each remark lands on the row of its school year and term, counted from 2024. The two
        // rows of year 1's first term show that the later one stays; "2027" alone counts as year
        // 4; 2030-2031 (year 7), 2023-2024 (year 0) and the empty year stay off the card.
        const struct {
            const char* year;
            const char* term;
            const char* remark;
        } remarks[] = {{"2024-2025", "第一学期", "好"},     {"2024-2025", "第一学期", "更好"},
                       {"2025-2026", "下期", "二年级下"},   {"2027", "第一学期", "三年级"},
                       {"2030-2031", "第一学期", "第七年"}, {"2023-2024", "第一学期", "入学前"},
                       {"", "第一学期", "没有学年"}};
        for (const auto& r : remarks)
            addRow("XRemark", {{"StudentID", zhang()},
                               {"AcademicYear", QString::fromUtf8(r.year)},
                               {"Term", QString::fromUtf8(r.term)},
                               {"Remark", QString::fromUtf8(r.remark)},
                               {"RPAndDate", "三好学生"},
                               {"CaseWork", "班长"},
                               {"BanZhuRen", "赵老师"}});
        // A single attendance row for year 1's second term. Its five counts fill E52 to I52 on the
        // primary card and row 48 on the secondary.
        addRow("XKaoQing", {{"StudentID", zhang()},
                            {"AcademicYear", "2024-2025"},
                            {"Term", "第二学期"},
                            {"RrivateAffairLeave", 2},
                            {"SickLeave", 1},
                            {"CutSchool", 0},
                            {"BeLateFor", 3},
                            {"LeaveEarly", 4}});

        // Movements are matched by student number: 010240001 is suspended, resumed, transferred
        // and leaves; 010240002 resumes without a suspension and leaves; 010240003 is suspended
        // with no note.
        addRow("XStopClass", {{"StudentNo", "010240001"}, {"StopDate", "2025-03-01"}, {"Note", "生病"}});
        addRow("XResumeClass", {{"StudentNo", "010240001"}, {"ResumeDate", "2025-09-01"}});
        addRow("XOutClassZ", {{"StudentNo", "010240001"}, {"OutDate", "2026-01-10"}, {"Note", ""}});
        addRow("XLeaveSchool", {{"StudentNo", "010240001"}, {"LeaveDate", "2026-01-20"}, {"Note", "不上卡"}});
        addRow("XResumeClass", {{"StudentNo", "010240002"}, {"ResumeDate", "2025-09-01"}}); // no suspension
        addRow("XLeaveSchool", {{"StudentNo", "010240002"}, {"LeaveDate", "2026-02-01"}, {"Note", "家庭原因"}});
        addRow("XStopClass", {{"StudentNo", "010240003"}, {"StopDate", "2025-04-01"}});
    }

    // The first student of class A1, whose rows the fixture fills and who takes block 0.
    int zhang() const { return d.studentsA1[0]; }

    void addSubject(const QString& name) { addRow("CSubjects", {{"ExamID", -1}, {"SubjectName_c", name}}); }

    // A final or other examination with its grade table (语文, 数学, 英语) and rows of the given students.
    void exam(const QString& year, const QString& term, const QString& kind, const QString& table,
              const QList<std::pair<int, QVariantList>>& rows) {
        // The CExam row ties year, term and kind to the grade table's name; the rows go into that
        // table.
        addRow("CExam", {{"AcademicYear", year}, {"Term", term}, {"ExamKind", kind}, {"GradeTableName", table}});
        // 语文 and 数学 are REAL and 英语 is TEXT, so a letter grade such as "良" sits beside numbers.
        // The other subjects have no column and give empty cells.
        db::run(data(), "CREATE TABLE " + table +
                            " (ID INTEGER PRIMARY KEY, StudentID INTEGER, ClassID INTEGER, 语文 REAL, 数学 REAL, "
                            "英语 TEXT)");
        for (const auto& [student, scores] : rows)
            db::runList(data(),
                        "INSERT INTO " + table + " (StudentID, ClassID, 语文, 数学, 英语) VALUES (?, ?, ?, ?, ?)",
                        {student, db::scalar(data(), "SELECT ClassID FROM XStudents WHERE ID = :id", {{"id", student}}),
                         scores.value(0), scores.value(1), scores.value(2)});
    }

    student_cards::Job job(student_cards::Kind kind) {
        student_cards::Job j;
        j.kind = kind;
        // The template comes from SysExcel under the file name the kind's info gives. The card is
        // written to UserExcel/卡片.xlsx.
        j.templatePath = t.path("SysExcel/" + student_cards::kindInfo(kind).templateFile);
        j.target = t.path("UserExcel/卡片.xlsx");
        j.titleText = "示范区教育局";
        j.classId = d.classA1;
        // Four students in block order. The last number belongs to no student of the class, so its
        // block gets only number and name.
        j.students = {{"张伟", "010240001"}, {"王芳", "010240002"}, {"李娜", "010240003"}, {"无名", "010240009"}};
        return j;
    }

    card_workbook::Result run(const student_cards::Job& j) {
        // The progress callback ignores its text and both counters.
        return student_cards::generate(data(), j, [](const QString&, int, int) {});
    }

    struct Expected {
        int block;
        const char* cell;
        QString text;
    };
    // Each expected cell is shifted down by its block times blockRows. A failure names the block
    // and cell.
    void expectCells(const spreadsheet::SheetCells& cells, int blockRows, const QList<Expected>& expected) {
        for (const Expected& e : expected)
            EXPECT_EQ(cellAt(cells, e.cell, e.block * blockRows), e.text) << "block " << e.block << " " << e.cell;
    }
};

TEST_F(StudentCards, PrimaryCardFillsEachStudentsBlock) {
    const auto j = job(student_cards::Kind::Primary);
    const auto result = run(j);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // The count includes the student outside the class, so all four blocks are counted.
    EXPECT_EQ(result.message, "【4】个学生学籍卡片成功生成！");

    const auto cells = readSheet(j.target);
    QList<Expected> expected;
    // Every block repeats the title (the job's title text with the card's suffix) and the subject
    // headings.
    for (int block = 0; block < 4; ++block)
        expected << Expected{block, "A1", "示范区教育局学籍卡片"} << Expected{block, "D17", "语文"}
                 << Expected{block, "I17", "化学"}; // six subjects of eight
    expected << Expected{0, "I2", "010240001"} << Expected{0, "A4", "张伟"} << Expected{0, "C4", "男"}
             << Expected{0, "D4", "2012-05-01"} << Expected{0, "E4", "山东"} << Expected{0, "G4", "汉族"}
             << Expected{0, "H4", "城镇"} << Expected{0, "C5", "2024-09-01"} << Expected{0, "G5", "团员"}
             << Expected{0, "C6", "2019-06-01加入少先队"} << Expected{0, "G6", ""} << Expected{0, "C7", "东路1号"}
             << Expected{0, "H7", "250000"}
             // Three résumé rows and three family members; the fourth would cover the next headings.
             << Expected{0, "B9", "R1"} << Expected{0, "G11", "S3"} << Expected{0, "B12", "关系"}
             << Expected{0, "B13", "关系1"} << Expected{0, "D13", "成员1"} << Expected{0, "E13", "41"}
             << Expected{0, "F13", "群众"} << Expected{0, "G13", "单位1"} << Expected{0, "I13", "tel1"}
             << Expected{0, "B15", "关系3"} << Expected{0, "A16", "学业成绩"}
             << Expected{0, "B16", ""}
             // Scores: year 1 first term, year 2 second term, year 4 first term; 科学 has no column.
             << Expected{0, "D18", "95"} << Expected{0, "E18", "88.5"} << Expected{0, "F18", "良"}
             << Expected{0, "G18", ""} << Expected{0, "D19", ""} << Expected{0, "D21", "70"} << Expected{0, "E21", ""}
             << Expected{0, "D24", "60"}
             << Expected{0, "F24", "中"}
             // Remarks: the later of a slot stays; a single year counts; years 0 and 7 are off the card.
             << Expected{0, "C38", "更好"} << Expected{0, "G38", "三好学生"} << Expected{0, "H38", "班长"}
             << Expected{0, "I38", "赵老师"} << Expected{0, "C41", "二年级下"} << Expected{0, "C42", "三年级"}
             << Expected{0, "C43", ""} << Expected{0, "C49", ""} << Expected{0, "E52", "2"} << Expected{0, "F52", "1"}
             << Expected{0, "G52", "0"} << Expected{0, "H52", "3"} << Expected{0, "I52", "4"}
             << Expected{0, "E51", ""} // Suspension, resumption and the transfer, which wins over leaving.
             << Expected{0, "E63", "2025-03-01因生病请求休学"} << Expected{0, "E64", "2025-09-01起" + k31 + "复学"}
             << Expected{0, "E65", "2026-01-10因" + k31 + "转学"}
             // 王芳: a resumption without suspension gives nothing; she left school.
             << Expected{1, "A4", "王芳"} << Expected{1, "C4", "女"} << Expected{1, "E63", ""} << Expected{1, "E64", ""}
             << Expected{1, "E65", "2026-02-01因家庭原因退学"} << Expected{1, "D18", ""} << Expected{1, "C38", ""}
             << Expected{2, "E63", "2025-04-01因" + k27 + "请求休学"} // Not in the class: number and name only.
             << Expected{3, "I2", "010240009"} << Expected{3, "A4", "无名"} << Expected{3, "C4", ""};
    // Primary blocks are 65 rows apart.
    expectCells(cells, 65, expected);

    spreadsheet::TemplateWorkbook filled;
    // The written file is reopened as a workbook to reach what the cell reader cannot: pictures
    // and row heights.
    ASSERT_TRUE(filled.open(j.target));
    const auto pictures = filled.pictures();
    ASSERT_EQ(pictures.size(), 1); // only 张伟 has a photo
    // Column 8 counted from zero is I, the column of the student number.
    EXPECT_EQ(pictures[0].column, 8);
    EXPECT_GE(pictures[0].row, 2);
    EXPECT_LE(pictures[0].row, 6);
    // Row 3 of block 3 (65 * 3 + 3 = 198) is as tall as row 3 of block 0, so every block keeps the
    // template's row heights.
    EXPECT_DOUBLE_EQ(filled.rowHeight(65 * 3 + 3), filled.rowHeight(3));
}

TEST_F(StudentCards, SecondaryCardFillsEachStudentsBlock) {
    // Twelve more subjects make twenty. The secondary card lists eighteen down column B, from B19
    // to B36.
    for (int i = 9; i <= 20; ++i)
        addSubject(QString("科目%1").arg(i));
    const auto j = job(student_cards::Kind::Secondary);
    const auto result = run(j);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    const auto cells = readSheet(j.target);
    QList<Expected> expected;
    for (int block = 0; block < 4; ++block)
        expected << Expected{block, "A1", "示范区教育局学籍卡片"} << Expected{block, "B19", "语文"}
                 << Expected{block, "B36", "科目18"}; // eighteen subjects of twenty
    expected << Expected{0, "L2", "010240001"} << Expected{0, "A4", "张伟"} << Expected{0, "D4", "男"}
             << Expected{0, "E4", "2012-05-01"} << Expected{0, "G4", "山东"} << Expected{0, "I4", "汉族"}
             << Expected{0, "J4", "城镇"} << Expected{0, "D5", "2024-09-01"} << Expected{0, "I5", "团员"}
             << Expected{0, "D6", "2019-06-01加入少先队"} << Expected{0, "D7", "东路1号"}
             << Expected{0, "J7", "250000"} // Four résumé rows, three family members.
             << Expected{0, "B12", "R4"} << Expected{0, "I12", "S4"} << Expected{0, "B13", "关系"}
             << Expected{0, "B14", "关系1"} << Expected{0, "F14", "41"} << Expected{0, "L14", "tel1"}
             << Expected{0, "B16", "关系3"} << Expected{0, "A17", "科目"}
             << Expected{0, "B17", ""}
             // Scores across: E/F year 1, H/I year 2; the year-4 examination is off this card.
             << Expected{0, "E19", "95"} << Expected{0, "E20", "88.5"} << Expected{0, "E21", "良"}
             << Expected{0, "E22", ""} << Expected{0, "F19", ""} << Expected{0, "I19", "70"} << Expected{0, "K19", ""}
             << Expected{0, "C40", "更好"} << Expected{0, "I40", "三好学生"} << Expected{0, "K40", "班长"}
             << Expected{0, "M40", "赵老师"} << Expected{0, "C43", "二年级下"} << Expected{0, "C44", "三年级"}
             << Expected{0, "F48", "2"} << Expected{0, "H48", "1"} << Expected{0, "J48", "0"} << Expected{0, "K48", "3"}
             << Expected{0, "M48", "4"} << Expected{0, "F53", "2025-03-01因生病请求休学"}
             << Expected{0, "F54", "2025-09-01起" + k31 + "复学"}
             // The transfer goes to G55 and leaves F55 as the template has it.
             << Expected{0, "G55", "2026-01-10因" + k31 + "转学"} << Expected{0, "F55", ""}
             << Expected{1, "F55", "2026-02-01因家庭原因退学"} << Expected{1, "G55", ""}
             << Expected{2, "F53", "2025-04-01因" + k27 + "请求休学"} << Expected{3, "L2", "010240009"};
    // Secondary blocks are 55 rows apart.
    expectCells(cells, 55, expected);

    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(j.target));
    ASSERT_EQ(filled.pictures().size(), 1);
    // Column 11 is L, the column holding the student number on this card.
    EXPECT_EQ(filled.pictures()[0].column, 11);
}

// Each failing step shows its message and leaves the target as it was, with nothing beside it.
TEST_F(StudentCards, AFailedStepLeavesTheTargetAsItWas) {
    auto j = job(student_cards::Kind::Primary);
    // The target already holds "old", so the test can see whether any failed run touched it.
    cardtest::writeFile(j.target, "old");

    // The spoils pile up, because the cases run in order on one job and one database. Later cases
    // undo what an earlier one left: case 3 restores the real template, and case 4 clears the bad
    // photo. This way each failure comes from its own step.
    const struct {
        std::function<void()> spoil;
        const char* message;
    } cases[] = {
        {[&] { j.templatePath = t.path("SysExcel/没有.xlsx"); },
         "不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"},
        // A text file in a template's place is no workbook: it is named as a template that cannot be read.
        {[&] {
             j.templatePath = t.path("SysExcel/文本.xlsx");
             cardtest::writeFile(j.templatePath, "not a workbook.");
         },
         "不能读取卡片模板文件 文本.xlsx！"},
        {[&] {
             j.templatePath = job(student_cards::Kind::Primary).templatePath;
             // Four bytes that are no picture make the check of student data fail.
             db::run(data(), "UPDATE XStudents SET Photo = X'00010203' WHERE ID = :id", {{"id", zhang()}});
         },
         "校对学生学籍数据时出错,请检查后重试！"},
        {[&] {
             // Clears the bad photo and adds attendance whose year "某年" cannot be read.
             db::run(data(), "UPDATE XStudents SET Photo = NULL");
             addRow("XKaoQing", {{"StudentID", zhang()}, {"AcademicYear", "某年"}});
         },
         "校对学生考勤数据时出错,请检查后重试！"},
        {[&] { db::run(data(), "DROP TABLE XResume"); }, "校对学生个人简历数据时出错,请检查后重试！"},
        {[&] {
             // A final with the unreadable year "学年" and no grade table makes collecting the
             // finals fail.
             addRow("CExam", {{"AcademicYear", "学年"}, {"ExamKind", "期末考试"}});
         },
         "取学生的所有期末考试出错,请检查后重试！"},
        {[&] { db::run(data(), "DROP TABLE CSubjects"); }, "填写学生考试科目名称出错,请检查后重试！"},
    };
    for (const auto& c : cases) {
        c.spoil();
        const auto result = run(j);
        EXPECT_FALSE(result.ok) << c.message;
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
    }
    // The target's bytes are unchanged, and UserExcel holds just that one file, hidden ones
    // included, so no partial or temporary file is left behind.
    EXPECT_EQ(cardtest::fileBytes(j.target), "old");
    EXPECT_EQ(QDir(t.path("UserExcel")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

using cardtest::label;
using cardtest::list;

namespace {
QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(name);
}
} // namespace

TEST_F(StudentCards, WindowFillsTheChosenKindAndCloses) {
    // The card-data window opens it.
    {
        // TDKpglF's ToolButton09 opens the card window. onNextDialog captures its title before it
        // is dismissed.
        TDKpglF cards;
        ASSERT_TRUE(cardtest::enabled(&cards, "ToolButton09"));
        QString caption;
        test::onNextDialog<TDStuKpF>([&](TDStuKpF* w) { caption = w->windowTitle(); });
        cardtest::click(&cards, "ToolButton09");
        EXPECT_EQ(caption, "生成学籍卡片");
    }

    // Recording lets lastOpened report which file the window handed to the spreadsheet program.
    spreadsheet_program::setRecording(true);
    TDStuKpF w;
    w.show();
    EXPECT_EQ(w.TitleText, "示范区教育局");
    auto* left = list(&w, "ListView1");
    auto* right = list(&w, "ListView2");
    // The left list holds the class's three students. The three generate buttons stay disabled
    // until the right list has someone.
    ASSERT_EQ(left->topLevelItemCount(), 3);
    for (const char* name : {"Button1", "Button4", "Button3"})
        EXPECT_FALSE(button(&w, name)->isEnabled()) << name;
    EXPECT_EQ(label(&w, "Label3"), "要生成学籍卡片的学生：");
    // Items 2 and 0 are selected in that order, yet 李娜 ends up second, so SpeedButton1 moves them
    // in list order.
    left->topLevelItem(2)->setSelected(true);
    left->topLevelItem(0)->setSelected(true);
    w.findChild<QToolButton*>("SpeedButton1")->click();
    ASSERT_EQ(right->topLevelItemCount(), 2);
    EXPECT_EQ(right->topLevelItem(1)->text(0), "李娜");
    EXPECT_EQ(label(&w, "Label3"), "要生成学籍卡片的学生：[2]");
    for (const char* name : {"Button1", "Button4", "Button3"})
        EXPECT_TRUE(button(&w, name)->isEnabled()) << name;

    // A missing template: its message, no file, and the window keeps its lists.
    QFile::remove(t.path("SysExcel/" + card_templates::secondaryCardFileName()));
    // The scripted save dialog answers with a .xls name. The check below shows that no .xlsx file
    // under that name appears when the template is missing.
    dialog_script::pushFile(t.path("UserExcel/中学.xls"));
    button(&w, "Button4")->click();
    EXPECT_EQ(dialog_script::lastText(), "不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！");
    EXPECT_FALSE(QFileInfo::exists(t.path("UserExcel/中学.xlsx")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(right->topLevelItemCount(), 2);

    // The primary cards in a folder whose name has a dot: only the file's extension changes.
    QDir(t.path("UserExcel")).mkdir("v1.2");
    const QString target = t.path("UserExcel/v1.2/一班.xlsx");
    dialog_script::pushFile(t.path("UserExcel/v1.2/一班"));
    button(&w, "Button1")->click();
    EXPECT_EQ(dialog_script::lastText(), "【2】个学生学籍卡片成功生成！");
    EXPECT_EQ(spreadsheet_program::lastOpened(), target);
    // After a successful run the window hides, and the second block, 65 rows down, holds 李娜.
    EXPECT_FALSE(w.isVisible());
    const auto cells = readSheet(target);
    EXPECT_EQ(cellAt(cells, "A4"), "张伟");
    EXPECT_EQ(cellAt(cells, "A4", 65), "李娜");
    EXPECT_EQ(cellAt(cells, "D18"), "95");
    spreadsheet_program::setRecording(false);
}

TEST_F(StudentCards, EachButtonFillsItsKind) {
    spreadsheet_program::setRecording(true);
    const struct {
        const char* button;
        const char* file;
        const char* message;
        const char* cell; // A1 for the title, or the first student's name
        const char* text;
    } kinds[] = {
        {"Button4", "中学", "【3】个学生学籍卡片成功生成！", "L2", "010240001"},
        {"Button3", "照片", "【3】个学生照片信息表成功生成！", "A1", "示范区教育局学生照片表"},
    };
    for (const auto& k : kinds) {
        TDStuKpF w;
        w.show();
        // SpeedButton2 moves every student of the class; the messages count three.
        w.findChild<QToolButton*>("SpeedButton2")->click();
        const QString target = t.path(QString("UserExcel/%1.xlsx").arg(QString::fromUtf8(k.file)));
        dialog_script::pushFile(target);
        button(&w, k.button)->click();
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(k.message)) << k.button;
        EXPECT_EQ(spreadsheet_program::lastOpened(), target) << k.button;
        EXPECT_EQ(cellAt(readSheet(target), k.cell), QString::fromUtf8(k.text)) << k.button;
    }
    spreadsheet_program::setRecording(false);
}
