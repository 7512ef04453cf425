#include "ReportFixture.h"

#include "platform/DataSetModel.h"
#include "platform/ErrorLog.h"
#include "platform/RealBoxes.h"
#include "tests/support/BusySaveLock.h"
#include "tests/support/PeerProcess.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QStatusTipEvent>

using namespace report_test;

namespace {

QString statusText(const TLRepGridF& g) {
    return g.findChild<QLabel*>("StatusPanel0")->text();
}

} // namespace

using Generator = ReportTest;

TEST_F(Generator, BadArgumentsAreRefusedBeforeAnythingIsShown) {
    Roster roster(3);
    struct Case {
        QAbstractItemModel* model;
        QStringList captions;
    };
    for (const Case& c : {Case{nullptr, roster.captions}, Case{&roster.model, roster.captions.mid(1)}}) {
        TLRepGridF g;
        try {
            g.PrepareReport("报表管理器 -- 测试", 0, c.model, roster.fields, c.captions);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "Parameters error！");
        }
        EXPECT_EQ(g.ClientDataSet1->rowCount(), 0);
    }
}

TEST_F(Generator, AReportWithoutLayoutFileOpensWithTheDefaultsAndKeepsItsLayoutAcrossShowings) {
    Roster roster(4);
    {
        auto g = generator(&roster.model, roster.fields, roster.captions);
        EXPECT_EQ(g->windowTitle(), "报表管理器 -- 测试");
        EXPECT_EQ(statusText(*g), "准备！");
        EXPECT_EQ(LRepGridF, g.get());
        EXPECT_EQ(g->ClientDataSet1->rowCount(), 4);
        const TRepInfo& r = *g->RepInfo;
        EXPECT_EQ(r.PaperSize, 9);
        EXPECT_EQ(r.Orientation, 0);
        for (int margin : {r.LeftMargin, r.RightMargin, r.TopMargin, r.BottomMargin})
            EXPECT_EQ(margin, 10);
        EXPECT_EQ(r.PageHeaderText, "报表页眉");
        EXPECT_EQ(r.TitleText, "报表标题");
        EXPECT_EQ(r.PageFooterText, "报表页脚");
        EXPECT_EQ(r.DateLblBand, dbFooter);
        EXPECT_EQ(r.DateLblLocation, 0);
        EXPECT_EQ(r.PageNoBand, dbFooter);
        EXPECT_EQ(r.PageNoLocation, 2);
        EXPECT_EQ(r.Columns, roster.captions);
        EXPECT_EQ(r.TotalFields, QStringList({"", "", "", "Age", "Score"}));
        EXPECT_EQ(r.TotalFieldsChecked, QStringList({"-1", "-1", "-1", "1", "1"}));
        EXPECT_EQ(r.ColumnWidths[1].toInt(), g->DBGrid1->columnWidth(1));
        auto* list = g->findChild<QListWidget*>("CheckListBox1");
        ASSERT_EQ(list->count(), 5);
        EXPECT_EQ(list->item(4)->text(), "成绩");
        EXPECT_EQ(list->item(4)->checkState(), Qt::Checked);

        g->RepInfo->TitleText = "学生名册";
        g->RepInfo->TotalFieldsChecked[4] = "0";
        g->show();
        click(g.get(), "ToolButton11");
        EXPECT_FALSE(g->isVisible());
        EXPECT_TRUE(QFile::exists(reportPath("Test.rep")));
    }
    // The second showing takes the file's settings; its per-column lists are built again from the grid.
    for (int showing = 0; showing < 2; ++showing) {
        auto g = generator(&roster.model, roster.fields, roster.captions);
        EXPECT_EQ(g->RepInfo->TitleText, "学生名册");
        EXPECT_EQ(g->RepInfo->Columns.size(), 5);
        EXPECT_EQ(g->RepInfo->TotalFieldsChecked, QStringList({"-1", "-1", "-1", "1", "1"}));
        g->show();
        g->reject(); // Esc closes the same way
    }
    TRepInfo saved;
    TLRepGridF::LoadRepInfo(reportPath("Test.rep"), &saved);
    EXPECT_EQ(saved.Columns.size(), 5);
    EXPECT_EQ(saved.TotalFields.size(), 5);
}

TEST_F(Generator, AnUnreadableLayoutFileLeavesTheDefaultsAfterAMessage) {
    Roster roster(2);
    QDir().mkpath(dir.path() + "/Reports");
    writeFile(reportPath("Test.rep"), "TPF0 not a layout");
    auto g = generator(&roster.model, roster.fields, roster.captions);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "未成功打开报表属性！");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(g->RepInfo->TitleText, "报表标题");
    EXPECT_EQ(g->RepInfo->Columns.size(), 5);
}

// A layout that cannot be read, here a folder in its place (which cannot be written either), leaves the report window
// on the default layout with its rows after the message; every box about the layout, at opening or on closing, comes
// over the window with its rows, never over titles alone.
TEST_F(Generator, ALayoutThatCannotBeReadLeavesTheRowsUnderEveryBox) {
    Roster roster(3);
    ASSERT_TRUE(QDir().mkpath(reportPath("Test.rep")));
    QList<int> rowsUnderBoxes;
    dialog_script::setBoxHook([&](const dialog_script::ShownBox&) {
        rowsUnderBoxes << (LRepGridF ? LRepGridF->DBGrid1->model()->rowCount() : -1);
    });
    const auto unhook = qScopeGuard([] { dialog_script::setBoxHook({}); });
    auto g = generator(&roster.model, roster.fields, roster.captions);
    EXPECT_EQ(dialog_script::lastText(), "未成功打开报表属性！\r\r该位置上是一个文件夹。请系统管理员改正。");
    EXPECT_EQ(g->RepInfo->TitleText, "报表标题");
    EXPECT_EQ(g->RepInfo->Columns, roster.captions);
    g->show();
    EXPECT_EQ(g->DBGrid1->model()->rowCount(), 3);
    g->close();
    EXPECT_EQ(dialog_script::lastText(), "未成功保存报表属性！");
    EXPECT_EQ(rowsUnderBoxes, QList<int>({3, 3}));
}

// Another program's save holds the lock of the Reports folder past the wait (or a clerk's "flock Reports") as the
// window closes after a layout change: the wait shows the hourglass and says so in the status bar; the clerk is told
// that another program is saving the file and chooses. 取消 keeps the window open with its change, 重试 waits and asks
// again, 丢弃 closes without the change; once the lock is free a close saves the change. The log names the lock.
TEST_F(Generator, ALayoutKeptByAnotherProgramsSaveIsNamedAndNeverDroppedUnasked) {
    Roster roster(2);
    const QString log = dir.path() + "/Quillmark.log";
    error_log::setFile(log);
    const auto noLog = qScopeGuard([] { error_log::setFile(QString()); });
    const test::ScopedSaveWait wait(50);
    const QString busyText = "未成功保存报表属性！\r\r其他程序正在保存该文件，请稍后重试。";
    const QString waitSeen = "hourglass 其他程序正在保存文件，请稍候……";
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "saved once free");
        QFile::remove(reportPath("Test.rep"));
        auto g = generator(&roster.model, roster.fields, roster.captions);
        g->show();
        g->RepInfo->TitleText = "改过的标题";
        test::FolderLockedElsewhere elsewhere(dir.path() + "/Reports");
        ASSERT_TRUE(elsewhere.isHeld());
        const test::SeenWhileSavesWait seen(g.get());
        dialog_script::clear();
        dialog_script::pushAnswer(QMessageBox::Cancel);
        g->close();
        EXPECT_TRUE(g->isVisible());
        EXPECT_EQ(g->ClientDataSet1->rowCount(), 2);
        dialog_script::pushAnswer(QMessageBox::Retry);
        dialog_script::pushAnswer(dropped ? QMessageBox::Discard : QMessageBox::Cancel);
        click(g.get(), "ToolButton11");
        EXPECT_EQ(g->isVisible(), !dropped);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 3);
        for (const dialog_script::ShownBox& box : dialog_script::shownBoxes()) {
            EXPECT_EQ(box.text, busyText);
            EXPECT_EQ(box.buttons, QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel);
        }
        EXPECT_EQ(seen.seen(), QStringList({waitSeen, waitSeen, waitSeen}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(statusText(*g), "准备！");
        EXPECT_FALSE(QFile::exists(reportPath("Test.rep")));
        if (dropped)
            continue;
        elsewhere.release();
        dialog_script::clear();
        g->close();
        EXPECT_FALSE(g->isVisible());
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        TRepInfo saved;
        TLRepGridF::LoadRepInfo(reportPath("Test.rep"), &saved);
        EXPECT_EQ(saved.TitleText, "改过的标题");
    }
    const QString logged = QString::fromUtf8(readFile(log));
    EXPECT_TRUE(logged.contains("未成功保存报表属性！ / 其他程序正在保存该文件，请稍后重试。 -- cause: another program "
                                "held the lock of the saves of the folder " +
                                dir.path() + "/Reports"))
        << logged.toStdString();
}

TEST_F(Generator, SaveAndOpenCommandsKeepALayoutOfThisReportAndRebuildTheListsOfAnother) {
    Roster roster(2);
    auto g = generator(&roster.model, roster.fields, roster.captions);

    // Saved under a name without extension: ".rep" is added.
    g->RepInfo->TotalFieldsChecked[3] = "0";
    g->RepInfo->TitleText = "本报表";
    dialog_script::pushFile(dir.path() + "/Mine");
    click(g.get(), "ToolButton3");
    ASSERT_TRUE(QFile::exists(dir.path() + "/Mine.rep"));

    // Another report's layout: landscape on custom paper with a bold cell font, and lists of other columns.
    TRepInfo other;
    TLRepGridF::SetDefaults(&other);
    other.Orientation = 1;
    other.PaperSize = 27;
    other.CustomWidth = 300;
    other.GridFont.Style = TRepFont::fsBold;
    other.Columns = QStringList{"编号", "金额"};
    other.ColumnWidths = QStringList{"40", "50"};
    other.TotalFields = QStringList{"", "Money"};
    other.TotalFieldsChecked = QStringList{"-1", "0"};
    TLRepGridF::SaveRepInfo(dir.path() + "/Other.rep", &other);
    dialog_script::pushFile(dir.path() + "/Other.rep");
    click(g.get(), "ToolButton4");
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_EQ(g->RepInfo->Orientation, 1);
    EXPECT_EQ(g->RepInfo->CustomWidth, 300);
    EXPECT_TRUE(g->DBGrid1->font().bold());
    EXPECT_EQ(g->RepInfo->Columns, roster.captions);
    EXPECT_EQ(g->RepInfo->TotalFields, QStringList({"", "", "", "Age", "Score"}));
    EXPECT_EQ(g->RepInfo->TotalFieldsChecked, QStringList({"-1", "-1", "-1", "1", "1"}));

    // This report's own layout keeps the lists it holds.
    dialog_script::pushFile(dir.path() + "/Mine.rep");
    click(g.get(), "ToolButton4");
    EXPECT_EQ(g->RepInfo->TitleText, "本报表");
    EXPECT_EQ(g->RepInfo->TotalFieldsChecked, QStringList({"-1", "-1", "-1", "0", "1"}));
    EXPECT_FALSE(g->DBGrid1->font().bold());

    // A file that is no layout changes nothing.
    const QByteArray before = g->RepInfo->toStream();
    writeFile(dir.path() + "/Bad.rep", "garbage");
    dialog_script::pushFile(dir.path() + "/Bad.rep");
    click(g.get(), "ToolButton4");
    EXPECT_EQ(dialog_script::lastText(), "未成功打开报表属性，可能你选择的文件不对！");
    EXPECT_EQ(g->RepInfo->toStream(), before);
}

TEST_F(Generator, TheColumnListShowsAndHidesColumnsAndPrintingNeedsOne) {
    Roster roster(2);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    auto* list = g->findChild<QListWidget*>("CheckListBox1");
    auto* menu = g->findChild<QMenu*>();
    const int width = g->DBGrid1->columnWidth(2);
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(g->DBGrid1->isColumnHidden(2));

    menu->findChild<QAction*>("C1")->trigger();
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(g->DBGrid1->isColumnHidden(c));
    for (const char* button : {"ToolButton6", "ToolButton7"}) {
        dialog_script::clear();
        click(g.get(), button);
        EXPECT_EQ(dialog_script::lastText(), "您至少要选择一列数据，否则不能打印！");
    }
    EXPECT_EQ(print_script::requests(), 0);

    menu->findChild<QAction*>("A1")->trigger();
    for (int c = 0; c < 5; ++c)
        EXPECT_FALSE(g->DBGrid1->isColumnHidden(c));
    EXPECT_EQ(g->DBGrid1->columnWidth(2), width);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
}

TEST_F(Generator, TheHintOfTheControlUnderTheMouseShowsInTheStatusBar) {
    Roster roster(2);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    auto second = generator(&roster.model, roster.fields, roster.captions, "Second.rep");
    struct Case {
        const char* control;
        const char* hint;
    };
    for (const Case& c : {Case{"ToolButton1", "设置报表属性"}, Case{"ToolButton11", "退出报表生成器"},
                          Case{"CheckListBox1", "网格列列表。可以选择打印或是不打印某一列。"},
                          Case{"DBGrid1", "要打印的数据。拖动列头可以改变某列的打印顺序，也可以改变列的打印宽度。"}}) {
        // Entering a control sends its status tip, which rises to its window.
        QWidget* control = g->findChild<QWidget*>(c.control);
        QStatusTipEvent tip(control->statusTip());
        QCoreApplication::sendEvent(control, &tip);
        EXPECT_EQ(statusText(*g), c.hint);
    }
    EXPECT_EQ(statusText(*second), "准备！"); // each window shows its own controls' hints
}

TEST_F(Generator, ALayoutFileThatCannotBeWrittenOnCloseIsReported) {
    Roster roster(2);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    writeFile(dir.path() + "/Taken", "a plain file where the layout's folder should be");
    g->RepFileName = dir.path() + "/Taken/Test.rep";
    g->show();
    g->close();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "文件夹 Taken 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。");
    EXPECT_FALSE(g->isVisible());
}

TEST_F(Generator, AGridOnADatasetPrintsItsFieldsWithTheirKinds) {
    Roster roster(3);
    DataSet rows;
    rows.fillFromQuery(roster.database(), "SELECT * FROM Roster ORDER BY StudentNo DESC");
    DataSetModel grid(&rows);
    for (int i = 0; i < roster.fields.size(); ++i)
        grid.setCaption(roster.fields[i], roster.captions[i]);
    grid.setColumnOrder({"Score", "Name"});
    auto g = generator(&grid, {"Name", "Age", "Score"}, {"姓名", "年龄", "成绩"});
    EXPECT_EQ(g->RepInfo->TotalFields, QStringList({"", "Age", "Score"}));
    EXPECT_EQ(g->ClientDataSet1->displayText(0, 0), "学生3");
    EXPECT_EQ(g->ClientDataSet1->displayText(0, 2, "0.00"), "1.50");
    EXPECT_EQ(g->ClientDataSet1->fields()[2].type, ftFloat);
}

// Two programs print the same list: A changes the title and closes, then B, which read the layout before A stored
// it, changes the page header and closes. B writes back only what its clerk changed; A's title stays.
TEST_F(Generator, ALayoutWrittenOnCloseKeepsWhatAnotherProgramStoredMeanwhile) {
    Roster roster(2);
    auto b = generator(&roster.model, roster.fields, roster.captions);
    auto a = generator(&roster.model, roster.fields, roster.captions);
    a->RepInfo->TitleText = "学生名册";
    a->RepInfo->PrintPageNo = !a->RepInfo->PrintPageNo;
    a->reject();
    b->RepInfo->PageHeaderText = "第一中学";
    b->reject();

    TRepInfo saved;
    TLRepGridF::LoadRepInfo(reportPath("Test.rep"), &saved);
    EXPECT_EQ(saved.TitleText, "学生名册");
    EXPECT_EQ(saved.PrintPageNo, a->RepInfo->PrintPageNo);
    EXPECT_EQ(saved.PageHeaderText, "第一中学");
}

// Two programs close the same report again and again, each having changed a setting of its own since it read the
// layout: every change of either is in the file when that program reads it again, and the last of both at the end.
TEST_F(Generator, TwoProgramsClosingOneReportAgainAndAgainLoseNoChange) {
    const QString path = reportPath("Shared.rep");
    TRepInfo layout;
    TLRepGridF::SetDefaults(&layout);
    layout.TitleText = "0";
    layout.PageFooterText = "0";
    TLRepGridF::SaveRepInfo(path, &layout);
    constexpr int kSaves = 300;
    EXPECT_EQ(test::answersOfPeersAtOnce({QStringLiteral("layout-saves %1 Title %2").arg(path).arg(kSaves),
                                          QStringLiteral("layout-saves %1 Footer %2").arg(path).arg(kSaves)}),
              (std::vector<std::string>{"ok 0 0", "ok 0 0"}));
    TRepInfo saved;
    TLRepGridF::LoadRepInfo(path, &saved);
    EXPECT_EQ(saved.TitleText, QString::number(kSaves));
    EXPECT_EQ(saved.PageFooterText, QString::number(kSaves));
}
