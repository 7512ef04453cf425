/*
 * Tests the reward-and-punishment query window and the movement query window, which both wrap a
 * RecordQueryFrame whose Students part holds the unit tree, the grid and the rows. The fixture
 * switches dialogs to scripted mode, then seeds four rewards and one punishment across both
 * classes of one school and a class of another. Its helpers read what a user would see: cell texts
 * in current row order, visible column titles in header order, and menu texts. Other helpers
 * select a tree node by code and click named tool buttons. Each test drives a window only through
 * its named buttons, actions and tabs, and checks the rows that result.
 */
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "movements/DHortPunish.h"
#include "movements/DSurprize.h"
#include "movements/RecordQuery.h"
#include "rollkeep/app/LMain.h"
#include "tests/movements/MovementFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

using namespace movetest;

namespace {

class RecordQuery : public ::testing::Test, public MovementFixture {
protected:
    // Scripted mode and a cleared script come before any window is built, so a later lastText()
    // check sees only a message shown during this test.
    RecordQuery() {
        dialog_script::setScripted(true);
        dialog_script::clear();
        // Rewards of students in both classes of 第一中学 and in 实验小学, entered out of number order.
        reward(d.studentsA1[2], d.classA1, "010240003", "李娜", "三好学生", "2025-01-10");
        reward(d.studentsA1[0], d.classA1, "010240001", "张伟", "优秀干部", "2025-02-01");
        reward(d.studentsA2[0], d.classA2, "010240004", "刘洋", "三好学生", "2024-12-20");
        reward(d.studentsB1[0], d.classB1, "011240001", "杨勇", "三好学生", "2025-01-05");
        // The only punishment, in the second class and without a date, so "010" shows 陈静 alone on
        // the punishment tab and 初一(1)班 has none to print.
        test::insertRow(data, "XPunish",
                        {{"ClassID", d.classA2}, {"Name", "陈静"}, {"StudentNo", "010240005"}, {"Kind", "警告"}});
    }
    void reward(int, int classId, const QString& no, const QString& name, const QString& kind, const QString& date) {
        test::insertRow(data, "XHortation",
                        {{"ClassID", classId},
                         {"Name", name},
                         {"StudentNo", no},
                         {"Kind", kind},
                         {"ByUnit", "教育局"},
                         {"HortationDate", date}});
    }
    // Rows are read in the dataset's current order, so a sort shows up here directly.
    static QStringList column(const RecordQueryFrame* f, const QString& field) {
        QStringList values;
        const DataSet& rows = f->Students->rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            values << rows.text(r, rows.columnIndex(field));
        return values;
    }
    // Walks visual positions and maps each to its logical column, skipping hidden ones, so the
    // list reads left to right as on screen.
    static QStringList titles(const RecordQueryFrame* f) {
        QStringList result;
        const QTableView* grid = f->Students->grid();
        for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
            const int c = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(c))
                result << f->Students->model()->caption(c);
        }
        return result;
    }
    // Separators become "-" so a menu's layout compares as a plain list.
    static QStringList itemTexts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Making a node current is all a test does to reload the rows of that unit.
    static void select(RecordQueryFrame* f, const QString& code) {
        f->Students->tree()->setCurrentItem(test::treeNode(f->Students->tree(), code));
    }
    static void click(QWidget* w, const char* name) {
        auto* button = w->findChild<QToolButton*>(name);
        // An ASSERT here ends only this helper, but the failure is still recorded and names the
        // missing button.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

} // namespace

// A class, a grade, a school and the root each show the rewards of their own subtree in student-number order,
// never those of another school.
TEST_F(RecordQuery, RewardsFollowTheSelectedUnit) {
    TDHortPunishF w;
    RecordQueryFrame* f = w.Frame;
    EXPECT_EQ(w.windowTitle(), "学生奖励处罚查询");
    // The first class is current at start; 张伟 (010240001) comes before 李娜 (010240003) although 李娜
    // was entered first.
    EXPECT_EQ(f->Students->tree()->currentItem(), test::treeNode(f->Students->tree(), "01000"));
    EXPECT_EQ(column(f, "Name"), QStringList({"张伟", "李娜"}));
    EXPECT_EQ(titles(f), QStringList({"学号", "姓名", "奖励种类", "奖励单位", "奖励日期", "备注"}));
    EXPECT_EQ(f->StatusPanel0->text(), "[初一(1)班] 有 [2] 个学生。");
    struct Case {
        const char* code;
        QStringList names;
    };
    // "0100" and "010" both give the first school's three rewards; the root "01" adds 杨勇, last
    // because 011240001 sorts after every 010 number.
    for (const Case& c : {Case{"0100", {"张伟", "李娜", "刘洋"}}, Case{"010", {"张伟", "李娜", "刘洋"}},
                          Case{"011", {"杨勇"}}, Case{"01", {"张伟", "李娜", "刘洋", "杨勇"}}}) {
        select(f, c.code);
        EXPECT_EQ(column(f, "Name"), c.names) << c.code;
    }
}

// The punishment tab keeps the node, shows XPunish in number order and offers its own titles as sort orders;
// the menu choice and the tab follow each other.
TEST_F(RecordQuery, ThePunishmentTabKeepsTheNode) {
    TDHortPunishF w;
    RecordQueryFrame* f = w.Frame;
    select(f, "010");
    auto* page = w.findChild<QTabBar*>("Page");
    // Switching to the punishment tab keeps node "010" selected.
    page->setCurrentIndex(1);
    EXPECT_EQ(column(f, "Name"), QStringList({"陈静"}));
    EXPECT_EQ(titles(f), QStringList({"学号", "姓名", "处罚种类", "处罚单位", "处罚日期", "备注"}));
    auto* sort = w.findChild<QToolButton*>("ToolButton5");
    EXPECT_EQ(itemTexts(sort->menu()), titles(f));
    EXPECT_TRUE(sort->menu()->actions().first()->isChecked());
    // N2 stands for the punishment tab, so it is checked once tab 1 is shown.
    EXPECT_TRUE(w.findChild<QAction*>("N2")->isChecked());
    // Back to rewards through the menu, still at "010", in number order.
    w.findChild<QAction*>("N1")->trigger();
    EXPECT_EQ(page->currentIndex(), 0);
    EXPECT_EQ(column(f, "Name"), QStringList({"张伟", "李娜", "刘洋"}));
    // The face of the table button takes the next table.
    click(&w, "ToolButton11");
    EXPECT_EQ(page->currentIndex(), 1);
}

// A sort reorders the rows in memory and holds for the next rows; a filter stands inside the unit's rows even with
// an "or", and the next node drops it.
TEST_F(RecordQuery, SortAndFilter) {
    TDHortPunishF w;
    RecordQueryFrame* f = w.Frame;
    select(f, "010");
    auto* sort = w.findChild<QToolButton*>("ToolButton5");
    for (QAction* a : sort->menu()->actions())
        if (a->text() == "奖励日期")
            a->trigger();
    // Sorted by date: 刘洋 2024-12-20, 李娜 2025-01-10, 张伟 2025-02-01.
    EXPECT_EQ(column(f, "Name"), QStringList({"刘洋", "李娜", "张伟"}));

    QString error;
    // Conditions are "kind is 三好学生, or name is 杨勇"; the window reads this file when its filter
    // dialog is accepted.
    ASSERT_TRUE(filter_builder::saveFile(
        t.path("Temp/StudtnesJC.Flt"),
        {{1, "奖励种类", "等于", "三好学生", "或者"}, {2, "姓名", "等于", "杨勇", "并且"}}, &error))
        << error.toStdString();
    test::ModalScript script;
    // When the filter dialog opens, the script presses its confirm button.
    script.then("TLFilterF", [](QWidget* dialog) { dialog->findChild<QAbstractButton*>("BitBtn1")->click(); });
    w.findChild<QAction*>("L1")->trigger();
    // 杨勇 is of the other school; the rows keep their order by date.
    EXPECT_EQ(column(f, "Name"), QStringList({"刘洋", "李娜"}));
    // The new node drops the filter, but the date sort still orders all three.
    select(f, "0100");
    EXPECT_EQ(column(f, "Name"), QStringList({"刘洋", "李娜", "张伟"}));
}

TEST_F(RecordQuery, PrintsThroughTheReportGenerator) {
    TDHortPunishF w;
    QString caption;
    int rows = -1;
    test::ModalScript script;
    // The report window is read and closed inside the script, before its modal run returns.
    script.then("TLRepGridF", [&](QWidget* r) {
        caption = r->windowTitle();
        rows = static_cast<TLRepGridF*>(r)->ClientDataSet1->rowCount();
        r->close();
    });
    click(&w, "ToolButton8");
    EXPECT_EQ(caption, "报表管理器 -- 学生奖励情况");
    // Two rows: the rewards of 初一(1)班, the node current at start.
    EXPECT_EQ(rows, 2);

    w.findChild<QTabBar*>("Page")->setCurrentIndex(1); // no punishment in 初一(1)班
    click(&w, "ToolButton8");
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
}

// With mode 1 at row 3 column 0 the next cell is row 0 column 1; with mode 0 at column 5 it wraps
// to column 0 of the next row, and from row 3 to row 0.
TEST_F(RecordQuery, EnterMovesOnFromTheFirstColumn) {
    struct Case {
        GridCell at;
        int mode;
        GridCell next;
    };
    for (const Case& c :
         {Case{{3, 0}, 1, {0, 1}}, Case{{3, 5}, 0, {0, 0}}, Case{{1, 5}, 0, {2, 0}}, Case{{3, 5}, 1, {0, 0}}})
        EXPECT_EQ(cellAfterEnter(c.at, 4, 6, c.mode, 0), c.next) << c.at.row << "," << c.at.column << " " << c.mode;
}

// The movement query: the journal at first, then any of the fourteen tables with its dictionary's columns.
TEST_F(RecordQuery, MovementsByTableWithTheDictionarysColumns) {
    test::insertRow(data, "XUnconvty",
                    {{"ClassID", d.classA1}, {"Name", "王芳"}, {"StudentNo", "010240002"}, {"UnconvKind", "借出"}});
    test::insertRow(data, "XUnconvty",
                    {{"ClassID", d.classB1}, {"Name", "杨勇"}, {"StudentNo", "011240001"}, {"UnconvKind", "休学"}});
    test::insertRow(data, "XStopClass", {{"ClassID", d.classA2}, {"Name", "陈静"}, {"StudentNo", "010240005"}});
    test::insertRow(data, "XStopClass", {{"ClassID", d.classA1}, {"Name", "张伟"}, {"StudentNo", "010240001"}});
    // Marking Name as not indexable should remove 姓名 from this table's sort menu.
    db::run(data, "UPDATE XDataDict SET CanIndex=0 WHERE TableName='XStopClass' AND FieldName='Name'");

    TDSurprizeF w;
    RecordQueryFrame* f = w.Frame;
    auto* title = w.findChild<QLabel*>("Panel2");
    EXPECT_EQ(w.windowTitle(), "学生异动查询");
    EXPECT_EQ(title->text(), "〖学生异动明细数据〗");
    // The journal shows first; only 王芳 is in the first class, and 杨勇 belongs to the other school.
    EXPECT_EQ(column(f, "Name"), QStringList({"王芳"}));
    EXPECT_EQ(titles(f), QStringList({"学号", "姓名", "异动类型", "异动日期", "来源", "去向", "备注"}));
    auto* tables = w.findChild<QToolButton*>("ToolButton17");
    EXPECT_EQ(itemTexts(tables->menu()).mid(0, 3), QStringList({"学生异动明细查询", "-", "学生降级情况查询"}));

    select(f, "010");
    // N12 selects the suspension table, XStopClass.
    w.findChild<QAction*>("N12")->trigger();
    EXPECT_EQ(title->text(), "〖学生休学情况查询〗");
    // Both suspension rows fall under "010", in number order: 010240001 then 010240005.
    EXPECT_EQ(column(f, "Name"), QStringList({"张伟", "陈静"}));
    QStringList expected;
    // Expected titles come straight from the dictionary: neither system fields nor hidden ones.
    for (const DictColumn& c : readDictColumns(data, "XStopClass"))
        if (!c.systemField && c.visible)
            expected << c.caption;
    EXPECT_EQ(titles(f), expected);
    auto* sort = w.findChild<QToolButton*>("ToolButton5");
    EXPECT_FALSE(itemTexts(sort->menu()).contains("姓名"));
    EXPECT_TRUE(itemTexts(sort->menu()).contains("学号"));

    // The grid's "数据过滤(&L)" does nothing here; the tool button filters, with the window's own filter file.
    w.findChild<QAction*>("L1")->trigger();
    // No filter dialog was created by the grid's own action.
    EXPECT_EQ(LFilterF, nullptr);
    QString error;
    ASSERT_TRUE(
        filter_builder::saveFile(t.path("Temp/StudtnesYD.Flt"), {{1, "学号", "等于", "010240005", "或者"}}, &error))
        << error.toStdString();
    test::ModalScript filterScript;
    filterScript.then("TLFilterF", [](QWidget* dialog) { dialog->findChild<QAbstractButton*>("BitBtn1")->click(); });
    // The tool button reads StudtnesYD.Flt; matching 010240005 leaves only 陈静.
    click(&w, "ToolButton6");
    EXPECT_EQ(column(f, "Name"), QStringList({"陈静"}));

    // From the last table the face of the button goes back to the journal.
    w.findChild<QAction*>("N17")->trigger();
    // After the last table is chosen, pressing the button's face wraps back to the journal.
    click(&w, "ToolButton17");
    EXPECT_EQ(title->text(), "〖学生异动明细查询〗");
    EXPECT_EQ(column(f, "Name"), QStringList({"王芳"}));

    QString caption;
    test::ModalScript script;
    script.then("TLRepGridF", [&](QWidget* r) {
        caption = r->windowTitle();
        r->close();
    });
    click(&w, "ToolButton8");
    // The report caption carries the current title label, brackets included.
    EXPECT_EQ(caption, "报表管理器 -- 〖学生异动明细查询〗");
}

// Every table offered exists and has its dictionary rows.
TEST_F(RecordQuery, EveryMovementTableExists) {
    const QList<RecordQueryTable> tables = movementQueryTables();
    // Fourteen tables are offered; each must have real columns and dictionary rows, or its query
    // would show nothing.
    ASSERT_EQ(tables.size(), 14);
    for (const RecordQueryTable& table : tables)
        EXPECT_FALSE(db::columnNames(data, table.table).isEmpty() || readDictColumns(data, table.table).isEmpty())
            << table.table.toStdString();
}

TEST_F(RecordQuery, TheMainWindowOpensBothQueries) {
    TLMainF main;
    // Each command must be enabled and must open one of the two query windows, which the script
    // then closes.
    for (const char* name : {"CustomItem21", "CustomItem22", "MovementsButton"}) {
        QAction* command = main.findChild<QAction*>(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_TRUE(command->isEnabled()) << name;
        bool opened = false;
        test::ModalScript script;
        script.then([&](QWidget* w) {
            opened = qobject_cast<TDHortPunishF*>(w) || qobject_cast<TDSurprizeF*>(w);
            w->close();
        });
        command->trigger();
        EXPECT_TRUE(opened) << name;
    }
}
