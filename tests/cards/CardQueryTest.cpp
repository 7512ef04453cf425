/*
 * Tests the card query window over the sample district, with resume and attendance rows of its
 * own. The tests cover how the window filters by tree node and by a saved filter, how its sort
 * menus follow the active table, how Enter wraps around in the grid, and what printing an empty
 * table does. Each test builds its own window on the fixture's data and reads the shown rows
 * through the Dml's CDSetKpMg dataset.
 */
#include "cards/DKpglQy.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "tests/cards/CardFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace cardtest;

namespace {

class CardQuery : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        // The 乙校 row goes in before the 甲校 row, against student order, so the tests can see that
        // the window lists by student number and not by row ID.
        addRow("XResume", {{"StudentID", d.studentsA1[1]}, {"InSchool", "乙校"}});
        addRow("XResume", {{"StudentID", d.studentsA1[0]}, {"InSchool", "甲校"}});
        addRow("XResume", {{"StudentID", d.studentsA2[0]}, {"InSchool", "丙校"}});
        addRow("XResume", {{"StudentID", d.studentsB1[0]}, {"InSchool", "丁校"}});
        // The attendance rows are for one student of each class of 第一中学, also added out of student
        // order.
        addRow("XKaoQing", {{"StudentID", d.studentsA2[1]}, {"GradeClass", "初一(2)班"}, {"SickLeave", 2}});
        addRow("XKaoQing", {{"StudentID", d.studentsA1[2]}, {"GradeClass", "初一(1)班"}, {"SickLeave", 1}});
    }
    DataSet& rows() { return dml->CDSetKpMg; }
};

// Gives the texts of the checked actions in menu order, to show which sort item each of the two
// mirrored menus marks.
QStringList checkedItems(const QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            items << a->text();
    return items;
}

} // namespace

TEST_F(CardQuery, SchoolAndClassRowsFilterThenAnotherNodeUnfiltered) {
    TDKpglQyF w;
    EXPECT_EQ(DKpglQyF, &w);
    EXPECT_EQ(w.UnitCode, "01000");
    // The window opens at 初一(1)班, so only its two students with resume rows show; 李娜 has none.
    EXPECT_EQ(setRows(rows(), {"StuName", "InSchool"}), QStringList({"张伟|甲校", "王芳|乙校"}));
    selectNode(&w, "010");
    // The school node takes in both classes; 丁校 is left out because it belongs to a student of
    // 实验小学.
    EXPECT_EQ(setRows(rows(), {"InSchool"}), QStringList({"甲校", "乙校", "丙校"}));
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "[第一中学] 有 [3] 个学生。");

    QString error;
    // Clicking BitBtn1 answers the filter dialog that ToolButton6 opens; its two conditions are
    // joined by 或者.
    ASSERT_TRUE(filter_builder::saveFile(
        t.path("Temp/StudtnesKPMLG.Flt"),
        {{1, "在何校学习", "等于", "丙校", "或者"}, {2, "姓名", "等于", "杨勇", "并且"}}, &error));
    test::onNextDialog<TLFilterF>([](TLFilterF* f) { f->findChild<QPushButton*>("BitBtn1")->click(); });
    click(&w, "ToolButton6");
    EXPECT_EQ(setRows(rows(), {"InSchool"}), QStringList({"丙校"})); // 杨勇 belongs to another school

    // At the district node all four resume rows show, so the filter is dropped on a node change.
    selectNode(&w, "01");
    EXPECT_EQ(setRows(rows(), {"InSchool"}), QStringList({"甲校", "乙校", "丙校", "丁校"}));
}

TEST_F(CardQuery, SortMenusFollowTheTabAndRowsComeByStudentNumber) {
    TDKpglQyF w;
    auto* sortButton = w.findChild<QToolButton*>("ToolButton5");
    // 姓名 is marked at first, although the first test shows the rows come by student number.
    EXPECT_EQ(checkedItems(sortButton->menu()), QStringList({"姓名"}));
    w.SortMenuItemClick(sortButton->menu()->actions().at(3)); // 在何校学习
    EXPECT_EQ(checkedItems(w.I1), QStringList({"在何校学习"}));
    w.SortMenuItemClick(w.I1->actions().at(0));                             // 姓名
    EXPECT_EQ(setRows(rows(), {"StuName"}), QStringList({"王芳", "张伟"})); // pinyin order
    EXPECT_EQ(checkedItems(sortButton->menu()), QStringList({"姓名"}));
    selectNode(&w, "010"); // the sort stays across a node change
    EXPECT_EQ(rows().indexFieldNames(), "StuName");

    // The table menu's own button moves to the next table.
    click(&w, "ToolButton17");
    // From the first table, ToolButton17 goes on to VFamilial.
    ASSERT_EQ(w.ViewName, "VFamilial");
    w.N1Click(w.tableItems[3]);
    EXPECT_EQ(w.ViewName, "VKaoQing");
    EXPECT_TRUE(w.tableItems[3]->isChecked());
    QStringList items;
    for (QAction* a : sortButton->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"班级", "姓名", "学号", "学年", "学期", "事假(天)", "病假(天)", "旷课(次)",
                                  "迟到(次)", "早退(次)"}));
    EXPECT_EQ(checkedItems(sortButton->menu()), QStringList({"班级"}));
    EXPECT_EQ(checkedItems(w.I1), QStringList({"班级"}));
    // On the attendance table 班级 is marked while the rows are indexed by StudentNo, so 李娜 of
    // 初一(1)班 comes before 陈静.
    EXPECT_EQ(rows().indexFieldNames(), "StudentNo");
    EXPECT_EQ(setRows(rows(), {"StuName"}), QStringList({"李娜", "陈静"}));
    click(&w, "ToolButton5"); // the next sort order
    EXPECT_EQ(checkedItems(sortButton->menu()), QStringList({"姓名"}));
    EXPECT_EQ(rows().indexFieldNames(), "StuName");
}

TEST_F(CardQuery, EnterWrapsAndAnEmptyTabPrintsNothing) {
    TDKpglQyF w;
    QTableView* grid = w.grid(0);
    auto* m = static_cast<DataSetModel*>(grid->model());
    const int last = m->modelColumn("InSchool");
    grid->setCurrentIndex(m->index(1, last));
    QTest::keyClick(grid, Qt::Key_Return); // mode 0: last column of the last row -> first row, first column
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(m->fieldName(grid->currentIndex().column()), "StuName");
    // B1 switches to mode 1, which checks ToolButton2 and unchecks R1.
    w.B1->trigger();
    EXPECT_EQ(w.EnterMode, 1);
    EXPECT_TRUE(w.findChild<QToolButton*>("ToolButton2")->isChecked());
    EXPECT_FALSE(w.R1->isChecked());
    grid->setCurrentIndex(m->index(1, last));
    QTest::keyClick(grid, Qt::Key_Return); // mode 1: last row of the last column -> first row, first column
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(m->fieldName(grid->currentIndex().column()), "StuName");

    w.N1Click(w.tableItems[2]); // no remarks
    test::ModalScript script;
    script.then("TLRepGridF", [](QWidget* report) { report->close(); });
    click(&w, "ToolButton8");
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
    // An empty table gives this message instead of opening the report, so the script's step for
    // TLRepGridF never runs and is cancelled.
    EXPECT_FALSE(script.done());
    script.cancel();
}
