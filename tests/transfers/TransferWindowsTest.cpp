/*
 * Drives the transfer-out window TDDbOutF and the transfer-in window TDDBentryF through their
 * widgets, looked up by object name, while dialog_script, test::onNextDialog and test::ModalScript
 * answer or inspect the dialogs they open. Each test gets two installs: A holds the sample
 * district and exports, and B starts with a bare class tree and receives. exportFromA writes A's
 * class 01000 to a transfer file and then swaps the live Dml to B, so every window opened after it
 * acts on B. The Dml is always reset before another is created, so only one exists at a time.
 */
#include "common/dbtools/DProcessInfo.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"
#include "transfers/DDBentry.h"
#include "transfers/DDataBaseEntryCheck.h"
#include "transfers/DDbOut.h"
#include "transfers/TransferExport.h"
#include "transfers/TransferFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Records a non-fatal failure naming the widget when it is missing, but still returns the null
// pointer, so the caller's next call on it will crash the test.
template <class T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class TransferWindows : public ::testing::Test {
protected:
    // B's class tree is emptied down to unit 01 alone, so an import into B finds every unit below
    // 01 new. B's Dml lives only inside the braces and is gone before A's is created.
    void SetUp() override {
        a = std::make_unique<test::TestInstall>();
        b = std::make_unique<test::TestInstall>();
        { auto d = b->createDml(); }
        db::run(b->data(), "DELETE FROM XClassStru");
        test::insertUnit(b->data(), "01", "", "示范区教育局", 1, -2);
        dml = a->createDml();
        district = test::SampleDistrict::create(a->data());
    }
    // Releases the Dml while both installs and the district still exist.
    void TearDown() override { dml.reset(); }
    // Writes A's class 01000 through the transfer-out window and switches to B.
    QString exportFromA() {
        // Button1 stays disabled until a class has been moved into ListView2. The loop selects the
        // 01000 row and deselects every other one, so SpeedButton2 moves exactly that class.
        TDDbOutF out;
        out.show();
        EXPECT_FALSE(child<QPushButton>(&out, "Button1")->isEnabled());
        test::treeNode(child<QTreeWidget>(&out, "ListView1"), "01000");
        for (int i = 0; i < child<QTreeWidget>(&out, "ListView1")->topLevelItemCount(); ++i)
            child<QTreeWidget>(&out, "ListView1")
                ->topLevelItem(i)
                ->setSelected(nodeInfo(child<QTreeWidget>(&out, "ListView1")->topLevelItem(i))->UnitCode == "01000");
        child<QToolButton>(&out, "SpeedButton2")->click();
        EXPECT_EQ(child<QTreeWidget>(&out, "ListView2")->topLevelItemCount(), 1);
        EXPECT_EQ(child<QTreeWidget>(&out, "ListView2")->topLevelItem(0)->text(0), "第一中学:初一(1)班");
        EXPECT_TRUE(child<QPushButton>(&out, "Button1")->isEnabled());
        child<QLineEdit>(&out, "Edit1")->setText("out.mdb");
        child<QPushButton>(&out, "Button1")->click();
        EXPECT_EQ(dialog_script::lastText(), "已成功转出用户数据！");
        EXPECT_FALSE(out.isVisible()); // closed after a success
        // Read after the window has hidden itself on success.
        const QString file = out.targetFile();
        // A's Dml must go before B's is created; from here on the windows and the global Dml point
        // at B.
        dml.reset();
        dml = b->createDml();
        return file;
    }

    std::unique_ptr<test::TestInstall> a, b;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    test::SampleDistrict district;
};

// A direct transfer (Button1) of a new class leaves a header line and one blank line in the
// process log. The log then shows its Button1 and takes the success text as its title, and B gains
// three students.
TEST_F(TransferWindows, DirectTransferInShowsTheLogOfANewClass) {
    const QString file = exportFromA();
    ASSERT_TRUE(QFileInfo(file).isFile());
    TDDBentryF in;
    EXPECT_FALSE(child<QPushButton>(&in, "Button1")->isEnabled());
    // Queued as the answer to the open-file dialog that SpeedButton1 raises.
    dialog_script::pushFile(file);
    child<QToolButton>(&in, "SpeedButton1")->click();
    EXPECT_EQ(child<QLineEdit>(&in, "Edit1")->text(), "out.mdb");
    QStringList lines;
    bool saveShown = false;
    test::onNextDialog<TDProcessInfoF>([&](TDProcessInfoF* log) {
        lines = log->lineTexts();
        saveShown = log->findChild<QPushButton*>("Button1")->isVisible();
        EXPECT_EQ(log->windowTitle(), "已成功转入到用户数据库！");
    });
    child<QPushButton>(&in, "Button1")->click();
    EXPECT_EQ(lines, (QStringList{"开始对 【初一(1)班 】 的学生新数据进行数据转入……", " "}));
    EXPECT_TRUE(saveShown);
    EXPECT_EQ(db::scalar(b->data(), "SELECT count(*) FROM XStudents").toInt(), 3);
}

// Setting FilePath skips the file picker. Since exportFromA made B's Dml live, A's data file is
// not one of the live install's databases and goes on to the transfer-file check. Both buttons
// refuse it with the same text, and B keeps only its unit 01.
TEST_F(TransferWindows, NonTransferFilesAreRefusedAndChangeNothing) {
    exportFromA();
    TDDBentryF in;
    in.FilePath = a->dataPath(); // a plain data database
    child<QLineEdit>(&in, "Edit1")->setText("Quilldata.mdb");
    child<QPushButton>(&in, "Button1")->click();
    EXPECT_EQ(dialog_script::lastText(), "您所选择的数据库不是Quillmark数据库，不能恢复！");
    child<QPushButton>(&in, "Button4")->click();
    EXPECT_EQ(dialog_script::lastText(), "您所选择的数据库不是Quillmark数据库，不能恢复！");
    EXPECT_EQ(db::scalar(b->data(), "SELECT count(*) FROM XStudents").toInt(), 0);
    EXPECT_EQ(db::scalar(b->data(), "SELECT count(*) FROM XClassStru").toInt(), 1);
}

// Button4 goes through RunImportJob to the check dialog, which lists the file's units in
// ctvImportUnit and the selected class's student changes in lvStudentcv, one column under a
// header.
TEST_F(TransferWindows, CheckModeMergesTheCheckedUnitsAndStudents) {
    const QString file = exportFromA();
    TDDBentryF in;
    in.FilePath = file;
    child<QLineEdit>(&in, "Edit1")->setText("out.mdb");
    QStringList entries;
    test::onNextDialog<TDDataBaseEntryCheckF>([&](TDDataBaseEntryCheckF* check) {
        QTreeWidget* tree = child<QTreeWidget>(check, "ctvImportUnit");
        EXPECT_EQ(test::treeNode(tree, "01")->checkState(0), Qt::Checked); // known here, but every unit below is new
        EXPECT_EQ(test::treeNode(tree, "010")->checkState(0), Qt::Checked);
        tree->setCurrentItem(test::treeNode(tree, "01000"));
        QTreeWidget* list = child<QTreeWidget>(check, "lvStudentcv");
        EXPECT_FALSE(list->isHeaderHidden());
        EXPECT_EQ(list->columnCount(), 1);
        EXPECT_EQ(list->headerItem()->text(0), "学生异动情况列表");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            entries << list->topLevelItem(i)->text(0);
        // The popup's "反向选择" and a click on a box both reach the entries' marks.
        check->N1Click(1);
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_FALSE(check->changes()[0].checked);
        check->N1Click(0);
        // Only 王芳 is left unchecked, so the merge adds 张伟 and 李娜, listed below in StudentNo order.
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // not 王芳
        child<QPushButton>(check, "Button1")->click();
    });
    child<QPushButton>(&in, "Button4")->click();
    EXPECT_EQ(entries,
              (QStringList{"学生[张伟    ] 为 {新增} 学生!,新增此学生?", "学生[王芳    ] 为 {新增} 学生!,新增此学生?",
                           "学生[李娜    ] 为 {新增} 学生!,新增此学生?"}));
    EXPECT_EQ(dialog_script::lastText(), "已成功转入到用户数据库！");
    QSqlQuery q = db::run(b->data(), "SELECT Name FROM XStudents ORDER BY StudentNo");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, (QStringList{"张伟", "李娜"}));
}

// RunImportJob gets the first file twice and then a second file holding class 01001. The check
// dialog opens once for each file, and each look records whether the roots still carry the mark
// set by the previous look, then rejects the dialog so the job moves on.
TEST_F(TransferWindows, TheCheckDialogKeepsEachSideUntilItsPathChanges) {
    const QString one = exportFromA();
    const QString two = QFileInfo(one).path() + "/two.mdb";
    // Writes A's class 01001 alone to two.mdb under the install's transfer password.
    transfers::exportClasses(a->dataPath(), {"01001"}, two, transfers::transferPassword(rollkeep::LDmlF->SystemDir),
                             false);
    // Each look marks the roots it saw; a tree that was loaded again has lost the mark.
    constexpr int kSeen = Qt::UserRole + 77;
    QList<bool> localKept, fileKept;
    QList<QStringList> fileClasses;
    auto look = [&](QWidget* window) {
        auto* check = qobject_cast<TDDataBaseEntryCheckF*>(window);
        QTreeWidgetItem* local = child<QTreeWidget>(check, "tvTargetUnit")->topLevelItem(0);
        QTreeWidget* tree = child<QTreeWidget>(check, "ctvImportUnit");
        localKept << local->data(0, kSeen).toBool();
        fileKept << tree->topLevelItem(0)->data(0, kSeen).toBool();
        local->setData(0, kSeen, true);
        tree->topLevelItem(0)->setData(0, kSeen, true);
        QStringList classes;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (nodeInfo(*it)->CodeKind == 1)
                classes << nodeInfo(*it)->UnitCode;
        fileClasses << classes;
        check->reject();
    };
    test::ModalScript modal;
    modal.then("TDDataBaseEntryCheckF", look).then("TDDataBaseEntryCheckF", look).then("TDDataBaseEntryCheckF", look);
    EXPECT_TRUE(RunImportJob(nullptr, b->dataPath(), {one, one, two}, false, false, false));
    EXPECT_TRUE(modal.done());
    // The local side is loaded once; the file side again only for the second file.
    EXPECT_EQ(localKept, (QList<bool>{false, true, true}));
    EXPECT_EQ(fileKept, (QList<bool>{false, true, false}));
    EXPECT_EQ(fileClasses, (QList<QStringList>{{"01000"}, {"01000"}, {"01001"}}));
    // FreeDataBaseEntryCheck at the end of the job clears the global dialog pointer.
    EXPECT_EQ(DDataBaseEntryCheckF, nullptr);
}

TEST_F(TransferWindows, TheClassListHoldsEachSchoolsClassesUnderItsName) {
    // A graduated class stays out; a third school's classes come under its own name only.
    test::insertUnit(a->data(), "01002", "0100", "初一(3)班", 4, 2);
    test::insertUnit(a->data(), "012", "01", "第二中学", 2, -1);
    test::insertUnit(a->data(), "0120", "012", "初一年级", 3, 0);
    test::insertUnit(a->data(), "01200", "0120", "初一(9)班", 4, 1);
    TDDbOutF out;
    QStringList listed;
    QTreeWidget* list = child<QTreeWidget>(&out, "ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->text(0) + " " + nodeInfo(list->topLevelItem(i))->UnitCode;
    // Each row reads school name, colon, class name; 01002 is absent.
    EXPECT_EQ(listed, (QStringList{"实验小学:一年级(1)班 01100", "第一中学:初一(1)班 01000", "第一中学:初一(2)班 01001",
                                   "第二中学:初一(9)班 01200"}));
}

TEST_F(TransferWindows, TheFolderStartsAtDBOutAndTheFileIsAlwaysMdb) {
    TDDbOutF out;
    QLineEdit* folder = child<QLineEdit>(&out, "DirectoryListBox1");
    // The folder field is compared after separators and redundant parts are normalised, since the
    // window may show native separators.
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(folder->text())), QDir::cleanPath(dml->DBOutDir));
    // Queued as the folder that SpeedButton1's dialog returns; the request itself is checked to
    // have started at DBOut.
    dialog_script::pushFile(a->path("elsewhere"));
    child<QToolButton>(&out, "SpeedButton1")->click();
    ASSERT_FALSE(dialog_script::fileRequests().isEmpty());
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(dialog_script::fileRequests().last().dir)),
              QDir::cleanPath(dml->DBOutDir));
    EXPECT_EQ(QDir::fromNativeSeparators(folder->text()), a->path("elsewhere"));
    const std::pair<const char*, const char*> names[] = {
        {"学籍OUT.mdb", "学籍OUT.mdb"}, {"out.txt", "out.mdb"}, {"out", "out.mdb"}, {"a.b.c", "a.b.mdb"}};
    for (const auto& [typed, file] : names) {
        child<QLineEdit>(&out, "Edit1")->setText(typed);
        EXPECT_EQ(out.targetFile(), a->path("elsewhere") + "/" + file) << typed;
    }
    // With the root as folder the path joins with one slash, and Edit1 still holds a.b.c from the
    // last case.
    folder->setText("/");
    EXPECT_EQ(out.targetFile(), "/a.b.mdb");
}

} // namespace

// 数据转出 aimed at one of the install's databases, into the data folder or under a name that is no file name writes
// nothing and says why, as the file choices do, before anything is said of success; so does 转出所有学校 into the
// system folder when a school bears its database's name, writing no school's file at all. 数据转入 of the live data
// database is refused the same way. The databases keep every byte.
TEST_F(TransferWindows, TransfersRefuseTheInstallsDatabasesAndTheDataFolder) {
    // Byte snapshots of A's system and data databases, compared at the end.
    const QByteArray system = readFile(a->systemPath());
    const QByteArray data = readFile(a->dataPath());
    TDDbOutF out;
    out.show();
    QTreeWidget* classes = child<QTreeWidget>(&out, "ListView1");
    // One class is moved into ListView2 so that Button1 gets as far as checking the target.
    classes->topLevelItem(0)->setSelected(true);
    child<QToolButton>(&out, "SpeedButton2")->click();
    const struct {
        const char* folder;
        const char* name;
        const char* target; // the file the transfer would be
    } cases[] = {
        {"System", "QKSystem", "System/QKSystem.mdb"}, {"System", "QKSystem.txt", "System/QKSystem.mdb"},
        {"System", "学籍OUT", "System/学籍OUT.mdb"},   {"Datas", "Quilldata.mdb", "Datas/Quilldata.mdb"},
        {"Datas", "学籍OUT", "Datas/学籍OUT.mdb"},     {"DBOut", "学籍*", "DBOut/学籍*.mdb"},
    };
    // Each case must show exactly one box, the writeRefusal text for its target, with no success
    // message and the window still open.
    for (const auto& c : cases) {
        dialog_script::clear();
        child<QLineEdit>(&out, "DirectoryListBox1")->setText(QDir::toNativeSeparators(a->path(c.folder)));
        child<QLineEdit>(&out, "Edit1")->setText(c.name);
        child<QPushButton>(&out, "Button1")->click();
        const QString refusal = data_files::writeRefusal(a->path(c.target));
        EXPECT_FALSE(refusal.isEmpty()) << c.target;
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1) << c.target;
        EXPECT_EQ(dialog_script::lastText(), refusal) << c.target;
        EXPECT_TRUE(out.isVisible());
    }
    // Targets that are no install database must not have been created by the refused writes.
    for (const char* written : {"Datas/学籍OUT.mdb", "System/学籍OUT.mdb", "DBOut/学籍*.mdb"})
        EXPECT_FALSE(QFileInfo::exists(a->path(written))) << written;

    dialog_script::clear();
    // Naming school 011 QKSystem makes 转出所有学校 into the System folder aim that school's file at the
    // system database.
    db::run(a->data(), "UPDATE XClassStru SET UnitCode_c='QKSystem' WHERE UnitCode='011'");
    const QStringList systemFiles = QDir(a->path("System")).entryList(QDir::Files);
    dialog_script::pushFile(a->path("System"));
    child<QPushButton>(&out, "Button4")->click();
    EXPECT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(a->systemPath()));
    // An unchanged listing shows that no other school's file was written before the refusal.
    EXPECT_EQ(QDir(a->path("System")).entryList(QDir::Files), systemFiles);
    out.close();

    // No exportFromA ran here, so the live Dml is A's and A's data file is the live data database
    // for both buttons.
    TDDBentryF in;
    in.FilePath = a->dataPath();
    child<QLineEdit>(&in, "Edit1")->setText("Quilldata.mdb");
    for (const char* button : {"Button1", "Button4"}) {
        dialog_script::clear();
        child<QPushButton>(&in, button)->click();
        EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(a->dataPath())) << button;
    }
    EXPECT_EQ(readFile(a->systemPath()), system);
    EXPECT_EQ(readFile(a->dataPath()), data);
}

// A transfer into the install's own transfer folder makes the folder again when it was removed. Where a plain file
// takes its place, no retry can help: the clerk is told that the folder cannot be made, naming it, its whole path goes
// to the error log, and the window stays for another folder.
TEST_F(TransferWindows, TheTransferFolderIsMadeAgainOrSaysItCannotBeMade) {
    // DBOut is taken from A's Dml before anything is removed.
    const QString folder = QDir(dml->DBOutDir).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(QFileInfo(exportFromA()).isFile());

    // exportFromA left B's Dml live; A's is recreated so the window below uses A's DBOut again.
    dml.reset();
    dml = a->createDml();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file now sits where the DBOut folder should be.
    ASSERT_TRUE(writeFile(folder, "not a folder"));
    dialog_script::clear();
    TDDbOutF out;
    out.show();
    child<QTreeWidget>(&out, "ListView1")->topLevelItem(0)->setSelected(true);
    child<QToolButton>(&out, "SpeedButton2")->click();
    // Button1 is clicked with Edit1 left at the window's default name.
    child<QPushButton>(&out, "Button1")->click();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "文件夹 DBOut 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。");
    EXPECT_TRUE(QString::fromUtf8(readFile(error_log::file())).contains(folder + " is there and is no folder"));
    EXPECT_TRUE(out.isVisible());
    // The file in the folder's place is left with its text untouched.
    EXPECT_EQ(readFile(folder), "not a folder");
}
