#include "common/core/ClassTree.h"
#include "common/filter/LFilter.h"
#include "movements/DHortt.h"
#include "movements/DSduMlg.h"
#include "tests/movements/MovementFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace movetest;

namespace {

class DailyManagement : public ::testing::Test, public MovementFixture {
protected:
    std::unique_ptr<TDSduMlgF> w;
    QTreeWidget* tree = nullptr;
    QTreeView* list = nullptr;

    ~DailyManagement() override { w.reset(); }

    void open() {
        w = std::make_unique<TDSduMlgF>();
        w->show();
        tree = w->findChild<QTreeWidget*>("TreeView1");
        list = w->findChild<QTreeView*>("ListView1");
    }
    QTreeWidgetItem* node(const QString& code) const { return test::treeNode(tree, code); }
    void select(const QString& code) { tree->setCurrentItem(node(code)); }
    // The entries as "name|number|state|sequence".
    QStringList entries() const {
        QStringList rows;
        QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << QStringList{m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                m->index(r, 5).data().toString(), m->index(r, 6).data().toString()}
                        .join('|');
        return rows;
    }
    // Chooses the entries with these names.
    void choose(const QStringList& names) {
        list->clearSelection();
        QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (names.contains(m->index(r, 0).data().toString()))
                list->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QAction* contextItem(const char* name) const { return w->findChild<QAction*>(name); }
    // The hidden state command giving this state.
    QAction* stateItem(int state) {
        for (QAction* a : w->findChild<QMenu*>("PopupMenu3")->actions())
            if (a->text() == stateText(state))
                return a;
        return nullptr;
    }
};

} // namespace

// The window opens on the first class of the first school with its students by number, each with its state,
// sex image and position in the query; the status bar names the node and counts its students. Students whose
// state names no code are not listed.
TEST_F(DailyManagement, OpensOnTheFirstClassWithItsStudents) {
    db::run(data, "UPDATE XStudents SET State=99999 WHERE ID=:id", {{"id", d.studentsA2[1]}});
    open();
    EXPECT_EQ(w->windowTitle(), "学生日常管理");
    EXPECT_EQ(DSduMlgF, w.get());
    EXPECT_EQ(tree->currentItem(), node("01000"));
    const QString inSchool = stateText(d.stateInSchool);
    EXPECT_EQ(entries(), QStringList({"张伟|010240001|" + inSchool + "|1", "王芳|010240002|" + inSchool + "|2",
                                      "李娜|010240003|" + inSchool + "|3"}));
    EXPECT_EQ(list->model()->index(0, 0).data(StudentListModel::ImageIndexRole).toInt(), 0);
    EXPECT_EQ(list->model()->index(1, 0).data(StudentListModel::ImageIndexRole).toInt(), 2);
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学\\初一年级\\初一(1)班] 有 [3] 个学生。");
    QStringList titles;
    for (int c = 0; c < 7; ++c)
        titles << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"姓名", "学号", "性别", "籍贯", "政治面貌", "状态", "顺序号"}));

    // A school lists all its classes; the root changes nothing; the student without a state code is left out.
    select("010");
    EXPECT_EQ(entries().size(), 4);
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学] 有 [4] 个学生。");
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(entries().size(), 4);
    EXPECT_EQ(w->CurrentUnitCode, "010");
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学] 有 [4] 个学生。");
}

// A class without students shows the placeholder with the warning sign and no context menu; commands that need a
// student refuse it.
TEST_F(DailyManagement, EmptyClassShowsThePlaceholder) {
    test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 1);
    open();
    select("01002");
    EXPECT_EQ(entries(), QStringList({"没有学生|||"}));
    EXPECT_EQ(list->model()->index(0, 0).data(StudentListModel::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学\\初一年级\\初一(3)班] 有 [0] 个学生。");
    list->selectAll();
    emit list->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(w->findChild<QMenu*>("PopupMenu1")->isVisible());
    w->ToolButton1Click();
    EXPECT_EQ(dialog_script::lastText(), "你没有选择要奖励的学生!");
}

// Sorting: names by their GB2312 codes, the sequence as numbers; both sort menus show the choice; the face of the
// "排序" button moves on to the next order.
TEST_F(DailyManagement, SortOrders) {
    for (int i = 4; i <= 11; ++i)
        test::insertRow(data, "XStudents",
                        {{"StudentNo", QString("01024%1").arg(100 - i, 4, 10, QChar('0'))},
                         {"Name", "学生" + QString::number(i)},
                         {"ClassID", d.classA1},
                         {"State", d.stateInSchool}});
    open();
    w->Soft1Click(kSortName);
    EXPECT_EQ(w->SortColumn, kSortName);
    QStringList names;
    for (const QString& e : entries())
        names << e.section('|', 0, 0);
    EXPECT_EQ(names.mid(0, 3), QStringList({"李娜", "王芳", "学生10"})); // 李 C0EE < 王 CDF5 < 学 D1A7
    EXPECT_TRUE(w->findChild<QAction*>("Soft1")->isChecked());
    EXPECT_TRUE(w->findChild<QAction*>("Soft7")->isChecked());
    EXPECT_FALSE(w->findChild<QAction*>("Soft2")->isChecked());

    w->Soft1Click(kSortSequence);
    QStringList sequence;
    for (const QString& e : entries())
        sequence << e.section('|', 3, 3);
    EXPECT_EQ(sequence, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_TRUE(w->findChild<QAction*>("Soft14")->isChecked());

    w->ToolButton31Click(); // after the last order comes the first
    EXPECT_EQ(w->SortColumn, kSortName);
    w->ToolButton31Click();
    EXPECT_EQ(w->SortColumn, kSortNumber);
    EXPECT_EQ(entries().first().section('|', 1, 1), "010240001");
}

// The guards, in their order: a chosen student, a node below the root, the configured states. Every movement
// command is open.
TEST_F(DailyManagement, GuardsOfTheCommands) {
    open();
    EXPECT_FALSE(w->CommandAllowed("ToolButton13"));
    EXPECT_EQ(dialog_script::lastText(), "您没有选择要休学的学生!");
    choose({"张伟"});
    db::run(data, "UPDATE XStateSet SET StateID=NULL WHERE NameEn IN ('XX','JR')");
    EXPECT_FALSE(w->CommandAllowed("ToolButton13"));
    EXPECT_EQ(dialog_script::lastText(), "没有配置此操作发生后的学生状态,请先配置!");
    EXPECT_FALSE(w->CommandAllowed("ToolButton32")); // "JC" is configured, "JR" is not
    EXPECT_EQ(dialog_script::lastText(), "没有配置此操作发生后的学生状态,请先配置!");
    EXPECT_TRUE(w->CommandAllowed("ToolButton8"));
    EXPECT_TRUE(w->CommandAllowed("ToolButton14")); // 复学 needs no chosen student
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(w->CommandAllowed("ToolButton33"));
    EXPECT_EQ(dialog_script::lastText(), "必须选定学校或学校以下单位才能进行学生的转学处理!");

    for (const char* on :
         {"ToolButton1",  "ToolButton2",  "ToolButton29", "ToolButton4",  "ToolButton5",  "ToolButton32",
          "ToolButton33", "ToolButton7",  "ToolButton8",  "ToolButton30", "ToolButton10", "ToolButton11",
          "ToolButton13", "ToolButton14", "ToolButton16", "ToolButton17", "ToolButton19", "ToolButton20",
          "ToolButton21", "ToolButton25", "ToolButton31"})
        EXPECT_TRUE(w->findChild<QToolButton*>(on)->isEnabled()) << on;
    // In the context menu the commands want a chosen student as well.
    w->PopupMenu1Popup();
    EXPECT_TRUE(contextItem("ToolButton1Item")->isEnabled());
    EXPECT_TRUE(contextItem("ToolButton8Item")->isEnabled());
    list->clearSelection();
    w->PopupMenu1Popup();
    EXPECT_FALSE(contextItem("ToolButton1Item")->isEnabled());
    EXPECT_TRUE(contextItem("N1")->isEnabled());
    w->N2Click(1);
    EXPECT_EQ(w->findChild<QStackedWidget*>("ListStack")->currentIndex(), 1);
}

// Roll cancellation writes the journal's exit row and removes the student in one step; the remaining entries keep
// their sequence numbers and the status counts them; a class left empty shows the placeholder. A database error
// stops at the student in hand.
TEST_F(DailyManagement, RollCancellation) {
    setKind(d.studentsA1[1], "1");
    open();
    choose({"张伟", "王芳"});
    dialog_script::pushAnswer(QMessageBox::No);
    w->ToolButton21Click();
    EXPECT_EQ(dialog_script::lastText(), "真的要对所选学生进行学籍注销吗？");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 0);

    dialog_script::pushAnswer(QMessageBox::Yes);
    w->ToolButton21Click();
    QSqlQuery q = db::run(data, "SELECT Name, StudentNo, ClassID, UnconvKind, UnconvDate, SrcClass, DstClass, "
                                "ChangeKind, Note FROM XUnconvty ORDER BY ID");
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 9; ++i)
            values << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
        rows << values.join('|');
    }
    EXPECT_EQ(rows,
              QStringList({QString("王芳|010240002|%1|学籍注销|2025-03-15|初一(1)班|<null>|2|<null>").arg(d.classA1),
                           QString("张伟|010240001|%1|学籍注销|2025-03-15|初一(1)班|<null>|1|<null>").arg(d.classA1)}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE ClassID=:c", {{"c", d.classA1}}), 1);
    EXPECT_EQ(entries(), QStringList({"李娜|010240003|" + stateText(d.stateInSchool) + "|3"}));
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学\\初一年级\\初一(1)班] 有 [1] 个学生。");
    choose({"李娜"});
    dialog_script::pushAnswer(QMessageBox::Yes);
    w->ToolButton21Click();
    EXPECT_EQ(entries(), QStringList({"没有学生|||"}));
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学\\初一年级\\初一(1)班] 有 [0] 个学生。");

    // 陈静 is visited first and done; 刘洋 fails and stays whole.
    select("01001");
    db::run(data, "CREATE TRIGGER refuse BEFORE INSERT ON XUnconvty WHEN NEW.Name='刘洋' "
                  "BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
    choose({"刘洋", "陈静"});
    dialog_script::pushAnswer(QMessageBox::Yes);
    w->ToolButton21Click();
    EXPECT_EQ(dialog_script::lastText(), "学生 [刘洋] 处理失败，其数据未作改动：database is locked");
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE ID=:id", {{"id", d.studentsA2[0]}}), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty WHERE Name='陈静'"), 1);
}

// A reward for the chosen students: the dialog runs, and the window then shows the reward table under the list
// with the dictionary's visible columns; "×" hides it.
TEST_F(DailyManagement, RewardShowsTheRecordPanel) {
    open();
    choose({"张伟", "李娜"});
    QList<movement::LogLine> log;
    onNextDialog<TDHorttF>([&log](TDHorttF* dialog) {
        QAbstractItemModel* m = dialog->findChild<QTableView*>("DBGrid1")->model();
        EXPECT_EQ(dialog->studentNames(), "张伟,李娜");
        m->setData(m->index(0, 1), "三好学生");
        m->setData(m->index(1, 1), "学校");
        m->setData(m->index(2, 1), "2025-03-12");
        keepNextLog(&log);
        dialog_script::pushAnswer(QMessageBox::Yes);
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    w->ToolButton1Click();
    EXPECT_EQ(log.size(), 6);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XHortation WHERE Kind='三好学生' AND HortationDate='2025-03-12'"), 2);
    ASSERT_TRUE(w->recordPanelShown());
    EXPECT_EQ(w->findChild<QLabel*>("Panel3Caption")->text(), "学生奖励管理");
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, QStringList({"学号", "姓名", "奖励种类", "奖励单位", "奖励日期", "备注"}));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(228, 230, 204));
    w->Panel4Click();
    EXPECT_FALSE(w->recordPanelShown());

    // A punishment cancelled before OK leaves no panel.
    onNextDialog<QDialog>([](QDialog* dialog) { dialog->reject(); });
    w->ToolButton2Click();
    EXPECT_FALSE(w->recordPanelShown());
}

// The filter narrows the node's list; its condition stands in brackets after the node's restriction, so an "or"
// cannot reach another school; the status counts the students listed.
TEST_F(DailyManagement, FilterNarrowsTheNodeList) {
    open();
    QString error;
    ASSERT_TRUE(filter_builder::saveFile(dml->TempDir + "StudtnesRCGL.Flt",
                                         {{1, "姓名", "等于", "张伟", "或者"}, {2, "姓名", "等于", "杨勇", "并且"}},
                                         &error))
        << error.toStdString();
    onNextDialog<TLFilterF>([](TLFilterF* f) { f->findChild<QPushButton*>("BitBtn1")->click(); });
    w->ToolButton25Click();
    EXPECT_EQ(entries(), QStringList({"张伟|010240001|" + stateText(d.stateInSchool) + "|1"}));
    EXPECT_EQ(w->statusText(0), "[示范区教育局\\第一中学\\初一年级\\初一(1)班] 有 [1] 个学生。");

    const QList<FilterField> fields = studentFilterFields(data);
    EXPECT_EQ(fields.first().name, "S.StudentNo");
    EXPECT_EQ(fields.last().caption, "学生状态");
    for (const FilterField& f : fields)
        EXPECT_NE(f.caption, "照片");
}

// The hidden state commands give the chosen students a state without a journal row.
TEST_F(DailyManagement, HiddenStateCommands) {
    open();
    EXPECT_FALSE(w->findChild<QToolButton*>("ToolButton23")->isVisible());
    EXPECT_FALSE(w->findChild<QMenu*>("N5")->menuAction()->isVisible());
    choose({"王芳"});
    const int suspended = stateOf("XX");
    QAction* item = stateItem(suspended);
    ASSERT_TRUE(item);
    dialog_script::pushAnswer(QMessageBox::Yes);
    item->trigger();
    EXPECT_EQ(dialog_script::lastText(), "你真的要把当前所选择的学生状态改为【" + stateText(suspended) + "】吗？");
    EXPECT_EQ(count(data, "SELECT State FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}}), suspended);
    EXPECT_EQ(entries().value(1).section('|', 2, 2), stateText(suspended));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 0);
}

// A database error of a state command is shown in the error box at the menu item, nothing changes, and the
// window goes on.
TEST_F(DailyManagement, AFailedStateCommandShowsTheErrorAndTheWindowGoesOn) {
    open();
    choose({"王芳"});
    const QStringList before = entries();
    const int suspended = stateOf("XX");
    QAction* item = stateItem(suspended);
    ASSERT_TRUE(item);
    db::run(data, "CREATE TRIGGER NoStateChange BEFORE UPDATE ON XStudents BEGIN SELECT RAISE(ABORT, 'locked'); END");
    dialog_script::clear();
    dialog_script::pushAnswer(QMessageBox::Yes);
    item->trigger();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 2); // the question, then the error
    EXPECT_EQ(dialog_script::shownBoxes().last().icon, MsgIcon::Error);
    EXPECT_EQ(entries(), before);
    EXPECT_NE(count(data, "SELECT State FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}}), suspended);
    w->Soft1Click(kSortName); // the window goes on
    EXPECT_EQ(entries().size(), before.size());
}
