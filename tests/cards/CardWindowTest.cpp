#include "cards/DJKGLPL.h"
#include "cards/DKpgl.h"
#include "cards/DKpglPL.h"
#include "cards/DStu_Health.h"
#include "common/core/DictColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/filter/LFilter.h"
#include "platform/RealBoxes.h"
#include "tests/cards/CardFixture.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

using namespace cardtest;

namespace {

class CardWindow : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        // 张伟 has two résumé rows, 王芳 one.
        resumeA =
            addRow("XResume", {{"StudentID", d.studentsA1[0]}, {"DateFromTo", "2018-2021"}, {"InSchool", "一小"}});
        resumeB =
            addRow("XResume", {{"StudentID", d.studentsA1[0]}, {"DateFromTo", "2021-2024"}, {"InSchool", "二小"}});
        resumeC =
            addRow("XResume", {{"StudentID", d.studentsA1[1]}, {"DateFromTo", "2018-2024"}, {"InSchool", "三小"}});
    }
    int resumeA = 0, resumeB = 0, resumeC = 0;
    const QStringList resumeFields{"ID", "StudentID", "DateFromTo", "InSchool"};
};

} // namespace

TEST_F(CardWindow, OpensOnTheFirstClassWithItsStudentsAndCardRows) {
    TDKpglF w;
    EXPECT_EQ(DKpglF, &w);
    EXPECT_EQ(w.CurrentUnitCode, "01000");
    auto* list = w.findChild<QListWidget*>("ListView1");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "张伟");
    EXPECT_EQ(setRows(w.rows(), {"StuName", "InSchool"}), QStringList({"张伟|一小", "张伟|二小", "王芳|三小"}));
    EXPECT_FALSE(w.Modified);
    EXPECT_FALSE(enabled(&w, "ToolButton07"));
    EXPECT_TRUE(enabled(&w, "ToolButton03"));
    EXPECT_TRUE(enabled(&w, "ToolButton09")); // the card workbooks
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "[初一(1)班] 有 [3] 个学生。");
    // Every title of the résumé grid is shown whole.
    auto* grid = qobject_cast<QTableView*>(w.findChild<QTabWidget*>("Page")->widget(0));
    ASSERT_TRUE(grid);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c)) {
            EXPECT_GT(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                                grid->model()->headerData(c, Qt::Horizontal).toString()))
                << c;
        }
    }

    // A class without students shows the placeholder, and nothing can be sent.
    const int empty = test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
    (void)empty;
    TDKpglF again;
    selectNode(&again, "01002");
    list = again.findChild<QListWidget*>("ListView1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "没有学生");
    EXPECT_FALSE(enabled(&again, "ToolButton01"));
    EXPECT_FALSE(enabled(&again, "ToolButton03"));
}

// Edit one row, delete one, send one, save: the table holds exactly what the grid showed, and the window reads
// it anew.
TEST_F(CardWindow, SaveWritesEditsDeletionsAndSentRowsOnce) {
    TDKpglF w;
    ASSERT_TRUE(edit(w, 0, "InSchool", "第一小学"));
    EXPECT_TRUE(w.Modified);
    EXPECT_TRUE(enabled(&w, "ToolButton07"));
    w.activeGrid()->setCurrentIndex(w.activeModel()->index(2, 2));
    click(&w, "ToolButton03"); // 王芳's row
    check(&w, {"李娜"});
    click(&w, "ToolButton01");
    ASSERT_EQ(w.rows().rowCount(), 3);
    EXPECT_TRUE(w.rows().value(2, "ID").isNull());
    ASSERT_TRUE(edit(w, 2, "InSchool", "四小"));
    const QStringList shown = setRows(w.rows(), {"StudentID", "DateFromTo", "InSchool"});

    click(&w, "ToolButton07");
    EXPECT_FALSE(w.Modified);
    EXPECT_FALSE(enabled(&w, "ToolButton07"));
    EXPECT_EQ(w.rows().ChangeCount(), 0);
    EXPECT_EQ(tableRows("XResume", {"StudentID", "DateFromTo", "InSchool"}), shown);
    // The sent row has its key from the table now, and only StudentID and the typed column were written.
    EXPECT_FALSE(w.rows().value(2, "ID").isNull());
    EXPECT_TRUE(
        db::scalar(data(), "Select DateFromTo From XResume Where StudentID=:S", {{"S", d.studentsA1[2]}}).isNull());
}

// A save the database refuses leaves the table, the log and the window as they were; the next save writes each
// change once.
TEST_F(CardWindow, RefusedSaveKeepsEverythingAndTheNextSaveWritesOnce) {
    db::run(data(), "CREATE TRIGGER refuse BEFORE INSERT ON XResume WHEN NEW.InSchool='拒绝' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = tableRows("XResume", resumeFields);
    TDKpglF w;
    edit(w, 0, "InSchool", "改过");
    w.activeGrid()->setCurrentIndex(w.activeModel()->index(1, 2));
    click(&w, "ToolButton03");
    check(&w, {"李娜"});
    click(&w, "ToolButton01");
    edit(w, w.rows().rowCount() - 1, "InSchool", "拒绝");
    const int changes = w.rows().ChangeCount();
    const QStringList shown = setRows(w.rows(), {"StudentID", "InSchool"});

    click(&w, "ToolButton07");
    EXPECT_EQ(dialog_script::lastText(), "数据未能成功保存！");
    EXPECT_EQ(tableRows("XResume", resumeFields), before);
    EXPECT_EQ(w.rows().ChangeCount(), changes);
    EXPECT_EQ(setRows(w.rows(), {"StudentID", "InSchool"}), shown);
    EXPECT_TRUE(w.Modified);

    // Closing with Yes while the save still fails keeps the window open with its changes.
    w.show();
    dialog_script::pushAnswer(QMessageBox::Yes);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.rows().ChangeCount(), changes);

    db::run(data(), "DROP TRIGGER refuse");
    click(&w, "ToolButton07");
    EXPECT_EQ(tableRows("XResume", {"StudentID", "InSchool"}),
              QStringList({QString::number(d.studentsA1[0]) + "|改过", QString::number(d.studentsA1[1]) + "|三小",
                           QString::number(d.studentsA1[2]) + "|拒绝"}));
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// Another program changes the card rows while the window edits them: a field the window did not change keeps the
// other program's value, and an edit of a row deleted meanwhile fails the save instead of being lost.
TEST_F(CardWindow, SaveKeepsOtherProgramsChangesAndReportsAVanishedRow) {
    TDKpglF w;
    ASSERT_TRUE(edit(w, 0, "InSchool", "第一小学"));
    db::run(data(), "Update XResume Set DateFromTo='2017-2021' Where ID=:A", {{"A", resumeA}});
    click(&w, "ToolButton07");
    EXPECT_FALSE(w.Modified);
    EXPECT_EQ(db::scalar(data(), "Select DateFromTo || '|' || InSchool From XResume Where ID=:A", {{"A", resumeA}})
                  .toString(),
              "2017-2021|第一小学");

    ASSERT_TRUE(edit(w, 2, "InSchool", "改过"));
    db::run(data(), "Delete From XResume Where ID=:C", {{"C", resumeC}});
    dialog_script::clear();
    click(&w, "ToolButton07");
    EXPECT_EQ(dialog_script::lastText(), "数据未能成功保存！");
    EXPECT_TRUE(w.Modified);
    EXPECT_EQ(w.rows().ChangeCount(), 1);
    EXPECT_TRUE(t.logText().contains("no longer in table")) << t.logText().toStdString();
}

// Closing with Yes saves; reading the rows back then fails. The window shows the error itself, as its handlers do,
// instead of letting it out through Qt's dispatch, and stays; the saved rows are kept.
TEST_F(CardWindow, AnErrorWhileClosingIsShownByTheWindow) {
    TDKpglF w;
    edit(w, 0, "InSchool", "改过");
    db::run(data(), "DROP VIEW VResume");
    // abs() of the smallest integer fails while the rows are read, not when the statement is prepared.
    db::run(data(), "CREATE VIEW VResume AS SELECT XStudents.ClassID, XStudents.Name AS StuName, "
                    "XStudents.StudentNo, XResume.ID, XResume.StudentID, XResume.DateFromTo, XResume.InSchool, "
                    "abs(-9223372036854775807 - 1) AS Broken FROM XResume INNER JOIN XStudents "
                    "ON XResume.StudentID = XStudents.ID");
    w.show();
    dialog_script::clear();
    dialog_script::pushAnswer(QMessageBox::Yes);
    w.close();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 2);
    EXPECT_EQ(dialog_script::shownBoxes().back().icon, MsgIcon::Error);
    EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText));
    EXPECT_TRUE(t.logText().contains("integer overflow"));
    EXPECT_FALSE(t.logText().contains("not caught by its handler")) << t.logText().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(tableRows("XResume", {"InSchool"}).contains("改过"));
    w.close(); // nothing is left unsaved: the window goes
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CardWindow, SendingUndoAndTheClassName) {
    TDKpglF w;
    auto* page = w.findChild<QTabWidget*>("Page");
    page->setCurrentIndex(3); // 考勤统计
    EXPECT_EQ(w.CardTable, "XKaoQing");
    selectNode(&w, "0100"); // the grade: students of both classes
    EXPECT_EQ(w.NodeKind, 0);
    EXPECT_EQ(w.findChild<QListWidget*>("ListView1")->count(), 5);
    check(&w, {"张伟", "刘洋", "陈静"});

    // The context menu sends on classes only.
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    QMenu* sendTo = menu->findChild<QMenu*>("N1");
    emit menu->aboutToShow();
    QStringList enabledItems;
    for (QAction* item : sendTo->actions())
        if (item->isEnabled())
            enabledItems << item->text();
    EXPECT_EQ(enabledItems, QStringList({"考勤统计"}));
    sendTo->actions().at(3)->trigger();
    EXPECT_EQ(dialog_script::lastText(), "你选择的不是班级结点，只有选择班级结点才能发送数据！");
    EXPECT_EQ(w.rows().rowCount(), 0);

    // The tool bar sends on any node; each row takes its student's class name.
    click(&w, "ToolButton01");
    EXPECT_EQ(setRows(w.rows(), {"StuName", "GradeClass"}),
              QStringList({"张伟|初一(1)班", "刘洋|初一(2)班", "陈静|初一(2)班"}));

    // Undo takes back the last sent row only.
    click(&w, "ToolButton05");
    EXPECT_EQ(setRows(w.rows(), {"StuName"}), QStringList({"张伟", "刘洋"}));
    EXPECT_TRUE(w.Modified);
    click(&w, "ToolButton06");
    EXPECT_EQ(w.rows().rowCount(), 0);
    EXPECT_FALSE(w.Modified);

    // On a class the menu sends too.
    selectNode(&w, "01001");
    check(&w, {"陈静"});
    emit menu->aboutToShow();
    sendTo->actions().at(3)->trigger();
    EXPECT_EQ(setRows(w.rows(), {"StuName", "GradeClass"}), QStringList({"陈静|初一(2)班"}));
}

TEST_F(CardWindow, PickListAndTheSaveQuestionOnATabOrNodeChange) {
    addRow("XRemark", {{"StudentID", d.studentsA1[0]}, {"AcademicYear", "2024-2025"}});
    TDKpglF w;
    auto* page = w.findChild<QTabWidget*>("Page");
    page->setCurrentIndex(2); // 学年评语
    ASSERT_EQ(w.rows().rowCount(), 1);
    EXPECT_FALSE(enabled(&w, "ToolButton07"));

    // The 学期 cell offers the code class 学期; a choice enables the save.
    QTableView* grid = w.activeGrid();
    grid->setCurrentIndex(w.activeModel()->index(0, w.activeModel()->modelColumn("Term")));
    w.GridDblClick();
    auto* pick = w.findChild<QMenu*>("PopupMenu2");
    const QStringList terms = codeValuesOfType(data(), "学期");
    ASSERT_FALSE(terms.isEmpty());
    EXPECT_EQ(menuItems(pick), terms);
    w.PickCodeValue(pick->actions().last());
    EXPECT_EQ(w.rows().value(0, "Term").toString(), terms.last());
    EXPECT_TRUE(enabled(&w, "ToolButton07"));
    pick->hide();
    // A column without a pick list offers nothing.
    pick->clear();
    grid->setCurrentIndex(w.activeModel()->index(0, w.activeModel()->modelColumn("Remark")));
    w.GridDblClick();
    EXPECT_TRUE(pick->actions().isEmpty());

    // Cancel keeps the tab and the change; No changes the tab and drops it. The question comes after the tab change's
    // own event.
    dialog_script::pushAnswer(QMessageBox::Cancel);
    page->setCurrentIndex(0);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(page->currentIndex(), 2);
    EXPECT_EQ(dialog_script::lastText(), "【学年评语】表数据已更改，您要保存当前数据吗？");
    EXPECT_TRUE(w.Modified);
    dialog_script::pushAnswer(QMessageBox::No);
    page->setCurrentIndex(0);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(page->currentIndex(), 0);
    EXPECT_FALSE(w.Modified);
    EXPECT_TRUE(db::scalar(data(), "Select Term From XRemark").isNull());

    // Yes on a node change saves first.
    edit(w, 0, "InSchool", "新值");
    dialog_script::pushAnswer(QMessageBox::Yes);
    selectNode(&w, "01001");
    EXPECT_EQ(w.CurrentUnitCode, "01001");
    EXPECT_EQ(db::scalar(data(), "Select InSchool From XResume Where ID=:I", {{"I", resumeA}}).toString(), "新值");

    // A student's double-click asks first too, then shows that student's rows only.
    selectNode(&w, "01000");
    edit(w, 0, "InSchool", "再改");
    dialog_script::pushAnswer(QMessageBox::Cancel);
    auto* list = w.findChild<QListWidget*>("ListView1");
    w.ListView1DblClick(list->item(1));
    EXPECT_EQ(w.rows().rowCount(), 3);
    dialog_script::pushAnswer(QMessageBox::No);
    w.ListView1DblClick(list->item(1)); // 王芳
    EXPECT_EQ(setRows(w.rows(), {"InSchool"}), QStringList({"三小"}));
}

// While the save question of a tab change waits, the window shows the grid of the tab being left, with its own
// titles; the answer decides which tab's rows come next.
TEST_F(CardWindow, TheLeftTabStaysInFrontWhileTheSaveQuestionWaits) {
    addRow("XFamilial", {{"StudentID", d.studentsA1[0]}, {"Name", "张父"}});
    const QStringList resume{"姓名", "学号", "何年何月至何年何月", "在何校学习"};
    const QStringList family{"姓名", "学号",     "家庭成员关系",         "成员姓名",
                             "年龄", "政治面貌", "工作单位、职务、地址", "联系电话"};
    struct Case {
        QMessageBox::StandardButton answer;
        int tabAfter;
        const char* stored; // the résumé cell typed into, afterwards
    };
    const Case cases[] = {{QMessageBox::Cancel, 0, "一小"}, {QMessageBox::No, 1, "一小"}, {QMessageBox::Yes, 1, "No9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TDKpglF w;
        auto* page = w.findChild<QTabWidget*>("Page");
        QTableView* grid = w.activeGrid();
        grid->setCurrentIndex(w.activeModel()->index(0, w.activeModel()->modelColumn("InSchool")));
        test::typeIntoGrid(grid, {"No9"});
        ASSERT_TRUE(w.Modified);

        // What the window shows as the box is asked: the page in front and its visible titles.
        QWidget* shownPage = nullptr;
        QStringList shownTitles;
        const std::shared_ptr<void> unhook(nullptr, [](void*) { dialog_script::setBoxHook({}); });
        dialog_script::setBoxHook([&](const dialog_script::ShownBox&) {
            auto* front = qobject_cast<QTableView*>(page->currentWidget());
            shownPage = front;
            for (int col = 0; front && col < front->model()->columnCount(); ++col)
                if (!front->isColumnHidden(col))
                    shownTitles << front->model()->headerData(col, Qt::Horizontal).toString();
        });
        dialog_script::pushAnswer(c.answer);
        QTabBar* tabs = page->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(test::waitFor([] { return !dialog_script::shownBoxes().isEmpty(); }));
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(dialog_script::lastText(), "【个人简历】表数据已更改，您要保存当前数据吗？");
        EXPECT_EQ(shownPage, grid);
        EXPECT_EQ(shownTitles.join("|").toStdString(), resume.join("|").toStdString());

        EXPECT_EQ(page->currentIndex(), c.tabAfter);
        EXPECT_EQ(w.activeTab(), c.tabAfter);
        QStringList titles;
        for (int col = 0; col < w.activeModel()->columnCount(); ++col)
            if (!w.activeGrid()->isColumnHidden(col))
                titles << w.activeModel()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(titles.join("|").toStdString(), (c.tabAfter == 0 ? resume : family).join("|").toStdString());
        EXPECT_EQ(w.Modified, c.answer == QMessageBox::Cancel);
        EXPECT_EQ(db::scalar(data(), "Select InSchool From XResume Where ID=:I", {{"I", resumeA}}).toString(),
                  c.stored);
        w.rows().CancelUpdates();
        w.SetModified(false);
        dialog_script::clear();
    }
}

// The save question of a node change comes before the tree moves, in both card windows, whether a click or a key
// asked: 取消 leaves the tree (its current and its selected node) on the class whose rows the grid shows, with the
// unsaved row; 否 drops it and moves; 是 saves it and moves.
TEST_F(CardWindow, TheTreeStaysOnTheShownClassUntilTheSaveQuestionLetsItGo) {
    enum How { Click, Key };
    struct Case {
        bool health;
        How how;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {{false, Click, QMessageBox::Cancel}, {false, Key, QMessageBox::Cancel},
                          {true, Click, QMessageBox::Cancel},  {true, Key, QMessageBox::Cancel},
                          {false, Click, QMessageBox::No},     {true, Key, QMessageBox::Yes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " " << c.how << " " << c.answer);
        dialog_script::clear();
        std::unique_ptr<TCardWindow> w;
        if (c.health)
            w = std::make_unique<TDStu_HealthF>();
        else
            w = std::make_unique<TDKpglF>();
        w->show();
        auto* tree = w->findChild<QTreeWidget*>("TreeView1");
        tree->expandAll();
        QTreeWidgetItem* shown = test::treeNode(tree, "01000");
        QTreeWidgetItem* next = test::treeNode(tree, "01001");
        ASSERT_EQ(tree->currentItem(), shown);
        const QString countSql = "Select count(*) From " + w->CardTable;
        const int stored = db::scalar(data(), countSql).toInt();
        check(w.get(), {"李娜"});
        click(w.get(), "ToolButton01");
        ASSERT_TRUE(w->Modified);

        dialog_script::pushAnswer(c.answer);
        if (c.how == Click) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(next).center());
        } else {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Down);
        }
        ASSERT_TRUE(test::waitForPosted());
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        QTreeWidgetItem* expected = c.answer == QMessageBox::Cancel ? shown : next;
        EXPECT_EQ(tree->currentItem(), expected);
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{expected});
        EXPECT_EQ(w->CurrentUnitCode, expected == shown ? "01000" : "01001");
        EXPECT_EQ(w->Modified, c.answer == QMessageBox::Cancel);
        EXPECT_EQ(setRows(w->rows(), {"StuName"}).contains("李娜"), c.answer == QMessageBox::Cancel);
        EXPECT_EQ(db::scalar(data(), countSql).toInt(), stored + (c.answer == QMessageBox::Yes ? 1 : 0));
        w->rows().CancelUpdates();
        w->SetModified(false);
    }
}

// With the box running for real and left with Escape, the tree stays on the class the grid shows.
TEST_F(CardWindow, EscapeOnARealSaveQuestionLeavesTheTreeOnTheShownClass) {
    TDKpglF w;
    w.show();
    auto* tree = w.findChild<QTreeWidget*>("TreeView1");
    tree->expandAll();
    QTreeWidgetItem* shown = tree->currentItem();
    edit(w, 0, "InSchool", "新值");
    {
        test::RealMessageBoxes boxes;
        boxes.pressEscape(true);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(test::treeNode(tree, "01001")).center());
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.pressed(), QStringList({"【个人简历】表数据已更改，您要保存当前数据吗？"}));
    }
    EXPECT_EQ(tree->currentItem(), shown);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{shown});
    EXPECT_EQ(w.CurrentUnitCode, "01000");
    EXPECT_EQ(w.rows().value(0, "InSchool").toString(), "新值");
    EXPECT_TRUE(w.Modified);
}

// What the clerk types right after 发送 lands in the new row's first editable cell, and the save keeps it.
TEST_F(CardWindow, KeysTypedRightAfterSendingFillTheNewRow) {
    TDKpglF w;
    ASSERT_TRUE(test::showActive(&w));
    check(&w, {"李娜"});
    auto* list = w.findChild<QListWidget*>("ListView1");
    list->setFocus(); // the clerk has just checked the student there
    QTest::mouseClick(w.findChild<QAbstractButton*>("ToolButton01"), Qt::LeftButton);
    for (const char key : QByteArray("2024-2025"))
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitForPosted());
    click(&w, "ToolButton07");
    EXPECT_EQ(
        db::scalar(data(), "Select DateFromTo From XResume Where StudentID=:S", {{"S", d.studentsA1[2]}}).toString(),
        "2024-2025");
}

TEST_F(CardWindow, EnterMovesAndCtrlDeleteDoesNothing) {
    TDKpglF w;
    QTableView* grid = w.activeGrid();
    DataSetModel* m = w.activeModel();
    grid->setCurrentIndex(m->index(0, m->modelColumn("InSchool")));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(m->fieldName(grid->currentIndex().column()), "DateFromTo");
    click(&w, "ToolButton2");
    EXPECT_EQ(w.EnterMode, 1);
    grid->setCurrentIndex(m->index(2, m->modelColumn("InSchool")));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(m->fieldName(grid->currentIndex().column()), "DateFromTo");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w.rows().rowCount(), 3);
    EXPECT_FALSE(w.Modified);
}

// Values typed into the grid with Enter after each go into successive cells, right or down as the mode says; a pick
// list's editor commits as a plain one does.
TEST_F(CardWindow, TypedValuesGoIntoSuccessiveCells) {
    for (const char* table : {"XRemark", "XHealth"})
        for (int student : {d.studentsA1[0], d.studentsA1[1]})
            addRow(table, {{"StudentID", student}});
    struct Case {
        bool health;
        int tab;
        int mode;
        const char* from; // the first cell, on the first row
        QStringList typed;
        QStringList fields;
        QStringList rows; // the fields of the rows afterwards
    };
    const QStringList remark{"AcademicYear", "Term", "Remark", "RPAndDate", "CaseWork", "BanZhuRen"};
    const Case cases[] = {
        {true, 0, 0, "SG_Stature", {"121", "23"}, {"SG_Stature", "TZ_Avoirdupois"}, {"121|23", "|"}},
        // Down the column, then from the last row to the top of the next column.
        {true, 0, 1, "SG_Stature", {"121", "122", "45"}, {"SG_Stature", "TZ_Avoirdupois"}, {"121|45", "122|"}},
        // A cell takes no more characters than its field holds (视力(左): 10).
        {true, 0, 1, "SL_Eye_Left", {"123456789012345"}, {"SL_Eye_Left"}, {"1234567890", ""}},
        // Across the row, then from the last column to the 学年 of the next row.
        {false,
         2,
         0,
         "AcademicYear",
         {"2025", "1", "a", "b", "c", "d", "2026"},
         remark,
         {"2025|1|a|b|c|d", "2026|||||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::unique_ptr<TCardWindow> w;
        if (c.health)
            w = std::make_unique<TDStu_HealthF>();
        else
            w = std::make_unique<TDKpglF>();
        w->findChild<QTabWidget*>("Page")->setCurrentIndex(c.tab);
        w->SetEnterMode(c.mode);
        QTableView* grid = w->activeGrid();
        ASSERT_EQ(w->rows().rowCount(), 2);
        grid->setCurrentIndex(w->activeModel()->index(0, w->activeModel()->modelColumn(c.from)));
        test::typeIntoGrid(grid, c.typed);
        EXPECT_EQ(setRows(w->rows(), c.fields), c.rows);
        EXPECT_TRUE(w->Modified);
        w->rows().CancelUpdates();
        w->SetModified(false);
    }
}

// A value stored longer than its field's size (视力(左) holds 10 characters) stays whole when its editor is opened with
// F2 and left, by Down or by Enter; a code column typed down with Down takes the values typed in place of its own.
TEST_F(CardWindow, AnEditorOpenedAndLeftKeepsAStoredValueWhole) {
    const QString stored = "4.9/5.0/5.1/4.8";
    for (int student : {d.studentsA1[0], d.studentsA1[1]})
        addRow("XHealth", {{"StudentID", student}, {"SL_Eye_Left", stored}, {"Term", "第一学期"}});
    TDStu_HealthF w;
    QTableView* grid = w.activeGrid();
    DataSetModel* m = w.activeModel();
    ASSERT_EQ(w.rows().rowCount(), 2);
    grid->setCurrentIndex(m->index(0, m->modelColumn("SL_Eye_Left")));
    test::typeEntriesIntoGrid(grid, {{"", Qt::Key_F2}, {"", Qt::Key_Down}, {"", Qt::Key_F2}, {"", Qt::Key_Return}});
    EXPECT_EQ(setRows(w.rows(), {"SL_Eye_Left"}), QStringList({stored, stored}));

    grid->setCurrentIndex(m->index(0, m->modelColumn("Term")));
    test::typeEntriesIntoGrid(grid, {{"x", Qt::Key_Down}, {"y", Qt::Key_Down}});
    EXPECT_EQ(setRows(w.rows(), {"Term"}), QStringList({"x", "y"}));
}

// Ctrl+V on a health cell without an editor pastes as typing does: one value into the cell's editor, ended by Enter,
// values parted by tabs into the cell and the cells to its right; a measurement in full-width digits is the number,
// and a value longer than the field keeps what fits.
TEST_F(CardWindow, CtrlVPastesAsTypingDoes) {
    addRow("XHealth", {{"StudentID", d.studentsA1[0]}, {"SG_Stature", 100}});
    struct Case {
        QString clipboard;
        QString row; // SG_Stature|TZ_Avoirdupois afterwards
    };
    const Case cases[] = {
        {"121", "121|"},
        {"121\t23\n", "121|23"},
        {"１２１．５\t２３", "121.5|23"}, // full-width digits, as an input method in its full-width mode types them
        {"1234567890123", "1234567890|"}, // cut at the field's size, as typing stops there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        TDStu_HealthF w;
        QTableView* grid = w.activeGrid();
        ASSERT_EQ(w.rows().rowCount(), 1);
        grid->setCurrentIndex(w.activeModel()->index(0, w.activeModel()->modelColumn("SG_Stature")));
        test::typeIntoGrid(grid, {}); // the window active, the grid with the focus
        QApplication::clipboard()->setText(c.clipboard);
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        if (QWidget* editor = GridEnterKeys::openEditor(grid)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(test::waitUntilEditorClosed(editor));
        }
        EXPECT_EQ(setRows(w.rows(), {"SG_Stature", "TZ_Avoirdupois"}), QStringList({c.row}));
        w.rows().CancelUpdates();
        w.SetModified(false);
    }
}

TEST_F(CardWindow, FilterStaysInsideTheUnitAndAsksAboutChanges) {
    addRow("XResume", {{"StudentID", d.studentsB1[0]}, {"InSchool", "一小"}}); // another school
    QString error;
    ASSERT_TRUE(filter_builder::saveFile(
        t.path("Temp/StudtnesKPMLG.Flt"),
        {{1, "在何校学习", "等于", "一小", "或者"}, {2, "姓名", "等于", "杨勇", "并且"}}, &error));
    TDKpglF w;
    edit(w, 1, "InSchool", "改过");
    dialog_script::pushAnswer(QMessageBox::No);
    test::onNextDialog<TLFilterF>([](TLFilterF* f) { f->findChild<QPushButton*>("BitBtn1")->click(); });
    click(&w, "ToolButton08");
    EXPECT_EQ(setRows(w.rows(), {"StuName", "InSchool"}), QStringList({"张伟|一小"}));
    EXPECT_FALSE(w.Modified);
}

// Batch entry into some rows of the family table, its refusals and its pick list.
TEST_F(CardWindow, BatchEntryIntoChosenRows) {
    for (int i = 0; i < 3; ++i)
        addRow("XFamilial", {{"StudentID", d.studentsA1[i]}, {"Name", QString("成员%1").arg(i)}});
    TDKpglF w;
    auto* page = w.findChild<QTabWidget*>("Page");
    page->setCurrentIndex(1);
    ASSERT_EQ(w.rows().rowCount(), 3);

    auto wizardWindow = std::make_unique<TDKpglPLF>(&w);
    TDKpglPLF& wizard = *wizardWindow;
    auto* available = wizard.findChild<QTreeWidget*>("ListView1");
    ASSERT_EQ(available->topLevelItemCount(), 3);
    EXPECT_EQ(available->topLevelItem(0)->text(0), "[010240001]张伟");
    available->topLevelItem(0)->setSelected(true);
    available->topLevelItem(2)->setSelected(true);
    click(&wizard, "SpeedButton1");
    click(&wizard, "Button2");
    DataSet& values = wizard.ClientDataSet1;
    QStringList offered;
    for (int r = 0; r < values.rowCount(); ++r)
        offered << values.value(r, "F1").toString();
    EXPECT_EQ(offered,
              QStringList({"家庭成员关系", "成员姓名", "年龄", "政治面貌", "工作单位、职务、地址", "联系电话"}));

    // The insert key adds no entry row.
    auto* entry = wizard.findChild<QTableView*>("DBGrid1");
    QTest::keyClick(entry, Qt::Key_Insert);
    EXPECT_EQ(values.rowCount(), 6);

    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "不能执行！您至少要设置一列的值。");

    // The pick list of a coded column: its values, a separator, the skip value; an uncoded one: the skip value.
    auto* menu = wizard.findChild<QMenu*>("PopupMenu1");
    entry->setCurrentIndex(entry->model()->index(values.findRow({"F1"}, {"成员姓名"}), 1));
    wizard.DBGrid1DblClick();
    EXPECT_EQ(menuItems(menu), QStringList({"[此列不录入]"}));
    menu->hide();
    const int relation = values.findRow({"F1"}, {"家庭成员关系"});
    entry->setCurrentIndex(entry->model()->index(relation, 1));
    wizard.DBGrid1DblClick();
    const QStringList items = menuItems(menu);
    EXPECT_EQ(items.first(), "父亲");
    EXPECT_EQ(items.mid(items.size() - 2), QStringList({"-", "[此列不录入]"}));
    menu->hide();
    wizard.PickValue(menu->actions().at(1)); // 母亲

    values.setValue(values.findRow({"F1"}, {"年龄"}), "F2", "1.5");
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "你录入的数值数据有误，请重新录入！");
    values.setValue(values.findRow({"F1"}, {"年龄"}), "F2", "40");
    dialog_script::pushAnswer(QMessageBox::No);
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "真的要执行吗？");
    EXPECT_EQ(w.rows().ChangeCount(), 0);
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    wizardWindow.reset(); // the card grid shows the rows again

    EXPECT_EQ(setRows(w.rows(), {"StuName", "Relation", "Age"}),
              QStringList({"张伟|母亲|40", "王芳||", "李娜|母亲|40"}));
    EXPECT_TRUE(w.Modified);
    EXPECT_TRUE(enabled(&w, "ToolButton07"));
}

TEST_F(CardWindow, BatchEntryRefusesWithoutRowsOrWithUnsavedNewRows) {
    TDKpglF w;
    auto* page = w.findChild<QTabWidget*>("Page");
    page->setCurrentIndex(1); // no family rows
    w.ToolButton04Click();
    EXPECT_EQ(dialog_script::lastText(), "没有学生，不能进行批量录入！");
    check(&w, {"张伟"});
    click(&w, "ToolButton01");
    click(&w, "ToolButton04");
    EXPECT_EQ(dialog_script::lastText(), "有新增学生，必须先保存才能进行批量录入！");
}

// The health window: one table, its own questions, the menu item of its own, SetModified acting on changes
// only, and its batch entry's pick list by the column title.
TEST_F(CardWindow, HealthWindowDifferences) {
    TDStu_HealthF w;
    EXPECT_EQ(DStu_HealthF, &w);
    EXPECT_EQ(w.CardTable, "XHealth");
    EXPECT_FALSE(w.findChild<QTabWidget*>("Page")->tabBar()->isVisible());
    // No rows, yet delete and batch keep the state they had, as the flag did not change.
    EXPECT_EQ(w.rows().rowCount(), 0);
    EXPECT_TRUE(enabled(&w, "ToolButton03"));
    EXPECT_TRUE(enabled(&w, "ToolButton04"));
    EXPECT_FALSE(enabled(&w, "ToolButton07"));

    selectNode(&w, "0100");
    check(&w, {"张伟", "刘洋"});
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    EXPECT_EQ(menu->actions().first()->text(), "发送到健康情况");
    menu->actions().first()->trigger();
    EXPECT_EQ(dialog_script::lastText(), "你选择的不是班级结点，只有选择班级结点才能发送数据！");
    selectNode(&w, "01000");
    check(&w, {"张伟"});
    menu->actions().first()->trigger();
    ASSERT_EQ(w.rows().rowCount(), 1);
    EXPECT_FALSE(w.rows().columnNames().contains("GradeClass"));
    edit(w, 0, "SG_Stature", "152.5");
    edit(w, 0, "Term", "上学期");
    dialog_script::pushAnswer(QMessageBox::Cancel);
    selectNode(&w, "01001");
    EXPECT_EQ(dialog_script::lastText(), "学生健康表数据已更改，您要保存当前数据吗？");
    EXPECT_EQ(w.CurrentUnitCode, "01000");
    click(&w, "ToolButton07");
    EXPECT_EQ(tableRows("XHealth", {"StudentID", "SG_Stature", "Term"}),
              QStringList({QString::number(d.studentsA1[0]) + "|152.5|上学期"}));

    // A second term is a second row.
    click(&w, "ToolButton01");
    edit(w, 1, "Term", "下学期");
    click(&w, "ToolButton07");
    EXPECT_EQ(w.rows().rowCount(), 2);

    auto wizardWindow = std::make_unique<TDJKGLPLF>(&w);
    TDJKGLPLF& wizard = *wizardWindow;
    click(&wizard, "SpeedButton2");
    click(&wizard, "Button2");
    DataSet& values = wizard.ClientDataSet1;
    auto* entry = wizard.findChild<QTableView*>("DBGrid1");
    auto* pick = wizard.findChild<QMenu*>("PopupMenu1");
    entry->setCurrentIndex(entry->model()->index(values.findRow({"F1"}, {"视力(左)"}), 1));
    wizard.DBGrid1DblClick();
    EXPECT_EQ(menuItems(pick), QStringList({"[此列不录入]"})); // no code class of that name: only the skip item
    pick->hide();
    entry->setCurrentIndex(entry->model()->index(values.findRow({"F1"}, {"学期"}), 1));
    wizard.DBGrid1DblClick();
    EXPECT_EQ(menuItems(pick), codeValuesOfType(data(), "学期") << "-"
                                                                << "[此列不录入]");
    pick->hide();
    values.setValue(values.findRow({"F1"}, {"体重(kg)"}), "F2", "41.5");
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    wizardWindow.reset();
    EXPECT_EQ(setRows(w.rows(), {"TZ_Avoirdupois"}), QStringList({"41.5", "41.5"}));
    EXPECT_TRUE(enabled(&w, "ToolButton07"));

    dialog_script::pushAnswer(QMessageBox::No);
    w.show();
    w.close();
    EXPECT_EQ(dialog_script::lastText(), "学生健康卡数据已更改，您要保存数据吗？");
    EXPECT_FALSE(w.isVisible());
}
