/*
 * Drives the statistics centre through its tabs and commands, using a subclass whose new-statistic
 * command only counts its calls. BuildTotal takes a caption and a function that gets a database
 * connection and a Progress and returns a TotalTable. The frame then adds a tab, keeps
 * CurrentDataSet and CurrentGrid on the active tab, and shows the grid once the table is filled.
 * Save, open, print and export go through dialog_script answers or ModalScript handlers that act
 * on windows as they open; the fixture clears the scripted answers before each test. The test
 * install supplies the database and the TotalsDir and ReportsDir folders that the commands use.
 */
#include "common/core/LongWork.h"
#include "common/report/LRepGrid.h"
#include "common/report/LReportG.h"
#include "common/report/RepInfo.h"
#include "common/stats/TotalsFrame.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

// The frame with a new-statistic command that only counts its calls.
class Centre : public TTotalsFrame {
public:
    using TTotalsFrame::TTotalsFrame;
    // Counts how many times the new-statistic command has run.
    int newTotals = 0;

protected:
    // Replaces the frame's new-statistic command, so tests see only that it fired.
    void NewTotal() override { ++newTotals; }
};

// The install is declared before the centre, so it is constructed first and destroyed last. The
// DML object is made per test in SetUp.
class StatsFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests read this object's TotalsDir and ReportsDir to know where files and the layout go.
        dml = install.createDml();
        dialog_script::clear();
    }

    // The tab control is looked up by its object name inside the frame.
    QTabWidget* tabs() const { return centre.findChild<QTabWidget*>("PageControl1"); }
    QStringList captions() const {
        QStringList list;
        // Collects each tab's caption in tab order, as the frame reports them.
        for (int i = 0; i < centre.tabCount(); ++i)
            list << centre.tabCaption(centre.tabPage(i));
        return list;
    }
    // The enabled state of the five tab commands, buttons and menu alike; fails when they disagree.
    bool tabCommandsEnabled() const {
        // The first close button sets the expected state. Every other tab button and popup action
        // must match it; each check is an EXPECT, so all disagreements are reported, not just the
        // first.
        const bool first = centre.findChild<QToolButton*>("ToolButton3")->isEnabled();
        for (const char* name : {"ToolButton3", "ToolButton12", "ToolButton6", "ToolButton8", "ToolButton13"})
            EXPECT_EQ(centre.findChild<QToolButton*>(name)->isEnabled(), first) << name;
        for (const char* name : {"PopupClose", "PopupCloseAll", "PopupSave", "PopupPrint"})
            EXPECT_EQ(centre.findChild<QAction*>(name)->isEnabled(), first) << name;
        // ToolButton1 (new), ToolButton2 (open), ToolButton11 (exit) and ToolButton10 do not
        // depend on tabs, and must be enabled in every state.
        for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton10", "ToolButton11"})
            EXPECT_TRUE(centre.findChild<QToolButton*>(name)->isEnabled()) << name;
        return first;
    }
    // A statistic of two columns and the given rows.
    static TotalTable twoColumns(const QList<QVariantList>& rows) {
        TotalTable table;
        table.addTextColumn("统计单位名称", 20);
        table.addIntegerColumn("人数");
        // Rows are appended as given, so a row may hold fewer values than there are columns.
        for (const QVariantList& row : rows)
            table.appendRow(row);
        return table;
    }
    // The statistic function ignores its connection and progress and returns the fixed rows.
    // Returns whether BuildTotal succeeded.
    bool build(const QString& caption, const QList<QVariantList>& rows) {
        return centre.BuildTotal(caption, [rows](const QSqlDatabase&, Progress&) { return twoColumns(rows); });
    }

    test::TestInstall install;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    Centre centre;
};

} // namespace

// Two numberings are at work. A caption gets the lowest free suffix, while TabCounter only grows
// and names each tab's objects: TotalTabSheetN, TotalDataSetN, TotalDBGridN and the tab's tag.
TEST_F(StatsFrame, TabsAreNumberedReusedAndClosedInOrder) {
    // With no tabs, the tab commands are disabled, the tab control is hidden and there is no
    // current dataset.
    EXPECT_FALSE(tabCommandsEnabled());
    EXPECT_TRUE(tabs()->isHidden());
    EXPECT_EQ(centre.CurrentDataSet, nullptr);

    // Three numbered tabs get objects numbered 0 to 2 and captions numbered 1 to 3. The last one
    // added becomes current.
    for (int i = 0; i < 3; ++i)
        centre.AddTotalTab("学生学籍状态统计表", true);
    EXPECT_EQ(captions(), QStringList({"学生学籍状态统计表1", "学生学籍状态统计表2", "学生学籍状态统计表3"}));
    EXPECT_TRUE(tabCommandsEnabled());
    EXPECT_FALSE(tabs()->isHidden());
    EXPECT_EQ(centre.TabCounter, 3);
    EXPECT_EQ(centre.CurrentDataSet, centre.findChild<DataSet*>("TotalDataSet2"));
    EXPECT_EQ(centre.CurrentGrid, centre.findChild<QTableView*>("TotalDBGrid2"));
    EXPECT_EQ(centre.tabPage(2)->objectName(), "TotalTabSheet2");
    EXPECT_EQ(centre.tabPage(2)->property("tag").toInt(), 2);
    // Filling: the content stays hidden until the statistic shows it.
    EXPECT_TRUE(centre.CurrentGrid->isHidden());
    // Passing true reveals the grid of the active tab, which stayed hidden while the tab was being
    // filled.
    centre.ShowActiveTab(true);
    EXPECT_FALSE(centre.CurrentGrid->isHidden());

    // The user picks the first tab: the current table follows.
    tabs()->setCurrentIndex(0);
    EXPECT_EQ(centre.CurrentDataSet, centre.findChild<DataSet*>("TotalDataSet0"));

    // Closing the middle one of three shows the third.
    tabs()->setCurrentIndex(1);
    // ToolButton3 closes the active tab. Its dataset and data source objects are destroyed with
    // it, so findChild no longer finds number 1.
    centre.ToolButton3Click();
    EXPECT_EQ(captions(), QStringList({"学生学籍状态统计表1", "学生学籍状态统计表3"}));
    EXPECT_EQ(centre.activeTab(), centre.tabPage(1));
    EXPECT_EQ(centre.CurrentDataSet, centre.findChild<DataSet*>("TotalDataSet2"));
    EXPECT_EQ(centre.findChild<DataSet*>("TotalDataSet1"), nullptr);
    EXPECT_EQ(centre.findChild<QObject*>("TotalDataSource1"), nullptr);

    // The freed suffix is given again, the number never.
    centre.AddTotalTab("学生学籍状态统计表", true);
    // Captions 1 and 3 remain, so the caption suffix is 2, while the objects take counter value 3.
    EXPECT_EQ(captions().last(), "学生学籍状态统计表2");
    EXPECT_EQ(centre.activeTab()->objectName(), "TotalTabSheet3");

    // Closing the last of three shows the first.
    centre.ToolButton3Click();
    // The closed tab was the last one, so the first page becomes active and CurrentGrid moves to
    // object 0.
    EXPECT_EQ(centre.activeTab(), centre.tabPage(0));
    EXPECT_EQ(centre.CurrentGrid, centre.findChild<QTableView*>("TotalDBGrid0"));

    // Not numbered: the caption as it is, twice if need be.
    centre.AddTotalTab("学生年龄分段统计表1", false);
    // An unnumbered caption is used as is, even when another tab already has it. Each call still
    // takes a counter value.
    centre.AddTotalTab("学生年龄分段统计表1", false);
    EXPECT_EQ(captions(), QStringList({"学生学籍状态统计表1", "学生学籍状态统计表3", "学生年龄分段统计表1",
                                       "学生年龄分段统计表1"}));

    // ToolButton12 closes all tabs, destroys every dataset, and returns the frame to its empty
    // state.
    centre.ToolButton12Click();
    EXPECT_EQ(centre.tabCount(), 0);
    EXPECT_TRUE(tabs()->isHidden());
    EXPECT_FALSE(tabCommandsEnabled());
    EXPECT_EQ(centre.CurrentDataSet, nullptr);
    EXPECT_EQ(centre.CurrentGrid, nullptr);
    EXPECT_TRUE(centre.findChildren<DataSet*>().isEmpty());
    // Six tabs were added in all, so the counter stays 6 with none left; closing never lowers it.
    EXPECT_EQ(centre.TabCounter, 6);
}

// The statistic gets a connection of its own. It must see rows the install wrote through its
// connection just before each build, even while one of its own queries is left open.
TEST_F(StatsFrame, AStatisticRunsOnItsOwnConnectionAndAFailedOneLeavesNoTab) {
    // Sets the progress range, leaves a query unfinished, then counts units on the same
    // connection.
    const auto countUnits = [](const QSqlDatabase& data, Progress& progress) {
        progress.setMaximum(2);
        QSqlQuery unread = db::run(data, "SELECT ID FROM XClassStru"); // left open: it must keep no snapshot
        unread.next();
        const QVariant units = db::scalar(data, "SELECT count(*) FROM XClassStru");
        progress.setValue(2);
        return twoColumns({{"全部", units}});
    };
    // Counts units through the install's connection, to compare with what the statistic saw.
    const auto units = [this] { return db::scalar(install.data(), "SELECT count(*) FROM XClassStru"); };
    test::insertUnit(install.data(), "01", "", "示范区教育局", 1, -2);
    ASSERT_TRUE(centre.BuildTotal("单位统计表", countUnits));
    EXPECT_EQ(captions(), QStringList({"单位统计表1"}));
    ASSERT_EQ(centre.CurrentDataSet->rowCount(), 1);
    EXPECT_EQ(centre.CurrentDataSet->value(0, 1), units());
    EXPECT_FALSE(centre.CurrentGrid->isHidden());
    // After a successful build the progress bar is hidden again and no message box was shown.
    EXPECT_TRUE(centre.findChild<QWidget*>("ProgressBar1")->isHidden());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());

    // The next statistic sees what was written since.
    test::insertUnit(install.data(), "010", "01", "第一中学", 2, -1);
    // After one more unit is inserted, the second build must count it too, matching the install's
    // count again.
    ASSERT_TRUE(centre.BuildTotal("单位统计表", countUnits));
    EXPECT_EQ(captions(), QStringList({"单位统计表1", "单位统计表2"}));
    EXPECT_EQ(centre.CurrentDataSet->value(0, 1), units());

    QWidget wizard;
    // A statistic whose query fails makes BuildTotal return false. It shows one error box with the
    // generic database error text, and removes the tab it had added.
    EXPECT_FALSE(centre.BuildTotal(
        "单位统计表",
        [](const QSqlDatabase& data, Progress&) -> TotalTable {
            db::run(data, "SELECT * FROM XNothing");
            return {};
        },
        &wizard));
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(kDatabaseErrorText)); // the table's name goes to the log
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
    EXPECT_EQ(captions(), QStringList({"单位统计表1", "单位统计表2"}));
    // The failed build's tab is gone, so the second successful tab, object 1, is current again.
    EXPECT_EQ(centre.CurrentDataSet, centre.findChild<DataSet*>("TotalDataSet1"));
    // The wizard passed as the third argument, the toolbar and the building flag are all back to
    // normal after the failure.
    EXPECT_TRUE(wizard.isEnabled());
    EXPECT_TRUE(centre.findChild<QWidget*>("ToolBar1")->isEnabled());
    EXPECT_FALSE(centre.building());
    // The failed tab's number is spent all the same.
    EXPECT_EQ(centre.TabCounter, 3);
}

// While the rows are counted the new tab is up with its content hidden, the bar shows and the commands wait; the
// window is looked at on its own thread while the work waits for it.
TEST_F(StatsFrame, WhileAStatisticCountsItsTabIsUpAndTheCommandsWait) {
    // A first tab already exists, so two captions are expected while the second statistic counts.
    ASSERT_TRUE(build("学生学籍状态统计表", {{"第一中学", 1}}));
    // A snapshot of the window, taken from inside the running statistic.
    struct Seen {
        QStringList captions;
        bool gridHidden = false, barShown = false, toolBarEnabled = true, tabsEnabled = true;
    };
    Seen seen;
    // The statistic function runs off the window's thread. It posts a queued call to the frame,
    // which runs on the frame's thread, and blocks until that call has recorded what the window
    // looks like.
    ASSERT_TRUE(centre.BuildTotal("学生学籍状态统计表", [&](const QSqlDatabase&, Progress&) {
        // The promise is held by a shared pointer copied into the queued call, so it lives until
        // that call ends, even if the wait here has timed out.
        auto looked = std::make_shared<std::promise<void>>();
        QMetaObject::invokeMethod(
            &centre,
            [&, looked] {
                seen = {captions(), centre.CurrentGrid->isHidden(),
                        !centre.findChild<QWidget*>("ProgressBar1")->isHidden(),
                        centre.findChild<QWidget*>("ToolBar1")->isEnabled(), tabs()->isEnabled()};
                looked->set_value();
            },
            Qt::QueuedConnection);
        // Waits at most 20 seconds, so a queued call that is never processed fails the test
        // instead of hanging it.
        EXPECT_EQ(looked->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return twoColumns({{"第二中学", 2}});
    }));
    // While counting, the new tab was listed, its grid hidden, the bar shown, and the toolbar and
    // tabs disabled. Afterwards the tab holds the new rows and shows them.
    EXPECT_EQ(seen.captions, QStringList({"学生学籍状态统计表1", "学生学籍状态统计表2"}));
    EXPECT_TRUE(seen.gridHidden);
    EXPECT_TRUE(seen.barShown);
    EXPECT_FALSE(seen.toolBarEnabled);
    EXPECT_FALSE(seen.tabsEnabled);
    EXPECT_EQ(centre.CurrentDataSet->text(0, 0), "第二中学");
    EXPECT_FALSE(centre.CurrentGrid->isHidden());
}

// Saves a statistic through a scripted save dialog, opens the file into a new tab, and compares
// columns and values. It then checks that a file with its last byte changed is refused with a
// message, leaving the tabs, the current dataset and the counter as they were.
TEST_F(StatsFrame, ASavedTabReopensAlikeAndADamagedFileChangesNothing) {
    ASSERT_TRUE(build("学生年龄分段统计表", {{"第一中学", 45}, {"实验小学", QVariant()}}));
    const QString path = dml->TotalsDir + "学生年龄分段统计表1";
    dialog_script::pushFile(path); // the default extension is added
    // ToolButton6 saves, and the dialog is asked with the tab caption inside TotalsDir as its
    // start path.
    centre.ToolButton6Click();
    ASSERT_EQ(dialog_script::fileRequests().size(), 1);
    EXPECT_EQ(dialog_script::fileRequests()[0].kind, "save");
    EXPECT_EQ(dialog_script::fileRequests()[0].dir, path);
    // The file on disk carries the .QKT extension even though the chosen path lacked it.
    ASSERT_TRUE(QFileInfo::exists(path + ".QKT"));

    dialog_script::pushFile(path + ".QKT");
    // ToolButton2 opens. Its dialog starts in TotalsDir, and the new tab takes the file's base
    // name as its caption, with no further suffix.
    centre.ToolButton2Click();
    EXPECT_EQ(dialog_script::fileRequests()[1].dir, dml->TotalsDir);
    EXPECT_EQ(captions(), QStringList({"学生年龄分段统计表1", "学生年龄分段统计表1"}));
    DataSet* saved = centre.findChild<DataSet*>("TotalDataSet0");
    DataSet* opened = centre.CurrentDataSet;
    ASSERT_EQ(opened, centre.findChild<DataSet*>("TotalDataSet1"));
    ASSERT_EQ(opened->columnCount(), saved->columnCount());
    for (int c = 0; c < saved->columnCount(); ++c) {
        EXPECT_EQ(opened->column(c).name, saved->column(c).name);
        EXPECT_EQ(opened->column(c).type, saved->column(c).type);
        EXPECT_EQ(opened->column(c).size, saved->column(c).size);
    }
    ASSERT_EQ(opened->rowCount(), 2);
    // Every value must match cell by cell, the null second count included.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(opened->value(r, c), saved->value(r, c)) << r << "," << c;
    EXPECT_FALSE(centre.CurrentGrid->isHidden());

    QByteArray bytes = readFile(path + ".QKT");
    // Flips the lowest bit of the last byte, and the result is written under another name.
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
    const QString damaged = dml->TotalsDir + "坏表.QKT";
    ASSERT_TRUE(writeFile(damaged, bytes));
    dialog_script::pushFile(damaged);
    centre.ToolButton2Click();
    EXPECT_EQ(dialog_script::lastText(), "统计表文件 坏表.QKT 已损坏或格式不对，不能打开！");
    EXPECT_EQ(centre.tabCount(), 2);
    EXPECT_EQ(centre.CurrentDataSet, opened);
    // A failed open spends no counter value, so the counter is still 2; a failed build, by
    // contrast, spends one.
    EXPECT_EQ(centre.TabCounter, 2);

    // Cancelled choices do nothing.
    dialog_script::pushFile("");
    // An empty file name is the scripted way to cancel, for both opening and saving.
    centre.ToolButton2Click();
    dialog_script::pushFile("");
    centre.ToolButton6Click();
    EXPECT_EQ(centre.tabCount(), 2);
    // Both the save and the open requests used the same statistic file filter.
    EXPECT_EQ(dialog_script::fileRequests()[0].filter, "统计表文件(*.QKT)");
    EXPECT_EQ(dialog_script::fileRequests()[1].filter, "统计表文件(*.QKT)");
}

// The real open dialog, in the program's Chinese locale on a machine set to another: its filter, its file list's
// sizes and types are Chinese, and the size column shows each size whole.
TEST_F(StatsFrame, TheOpenDialogSpeaksChinese) {
    // The Chinese locale holds only within this scope.
    const test::ScopedLocale chinese(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_TRUE(writeFile(dml->TotalsDir + "年龄表.QKT", QByteArray(471, 'x')));
    // 557056 bytes is 544 × 1024, so the dialog is expected to show 544.00 in units of 1024 bytes.
    // The 471-byte file shows its plain byte count.
    ASSERT_TRUE(writeFile(dml->TotalsDir + "人数表.QKT", QByteArray(557056, 'x')));
    ASSERT_TRUE(QDir(dml->TotalsDir).mkdir("旧表"));
    QString filter;
    QMap<QString, QStringList> rows; // name: size, type
    bool sizesWhole = true;
    test::ModalScript modal;
    // When the real file dialog opens, this reads its filter and each entry's name, size and type,
    // then rejects the dialog.
    modal.then("QFileDialog", [&](QWidget* dialog) {
        filter = dialog->findChild<QComboBox*>("fileTypeCombo")->currentText();
        auto* files = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = files->model();
        // The dialog lists the folder in the background, so this waits until its three entries are
        // present.
        test::waitFor([&] { return model->rowCount(files->rootIndex()) == 3; });
        for (int r = 0; r < model->rowCount(files->rootIndex()); ++r) {
            const QModelIndex name = model->index(r, 0, files->rootIndex());
            rows[name.data().toString()] = {name.siblingAtColumn(1).data().toString(),
                                            name.siblingAtColumn(2).data().toString()};
            // A size counts as whole when its column is at least as wide as the size hint of that
            // cell.
            sizesWhole =
                sizesWhole && files->columnWidth(1) >= files->sizeHintForIndex(name.siblingAtColumn(1)).width();
        }
        static_cast<QDialog*>(dialog)->reject();
    });
    {
        // RealDialogs makes the open command use the platform dialog instead of the script, for
        // this block only.
        const test::RealDialogs real;
        centre.ToolButton2Click();
    }
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(filter, "统计表文件(*.QKT)");
    const QMap<QString, QStringList> expected{{"年龄表.QKT", {"471 字节", "QKT 文件"}},
                                              {"人数表.QKT", {"544.00 千字节", "QKT 文件"}},
                                              {"旧表", {"", "文件夹"}}};
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(sizesWhole);
    // Rejecting the dialog opens no tab.
    EXPECT_EQ(centre.tabCount(), 0);
}

// A text column is as wide as its width in bytes, an integer column as ten digits, a column never narrower than its
// title; the widths are in the grid once the tab shows.
TEST_F(StatsFrame, EachColumnIsAsWideAsItsValuesAndNeverNarrowerThanItsTitle) {
    // The title is far wider than a two-byte value, so the title decides that column's width.
    const QString longTitle = QStringLiteral("一个标题比它的数值长得多的分类");
    ASSERT_TRUE(centre.BuildTotal("学生获奖情况统计表", [&](const QSqlDatabase&, Progress&) {
        TotalTable table;
        table.addTextColumn("统计单位名称", 30);
        table.addIntegerColumn("人数");
        table.addTextColumn(longTitle, 2);
        table.appendRow({"第一中学", 3, "1"});
        return table;
    }));
    QTableView* grid = centre.CurrentGrid;
    const QFontMetrics cells(grid->font()), titles(grid->horizontalHeader()->font());
    // A column is the larger of its values' width and its title's width plus 16, then 8 more. Text
    // columns use average character width times their byte width; integers use ten zero digits.
    // For example, a two-byte column with a long title ends up at the title width + 24.
    const auto fitted = [&](int values, const QString& title) {
        return qMax(values, titles.horizontalAdvance(title) + 16) + 8;
    };
    const QList<int> expected{fitted(cells.averageCharWidth() * 30, "统计单位名称"),
                              fitted(cells.horizontalAdvance("0") * 10, "人数"),
                              fitted(cells.averageCharWidth() * 2, longTitle)};
    QList<int> shown;
    for (int c = 0; c < 3; ++c)
        shown << grid->columnWidth(c);
    EXPECT_EQ(shown, expected);
    // The third column is wider than its title text, so the title is shown whole.
    EXPECT_GT(shown[2], titles.horizontalAdvance(longTitle));
}

TEST_F(StatsFrame, PrintAndExportRefuseAnEmptyTableAndPrintTheShownColumns) {
    // A statistic with no rows: print and export each show an information box instead of acting.
    ASSERT_TRUE(build("学生学籍状态统计表", {}));
    centre.ToolButton8Click();
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
    centre.ToolButton13Click();
    EXPECT_EQ(dialog_script::lastText(), "没有可导出的数据！");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 2);
    for (const auto& box : dialog_script::shownBoxes()) {
        EXPECT_EQ(box.title, "提示");
        EXPECT_EQ(box.icon, MsgIcon::Information);
    }

    ASSERT_TRUE(build("学生学籍状态统计表", {{"第一中学", 45}}));
    // Hides the count column, so the generator is expected to receive only the shown column.
    centre.CurrentGrid->setColumnHidden(1, true);
    dialog_script::clear();
    QStringList seen;
    test::ModalScript script;
    // Intercepts the report generator window when it opens. It records the window title, the
    // report title, the layout file and the column captions, then closes the window.
    script.then("TLRepGridF", [&seen](QWidget* window) {
        auto* generator = static_cast<TLRepGridF*>(window);
        seen << generator->windowTitle() << generator->RepInfo->TitleText << generator->RepFileName;
        for (const auto& column : generator->gridColumns())
            seen << column.caption;
        generator->close();
    });
    centre.ToolButton8Click();
    // The tab caption appears in both titles, and every statistic shares one Totals.rep layout in
    // ReportsDir.
    EXPECT_EQ(seen, QStringList({"报表管理器 -- 学生学籍状态统计表2", "学生学籍状态统计表2",
                                 dml->ReportsDir + "Totals.rep", "统计单位名称"}));

    // Answering No to the export question ends the export once the question has been shown.
    dialog_script::pushAnswer(QMessageBox::No);
    centre.ToolButton13Click();
    EXPECT_EQ(dialog_script::lastText(), "您真的要把这些数据导出到Excel文件中吗？");
}

TEST_F(StatsFrame, APrintedStatisticIsItsTitleAndTableWithTotalsOnlyOfCounts) {
    struct Case {
        QList<std::pair<QString, bool>> columns; // name, integer
        QVariantList row;
        QStringList summary; // what follows "汇总"; empty: no summary row
    };
    // Integer columns such as ranks and row numbers are not summed, counts are, and text columns
    // never are; a case with nothing to sum has no summary row.
    const Case cases[] = {
        // A ranking: its rank columns are not summed, and nothing else is to sum.
        {{{"名次", true}, {"姓名", false}, {"语文", false}, {"班级名次", true}}, {1, "张三", "95.00", 1}, {}},
        // Row numbers and ranks are not summed; counts are.
        {{{"序号", true}, {"学校名称", false}, {"实考人数", true}, {"语文积分名次", true}},
         {1, "第一中学", 45, 1},
         {"90.00"}},
        // A statistic of texts alone.
        {{{"统计单位名称", false}, {"比例", false}}, {"第一中学", "50%"}, {}},
    };
    const QString printDate = "打印日期：" + appclock::today().toString("yyyy-MM-dd");
    for (const Case& c : cases) {
        // Each case builds two identical rows, so a summed count is twice the row's value: 45 + 45
        // gives 90.00.
        ASSERT_TRUE(centre.BuildTotal("统计表", [&c](const QSqlDatabase&, Progress&) {
            TotalTable table;
            for (const auto& [name, integer] : c.columns)
                integer ? table.addIntegerColumn(name) : table.addTextColumn(name, 20);
            table.appendRow(c.row);
            table.appendRow(c.row);
            return table;
        }));
        QStringList texts;
        test::ModalScript script;
        script.then("TLRepGridF", [&texts](QWidget* window) {
            auto* generator = static_cast<TLRepGridF*>(window);
            // Prepares the report from the generator's source and takes the texts of the first
            // page.
            texts = TLReportGF(generator->reportSource()).Prepare()->pageTexts(0);
            generator->close();
        });
        centre.ToolButton8Click();
        const QString caption = c.columns.first().first;
        EXPECT_TRUE(texts.contains(centre.tabCaption(centre.activeTab()))) << caption.toStdString();
        // Neither band name text is expected on the page.
        EXPECT_FALSE(texts.contains("报表页眉") || texts.contains("报表页脚")) << caption.toStdString();
        // The summary row holds the totals and nothing else: the footer's print date follows them.
        const qsizetype at = texts.indexOf("汇总");
        if (c.summary.isEmpty()) {
            EXPECT_LT(at, 0) << caption.toStdString();
        } else {
            ASSERT_GE(at, 0) << caption.toStdString();
            // The texts right after the summary label are the totals, followed directly by the
            // print date, so no other column adds a value there.
            EXPECT_EQ(texts.mid(at + 1, c.summary.size() + 1), c.summary + QStringList{printDate})
                << caption.toStdString();
        }
    }

    // Header and footer texts the user gives the statistics' layout are printed.
    QStringList texts;
    test::ModalScript script;
    // The first generator window sets page header and footer texts and closes. The second print is
    // expected to carry them over.
    script.then("TLRepGridF", [](QWidget* window) {
        auto* generator = static_cast<TLRepGridF*>(window);
        generator->RepInfo->PageHeaderText = "第一学区";
        generator->RepInfo->PageFooterText = "教务处";
        generator->close();
    });
    script.then("TLRepGridF", [&texts](QWidget* window) {
        auto* generator = static_cast<TLRepGridF*>(window);
        texts = TLReportGF(generator->reportSource()).Prepare()->pageTexts(0);
        generator->close();
    });
    centre.ToolButton8Click();
    centre.ToolButton8Click();
    EXPECT_TRUE(texts.contains("第一学区") && texts.contains("教务处")) << texts.join(' ').toStdString();
}

// Showing the centre the first time runs the new-statistic command once, through a posted call.
// Showing it again after hiding does not.
TEST_F(StatsFrame, TheNewStatisticCommandRunsWhenTheCentreIsFirstShown) {
    centre.show();
    EXPECT_TRUE(test::waitFor([this] { return centre.newTotals == 1; }));
    centre.hide();
    centre.show();
    // Runs the posted events, so a second call, if one had been queued, would have run by now.
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(centre.newTotals, 1);
    // ToolButton1 runs the command directly, taking the count to 2.
    centre.ToolButton1Click();
    EXPECT_EQ(centre.newTotals, 2);
    // Escape leaves the results where they are; exit closes.
    QTest::keyClick(&centre, Qt::Key_Escape);
    EXPECT_TRUE(centre.isVisible());
    // ToolButton11 is exit: clicking it hides the frame.
    QTest::mouseClick(centre.findChild<QToolButton*>("ToolButton11"), Qt::LeftButton);
    EXPECT_FALSE(centre.isVisible());
}

// A statistic that stops with an exception of no std kind is shown as the program's unknown error, like any failed
// statistic, and the centre goes on to the next one.
TEST_F(StatsFrame, AStatisticThatThrowsAnythingIsShownAndTheCentreGoesOn) {
    // An int thrown by the statistic is no std exception, yet it still gets an error box, and no
    // tab is left.
    EXPECT_FALSE(centre.BuildTotal("单位统计表", [](const QSqlDatabase&, Progress&) -> TotalTable { throw 42; }));
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "程序发生未知错误！");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
    EXPECT_EQ(centre.tabCount(), 0);
    EXPECT_FALSE(centre.building());
    // The failed build's tab is gone, so the next one gets caption suffix 1 again.
    EXPECT_TRUE(build("单位统计表", {{"全部", 1}}));
    EXPECT_EQ(captions(), QStringList({"单位统计表1"}));
}
