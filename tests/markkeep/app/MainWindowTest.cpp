/*
 * Tests the grade program's main window against a scratch install. The fixture applies the
 * program's rules and builds one data module for each test. Helpers turn the menu bar and toolbar
 * into text rows to compare with kMenus and kTools, run a command and capture the title of the
 * modal window it opens, and count rows with a scalar query. The tests trigger commands through
 * their QActions by object name and check windows, status hints, background tiling, help,
 * clearing, compaction, backup and restore. Answers to message boxes and file choices are queued
 * with dialog_script before the command that asks for them.
 */
#include "common/core/MainForm.h"
#include "common/setup/DataBackup.h"
#include "common/startup/LAbout.h"
#include "markkeep/app/LMain.h"
#include "markkeep/app/MarkkeepProgram.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "tests/support/HeldForTheWork.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using markkeep::TLMainF;
using test::TestInstall;

namespace {

// The menus as the user sees them: "menu" rows, then one row per entry; separators as "-", hidden entries marked
// with a leading "~", disabled ones with a trailing "#".
QStringList menuLayout(const TLMainF& w) {
    QStringList rows;
    // Each top-level action of the menu bar carries its entries in menu(); for example, an entry
    // that is both hidden and disabled becomes "~索引…(&I)#", and a separator never gets "#"
    // whatever its enabled state.
    for (QAction* menuAction : w.findChild<QMenuBar*>("SeSkinMenuBar1")->actions()) {
        rows << "menu " + menuAction->text();
        for (QAction* a : menuAction->menu()->actions())
            rows << QString(a->isVisible() ? "" : "~") + (a->isSeparator() ? "-" : a->text()) +
                        (a->isEnabled() || a->isSeparator() ? "" : "#");
    }
    return rows;
}

// Toolbar rows put the object name before the text, e.g. "ToolButton1 用户管理", so that each button
// is tied to its command; a disabled button gets a trailing "#", and visibility is not recorded.
QStringList toolLayout(const TLMainF& w) {
    QStringList rows;
    for (QAction* a : w.findChild<QToolBar*>("ToolBar1")->actions())
        rows << (a->isSeparator() ? QString("-") : a->objectName() + ' ' + a->text() + (a->isEnabled() ? "" : "#"));
    return rows;
}

// The layout an administrator sees; for an operator the test appends "#" to row 2 (用户管理, counting
// "menu 系统" as row 0). The index entry under help is hidden and disabled for both.
const QStringList kMenus = {
    "menu 系统(&S)",
    "修改密码(&L)",
    "用户管理(&U)",
    "-",
    "退出系统(&Q)",
    "menu 基础数据管理(&B)",
    "代码数据管理(&C)",
    "教师代码设置(&T)",
    "学校层次系数设置(&X)",
    "学校升学考试应考率设置(&Z)",
    "-",
    "考试科目模板配置(&S)",
    "menu 考试成绩管理(&E)",
    "考试管理中心(&K)",
    "招生报名管理(&M",
    "menu 数据查询统计(&D)",
    "数据统计管理(&T)",
    "menu 数据综合管理(&Z)",
    "数据备份(&B)",
    "数据恢复(&R)",
    "-",
    "成绩数据转出(&O)",
    "数据库转入成绩数据(&I)",
    "从Excel转入成绩数据(&X)",
    "-",
    "招考数据转出(&T)",
    "招考数据转入(&J)",
    "-",
    "数据压缩(&Z)",
    "-",
    "数据清空(&C)",
    "menu 系统帮助(&H)",
    "帮助主题(&T)",
    "~索引…(&I)#",
    "-",
    "关于…(&A)",
};

// The toolbar an administrator sees, in on-screen order, which differs from the numeric order of
// the object names; for an operator row 0, user management, gets "#".
const QStringList kTools = {
    "ToolButton1 用户管理",
    "-",
    "ToolButton3 代码数据管理",
    "-",
    "ToolButton5 考试科目模板配置",
    "-",
    "ToolButton8 考试管理中心",
    "ToolButton20 招生报名管理",
    "-",
    "ToolButton10 数据统计分析",
    "-",
    "ToolButton12 数据备份",
    "ToolButton13 数据恢复",
    "-",
    "ToolButton15 成绩数据转出",
    "ToolButton16 数据库转入成绩数据",
    "-",
    "ToolButton21 招考数据转出",
    "ToolButton22 招考数据转入",
    "-",
    "ToolButton6 从Excel转入成绩数据",
    "-",
    "ToolButton18 帮助",
    "ToolButton19 退出系统",
};

// A missing name is recorded as a test failure that carries the name, and the pointer is returned
// as found.
QAction* action(TLMainF& w, const char* name) {
    QAction* a = w.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Runs a command that opens a modal window and returns the window's title ("" when none opened, as expected
// when opens is false).
QString titleOfModal(const std::function<void()>& command, bool opens = true) {
    QString shown;
    // The hook records the window's title and closes it, which ends the modal loop so that
    // command() returns.
    auto modal = test::whenModal([&shown](QWidget* window) {
        shown = window->windowTitle();
        window->close();
    });
    command();
    // With opens false the hook is cancelled after the command has run, and shown stays empty.
    if (!opens)
        modal.cancel();
    return shown;
}

// Reads the single value of a count(*) style query as an int.
int count(const QSqlDatabase& d, const QString& sql) {
    return db::scalar(d, sql).toInt();
}

// The constructor applies the program's rules before any window exists, and the destructor turns
// the backup rules off again. dml is declared after t, so it is built after the install and
// destroyed before it.
class MarkkeepMainWindow : public ::testing::Test {
protected:
    MarkkeepMainWindow() { markkeep::applyMarkkeepRules(); }
    ~MarkkeepMainWindow() override { data_backup::setMarkkeepRules(false); }
    TestInstall t;
    std::unique_ptr<markkeep::TLDmlF> dml = t.createDataModule<markkeep::TLDmlF>();
};

} // namespace

// The same checks run for an administrator and for an operator, with IsSuperUser set before each
// window is built.
TEST_F(MarkkeepMainWindow, CommandTableForAdministratorAndOperator) {
    for (bool superUser : {true, false}) {
        SCOPED_TRACE(superUser ? "administrator" : "operator");
        dml->IsSuperUser = superUser;
        TLMainF w;
        EXPECT_EQ(w.windowTitle(), "Quillmark成绩管理系统");
        EXPECT_EQ(markkeep::LMainF, &w);
        w.show();
        QStringList menus = kMenus;
        QStringList tools = kTools;
        // An operator gets the same layout except that user management is disabled, both in the
        // menu (index 2 of kMenus) and on the toolbar (index 0 of kTools).
        if (!superUser) {
            menus.replace(2, menus[2] + '#');
            tools.replace(0, tools[0] + '#');
        }
        EXPECT_EQ(menuLayout(w), menus);
        EXPECT_EQ(toolLayout(w), tools);
        // The handler checks the right itself as well.
        EXPECT_EQ(titleOfModal([&] { w.UsersClick(); }, superUser), superUser ? "用户管理器" : "");
        w.close();
    }
}

TEST_F(MarkkeepMainWindow, HintsReachTheStatusBar) {
    TLMainF w;
    w.show();
    EXPECT_EQ(w.StatusPanel0->text(), "就绪。");
    struct Case {
        const char* action;
        const char* hint;
    };
    const Case cases[] = {
        {"N18", "修改当前登录的用户的登录密码。"},
        {"CustomItem13", "配置考试科目模板，新增考试时将用到此模板。"},
        {"CustomItem3", "考试成绩的统计与分析。"},
        {"N22", "关于Quillmark成绩管理系统。"},
        {"CustomItem19", ""}, // 招生报名管理 has no hint of its own, its tool button has
        {"ToolButton20", "招生报名管理"},
        {"CustomItem14", ""},
    };
    for (const Case& c : cases) {
        // The panel is set to a marker before each case, so an empty expected hint shows that
        // showStatusText cleared the panel and did not leave the previous text.
        w.StatusPanel0->setText("before");
        action(w, c.action)->showStatusText(&w);
        EXPECT_EQ(w.StatusPanel0->text(), QString::fromUtf8(c.hint)) << c.action;
    }
    action(w, "Q1")->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MarkkeepMainWindow, BackgroundIsTiledFromTheTopLeft) {
    using P = QPoint;
    // Tiles of 100x50 over a 250x60 area start at x 0, 100 and 200 and at y 0 and 50. The third
    // column and the second row run past the edge but are still placed, which gives six positions
    // row by row.
    EXPECT_EQ(main_commands::tilePositions(QSize(100, 50), QSize(250, 60), 0),
              QList<QPoint>({P(0, 0), P(100, 0), P(200, 0), P(0, 50), P(100, 50), P(200, 50)}));
    // An empty tile size gives no positions at all.
    EXPECT_TRUE(main_commands::tilePositions(QSize(), QSize(250, 60), 0).isEmpty());
    {
        TLMainF w;
        // Without System/Background.bmp in the install, the window has no background bitmap.
        EXPECT_TRUE(w.BackgroundBitmap().isNull());
    }
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    // The tile is written before the second window is built; the first window, built without the
    // file, had no bitmap.
    ASSERT_TRUE(tile.save(t.path("System/Background.bmp"), "BMP"));
    TLMainF w;
    w.show();
    const QImage shown = w.findChild<QWidget*>("PaintBox1")->grab().toImage();
    ASSERT_GT(shown.width(), 30);
    // The three points lie beyond the first 10x10 tile (width > 30 is asserted above), so they are
    // blue only if the tile repeats over the whole paint box.
    for (QPoint at : {QPoint(0, 0), QPoint(shown.width() - 1, 15), QPoint(25, shown.height() - 1)})
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::blue)) << at.x() << "," << at.y();
}

TEST_F(MarkkeepMainWindow, HelpAndAboutBox) {
    TLMainF w;
    help_viewer::reset();
    action(w, "V1")->trigger();
    EXPECT_TRUE(help_viewer::lastDisplayed().isEmpty()); // no help file: nothing happens

    QFile chm(t.path("Markkeep.chm"));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    // The toolbar help command runs with a data module built after Markkeep.chm exists. That
    // module is made shared only for this call, and then the fixture's module is put back.
    auto withHelp = t.createDataModule<markkeep::TLDmlF>();
    setSharedDml(withHelp.get());
    action(w, "ToolButton18")->trigger();
    setSharedDml(dml.get());
    EXPECT_EQ(help_viewer::lastDisplayed(), t.path("Markkeep.chm"));

    QStringList seen;
    // The hook reacts only to a TLAboutF window, records its title and the text of Label4, and
    // closes it.
    auto modal = test::whenModal("TLAboutF", [&](QWidget* about) {
        seen << about->windowTitle() << about->findChild<QLabel*>("Label4")->text();
        about->close();
    });
    action(w, "N22")->trigger();
    EXPECT_EQ(seen, QStringList({"关于", "成绩管理系统"}));
}

// User management is among the commands, so the user is an administrator. Some windows are reached
// both from a menu entry and from a toolbar button, e.g. CustomItem11 and ToolButton3.
TEST_F(MarkkeepMainWindow, CommandsOpenTheirWindowsModally) {
    dml->IsSuperUser = true;
    TLMainF w;
    w.show();
    const struct {
        const char* action;
        const char* title;
    } commands[] = {
        {"U1", "用户管理器"},
        {"N18", "修改密码"},
        {"CustomItem11", "代码数据管理"},
        {"ToolButton3", "代码数据管理"},
        {"CustomItem16", "学校层次系数设置"},
        {"CustomItem23", "学校升学考试应考人数与毕业考试比率设置"},
        {"CustomItem6", "数据备份"},
        {"ToolButton13", "数据恢复"},
        {"CustomItem10", "数据转出"},
        {"ToolButton16", "数据转入"},
        {"ToolButton6", "从Excel导入数据"},
        {"ToolButton21", "招考数据转出"},
        {"CustomItem21", "招生报名考试数据转入"},
    };
    for (const auto& c : commands)
        EXPECT_EQ(titleOfModal([&] { action(w, c.action)->trigger(); }), QString::fromUtf8(c.title)) << c.action;
    w.close();
}

TEST_F(MarkkeepMainWindow, ClearingRemovesTheGradeDataOnly) {
    QSqlDatabase d = t.data();
    const test::SampleDistrict district = test::SampleDistrict::create(d);
    DbQuery command(d.connectionName());
    // The name stored in CExam can be overridden by tableName, while the table that is created and
    // the returned name always follow GradeTableNameOf(id). Each examination gets one subject row
    // and one teacher row.
    auto addExam = [&](const char* name, bool withTable, const QString& tableName = QString()) {
        const int id = test::insertRow(d, "CExam", {{"ExamName", QString::fromUtf8(name)}});
        const QString table = tableName.isEmpty() ? markkeep::GradeTableNameOf(id) : tableName;
        db::run(d, "UPDATE CExam SET GradeTableName=:t WHERE ID=:id", {{"t", table}, {"id", id}});
        test::insertRow(d, "CSubjects", {{"ExamID", id}, {"SubjectName_c", "语文"}});
        test::insertRow(d, "CTeachers", {{"ExamID", id}, {"ClassID", district.classA1}, {"SubjectID", -1}});
        if (withTable)
            markkeep::CreateGradeTable(command, markkeep::GradeTableNameOf(id), {}, false);
        return markkeep::GradeTableNameOf(id);
    };
    // Rows outside the grade data are a template subject (ExamID -1), a teacher code, a sign-up
    // and the school ratios; untouched() checks after every clear that they are still there.
    test::insertRow(d, "CSubjects", {{"ExamID", -1}, {"SubjectName_c", "模板语文"}});
    test::insertRow(d, "CTeacherCode", {{"CID", "T01"}, {"TeacherName", "赵老师"}});
    test::insertRow(d, "ZSign", {{"SignName", "中考报名"}});
    db::run(d, "UPDATE XClassStru SET LayQuotiety=1.2, ExamQuotiety=0.9 WHERE UnitCode LIKE '010%'");
    auto untouched = [&] {
        EXPECT_EQ(count(d, "SELECT count(*) FROM CSubjects WHERE ExamID=-1"), 1);
        EXPECT_EQ(count(d, "SELECT count(*) FROM CTeacherCode"), 1);
        EXPECT_EQ(count(d, "SELECT count(*) FROM ZSign"), 1);
        // The sample district has four units under code 010 and six students.
        EXPECT_EQ(count(d, "SELECT count(*) FROM XClassStru WHERE LayQuotiety=1.2 AND ExamQuotiety=0.9"), 4);
        EXPECT_EQ(count(d, "SELECT count(*) FROM XStudents"), 6);
    };
    TLMainF w;

    // No: nothing happens.
    const QString first = addExam("期中考试", true);
    // The answer is queued before the command; with No, the only examination and its table stay.
    dialog_script::pushAnswer(QMessageBox::No);
    action(w, "CustomItem14")->trigger();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text,
              "如果您没有备份数据，数据清空以后将不能恢复！\r\r您真的要清空数据吗？");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(count(d, "SELECT count(*) FROM CExam"), 1);

    // An examination that names a table not its own stops the clear half-way: nothing is changed.
    addExam("期末考试", true, "XStudents");
    // The second examination's stored table is XStudents. The clear stops, and everything stays:
    // two examinations, the first score table, two teacher rows and three subject rows (two
    // examination subjects plus the template).
    dialog_script::clear();
    action(w, "CustomItem14")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "在清空数据过程中发生错误，系统有可能不能正常使用，请恢复以前的数据备份！");
    EXPECT_TRUE(t.logText().contains("names a score table not its own: XStudents")) << t.logText().toStdString();
    EXPECT_EQ(count(d, "SELECT count(*) FROM CExam"), 2);
    EXPECT_TRUE(db::tableExists(d, first));
    EXPECT_EQ(count(d, "SELECT count(*) FROM CTeachers"), 2);
    EXPECT_EQ(count(d, "SELECT count(*) FROM CSubjects"), 3);
    untouched();

    // A missing score table is no error.
    db::run(d, "DELETE FROM CExam WHERE GradeTableName='XStudents'");
    // The examination that named XStudents was deleted and this one has no score table, so the
    // following runs show that a missing table does not stop the clear.
    addExam("月考", false);
    for (int run = 0; run < 2; ++run) { // the second run: no examinations at all
        dialog_script::clear();
        action(w, "CustomItem14")->trigger();
        EXPECT_EQ(dialog_script::lastText(), "成绩数据已全部清空！");
        EXPECT_EQ(count(d, "SELECT count(*) FROM CExam"), 0);
        EXPECT_EQ(count(d, "SELECT count(*) FROM CTeachers"), 0);
        EXPECT_EQ(count(d, "SELECT count(*) FROM CSubjects WHERE ExamID<>-1"), 0);
        EXPECT_FALSE(db::tableExists(d, first));
        untouched();
    }
}

TEST_F(MarkkeepMainWindow, CompactionReplacesTheDataDatabaseOrSaysItCouldNot) {
    {
        QSqlDatabase d = t.data();
        // 3000 padded rows are inserted and then deleted, and the WAL is truncated. This leaves
        // free pages in the file that compaction can give back, and the size on disk is then
        // measured.
        db::Transaction tr(d);
        for (int i = 0; i < 3000; ++i)
            test::insertRow(d, "CTeacherCode", {{"TeacherName", QString("教师%1").arg(i).leftJustified(200)}});
        tr.commit();
        db::run(d, "DELETE FROM CTeacherCode");
        db::run(d, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // After a successful run there is no message, the file is smaller, no QLCompact.MDB is left
    // behind and the teacher connection is open again.
    const qint64 before = QFileInfo(t.dataPath()).size();
    TLMainF w;
    action(w, "CustomItem24")->trigger();
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_LT(QFileInfo(t.dataPath()).size(), before);
    EXPECT_FALSE(QFileInfo::exists(t.path("Datas/QLCompact.MDB")));
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());

    // Another program in the middle of a write: the database stays as it was, the connection is open again.
    setDatabaseToolsLockWait(100);
    db::run(t.data(), "BEGIN IMMEDIATE");
    db::run(t.data(), "INSERT INTO CTeacherCode (CID) VALUES ('T9')");
    action(w, "CustomItem24")->trigger();
    setDatabaseToolsLockWait(5000);
    db::run(t.data(), "COMMIT");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "未能成功压缩数据！");
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());
    // The other connection's committed row is seen through the reopened connection, so the data
    // file was not replaced.
    EXPECT_EQ(count(dml->ADOConnTeacher(), "SELECT count(*) FROM CTeacherCode"), 1);
}

TEST_F(MarkkeepMainWindow, BackupNeverReplacesAFileAndRestoreChecksTheTables) {
    TLMainF w;
    w.show();
    const QString backup = t.path("DataBakup/grades.mdb");
    // Runs the command, answers its file choice with file and clicks its action button; returns the message.
    auto useDialog = [&](const char* command, const QString& file) {
        // The file is queued as the answer to the chooser before SpeedButton1 is clicked. Button1
        // then runs the backup or restore, and the window is closed so that the command returns.
        auto modal = test::whenModal([&](QWidget* window) {
            dialog_script::pushFile(file);
            QTest::mouseClick(window->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
            QTest::mouseClick(window->findChild<QPushButton*>("Button1"), Qt::LeftButton);
            window->close();
        });
        dialog_script::clear();
        action(w, command)->trigger();
        return dialog_script::lastText();
    };
    EXPECT_EQ(useDialog("CustomItem6", backup), "已成功备份用户数据库！");
    // The first backup's bytes are kept, to show that the failed second backup left the file as it
    // was.
    const QByteArray saved = [&] {
        QFile f(backup);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A change to the data makes a second backup differ from the file; the file already exists, so
    // the backup fails and its content stays as saved.
    db::run(t.data(), "INSERT INTO CTeacherCode (CID) VALUES ('T1')");
    EXPECT_EQ(useDialog("CustomItem6", backup), "备份失败！请重试。");
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
    f.close();

    // Copies of the backup without some tables: only score and sign-up tables may be missing.
    struct Case {
        const char* drop;
        bool accepted;
    };
    const Case cases[] = {
        {"DROP TABLE CExam", false},
        {"DROP VIEW VHealth; DROP TABLE XHealth", false},
        {"DROP VIEW VSign_Up; DROP TABLE XSign_Up", false},
        {"DROP TABLE ZSignTable; DROP TABLE ZSign", true},
    };
    DbQuery command(dml->dataConnectionName());
    // CGradeScore5 exists in the live data but not in the backup copies. Every copy therefore
    // lacks a score table, and the last case adds missing sign-up tables, which are also accepted.
    markkeep::CreateGradeTable(command, "CGradeScore5", {}, false);
    int n = 0;
    for (const Case& c : cases) {
        const QString copy = t.path(QString("DataBakup/copy%1.mdb").arg(n++));
        ASSERT_TRUE(QFile::copy(backup, copy));
        {
            // The connection handle lives in its own scope, so it is released before closeDatabase
            // removes the connection by name.
            QSqlDatabase d = db::openDatabase("spoil", copy);
            db::runScript(d, c.drop);
        }
        db::closeDatabase("spoil");
        EXPECT_EQ(useDialog("CustomItem7", copy),
                  c.accepted ? "已成功恢复用户数据库！" : "您所选择的数据库不是Quillmark数据库，不能恢复！")
            << c.drop;
    }
    // The accepted restore is the last case. The T1 row added after the backup is gone, so the
    // backup replaced the data.
    EXPECT_EQ(count(t.data(), "SELECT count(*) FROM CTeacherCode"), 0);
}

TEST_F(MarkkeepMainWindow, ToolIconsFillTheirButtons) {
    TLMainF w;
    auto* bar = w.findChild<QToolBar*>("ToolBar1");
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator()) {
            // actualSize never exceeds the size it is asked for, so equality means that no icon is
            // smaller than the toolbar's icon size.
            EXPECT_EQ(a->icon().actualSize(bar->iconSize()), bar->iconSize()) << a->objectName().toStdString();
        }
    }
}

// The data is held to the clear alone for its work only: at its question and at its result another program can start
// on the data (a start kept waiting would give up within the peer's shortened limit).
TEST_F(MarkkeepMainWindow, ClearingHoldsTheDataToItselfOnlyForTheWork) {
    // One examination whose score table name is stored, though the table itself is never created.
    test::insertRow(t.data(), "CExam",
                    {{"ID", 1}, {"ExamName", "期中考试"}, {"GradeTableName", markkeep::GradeTableNameOf(1)}});
    TLMainF w;
    // The clear is triggered with Yes queued for its question and Ok for its result, and at each
    // of these two boxes another program is checked to be able to start on the install's data.
    test::expectOthersStartAtEachBox(action(w, "CustomItem14"), "rollkeep", t.dir(),
                                     {QMessageBox::Yes, QMessageBox::Ok});
    EXPECT_EQ(dialog_script::lastText(), "成绩数据已全部清空！");
    EXPECT_EQ(count(t.data(), "SELECT count(*) FROM CExam"), 0);
}
