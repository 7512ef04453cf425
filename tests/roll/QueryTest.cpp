/*
 * Tests the read-only student query window, its record viewer and the main window commands that
 * open the roster and the query. The viewer and the opened windows are modal. ModalScript runs a
 * callback when a window of the named class shows, so each script is set up before the click that
 * opens its window. Errors and notices are read back from dialog_script.
 */
#include "roll/DStuInfo.h"
#include "roll/DStuMangQy.h"
#include "roll/LStuMang.h"
#include "roll/StudentPhoto.h"
#include "rollkeep/app/LMain.h"
#include "tests/roll/RollTest.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

using namespace rolltest;

namespace {
using BasicQuery = RollFixture;
} // namespace

TEST_F(BasicQuery, ShowsTheRosterReadOnly) {
    TDStuMangQyF q;
    StudentGrid& g = *q.Students;
    EXPECT_EQ(q.windowTitle(), "学生基本情况查询");
    EXPECT_EQ(names(g), QStringList({"张伟", "王芳", "李娜"}));
    EXPECT_EQ(q.StatusPanel0->text(), "[初一(1)班] 有 [3] 个学生。");
    EXPECT_EQ(q.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < g.model()->columnCount(); ++c)
        EXPECT_FALSE(g.model()->flags(g.model()->index(0, c)) & Qt::ItemIsEditable) << c;
    EXPECT_EQ(shownFields(g).mid(0, 3), QStringList({"StudentNo", "Name", "Sex"}));
    // The base command text is taken from the grid as it is read at opening.
    EXPECT_EQ(q.BaseCommandText, g.commandText());

    // The class tree shows at opening with its button up: the first click leaves it shown, the second hides it.
    q.show();
    // The tree is visible at opening, so the first click on its button leaves it shown.
    click(&q, "ToolButton4");
    EXPECT_TRUE(q.TreeView1->isVisible());
    click(&q, "ToolButton4");
    EXPECT_FALSE(q.TreeView1->isVisible());
}

TEST_F(BasicQuery, TheRecordViewerNumbersTheVisibleColumnsAndFollowsTheRows) {
    const QImage face(30, 40, QImage::Format_RGB32);
    // Only the first student gets a photo and a phone number, so the second record shows neither.
    db::run(data(), "UPDATE XStudents SET Photo=:P, Tel='123' WHERE ID=:ID",
            {{"P", photoBytes(face)}, {"ID", d.studentsA1[0]}});
    // Hiding Sex in the data dictionary removes it from the viewer's numbering: 学号 is 1, 姓名 is 2
    // and 出生日期 is 3.
    db::run(data(), "UPDATE XDataDict SET FieldVisibled=0 WHERE TableName='XStudents' AND FieldName='Sex'");
    TDStuMangQyF q;
    click(&q, "ToolButton12"); // photo mode
    ASSERT_EQ(q.ClientDataSet1->rowCount(), 3);

    QStringList first, second;
    bool photoFirst = false, photoSecond = true;
    test::ModalScript script;
    // The click below returns only after this callback closes the modal viewer.
    script.then("TDStuInfoF", [&](QWidget* w) {
        auto* viewer = static_cast<TDStuInfoF*>(w);
        first = viewer->memoText().split('\n');
        photoFirst = viewer->photoShown();
        click(viewer, "NavNext");
        second = viewer->memoText().split('\n');
        photoSecond = viewer->photoShown();
        EXPECT_EQ(viewer->findChild<QLabel*>("Panel1")->text(), "【学生基本信息】");
        viewer->close();
    });
    click(&q, "ToolButton7");
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first[0], "〖1、学号〗:010240001");
    EXPECT_EQ(first[1], "〖2、姓名〗:张伟");
    EXPECT_EQ(first[2], "〖3、出生日期〗:2012-05-01"); // 性别 is not visible and takes no number
    EXPECT_TRUE(first.contains("〖14、联系电话〗:123")) << first.join('|').toStdString();
    // The second record still lists the field, with an empty value.
    EXPECT_TRUE(second.contains("〖14、联系电话〗:"));
    EXPECT_TRUE(photoFirst);
    EXPECT_FALSE(photoSecond);
    EXPECT_EQ(q.Students->currentRow(), 1); // the viewer moved the grid
}

TEST_F(BasicQuery, NoViewerWithoutRows) {
    // A class with no students: no viewer is made and no box is shown, while printing reports that
    // there is no data.
    test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
    TDStuMangQyF q;
    q.TreeView1->setCurrentItem(node(q.TreeView1, "初一(3)班"));
    click(&q, "ToolButton7");
    EXPECT_EQ(DStuInfoF, nullptr);
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    click(&q, "ToolButton9");
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
}

TEST_F(BasicQuery, AFailedViewerReadShowsTheErrorAndTheQueryGoesOn) {
    TDStuMangQyF q;
    // Renaming the dictionary table makes the viewer's read fail, so an error box shows and the
    // script never fires.
    db::run(data(), "ALTER TABLE XDataDict RENAME TO XDataDictGone");
    bool viewerShown = false;
    test::ModalScript script;
    script.then("TDStuInfoF", [&](QWidget* w) {
        viewerShown = true;
        w->close();
    });
    click(&q, "ToolButton7");
    EXPECT_FALSE(script.done());
    // Cancelling keeps the pending script from catching a later window.
    script.cancel();
    EXPECT_FALSE(viewerShown);
    EXPECT_EQ(DStuInfoF, nullptr);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    click(&q, "ToolButton5"); // the window goes on
    EXPECT_EQ(q.ClientDataSet1->rowCount(), 3);
}

TEST_F(BasicQuery, TheMainWindowOpensTheRosterAndTheQuery) {
    TLMainF main;
    struct Case {
        const char* action;
        const char* window;
    };
    // The menu item and the toolbar button both open the roster.
    for (const Case& c : {Case{"CustomItem12", "TLStuMangF"}, Case{"RosterButton", "TLStuMangF"},
                          Case{"CustomItem32", "TDStuMangQyF"}}) {
        QAction* command = main.findChild<QAction*>(c.action);
        ASSERT_NE(command, nullptr) << c.action;
        EXPECT_TRUE(command->isEnabled()) << c.action;
        bool opened = false;
        test::ModalScript script;
        script.then(c.window, [&](QWidget* w) {
            opened = true;
            w->close();
        });
        command->trigger();
        EXPECT_TRUE(opened) << c.action;
    }
}
