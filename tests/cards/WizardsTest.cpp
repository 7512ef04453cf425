/*
 * Drives each statistics wizard through its widgets the way a clerk would. The wizards are the
 * unit picker, the kind chooser, the age-section wizard, the movement wizard and the basic data
 * wizard. Every dialog is built on the fixture's TLTotalsF centre, and a finished statistic shows
 * up there as a new tab and a CurrentDataSet. Controls are found by object name, and units are
 * listed by selecting a tree node and clicking AddButton. Message boxes are caught by
 * dialog_script, so refusals are checked through lastText and shownBoxes. Tests that pin the clock
 * rely on TearDown to release it.
 */
#include "TotalsFixture.h"
#include "cards/LNewTolal.h"
#include "cards/LSeleTtlClass.h"
#include "cards/LTAgeSection.h"
#include "cards/LTExceptDtl.h"
#include "cards/LTStudBase.h"
#include "cards/LTotals.h"
#include "cards/UnitSelection.h"
#include "platform/Clock.h"
#include "rollkeep/app/LMain.h"
#include "tests/support/ModalScript.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

class Wizards : public TotalsFixture {
protected:
    // Handing setFixed an empty QDateTime after every test undoes the dates pinned by the age and
    // movement tests, so they cannot leak into the next test.
    void TearDown() override { appclock::setFixed(QDateTime()); }

    // Selects the tree node with this caption and adds it, as the add button does.
    static void addUnit(QWidget* window, const QString& caption) {
        // MatchRecursive searches every level, so the caption must be unique across the whole
        // tree. An ASSERT failure here only returns from this helper, and the calling test goes
        // on.
        auto* tree = window->findChild<QTreeWidget*>("TreeView1");
        const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        // Clearing first makes the add button take this one node, not whatever an earlier call
        // left selected.
        tree->clearSelection();
        found.first()->setSelected(true);
        QTest::mouseClick(window->findChild<QToolButton*>("AddButton"), Qt::LeftButton);
    }
    // Reads the names from UnitSelection1's own units rather than from the visible list, so it
    // checks what the wizard will actually use.
    static QStringList listed(QWidget* window) {
        QStringList names;
        for (const TotalUnit& unit : window->findChild<UnitSelection*>("UnitSelection1")->units())
            names << unit.name;
        return names;
    }
    // EXPECT rather than ASSERT: a missing control is reported and null is returned, so the test
    // keeps running and later failures still show. T defaults to QPushButton for the many buttons.
    template <class T = QPushButton> static T* control(QWidget* window, const char* name) {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* window, const char* name) { QTest::mouseClick(control(window, name), Qt::LeftButton); }
    // The rows of the centre's current table.
    QList<QStringList> currentRows() const {
        QList<QStringList> rows;
        // The CurrentDataSet check sits in the loop condition, so a centre with no data set yields
        // an empty list instead of crashing.
        for (int r = 0; centre.CurrentDataSet && r < centre.CurrentDataSet->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < centre.CurrentDataSet->columnCount(); ++c)
                row << centre.CurrentDataSet->text(r, c);
            rows << row;
        }
        return rows;
    }

    // Owner of every wizard built in a test; tabCount, tabCaption and CurrentDataSet on it show
    // what a wizard produced.
    TLTotalsF centre;
};

} // namespace

TEST_F(Wizards, TheUnitListRefusesRepeatsAndDrivesTheForwardButton) {
    // A graduated unit under the first school. The picker must leave it out of its tree, as the
    // findItems check below shows.
    test::insertUnit(data(), "01003", "0100", "已毕业班", 4, 2);
    TLSeleTtlClassF dialog(&centre);
    QPushButton* execute = control(&dialog, "BitBtn1");
    auto* tree = control<QTreeWidget>(&dialog, "TreeView1");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->findItems("已毕业班", Qt::MatchRecursive).isEmpty());
    EXPECT_FALSE(execute->isEnabled());

    addUnit(&dialog, "第一中学");
    EXPECT_TRUE(execute->isEnabled());
    // Adding the same node a second time is refused with a message; the list keeps one copy.
    addUnit(&dialog, "第一中学");
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的班级单位！");
    addUnit(&dialog, "初一(1)班"); // a unit below one listed is a unit of its own
    EXPECT_EQ(listed(&dialog), QStringList({"第一中学", "初一(1)班"}));

    auto* list = control<QTreeWidget>(&dialog, "ListView1");
    list->topLevelItem(0)->setSelected(true);
    // Deleting one of two entries keeps the forward button on; only an empty list turns it off.
    control<QAction>(&dialog, "MenuDeleteSelected")->trigger();
    EXPECT_EQ(listed(&dialog), QStringList({"初一(1)班"}));
    EXPECT_TRUE(execute->isEnabled());
    control<QAction>(&dialog, "MenuDeleteAll")->trigger();
    EXPECT_FALSE(execute->isEnabled());

    addUnit(&dialog, "实验小学");
    addUnit(&dialog, "初一(2)班");
    QTest::mouseClick(execute, Qt::LeftButton);
    EXPECT_TRUE(dialog.Executed);
    // Codes and names come out in the order the units were added, not in tree order.
    EXPECT_EQ(dialog.UnitCodes, QStringList({"011", "01001"}));
    EXPECT_EQ(dialog.UnitNames, QStringList({"实验小学", "初一(2)班"}));
}

TEST_F(Wizards, TheKindChooserOffersTheSevenKinds) {
    TLNewTolalF chooser(&centre);
    auto* list = control<QTreeWidget>(&chooser, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 7);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "学生基本情况统计");
    EXPECT_EQ(list->topLevelItem(4)->text(1), "统计学生异动直升率、巩固率及流失率。");
    EXPECT_EQ(list->topLevelItem(6)->text(0), "学生处罚情况统计");
    QPushButton* ok = control(&chooser, "BitBtn1");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(chooser.SelectedKind, -1);
    // Selecting a row is enough to enable OK, and SelectedKind becomes that row's index, here 3.
    list->topLevelItem(3)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(chooser.SelectedKind, 3);

    // A fresh chooser with a row selected but closed with BitBtn2 must leave SelectedKind at -1.
    TLNewTolalF cancelled(&centre);
    control<QTreeWidget>(&cancelled, "ListView1")->topLevelItem(2)->setSelected(true);
    click(&cancelled, "BitBtn2");
    EXPECT_EQ(cancelled.SelectedKind, -1);
}

TEST_F(Wizards, AgeSectionsAreEditedByTheRules) {
    TLTAgeSectionF wizard(&centre);
    ASSERT_TRUE(test::showActive(&wizard));
    auto* from = control<QLineEdit>(&wizard, "Edit1");
    auto* to = control<QLineEdit>(&wizard, "Edit2");
    QPushButton* range = control(&wizard, "AddRangeButton");
    QPushButton* points = control(&wizard, "AddPointsButton");
    auto* sections = control<QListWidget>(&wizard, "SectionList");
    const auto captions = [sections] {
        QStringList list;
        for (int i = 0; i < sections->count(); ++i)
            list << sections->item(i)->text();
        return list;
    };
    const auto enter = [&](const QString& a, const QString& b) {
        from->setText(a);
        to->setText(b);
    };

    // Typing takes digits and '.', at most three; Enter moves on.
    from->setFocus();
    // "1a2 -.57" keeps only '1', '2' and '.', and the three-character cap then drops '5' and '7',
    // leaving "12.".
    QTest::keyClicks(from, "1a2 -.57");
    EXPECT_EQ(from->text(), "12.");
    EXPECT_FALSE(range->isEnabled());
    QTest::keyClick(from, Qt::Key_Return);
    EXPECT_TRUE(to->hasFocus());
    // A space alone does not count as an age, so the points button stays off until a digit
    // arrives.
    QTest::keyClicks(to, " ");
    EXPECT_FALSE(points->isEnabled());
    QTest::keyClicks(to, "6");
    EXPECT_TRUE(range->isEnabled() && points->isEnabled());
    QTest::keyClick(to, Qt::Key_Enter);
    EXPECT_TRUE(range->hasFocus());

    QTest::mouseClick(range, Qt::LeftButton); // "12." is no whole number
    EXPECT_EQ(dialog_script::lastText(), "年龄分段设置有误！");
    // "6.5" is refused for points as well. shownBoxes is not cleared between the two clicks, so it
    // holds two boxes: the range one above and this one.
    enter("6.5", "8");
    QTest::mouseClick(points, Qt::LeftButton);
    EXPECT_EQ(dialog_script::shownBoxes().size(), 2);
    EXPECT_TRUE(captions().isEmpty());

    // Reversed ends are swapped, so "12" to "6" is listed as 6到12岁.
    enter("12", "6");
    QTest::mouseClick(range, Qt::LeftButton);
    EXPECT_EQ(captions(), QStringList({"6到12岁"}));
    enter("6", "12");
    QTest::mouseClick(range, Qt::LeftButton);
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的相同年龄段！");
    // Points from 8 to 6 add one single-age section for each of 6, 7 and 8.
    enter("8", "6");
    QTest::mouseClick(points, Qt::LeftButton);
    dialog_script::clear();
    // Repeating the points adds nothing and shows no box, unlike a repeated range, which is
    // refused with a message.
    QTest::mouseClick(points, Qt::LeftButton);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    // A range from 7 to 7 is distinct from the point 7岁 and is accepted.
    enter("7", "7");
    QTest::mouseClick(range, Qt::LeftButton);
    EXPECT_EQ(captions(), QStringList({"6到12岁", "6岁", "7岁", "8岁", "7到7岁"}));
    EXPECT_EQ(wizard.sections()[0].section.Low, 6);
    EXPECT_EQ(wizard.sections()[0].section.High, 12);

    // Both selected items, 6岁 and 8岁, go in one delete.
    sections->item(1)->setSelected(true);
    sections->item(3)->setSelected(true);
    control<QAction>(&wizard, "MenuDeleteSections")->trigger();
    EXPECT_EQ(captions(), QStringList({"6到12岁", "7岁", "7到7岁"}));
    control<QAction>(&wizard, "MenuDeleteAllSections")->trigger();
    EXPECT_TRUE(captions().isEmpty());
}

// Ages typed or pasted in full-width digits, as a Chinese input method types them in its full-width mode, are the ages
// they stand for: the section is added without a word.
TEST_F(Wizards, AgeSectionsTakeFullWidthDigits) {
    TLTAgeSectionF wizard(&centre);
    ASSERT_TRUE(test::showActive(&wizard));
    auto* from = control<QLineEdit>(&wizard, "Edit1");
    auto* to = control<QLineEdit>(&wizard, "Edit2");
    auto* sections = control<QListWidget>(&wizard, "SectionList");
    struct Case {
        bool paste;
        QString from, to;
        const char* section;
    };
    // The same full-width ages are tried once typed key by key and once pasted, and each must give
    // a plain range caption.
    for (const Case& c : {Case{false, "６", "１２", "6到12岁"}, Case{true, "７", "１５", "7到15岁"}}) {
        SCOPED_TRACE(c.from.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        test::typeOrPaste(from, c.from, c.paste);
        test::typeOrPaste(to, c.to, c.paste);
        click(&wizard, "AddRangeButton");
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        ASSERT_GT(sections->count(), 0);
        EXPECT_EQ(sections->item(sections->count() - 1)->text(), c.section);
    }
}

TEST_F(Wizards, AgesCountOnThe31stOfAugustOfTheCurrentYear) {
    // With the clock on 10 May 2024, ages are taken on 31 August 2024.
    appclock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    const int suspended = stateId("休学");
    for (const char* born : {"2014-08-31", "2013-09-01", "2014-09-01", "2024-09-01", "2019-03-01"})
        addStudent(emptyClass, 0, {{"BornDate", born}});
    // This student is in 休学, which gets unchecked below, so they are left out of every count.
    addStudent(emptyClass, 0, {{"BornDate", "2014-01-01"}, {"State", suspended}});
    addStudent(emptyClass, 2, {{"BornDate", "2014-01-01 00:00:00"}}); // any kind counts

    TLTAgeSectionF wizard(&centre);
    QPushButton* next = control(&wizard, "NextButton");
    // Next stays off until a unit is listed.
    EXPECT_FALSE(next->isEnabled());
    addUnit(&wizard, "初一(3)班");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard.currentPage(), 1);

    auto* states = control<QListWidget>(&wizard, "StateList");
    ASSERT_GT(states->count(), 2);
    EXPECT_EQ(states->item(0)->text(), "在读");
    for (int i = 0; i < states->count(); ++i)
        states->item(i)->setCheckState(Qt::Unchecked);
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(dialog_script::lastText(), "至少要选择一种学生状态参与统计！");
    for (int i = 0; i < states->count(); ++i)
        states->item(i)->setCheckState(states->item(i)->text() == "休学" ? Qt::Unchecked : Qt::Checked);
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(dialog_script::lastText(), "你没有设置年龄段！");
    // Neither refusal above opened a tab.
    EXPECT_EQ(centre.tabCount(), 0);

    const auto add = [&](const char* a, const char* b, const char* button) {
        control<QLineEdit>(&wizard, "Edit1")->setText(a);
        control<QLineEdit>(&wizard, "Edit2")->setText(b);
        click(&wizard, button);
    };
    // Columns follow the order the sections were added: the points 9 and 10, then 0到5, then 12 to
    // 6 swapped into 6到12.
    add("9", "10", "AddPointsButton");
    add("0", "5", "AddRangeButton");
    add("12", "6", "AddRangeButton");
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(centre.tabCount(), 1);
    EXPECT_EQ(centre.tabCaption(centre.activeTab()), "学生年龄分段统计表1");
    // Tracing the rows: 9岁 holds the 2014-09-01 child. 10岁 holds the 2014-08-31 child, the
    // 2013-09-01 child and the 2014-01-01 student of kind 2. 0到5岁 holds the 2019 child, aged 5.
    // 6到12岁 holds those three tens plus the nine, giving 4.
    EXPECT_EQ(centre.CurrentDataSet->columnNames(), QStringList({"统计单位名称", "9岁", "10岁", "0到5岁", "6到12岁"}));
    // 10: born 31 August ten years before, or 1 September the year before that; 9: born 1 September ten years
    // before; a child born after the reference date is -1 and in no section.
    EXPECT_EQ(currentRows(), (QList<QStringList>{{"初一(3)班", "1", "3", "1", "4"}}));
}

TEST_F(Wizards, TheMovementWizardWantsAnEndAfterTheStart) {
    appclock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(9, 0)));
    // One leave record dated on the pinned day, in a class of 第一中学.
    test::insertRow(data(), "XLeaveSchool", {{"ClassID", district.classA1}, {"LeaveDate", "2024-06-30"}});
    TLTExceptDtlF wizard(&centre);
    auto* start = control<QDateEdit>(&wizard, "DateTimePicker1");
    auto* end = control<QDateEdit>(&wizard, "DateTimePicker2");
    EXPECT_EQ(start->date(), QDate(2024, 6, 30));
    EXPECT_EQ(end->date(), QDate(2024, 6, 30));
    EXPECT_EQ(end->displayFormat(), "yyyy-MM-dd");
    addUnit(&wizard, "第一中学");
    click(&wizard, "NextButton");
    // Both pickers default to today, and equal start and end dates are refused: the end must come
    // strictly after the start.
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(dialog_script::lastText(), "结束日期应该大于开始日期！");
    EXPECT_EQ(centre.tabCount(), 0);

    // Going back keeps the listed unit, so the wizard can move forward again without re-adding it.
    click(&wizard, "BackButton");
    EXPECT_EQ(wizard.currentPage(), 0);
    EXPECT_EQ(listed(&wizard), QStringList({"第一中学"}));
    click(&wizard, "NextButton");
    start->setDate(QDate(2024, 6, 1));
    click(&wizard, "ExecuteButton");
    ASSERT_EQ(centre.tabCount(), 1);
    EXPECT_EQ(centre.tabCaption(centre.activeTab()), "学生异动情况统计表1");
    // The column caption carries the end date in yyyy-MM-dd form.
    EXPECT_EQ(centre.CurrentDataSet->column(2).name, "到2024-06-30人数");
    // The single leave dated on the end day counts as 1 in column 3.
    EXPECT_EQ(currentRows()[0][3], "1");
}

// A whole date typed into a date field is taken whole, wherever the field was entered; a year typed alone still goes
// into its section.
TEST_F(Wizards, TheMovementWizardsDateFieldsTakeATypedDateWhole) {
    appclock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(9, 0)));
    TLTExceptDtlF wizard(&centre);
    addUnit(&wizard, "第一中学");
    click(&wizard, "NextButton");
    ASSERT_TRUE(test::showActive(&wizard));
    auto* start = control<QDateEdit>(&wizard, "DateTimePicker1");
    auto* box = start->findChild<QLineEdit*>();
    enum Entry { Tab, ClickAtEnd, ClickAtStart };
    struct Case {
        Entry entry;
        QString typed; // then the field is left
        QDate date;
    };
    const Case cases[] = {
        {Tab, "2026-09-01", QDate(2026, 9, 1)},
        {ClickAtEnd, "2025-10-15", QDate(2025, 10, 15)},
        {ClickAtStart, "2023/9/1", QDate(2023, 9, 1)},
        {Tab, "2025", QDate(2025, 6, 30)}, // the year alone, into the year's section
        // in full-width forms, as a Chinese input method types them in its full-width mode
        {Tab, "２０２６－０５－０１", QDate(2026, 5, 1)},
        {ClickAtStart, "２０２３／９／１", QDate(2023, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case starts from the same date with focus taken away, so how the field is entered
        // is the only thing that varies.
        start->setDate(QDate(2024, 6, 30));
        start->clearFocus();
        // Tab focus, or a click 3 pixels inside either end of the date edit's line edit, which
        // puts the cursor into different sections.
        if (c.entry == Tab)
            start->setFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(box, Qt::LeftButton, {},
                              QPoint(c.entry == ClickAtEnd ? box->width() - 3 : 3, box->height() / 2));
        // Keys go to whatever holds focus after the entry, which may be the date edit or its inner
        // line edit.
        test::typeKeys(QApplication::focusWidget(), c.typed);
        // Moving focus to the end field makes the start field give up focus, which is when the
        // typed text must be taken.
        control<QDateEdit>(&wizard, "DateTimePicker2")->setFocus();
        EXPECT_EQ(start->date(), c.date);
    }
}

TEST_F(Wizards, TheBasicDataWizardOffersTheDictionaryColumnsAndStaysOpenWhenTheStatisticFails) {
    TLTStudBaseF wizard(&centre);
    auto* columns = control<QTreeWidget>(&wizard, "ColumnList");
    QStringList offered;
    for (int i = 0; i < columns->topLevelItemCount(); ++i)
        offered << columns->topLevelItem(i)->text(0);
    EXPECT_TRUE(offered.contains("性别"));
    EXPECT_TRUE(offered.contains("出生日期"));
    // Columns such as the number, photo, notes, class and state are not offered for grouping.
    for (const char* hidden : {"编号", "照片", "备注", "班级", "学生状态"})
        EXPECT_FALSE(offered.contains(hidden)) << hidden;

    addUnit(&wizard, "第一中学");
    click(&wizard, "NextButton");
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(dialog_script::lastText(), "您至少要选择一个数据列！");
    control<QAction>(&wizard, "MenuCheckAll")->trigger();
    // Check all followed by invert leaves nothing checked.
    control<QAction>(&wizard, "MenuInvert")->trigger();
    EXPECT_TRUE(wizard.checkedFields().isEmpty());
    columns->findItems("性别", Qt::MatchExactly)[0]->setCheckState(0, Qt::Checked);

    // Another program changed the table meanwhile: the error is shown, no tab is left, the wizard stays.
    db::run(data(), "ALTER TABLE XStudents RENAME COLUMN Sex TO Gender");
    dialog_script::clear();
    click(&wizard, "ExecuteButton");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText)); // the column's name goes to the log
    EXPECT_EQ(centre.tabCount(), 0);
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(wizard.isEnabled());

    // With the column's name restored, the same click now succeeds on the still-open wizard.
    db::run(data(), "ALTER TABLE XStudents RENAME COLUMN Gender TO Sex");
    click(&wizard, "ExecuteButton");
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(centre.tabCaption(centre.activeTab()), "学生基本情况统计表1");
    QList<QStringList> rows = currentRows();
    // The test does not fix row order, so rows are sorted before comparing; there is one row per
    // sex value with its count.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<QStringList>{{"第一中学", "女", "3"}, {"第一中学", "男", "2"}}));
}
