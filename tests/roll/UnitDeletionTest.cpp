#include "tests/roll/UnitSetFixture.h"

#include <QTest>
#include <QToolButton>

using namespace rolltest;

namespace {
// The tables a class deletion clears: the card tables through the class's students, the rest by ClassID.
const char* const kCardTables[] = {"XFamilial", "XRemark", "XResume", "XKaoQing", "XHealth"};
const char* const kClassTables[] = {"CTeachers",  "XChgClass", "XDegrade",     "XDied",      "XHortation",
                                    "XInClassJ",  "XInClassZ", "XLeaveSchool", "XLost",      "XOutClassJ",
                                    "XOutClassZ", "XPunish",   "XResumeClass", "XSkipGrade", "XStopClass",
                                    "XToSchool",  "XUnconvty", "XUnLost",      "ZSignTable"};

class UnitDeletion : public UnitSetTest {
protected:
    // Rows of a class in every table the deletion reaches, graduates aside.
    void fillClass(int classId, const QList<int>& students) {
        for (const char* table : kClassTables)
            test::insertRow(data, table, {{"ClassID", classId}});
        for (int student : students)
            for (const char* table : kCardTables)
                test::insertRow(data, table, {{"StudentID", student}});
    }
    // Rows of a class and its students in each table, with its rules, its own row and its grade's rules.
    QMap<QString, int> rowsOf(int classId, const QList<int>& students) {
        QMap<QString, int> rows;
        for (const char* table : kClassTables)
            rows[table] = count(data, QString("SELECT count(*) FROM %1 WHERE ClassID=:c").arg(table), {{"c", classId}});
        for (const char* table : kCardTables)
            for (int student : students)
                rows[table] +=
                    count(data, QString("SELECT count(*) FROM %1 WHERE StudentID=:s").arg(table), {{"s", student}});
        rows["XStudents"] = count(data, "SELECT count(*) FROM XStudents WHERE ClassID=:c", {{"c", classId}});
        rows["XStudentNoRole"] = count(data, "SELECT count(*) FROM XStudentNoRole WHERE UnitID=:c", {{"c", classId}});
        rows["XClassStru"] = count(data, "SELECT count(*) FROM XClassStru WHERE ID=:c", {{"c", classId}});
        return rows;
    }
    void addGradeRule(int gradeId) {
        test::insertRow(data, "XStudentNoRole", {{"UnitID", gradeId}, {"ValueIndex", 1}, {"RoleName", "顺序号"}});
    }
    QStringList shownTexts() {
        QStringList texts;
        for (const auto& box : dialog_script::shownBoxes())
            texts << box.text;
        return texts;
    }
    void answer(std::initializer_list<QMessageBox::StandardButton> answers) {
        dialog_script::clear();
        for (auto a : answers)
            dialog_script::pushAnswer(a);
    }
};
} // namespace

// After both questions and the confirmation, no row of the class or of its students is left in any table; the
// other class of the grade and the grade's rules stay, and the list selects the item now in the deleted one's
// place.
TEST_F(UnitDeletion, ClassCascadeClearsEveryTable) {
    fillClass(d.classA1, d.studentsA1);
    fillClass(d.classA2, d.studentsA2);
    addGradeRule(d.gradeA1);
    const QMap<QString, int> otherClass = rowsOf(d.classA2, d.studentsA2);
    open();
    select("0100");
    pick("初一(1)班");
    answer({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
    w->ToolButton5Click();
    EXPECT_EQ(shownTexts(), QStringList({"此班级下已有学生存在，真的要删除吗?", "此班级下已有学生存在，真的要删除吗?,",
                                         "真的要删除所选的班级吗？"}));
    for (const auto& box : dialog_script::shownBoxes()) {
        EXPECT_EQ(box.title, "提示");
        EXPECT_EQ(box.icon, MsgIcon::Information);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    const QMap<QString, int> left = rowsOf(d.classA1, d.studentsA1);
    for (auto it = left.begin(); it != left.end(); ++it)
        EXPECT_EQ(it.value(), 0) << it.key().toStdString();
    EXPECT_EQ(rowsOf(d.classA2, d.studentsA2), otherClass);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudentNoRole WHERE UnitID=:g", {{"g", d.gradeA1}}), 1);
    EXPECT_EQ(captions(), QStringList({"初一(2)班"}));
    EXPECT_EQ(list->currentItem(), list->item(0));
    EXPECT_EQ(node("0100")->childCount(), 1);
}

// A write refused half-way through the cascade leaves every row as it was, and the window as it was.
TEST_F(UnitDeletion, RefusedWriteLeavesEverything) {
    fillClass(d.classA1, d.studentsA1);
    db::run(data, "CREATE TRIGGER refuse BEFORE DELETE ON XUnconvty BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QMap<QString, int> before = rowsOf(d.classA1, d.studentsA1);
    open();
    select("0100");
    pick("初一(1)班");
    answer({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
    QTest::mouseClick(w->findChild<QToolButton*>("ToolButton5"), Qt::LeftButton);
    EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText)); // "refused" goes to the log
    EXPECT_EQ(rowsOf(d.classA1, d.studentsA1), before);
    EXPECT_EQ(captions(), QStringList({"初一(1)班", "初一(2)班"}));
    EXPECT_EQ(node("0100")->childCount(), 2);
}

// A No to any question leaves everything in place; graduates refuse the deletion after the questions.
TEST_F(UnitDeletion, QuestionsAndGraduates) {
    const struct {
        const char* name;
        bool graduates;
        std::initializer_list<QMessageBox::StandardButton> answers;
        QStringList shown;
    } cases[] = {
        {"no to the admitted", false, {QMessageBox::No}, {"此班级下已有学生存在，真的要删除吗?"}},
        {"no to the enrolled",
         false,
         {QMessageBox::Yes, QMessageBox::No},
         {"此班级下已有学生存在，真的要删除吗?", "此班级下已有学生存在，真的要删除吗?,"}},
        {"no to the confirmation",
         false,
         {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No},
         {"此班级下已有学生存在，真的要删除吗?", "此班级下已有学生存在，真的要删除吗?,", "真的要删除所选的班级吗？"}},
        {"graduates",
         true,
         {QMessageBox::Yes, QMessageBox::Yes},
         {"此班级下已有学生存在，真的要删除吗?", "此班级下已有学生存在，真的要删除吗?,",
          "此班级下已有学生存在，不能删除！"}},
    };
    test::insertRow(data, "XToSchool", {{"ClassID", d.classA1}});
    const int graduate = test::insertRow(data, "XOverStudents", {{"ClassID", d.classA1}});
    open();
    select("0100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::run(data, "UPDATE XOverStudents SET ClassID=:c WHERE ID=:i",
                {{"c", c.graduates ? d.classA1 : -1}, {"i", graduate}});
        const QMap<QString, int> before = rowsOf(d.classA1, d.studentsA1);
        pick("初一(1)班");
        answer(c.answers);
        w->ToolButton5Click();
        EXPECT_EQ(shownTexts(), c.shown);
        EXPECT_EQ(rowsOf(d.classA1, d.studentsA1), before);
        EXPECT_EQ(captions(), QStringList({"初一(1)班", "初一(2)班"}));
    }
}

// The only shown child of a grade takes the grade's rules with it; the grade then shows the placeholder.
TEST_F(UnitDeletion, LastClassOfAGradeTakesTheGradesRules) {
    addGradeRule(d.gradeB1);
    open();
    select("0110");
    pick("一年级(1)班");
    answer({QMessageBox::Yes, QMessageBox::Yes});
    w->ToolButton5Click();
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudentNoRole WHERE UnitID IN (:g, :c)",
                    {{"g", d.gradeB1}, {"c", d.classB1}}),
              0);
    EXPECT_EQ(captions(), QStringList({"没有分类或班级！"}));
    EXPECT_FALSE(nodeInfo(list->item(0)));
}

// A school loses its row and its rules only; a unit with children, graduated classes too, is not deleted.
TEST_F(UnitDeletion, SchoolsAndUnitsWithChildren) {
    const int school = test::insertUnit(data, "012", "01", "第三中学", 2, -1);
    addGradeRule(school);
    test::insertUnit(data, "0101", "010", "初三年级", 3, 0);
    test::insertUnit(data, "01010", "0101", "初三(1)班", 4, 2);
    open();
    select("01");
    pick("第三中学");
    answer({QMessageBox::Yes});
    w->ToolButton5Click();
    EXPECT_EQ(shownTexts(), QStringList({"真的要删除所选的班级吗？"}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE ID=:s", {{"s", school}}), 0);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudentNoRole WHERE UnitID=:s", {{"s", school}}), 0);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudentNoRole"), 9);

    for (const auto& [parent, name] : {std::pair{"01", "第一中学"}, {"010", "初三年级"}}) {
        SCOPED_TRACE(name);
        const QStringList before = unitCodes(data);
        select(parent);
        pick(name);
        answer({QMessageBox::Yes});
        w->ToolButton5Click();
        EXPECT_EQ(shownTexts(), QStringList({"要删除此分类，请先删除此分类下的子分类或班级！"}));
        EXPECT_EQ(unitCodes(data), before);
    }
}
