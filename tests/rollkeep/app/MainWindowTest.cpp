/*
 * Google Test cases drive the real main window TLMainF on a fresh TestInstall. They check its
 * menus and tool bar, status hints, placement saving into System.Ini, background tiling, help and
 * about box, database compaction, the modal windows behind its commands, and the backup's save
 * dialog. In every test the DML is created before the window is constructed. Modal windows are
 * handled by test::whenModal or a ModalScript, whose callbacks run while the command's window is
 * up. Message boxes are recorded, and answered from a queue, through dialog_script.
 */
#include "common/startup/LAbout.h"
#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/BusySaveLock.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

// The menus as the user sees them: "menu" rows, then one row per entry; separators as "-", hidden entries
// marked with a leading "~".
QStringList menuLayout(const TLMainF& w) {
    QStringList rows;
    for (QAction* menuAction : w.findChild<QMenuBar*>("SeSkinMenuBar1")->actions()) {
        rows << "menu " + menuAction->text();
        for (QAction* a : menuAction->menu()->actions())
            rows << QString(a->isVisible() ? "" : "~") + (a->isSeparator() ? "-" : a->text());
    }
    return rows;
}

QStringList toolLayout(const TLMainF& w) {
    QStringList rows;
    for (QAction* a : w.findChild<QToolBar*>("ToolBar1")->actions())
        rows << QString(a->isVisible() ? "" : "~") + (a->isSeparator() ? "-" : a->text());
    return rows;
}

// The expected rows are the same for administrator and operator; only the enabled state of the
// user manager differs between the two.
const QStringList kMenus = {
    "menu 系统(&S)",
    "修改密码(&L)",
    "用户管理(&U)",
    "-",
    "退出系统(&Q)",
    "menu 基础数据管理(&B)",
    "代码数据管理(&C)",
    "班级机构管理(&U)",
    "-",
    "~数据库配置(&D)",
    "学生状态配置(&Y)",
    "menu 学籍数据管理(&M)",
    "~学生入学管理(&I)",
    "~学生入籍管理(&J)",
    "~-",
    "学生学籍管理(&X)",
    "-",
    "学籍卡片管理(&S)",
    "健康卡片管理(&H)",
    "menu 日常工作管理(&G)",
    "学生日常管理(&R)",
    "-",
    "班级毕业管理(&B)",
    "毕业学生管理(&O)",
    "menu 数据查询统计(&D)",
    "基本情况查询(&Q)",
    "学籍卡片查询(&K)",
    "奖励处罚查询(&H)",
    "异动情况查询(&S)",
    "-",
    "数据统计中心(&T)",
    "menu 数据综合管理(&Z)",
    "数据备份(&B)",
    "数据恢复(&R)",
    "-",
    "数据转出(&O)",
    "数据转入(&I)",
    "-",
    "数据压缩(&Z)",
    "数据清空(&C)",
    "menu 系统帮助(&H)",
    "帮助主题(&T)",
    "~索引…(&I)",
    "-",
    "关于…(&A)",
};

const QStringList kTools = {
    "用户管理",
    "-",
    "代码管理",
    "班级机构管理",
    "-",
    "~学生入学管理",
    "~学生入籍管理",
    "学生学籍管理",
    "-",
    "学生日常管理",
    "班级毕业管理",
    "-",
    "学生异动数据查询",
    "数据统计中心",
    "-",
    "数据备份",
    "数据恢复",
    "-",
    "数据转出",
    "数据转入",
    "-",
    "帮助",
    "退出系统",
};

// Looks up an action by object name; when it is missing, a failure naming the action is recorded
// and the pointer is still returned.
QAction* action(TLMainF& w, const char* name) {
    QAction* a = w.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Takes the place of the desktop's browser and mail program.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were handed over; HelpAndAboutBox expects the https link first and
    // the mailto link second.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class MainWindow : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test gets its own install.
    TestInstall t;
};

} // namespace

TEST_F(MainWindow, CommandTableForAdministratorAndOperator) {
    auto dml = t.createDml();
    // Both roles share one DML; IsSuperUser is set before each window is built, so the window
    // reads the role that the current round wants.
    for (bool superUser : {true, false}) {
        SCOPED_TRACE(superUser ? "administrator" : "operator");
        dml->IsSuperUser = superUser;
        TLMainF w;
        EXPECT_EQ(w.objectName(), "LMainF");
        EXPECT_EQ(w.windowTitle(), "Quillmark学籍信息管理系统");
        // The global LMainF points at the live window while it exists.
        EXPECT_EQ(LMainF, &w);
        w.show();
        // An operator sees the user manager too, greyed out.
        EXPECT_EQ(menuLayout(w), kMenus);
        EXPECT_EQ(toolLayout(w), kTools);
        EXPECT_EQ(w.U1->isEnabled(), superUser);
        EXPECT_EQ(w.UsersButton->isEnabled(), superUser);
        EXPECT_EQ(action(w, "U1")->statusTip(), "管理Quillmark系统用户");
        // The handler checks the right itself as well.
        QString opened;
        // Records the title of whatever modal window comes up and closes it, so UsersClick
        // returns.
        auto modal = test::whenModal([&opened](QWidget* window) {
            opened = window->windowTitle();
            window->close();
        });
        w.UsersClick();
        if (!superUser)
            modal.cancel(); // nothing came up
        // An empty title shows that UsersClick itself refused the operator, even though it was
        // called directly past the disabled button.
        EXPECT_EQ(opened, superUser ? "用户管理器" : "");
        w.close();
    }
}

TEST_F(MainWindow, HintsReachTheStatusBarAndPlacementIsSavedOnClose) {
    auto dml = t.createDml();
    TLMainF w;
    w.show();
    struct Case {
        const char* action;
        const char* hint;
    };
    // CustomItem26 expects "", which proves the panel is overwritten with an empty hint rather
    // than left at "before"; BackupButton's hint is its own text.
    const Case cases[] = {
        {"EditPwd", "修改当前登录用户的用户密码。"},
        {"CustomItem10", "对入学的学生进行分班、自动分配学号，并进行入籍处理。"},
        {"CustomItem4", "数据统计，成生各种统计报表。"},
        {"About", "关于Quillmark学籍管理系统。"},
        {"CustomItem26", ""}, // 数据清空 has no hint of its own
        {"BackupButton", "数据备份"},
    };
    for (const Case& c : cases) {
        // Reset before each case, so a stale hint from the previous action cannot pass as this
        // one's.
        w.StatusPanel0->setText("before");
        action(w, c.action)->showStatusText(&w);
        EXPECT_EQ(w.StatusPanel0->text(), QString::fromUtf8(c.hint)) << c.action;
    }

    // Exit hides the window and writes the placement keys under [LMainF]; Width is then compared
    // with the size the window still reports.
    action(w, "Exit")->trigger();
    EXPECT_FALSE(w.isVisible());
    IniFile ini(t.path("System/System.Ini"));
    for (const char* key : {"Left", "Top", "Height", "Width", "WindowsState"})
        EXPECT_FALSE(ini.readString("LMainF", key).isEmpty()) << key;
    EXPECT_EQ(ini.readInteger("LMainF", "Width", 0), w.width());
}

// Another program's save holds the lock of System.Ini's folder past the wait (or a clerk's "flock System") as the clerk
// leaves: the wait shows the hourglass and says so in the status bar; the clerk is told that another program is saving
// the file and chooses: 丢弃 leaves without the placement, 取消 stays in the program, which saves it at the next exit
// once the lock is free. The log names the lock.
TEST_F(MainWindow, APlacementKeptByAnotherProgramsSaveIsNamedAndTheClerkChooses) {
    auto dml = t.createDml();
    // For this scope the save wait is set to 50, and the held folder lock outlasts it.
    const test::ScopedSaveWait wait(50);
    const QString settings = t.path("System/System.Ini");
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "kept");
        TLMainF w;
        w.show();
        test::FolderLockedElsewhere elsewhere(t.path("System"));
        ASSERT_TRUE(elsewhere.isHeld());
        const test::SeenWhileSavesWait seen(&w);
        // Cleared each round, so shownBoxes().size() == 1 counts only this round's box.
        dialog_script::clear();
        dialog_script::pushAnswer(dropped ? QMessageBox::Discard : QMessageBox::Cancel);
        action(w, "Exit")->trigger();
        EXPECT_EQ(w.isVisible(), !dropped);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].text,
                  "系统配置文件 System.Ini 不能保存！\r\r其他程序正在保存该文件，请稍后重试。");
        EXPECT_EQ(seen.seen(), QStringList{"hourglass 其他程序正在保存文件，请稍候……"});
        // The hourglass pushed for the wait has been popped again by the time the box is answered.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // In both rounds nothing is written while the lock is held elsewhere.
        EXPECT_TRUE(IniFile(settings).readString("LMainF", "Width").isEmpty());
        if (dropped)
            continue;
        // Once the lock is free, the second Exit saves the placement that was kept after Cancel.
        elsewhere.release();
        action(w, "Exit")->trigger();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(IniFile(settings).readInteger("LMainF", "Width", 0), w.width());
    }
    // Checked once after both rounds, since each round's refusal is logged.
    EXPECT_TRUE(t.logText().contains("-- cause: another program held the lock of the saves of the folder " +
                                     t.path("System") + " "))
        << t.logText().toStdString();
}

TEST_F(MainWindow, BackgroundIsTiledFromOnePixelLeft) {
    using P = QPoint;
    // A 100x50 tile over 250x120 needs columns at 0, 100 and 200 and rows at 0, 50 and 100, since
    // 100 is still below 120. That gives 9 positions, and only the first row is shifted one pixel
    // left, to -1, 99 and 199.
    EXPECT_EQ(BackgroundTilePositions(QSize(100, 50), QSize(250, 120)),
              QList<QPoint>({P(-1, 0), P(99, 0), P(199, 0), P(0, 50), P(100, 50), P(200, 50), P(0, 100), P(100, 100),
                             P(200, 100)}));
    // An empty tile size yields no positions.
    EXPECT_TRUE(BackgroundTilePositions(QSize(), QSize(250, 120)).isEmpty());

    {
        auto dml = t.createDml();
        TLMainF w;
        // With no Background.bmp in System, the image stays null.
        EXPECT_TRUE(w.BackgroundBmp().isNull());
    }
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::red);
    // Saved before the next DML and window are made, so the new window loads this 10x10 red tile.
    ASSERT_TRUE(tile.save(t.path("System/Background.bmp"), "BMP"));
    auto dml = t.createDml();
    TLMainF w;
    w.show();
    ASSERT_EQ(w.BackgroundBmp().size(), QSize(10, 10));
    const QImage shown = w.findChild<QWidget*>("PaintBox1")->grab().toImage();
    ASSERT_GT(shown.width(), 30);
    // The points lie at the top left, the right edge and the bottom edge; all three being red
    // shows that the tiles cover the whole paint box.
    for (QPoint at : {QPoint(5, 5), QPoint(shown.width() - 1, 15), QPoint(25, shown.height() - 1)})
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();
}

TEST_F(MainWindow, HelpAndAboutBox) {
    // An empty Rollkeep.chm is enough; the help command only hands its path to help_viewer.
    QFile chm(t.path("Rollkeep.chm"));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    auto dml = t.createDml();
    TLMainF w;
    help_viewer::reset();
    action(w, "HelpButton")->trigger();
    EXPECT_EQ(help_viewer::lastDisplayed(), t.path("Rollkeep.chm"));

    UrlRecorder recorder;
    // The https and mailto links clicked in the about box reach the recorder instead of a desktop
    // program; both handlers are removed right after.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("mailto", &recorder, "open");
    QStringList seen;
    auto modal = test::whenModal("TLAboutF", [&](QWidget* about) {
        auto label = [about](const char* name) { return about->findChild<QLabel*>(name); };
        auto* ok = about->findChild<QPushButton*>("Button1");
        seen << about->windowTitle() << label("Label4")->text() << label("Label1")->text() << ok->text();
        QTest::mouseClick(label("Label8"), Qt::LeftButton);
        QTest::mouseClick(label("Label10"), Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    action(w, "About")->trigger();
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    EXPECT_EQ(seen, QStringList({"关于", "学籍管理信息系统", "Corvane软件", "确定(&O)"}));
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0].host(), "www.example.org");
    EXPECT_EQ(recorder.opened[1].scheme(), "mailto");
    EXPECT_TRUE(recorder.opened[1].path().endsWith("@example.org"));
    // The about box's global is cleared once it closes.
    EXPECT_EQ(LAboutF, nullptr);
}

TEST_F(MainWindow, CompactionReplacesTheDataDatabaseOrSaysItCouldNot) {
    {
        QSqlDatabase d = t.data();
        db::Transaction tr(d);
        // 3000 rows of 200-character names are committed, then deleted. The TRUNCATE checkpoint
        // moves the freed pages into the main file, so its size before compaction includes them.
        for (int i = 0; i < 3000; ++i)
            test::insertRow(d, "XToSchool", {{"Name", QString("新生%1").arg(i).leftJustified(200)}});
        tr.commit();
        db::run(d, "DELETE FROM XToSchool");
        db::run(d, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const qint64 before = QFileInfo(t.dataPath()).size();
    auto dml = t.createDml();
    TLMainF w;
    // CustomItem27 runs the compaction; success shows no box, shrinks the file and leaves no
    // QLCompact.MDB behind.
    action(w, "CustomItem27")->trigger();
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_LT(QFileInfo(t.dataPath()).size(), before);
    EXPECT_FALSE(QFileInfo::exists(t.path("Datas/QLCompact.MDB")));
    // The DML's connection has to be open again after the data file was replaced.
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());
    const int units = db::scalar(dml->ADOConnTeacher(), "SELECT count(*) FROM XClassStru").toInt();
    EXPECT_GT(units, 0);

    // Another program in the middle of a write: the database stays as it was.
    setDatabaseToolsLockWait(100);
    db::run(t.data(), "BEGIN IMMEDIATE");
    db::run(t.data(), "INSERT INTO XToSchool (Name) VALUES ('写入中')");
    action(w, "CustomItem27")->trigger();
    setDatabaseToolsLockWait(5000);
    db::run(t.data(), "COMMIT");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "未能成功压缩数据！");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
    EXPECT_FALSE(QFileInfo::exists(t.path("Datas/QLCompact.MDB")));
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());
    EXPECT_EQ(db::scalar(dml->ADOConnTeacher(), "PRAGMA quick_check").toString(), "ok");
    EXPECT_EQ(db::scalar(dml->ADOConnTeacher(), "SELECT count(*) FROM XClassStru").toInt(), units);
    // Earlier rows were deleted, so 1 is exactly the row inserted during the failed compaction and
    // committed afterwards; it was not lost.
    EXPECT_EQ(db::scalar(dml->ADOConnTeacher(), "SELECT count(*) FROM XToSchool").toInt(), 1);
}

#include "MainWindowTest.moc"

TEST_F(MainWindow, CommandsOpenTheirWindowsModally) {
    auto dml = t.createDml();
    // As administrator, U1 opens the user manager instead of being refused.
    dml->IsSuperUser = true;
    TLMainF w;
    w.show();
    const struct {
        const char* action;
        const char* title;
    } commands[] = {
        {"U1", "用户管理器"},
        {"EditPwd", "修改密码"},
        {"CustomItem33", "数据备份"},
        {"CustomItem34", "数据恢复"},
        {"CustomItem7", "代码数据管理"},
        {"CustomItem5", "数据属性配置"},
        {"CustomItem15", "学生状态配置"},
        {"CustomItem8", "班级机构设置"},
        {"UnitsButton", "班级机构设置"},
        {"CustomItem16", "学生日常管理"},
        {"DailyButton", "学生日常管理"},
        {"CustomItem17", "数据转出"},
    };
    for (const auto& c : commands) {
        QString shown;
        // Each command's window is recorded by title and closed at once, so trigger() returns to
        // the loop.
        auto modal = test::whenModal([&shown](QWidget* window) {
            shown = window->windowTitle();
            window->close();
        });
        action(w, c.action)->trigger();
        EXPECT_EQ(shown, QString::fromUtf8(c.title)) << c.action;
        // The main window has the keyboard again once the window is closed.
        EXPECT_TRUE(test::waitFor([&w] { return QApplication::activeWindow() == &w; })) << c.action;
    }
    w.close();
}

TEST_F(MainWindow, EveryVisibleCommandHasItsWindowAndACommandWithoutOneIsDisabled) {
    auto dml = t.createDml();
    TLMainF w;
    // The help index has no window: its (hidden) item is greyed out.
    EXPECT_FALSE(action(w, "HelpIndex")->isEnabled());
    // Every action is checked except separators, submenu holders, hidden and unnamed actions, and
    // the two user-manager commands, whose enabled state depends on the user's rights.
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->isSeparator() || a->menu() || !a->isVisible() || a->objectName().isEmpty() || a->objectName() == "U1" ||
            a->objectName() == "UsersButton")
            continue; // the user manager follows the user's rights
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
}

// 数据备份 from the tool bar, "…" and the name of the system database typed without its suffix in the real save dialog:
// the program's refusal comes at once, not Qt's question whether to replace the file, and the dialog stays up for
// another name; an ordinary file that is there is still asked about, and taken on Yes. The system database keeps every
// byte, and the backup file asked about is not yet written.
TEST_F(MainWindow, TheBackupsSaveDialogRefusesTheSystemDatabaseBeforeAskingToReplaceIt) {
    auto dml = t.createDml();
    dml->IsSuperUser = true;
    {
        // A backup file already there, holding "old", makes the replace question come up; its
        // content shows at the end that nothing was written over it.
        QFile old(t.path("DataBakup/旧备份.mdb"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const QByteArray system = readFile(t.systemPath());
    TLMainF w;
    w.show();
    QString refusal, asked, chosen;
    QPointer<QWidget> fileDialog;
    // Types into the QFileDialog's own name field and presses Return, as a user accepts the
    // dialog; the ASSERT only leaves the lambda.
    const auto typeName = [](QWidget* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    {
        const test::RealDialogs real;
        test::ModalScript modal;
        // Steps in order: the backup window opens the file dialog; the system database name is
        // refused; the same dialog is offered again; the existing backup name is asked about and
        // taken on Yes.
        modal
            .then("TLBakDBF",
                  [&](QWidget* window) {
                      QTest::mouseClick(window->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
                      // Read after the file dialog returns: Edit1 holds the chosen path with its
                      // .mdb suffix.
                      chosen = window->findChild<QLineEdit*>("Edit1")->text();
                      window->close();
                  })
            .then("QFileDialog", [&](QWidget* dialog) { typeName(dialog, t.path("System/QKSystem")); })
            .then("QMessageBox",
                  [&](QWidget* box) {
                      refusal = static_cast<QMessageBox*>(box)->text();
                      QTest::keyClick(box, Qt::Key_Return);
                  })
            .then("QFileDialog",
                  [&](QWidget* dialog) {
                      fileDialog = dialog;
                      typeName(dialog, t.path("DataBakup/旧备份"));
                  })
            .then("QMessageBox", [&](QWidget* box) {
                auto* question = static_cast<QMessageBox*>(box);
                asked = question->text();
                QAbstractButton* yes = question->button(QMessageBox::Yes);
                if (yes && asked.contains("旧备份.mdb")) {
                    yes->click();
                    return;
                }
                // Not the question about that file: the dialog is left, so that the test ends.
                question->close();
                // Posted to run after the question box has closed, so the file dialog closes
                // outside the box's own event loop.
                QTimer::singleShot(0, fileDialog, [&] { fileDialog->close(); });
            });
        action(w, "BackupButton")->trigger();
        EXPECT_TRUE(modal.done());
    }
    // The expected refusal has its '\r' line breaks turned into '\n' to match the text the real
    // box shows.
    EXPECT_EQ(refusal, data_files::refusalText(t.systemPath()).replace('\r', '\n'));
    EXPECT_TRUE(asked.contains("旧备份.mdb")) << asked.toStdString();
    EXPECT_EQ(chosen, t.path("DataBakup/旧备份.mdb"));
    // The system database is compared byte for byte with its content before the window opened.
    EXPECT_EQ(readFile(t.systemPath()), system);
    EXPECT_EQ(readFile(t.path("DataBakup/旧备份.mdb")), "old");
    w.close();
}
