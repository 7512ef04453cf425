#include "TotalsFixture.h"
#include "cards/LTotals.h"
#include "rollkeep/app/LMain.h"
#include "tests/support/ModalScript.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

// The user's way from the main window: the centre opens with the kind chooser, the unit dialog follows, and the
// statistic fills a tab of the centre.
TEST_F(TotalsFixture, TheMainWindowOpensTheCentreWhichAsksForAKindAtOnce) {
    TLMainF main;
    test::ModalScript script;
    QStringList seen;
    script.then("TLNewTolalF", [](QWidget* chooser) {
        chooser->findChild<QTreeWidget*>("ListView1")->topLevelItem(1)->setSelected(true);
        click(chooser, "BitBtn1");
    });
    script.then("TLSeleTtlClassF", [&seen](QWidget* dialog) {
        seen << dialog->windowTitle();
        auto* tree = dialog->findChild<QTreeWidget*>("TreeView1");
        tree->findItems("第一中学", Qt::MatchExactly | Qt::MatchRecursive)[0]->setSelected(true);
        click(dialog, "AddButton");
        click(dialog, "BitBtn1");
    });
    int waits = 0;
    std::function<void(QWidget*)> check = [&](QWidget* window) {
        auto* centre = static_cast<TLTotalsF*>(window);
        // The unit dialog may not have returned yet, or the statistic still be counting.
        if ((centre->tabCount() == 0 || centre->building()) && ++waits < 100000) {
            script.then("TLTotalsF", check);
            return;
        }
        seen << centre->windowTitle() << centre->tabCaption(centre->activeTab());
        seen << centre->CurrentDataSet->text(0, 0) << centre->CurrentDataSet->text(0, 1);
        EXPECT_EQ(LTotalsF, centre);
        click(centre, "ToolButton11");
    };
    script.then("TLTotalsF", check);
    main.findChild<QAction*>("CustomItem4")->trigger();
    EXPECT_EQ(seen, QStringList({"学生学籍状态统计", "数据统计中心", "学生学籍状态统计表1", "第一中学", "5"}));
    EXPECT_EQ(LTotalsF, nullptr);

    // Cancelling the chooser leaves an empty centre: only new, open, help and exit can be used.
    QStringList enabled;
    script.then("TLNewTolalF", [](QWidget* chooser) { click(chooser, "BitBtn2"); });
    script.then("TLTotalsF", [&enabled](QWidget* centre) {
        for (auto* button : centre->findChildren<QToolButton*>())
            if (button->objectName().startsWith("ToolButton") && button->isEnabled())
                enabled << button->objectName();
        EXPECT_TRUE(static_cast<TLTotalsF*>(centre)->tabCount() == 0);
        centre->close();
    });
    main.findChild<QAction*>("TotalsButton")->trigger();
    enabled.sort();
    EXPECT_EQ(enabled, QStringList({"ToolButton1", "ToolButton10", "ToolButton11", "ToolButton2"}));
}
