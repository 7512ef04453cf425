#include "common/core/GridEnterKeys.h"
#include "common/startup/Startup.h"
#include "platform/Dialogs.h"
#include "roll/LStuMang.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/app/RollkeepProgram.h"
#include "tests/common/users/UserTestSupport.h"
#include "tests/roll/RollTest.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

// Sessions through the real start-up where a message box comes up in the middle of an edit: the box runs its own
// event loop, as it does for a user, and is closed by pressing its button.

namespace {

// Types text into the cell as a user does: the first key opens the cell's editor, the rest go to the editor, and
// Enter ends the edit.
void typeIntoCell(QTableView* grid, const QModelIndex& cell, const QString& text) {
    grid->setFocus();
    grid->setCurrentIndex(cell);
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        else // a character that an input method hands over
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Logs in as the administrator and, once the main window is up, opens the window of the main window's command
// (from the opener, a timer of the test); the main window is closed when that window is.
void logInAndOpen(usertest::ModalScript& script, QTimer& opener, const char* command) {
    script.then("TLLoginF", [](QWidget* login) {
        usertest::typeInto(login, "Edit1", "admin");
        usertest::typeInto(login, "Edit2", test::kAdminPassword);
        usertest::click(login, "Button1");
    });
    QObject::connect(&opener, &QTimer::timeout, [&opener, command] {
        if (!LMainF || !LMainF->isVisible())
            return;
        opener.stop();
        QAction* open = LMainF->findChild<QAction*>(command);
        ASSERT_NE(open, nullptr) << command;
        open->trigger();
        LMainF->close();
    });
    opener.start(0);
}

} // namespace

// A wrong date typed into a roster cell: the message comes, the cell is left empty, the window stays open with every
// other edit, and the save writes them.
TEST(RealBoxSession, AWrongDateInARosterCellKeepsTheWindowAndTheEdits) {
    test::TestInstall t;
    const test::SampleDistrict d = test::SampleDistrict::create(t.data());
    const int zhang = d.studentsA1[0];
    test::RealMessageBoxes boxes;
    bool stayedOpen = false;
    usertest::ModalScript script;
    QTimer opener;
    logInAndOpen(script, opener, "CustomItem12");
    script.then("TLStuMangF", [&](QWidget* window) {
        auto* roster = static_cast<TLStuMangF*>(window);
        StudentGrid& g = *roster->Students;
        g.finishLoading();
        // The grid takes edits once every row is in.
        ASSERT_TRUE(
            test::waitFor([&] { return roster->DBGrid1->editTriggers().testFlag(QAbstractItemView::AnyKeyPressed); }));
        const int row = g.rows().findRow({"ID"}, {zhang});
        ASSERT_GE(row, 0);
        typeIntoCell(roster->DBGrid1, g.model()->index(row, rolltest::column(g, "HomeAddress")), "东街1号");
        ASSERT_TRUE(test::waitFor([&] { return !GridEnterKeys::openEditor(roster->DBGrid1); }));
        ASSERT_TRUE(test::waitForPosted()); // what the editor's close posted
        typeIntoCell(roster->DBGrid1, g.model()->index(row, rolltest::column(g, "BornDate")), "2014-13-45");
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.pressed(), QStringList({"日期格式不对，请重新录入！"}));
        stayedOpen = roster->isVisible() && LStuMangF == roster;
        EXPECT_EQ(rolltest::cell(g, row, "BornDate"), "");
        EXPECT_EQ(rolltest::cell(g, row, "HomeAddress"), "东街1号");
        EXPECT_TRUE(roster->Changed);
        rolltest::click(roster, "ToolButton4"); // save
        EXPECT_FALSE(roster->Changed);
        roster->reject();
    });

    EXPECT_EQ(startup::run(rollkeepProgram(), t.dir(), startup::defaultSession()), 0);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.pressed().size(), 1);
    EXPECT_EQ(db::scalar(t.data(), "SELECT HomeAddress FROM XStudents WHERE ID=:ID", {{"ID", zhang}}).toString(),
              "东街1号");
    EXPECT_TRUE(db::scalar(t.data(), "SELECT BornDate FROM XStudents WHERE ID=:ID", {{"ID", zhang}}).isNull());
}
