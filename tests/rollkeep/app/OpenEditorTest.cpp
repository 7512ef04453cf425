#include "cards/DKpgl.h"
#include "cards/DStu_Health.h"
#include "common/core/OpenEditors.h"
#include "roll/LStuMang.h"
#include "roll/LToShl.h"
#include "tests/roll/RollTest.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QDialog>
#include <functional>
#include <memory>

// A value the clerk types into a cell of an editing window without Enter, or pastes there as one value, waits in
// the cell's editor. It is his change: the window shows it as one, and its save, a sort of its rows, or closing it
// with 是, keeps it.

using rolltest::RollFixture;

namespace {

using OpenEditor = RollFixture;

// How the value is kept: the command clicked and the question it asks first, answered 是 ("" for none).
struct Ending {
    const char* button;
    QString question;
};

// An editing window of Rollkeep, opened on a row of its own with the cell to type into current.
struct EditingWindow {
    const char* caption;
    std::function<std::unique_ptr<QDialog>(OpenEditor&)> open;
    const char* grid;
    bool f2;                   // the list opens its editor on F2 only
    QString typed;             // keys typed into the cell (each run adds a digit of its own)
    QString pasted;            // one value pasted there (each run adds a digit of its own)
    QStringList changeButtons; // alive while the window has changes
    QList<Ending> endings;
    std::function<QVariant(OpenEditor&)> stored; // what the database holds for the cell
};

std::unique_ptr<QDialog> roster() {
    auto w = std::make_unique<TLStuMangF>();
    StudentGrid& g = *w->Students;
    w->DBGrid1->setCurrentIndex(g.model()->index(0, rolltest::column(g, "HouseholderName")));
    return w;
}

// A card window on a row of its table for the first student of 初一(1)班, the class it opens on.
std::unique_ptr<QDialog> cardWindow(OpenEditor& f, std::unique_ptr<TCardWindow> w, const QString& table,
                                    const QString& field, const QVariant& value) {
    test::insertRow(f.data(), table, {{"StudentID", f.d.studentsA1[0]}, {field, value}});
    w->LoadCardRows();
    w->activeGrid()->setCurrentIndex(w->activeModel()->index(0, w->activeModel()->modelColumn(field)));
    return w;
}

// The enrolment list on an entrant of 初一(1)班 who has no student number yet.
std::unique_ptr<QDialog> enrolment(OpenEditor& f) {
    test::insertRow(f.data(), "XToSchool", {{"Name", "甲"}, {"ClassID", f.d.classA1}, {"StudentNo", "未分配"}});
    auto w = std::make_unique<TLToShlF>();
    w->TreeView1()->setCurrentItem(rolltest::node(w->TreeView1(), "初一(1)班"));
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0), 0);
    return w;
}

const QString kChanged = "数据已更改，您要保存数据吗？";
const QStringList kRosterChanges = {"ToolButton4", "ToolButton5", "ToolButton6"};
const QStringList kCardChanges = {"ToolButton05", "ToolButton06", "ToolButton07"};

const EditingWindow kWindows[] = {
    {"学生学籍管理",
     [](OpenEditor&) { return roster(); },
     "DBGrid1",
     false,
     "abc",
     "100008",
     kRosterChanges,
     {{"ToolButton4", ""}, {"ToolButton24", kChanged}},
     [](OpenEditor& f) { return f.stored(f.d.studentsA1[0], "HouseholderName"); }},
    {"学生卡片管理",
     [](OpenEditor& f) { return cardWindow(f, std::make_unique<TDKpglF>(), "XResume", "InSchool", "一小"); },
     "DBGrid1",
     false,
     "abc",
     "100008",
     kCardChanges,
     {{"ToolButton07", ""}, {"ToolButton12", kChanged}},
     [](OpenEditor& f) { return db::scalar(f.data(), "Select InSchool From XResume"); }},
    {"学生健康卡管理",
     [](OpenEditor& f) { return cardWindow(f, std::make_unique<TDStu_HealthF>(), "XHealth", "SG_Stature", 100); },
     "DBGrid1",
     false,
     "12",
     "13",
     kCardChanges,
     {{"ToolButton07", ""}, {"ToolButton12", "学生健康卡数据已更改，您要保存数据吗？"}},
     [](OpenEditor& f) { return db::scalar(f.data(), "Select SG_Stature From XHealth"); }},
    {"学生入籍管理",
     enrolment,
     "ListView1",
     true,
     "77",
     "88",
     {},
     {{"ToolButton2", ""}},
     [](OpenEditor& f) { return db::scalar(f.data(), "Select StudentNo From XToSchool"); }},
};

// Types the keys of a value into the current cell of a grid, or pastes it there with Ctrl+V, as the clerk does in the
// active window, and leaves it in the cell's editor.
void leaveInEditor(QAbstractItemView* grid, bool f2, const QString& value, bool paste) {
    test::typeIntoGrid(grid, {}); // the window active, the grid with the focus
    if (f2)
        QTest::keyClick(grid, Qt::Key_F2);
    if (paste) {
        QApplication::clipboard()->setText(value);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    } else {
        for (const QChar c : value)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    ASSERT_NE(open_edits::editorOf(grid), nullptr);
}

} // namespace

TEST_F(OpenEditor, AValueLeftInACellsEditorIsKeptBySaveCommandOrClosing) {
    int run = 0;
    for (const EditingWindow& window : kWindows)
        for (const Ending& ending : window.endings)
            for (const bool paste : {false, true}) {
                SCOPED_TRACE(std::string(window.caption) + (paste ? " pasted, " : " typed, ") + ending.button);
                for (const char* table : {"XResume", "XHealth", "XToSchool"})
                    db::run(data(), QString("Delete From ") + table);
                const std::unique_ptr<QDialog> w = window.open(*this);
                auto* grid = w->findChild<QAbstractItemView*>(window.grid);
                const QString value = (paste ? window.pasted : window.typed) + QString::number(run++ % 10);
                leaveInEditor(grid, window.f2, value, paste);
                for (const QString& button : window.changeButtons)
                    EXPECT_TRUE(rolltest::enabled(w.get(), button.toLatin1())) << button.toStdString();
                dialog_script::clear();
                if (!ending.question.isEmpty())
                    dialog_script::pushAnswer(QMessageBox::Yes);
                rolltest::click(w.get(), ending.button);
                ASSERT_TRUE(test::waitForPosted());
                EXPECT_EQ(dialog_script::shownBoxes().value(0).text, ending.question);
                EXPECT_EQ(open_edits::editorOf(grid), nullptr);
                for (const QString& button : window.changeButtons)
                    EXPECT_TRUE(!w->isVisible() || !rolltest::enabled(w.get(), button.toLatin1()))
                        << button.toStdString();
                EXPECT_EQ(window.stored(*this).toString(), value);
            }
}

// Undo takes back the value in a cell's editor as the last change, undo all with the others; the window shows no
// change once they are gone.
TEST_F(OpenEditor, UndoDropsTheValueInACellsEditor) {
    struct Case {
        const char* undo;
        bool committedChangeStays;
    };
    for (const Case c : {Case{"ToolButton6", true}, Case{"ToolButton5", false}}) {
        SCOPED_TRACE(c.undo);
        TLStuMangF w;
        StudentGrid& g = *w.Students;
        ASSERT_TRUE(rolltest::edit(g, 1, "Tel", "5551234"));
        w.DBGrid1->setCurrentIndex(g.model()->index(0, rolltest::column(g, "HouseholderName")));
        leaveInEditor(w.DBGrid1, false, "abc", false);
        rolltest::click(&w, c.undo);
        EXPECT_EQ(open_edits::editorOf(w.DBGrid1), nullptr);
        EXPECT_EQ(rolltest::cell(g, 0, "HouseholderName"), "");
        EXPECT_EQ(rolltest::cell(g, 1, "Tel") == "5551234", c.committedChangeStays);
        EXPECT_EQ(w.Changed, c.committedChangeStays);
        EXPECT_EQ(rolltest::enabled(&w, "ToolButton4"), c.committedChangeStays);
    }
}

// A date its check refuses, left in the cell's editor: 保存数据 and closing show the check's message in a real box
// (after the commit that refused it) and go no further: nothing is saved and the window stays, the other change
// waiting. The next 保存数据 saves it.
TEST_F(OpenEditor, ARefusedDateInACellsEditorStopsSaveAndClose) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0];
    ASSERT_TRUE(rolltest::edit(g, 0, "HomeAddress", "东街1号"));
    test::RealMessageBoxes boxes;
    int shown = 0;
    for (const char* command : {"ToolButton4", "ToolButton24"}) {
        SCOPED_TRACE(command);
        w.DBGrid1->setCurrentIndex(g.model()->index(0, rolltest::column(g, "BornDate")));
        leaveInEditor(w.DBGrid1, false, "2014-13-45", false);
        rolltest::click(&w, command);
        ASSERT_TRUE(boxes.waitFor(++shown));
        EXPECT_EQ(boxes.pressed().value(shown - 1), "日期格式不对，请重新录入！");
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Changed);
        EXPECT_EQ(rolltest::cell(g, 0, "BornDate"), "");
        EXPECT_TRUE(stored(zhang, "HomeAddress").isNull());
    }
    rolltest::click(&w, "ToolButton4");
    EXPECT_EQ(boxes.pressed().size(), shown);
    EXPECT_EQ(stored(zhang, "HomeAddress").toString(), "东街1号");
    EXPECT_TRUE(stored(zhang, "BornDate").isNull());
}
