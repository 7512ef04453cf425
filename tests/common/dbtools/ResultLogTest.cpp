/*
 * Tests the result-log window: while a TDProcessInfoF exists, DProcessInfoF points at it and
 * AddProcessInfo appends a line whose kind picks its icon; once the window is gone, DProcessInfoF
 * is null and AddProcessInfo is called again with no window. Its save button writes the lines as
 * CRLF text to a name taken from the scripted file dialog. writeProcessLogFile refuses to
 * overwrite the install's system database.
 */
#include "common/dbtools/DProcessInfo.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// An unreadable file yields the marker "<missing>", so a failed comparison shows that text rather
// than matching an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A run as the movement dialogs log it: start, spacer, one line per student, spacer, end.
void logRun() {
    AddProcessInfo("开始对 [3 ] 个学生进行休学处理……", kInfoMessage);
    AddProcessInfo(" ", kInfoSpacer);
    AddProcessInfo("张三 休学成功。", kInfoSucceeded);
    AddProcessInfo("李四 已不在校，不能休学！", kInfoRefused);
    AddProcessInfo("王五 休学成功。", kInfoSucceeded);
    AddProcessInfo(" ", kInfoSpacer);
    AddProcessInfo("[3] 个学生处理完毕。", kInfoMessage);
}

} // namespace

TEST(ResultLog, LinesKeepTheirOrderAndIconsAndTheWindowClosesOnClose) {
    {
        TDProcessInfoF log(nullptr);
        EXPECT_EQ(DProcessInfoF, &log);
        EXPECT_EQ(log.windowTitle(), "处理结果");
        auto* list = log.findChild<QTreeWidget*>("InfoListView");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->headerItem()->text(0), "信息");
        EXPECT_EQ(list->columnWidth(0), 500);
        EXPECT_TRUE(log.findChild<QPushButton*>("Button1")->isHidden());

        logRun();
        EXPECT_EQ(log.lineTexts(),
                  QStringList({"开始对 [3 ] 个学生进行休学处理……", " ", "张三 休学成功。", "李四 已不在校，不能休学！",
                               "王五 休学成功。", " ", "[3] 个学生处理完毕。"}));
        // The image indices follow the kinds passed in logRun: message 0, succeeded 1, refused 2,
        // and spacer -1.
        EXPECT_EQ(log.lineImages(), QList<int>({0, -1, 1, 2, 1, -1, 0}));
        // Only spacer lines are left without an icon; every other line's icon is non-null.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_EQ(list->topLevelItem(i)->icon(0).isNull(), log.lineImages()[i] == kInfoSpacer) << i;
        // Three different pictures for the three kinds of line.
        const qint64 info = TDProcessInfoF::imageIcon(kInfoMessage).cacheKey();
        const qint64 done = TDProcessInfoF::imageIcon(kInfoSucceeded).cacheKey();
        const qint64 refused = TDProcessInfoF::imageIcon(kInfoRefused).cacheKey();
        EXPECT_TRUE(info != done && done != refused && info != refused);

        // The scripted handler clicks Button4 once the dialog turns modal, so exec returns instead
        // of waiting; modal must stay alive until exec is done.
        auto modal = test::whenModal("TDProcessInfoF", [](QWidget* window) {
            QTest::mouseClick(window->findChild<QPushButton*>("Button4"), Qt::LeftButton);
        });
        log.exec();
        EXPECT_FALSE(log.isVisible());
    }
    // Leaving the scope destroys the window, and DProcessInfoF is expected to be null again.
    EXPECT_EQ(DProcessInfoF, nullptr);
    AddProcessInfo("no window: nothing happens", kInfoMessage);
}

TEST(ResultLog, SavedLogIsOneCrLfLineEachReplacingAnOldFile) {
    test::TestInstall install;
    auto dml = install.createDml();
    // Clears requests and boxes from earlier tests, so the counts checked below are only this
    // test's.
    dialog_script::clear();
    TDProcessInfoF log(nullptr);
    AddProcessInfo("开始对 [1 ] 个学生进行转入……", kInfoMessage);
    AddProcessInfo(" ", kInfoSpacer);
    AddProcessInfo("张三 转入成功。", kInfoSucceeded);
    AddProcessInfo(" ", kInfoSpacer);
    AddProcessInfo("[1] 个学生转入完毕。", kInfoMessage);
    auto* save = log.findChild<QPushButton*>("Button1");
    // Button1 starts hidden, as the first test checks, and is shown before it is clicked.
    save->setVisible(true);

    // The name is completed with the default extension; an older file of that name is replaced.
    const QString path = dml->TempDir + "转入结果.txt";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older, much longer log that must disappear entirely\r\n");
    old.close();
    // The queued name has no extension, and the test expects ".txt" to be added so that the older
    // file at path is replaced.
    dialog_script::pushFile(dml->TempDir + "转入结果");
    QTest::mouseClick(save, Qt::LeftButton);
    // Each line, spacers included, ends in CRLF and is written as UTF-8; none of the longer old
    // content may remain.
    EXPECT_EQ(fileBytes(path), QString("开始对 [1 ] 个学生进行转入……\r\n \r\n张三 转入成功。\r\n \r\n"
                                       "[1] 个学生转入完毕。\r\n")
                                   .toUtf8());
    ASSERT_EQ(dialog_script::fileRequests().size(), 1);
    EXPECT_EQ(dialog_script::fileRequests()[0].kind, "save");
    EXPECT_EQ(dialog_script::fileRequests()[0].dir, dml->TempDir + "Default");
    EXPECT_EQ(dialog_script::fileRequests()[0].filter, "ProcessInfo File(*.Txt)");
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());

    // Cancelled: nothing written. Unwritable (a plain file where its folder should be): the error box, and the lines
    // stay.
    dialog_script::pushFile("");
    // An empty queued name acts as a cancelled dialog, so nothing is written and no box appears;
    // the box count checked below is therefore still one.
    QTest::mouseClick(save, Qt::LeftButton);
    // A plain file named "taken" makes "taken/log.txt" impossible to create.
    QFile taken(dml->TempDir + "taken");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    dialog_script::pushFile(dml->TempDir + "taken/log.txt");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
    // The message names only the file's base name, not its folder.
    EXPECT_EQ(dialog_script::lastText(), "不能写入文件 log.txt！");
    // A failed save leaves all five lines in the window.
    EXPECT_EQ(log.lineTexts().size(), 5);
}

// A log written over one of the install's databases writes nothing and says why in the words of the file choices.
TEST(ResultLog, ALogIsNeverWrittenOverTheInstallsDatabases) {
    test::TestInstall install;
    auto dml = install.createDml();
    const QByteArray system = fileBytes(install.systemPath());
    QString error;
    // The call returns false, fills error with the same refusal text data_files gives, and the
    // comparison below checks that the database's bytes are unchanged.
    EXPECT_FALSE(writeProcessLogFile(install.systemPath(), {"张三 转入成功。"}, &error));
    EXPECT_EQ(error, data_files::refusalText(install.systemPath()));
    EXPECT_EQ(fileBytes(install.systemPath()), system);
}
