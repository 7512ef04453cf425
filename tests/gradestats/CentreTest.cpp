/*
 * Tests the student-state chooser dialog, how the totals centre reads the stored states, and the
 * centre's single and combined sort menus. Each test gets a fresh install and data module, and the
 * recorded message boxes are cleared first, so `lastText` only sees messages from that test.
 * Chosen states are kept as comma-framed ID text such as ",3,12,". The chooser writes it to the
 * system database, and the centre reads it back from there.
 */
#include "gradestats/DTotals.h"
#include "gradestats/NewTolal.h"
#include "gradestats/StatLookups.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

class CentreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dml = install.createDataModule<markkeep::TLDmlF>();
        // Without this, a message box from an earlier test would still be the `lastText` that the
        // assertions read.
        dialog_script::clear();
    }
    QStringList stateIds() {
        // Lists the state IDs in ID order and skips the '#Keep Kind#' row. The chooser's ticked
        // list is expected to equal this list.
        QStringList ids;
        QSqlQuery q = db::run(install.data(), "Select ID From XCodeData Where CodeTypeName='学生状态' and "
                                              "CodeValue <> '#Keep Kind#' Order By ID");
        while (q.next())
            ids << q.value(0).toString();
        return ids;
    }
    // Walks ListView2 in list order and collects the ID stored at Qt::UserRole + 1 of each checked
    // item.
    static QStringList ticked(TDNewTolalF& chooser) {
        auto* list = chooser.findChild<QTreeWidget*>("ListView2");
        QStringList ids;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                ids << list->topLevelItem(i)->data(0, Qt::UserRole + 1).toString();
        return ids;
    }

    TestInstall install;
    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(CentreTest, ChooserTicksTheStoredStatesAndStoresTheChoice) {
    const QStringList ids = stateIds();
    ASSERT_GE(ids.size(), 3);
    TDNewTolalF chooser(install.data(), install.system());
    // An empty stored text ticks every state, not none.
    chooser.SetCheckedStates("");
    EXPECT_EQ(ticked(chooser), ids); // nothing stored: every state
    chooser.SetCheckedStates(gradestats::StateTextOf({ids[0], ids[2]}));
    EXPECT_EQ(ticked(chooser), (QStringList{ids[0], ids[2]}));

    auto* kinds = chooser.findChild<QTreeWidget*>("ListView1");
    // OK stays disabled until one of the kind rows is selected.
    ASSERT_EQ(kinds->topLevelItemCount(), 13);
    auto* ok = chooser.findChild<QPushButton*>("BitBtn1");
    EXPECT_FALSE(ok->isEnabled());
    kinds->topLevelItem(4)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());

    // ",0," ticks none of the listed states, so OK is refused with a message and KindIndex keeps
    // -1.
    chooser.SetCheckedStates(",0,"); // no state ticked
    ok->click();
    EXPECT_EQ(dialog_script::lastText(), "你没有选择要参加统计的学生状态类型！请选择。");
    EXPECT_EQ(chooser.KindIndex, -1);

    chooser.SetCheckedStates(gradestats::StateTextOf({ids[1]}));
    ok->click();
    // KindIndex is the row selected in ListView1 (row 4). StateText keeps the framing commas
    // around the one ticked ID.
    EXPECT_EQ(chooser.KindIndex, 4);
    EXPECT_EQ(chooser.StateText, "," + ids[1] + ",");
    EXPECT_EQ(gradestats::ReadStudentStateText(install.system()), "," + ids[1] + ",");
}

TEST_F(CentreTest, CentreReadsTheStoredStates) {
    // Stored ",3,12," becomes StudentStateList "3,12": the framing commas are dropped for use as a
    // list.
    gradestats::WriteStudentStateText(install.system(), ",3,12,");
    TDTotalsF centre;
    EXPECT_EQ(centre.StudentStateText, ",3,12,");
    EXPECT_EQ(centre.StudentStateList, "3,12");
    EXPECT_EQ(DTotalsF, &centre);
}

TEST_F(CentreTest, SingleAndCombinedSort) {
    // A field is appended after ';'. An empty list gives just the field, and a field already in
    // the list leaves it unchanged.
    EXPECT_EQ(CombinedSortFields("", "名次"), "名次");
    EXPECT_EQ(CombinedSortFields("名次", "姓名"), "名次;姓名");
    EXPECT_EQ(CombinedSortFields("名次;姓名", "名次"), "名次;姓名");

    TDTotalsF centre;
    centre.AddTotalTab("学生单科成绩排名", true);
    TotalTable table;
    table.addTextColumn("姓名", 10);
    table.addIntegerColumn("名次");
    table.addTextColumn("语文", 8);
    table.appendRow({"乙", 2, "85.00"});
    table.appendRow({"甲", 1, "100.00"});
    table.appendRow({"丙", 10, "60.00"});
    table.fillDataSet(*centre.CurrentDataSet);
    centre.ShowActiveTab(true);
    // One action per column in each menu: action 0 is 姓名, 1 is 名次, 2 is 语文.
    ASSERT_EQ(centre.singleSortMenu()->actions().size(), 3);
    ASSERT_EQ(centre.combinedSortMenu()->actions().size(), 3);

    auto column = [&](int c) {
        QStringList values;
        for (int r = 0; r < centre.CurrentDataSet->rowCount(); ++r)
            values << centre.CurrentDataSet->text(r, c);
        return values;
    };
    // Picks 名次, then 姓名. Picking 名次 again keeps the order "名次;姓名" instead of moving or removing
    // it.
    centre.combinedSortMenu()->actions()[1]->trigger();
    centre.combinedSortMenu()->actions()[0]->trigger();
    centre.combinedSortMenu()->actions()[1]->trigger(); // already in the order
    EXPECT_EQ(centre.CurrentDataSet->indexFieldNames(), "名次;姓名");
    // The integer column sorts by value, giving 1, 2, 10 rather than the text order 1, 10, 2.
    EXPECT_EQ(column(1), (QStringList{"1", "2", "10"})); // integers by value
    EXPECT_TRUE(centre.combinedSortMenu()->actions()[1]->isChecked());

    // A single sort replaces the combined list, and both menus' checks follow it. Text comparison
    // puts "100.00" before "60.00".
    centre.singleSortMenu()->actions()[2]->trigger();
    EXPECT_EQ(centre.CurrentDataSet->indexFieldNames(), "语文");
    EXPECT_EQ(column(2), (QStringList{"100.00", "60.00", "85.00"})); // texts by text
    EXPECT_TRUE(centre.combinedSortMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(centre.combinedSortMenu()->actions()[1]->isChecked());
    EXPECT_TRUE(centre.singleSortMenu()->actions()[2]->isChecked());
}
