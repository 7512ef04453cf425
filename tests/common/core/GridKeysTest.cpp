#include "common/core/GridEnterKeys.h"
#include "common/core/OpenEditors.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// An editing grid of three rows on a dataset: a score, a count, a kind picked from a list and a note of at most five
// characters (the first row's stored before the size, longer), with the keys of every editing grid (Enter moving
// right).
struct Grid {
    Grid() : model(&set) {
        set.addColumn("Score", DataSet::Type::Float);
        set.addColumn("Count", DataSet::Type::Integer);
        set.addColumn("Kind", DataSet::Type::Text);
        set.addColumn("Note", DataSet::Type::Text);
        set.appendRow({{"Score", 88.9}, {"Count", 1}, {"Kind", "a"}, {"Note", "abcdefgh"}});
        set.appendRow({{"Score", 70}, {"Count", 1}, {"Kind", "b"}});
        set.appendRow({{"Count", 1}});
        model.setPickList("Kind", {"a", "b", "c"});
        model.setMaxLength("Note", 5);
        view.setModel(&model);
        model.applyToView(&view);
        new GridEnterKeys(&view);
        GridEnterKeys::setEditable(&view, true);
    }
    // The column's cells, top to bottom.
    QStringList column(const QString& field) const {
        QStringList cells;
        for (int row = 0; row < set.rowCount(); ++row)
            cells << set.text(row, set.columnIndex(field));
        return cells;
    }

    DataSet set;
    DataSetModel model;
    QTableView view;
};

} // namespace

// Up and Down in a cell editor end the edit as Enter does and move to the row above or below, in every kind of
// column: no editor steps its number or its list with them, and the value typed is the row's, in place of the value
// the cell had (a pick list's too). At the first or last row the value is taken and the cell stays. A cell takes no
// more characters than its field holds.
TEST(GridKeys, UpAndDownInAnEditorMoveRowsWithTheValueTyped) {
    struct Case {
        const char* field;
        int row;
        QList<test::GridEntry> typed;
        QStringList cells; // the column afterwards
        int rowAfter;
    };
    const Case cases[] = {
        {"Score", 0, {{"87", Qt::Key_Down}, {"92"}}, {"87", "92", ""}, 1},
        {"Score", 2, {{"5", Qt::Key_Up}, {"6"}}, {"88.9", "6", "5"}, 1},
        {"Count", 0, {{"4", Qt::Key_Down}, {"5", Qt::Key_Down}, {"6", Qt::Key_Down}}, {"4", "5", "6"}, 2},
        {"Kind", 0, {{"x", Qt::Key_Down}, {"y", Qt::Key_Down}}, {"x", "y", ""}, 2},
        {"Note", 1, {{"abcdefgh", Qt::Key_Up}}, {"abcdefgh", "abcde", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " from row " + std::to_string(c.row));
        Grid grid;
        const int column = grid.model.modelColumn(c.field);
        grid.view.setCurrentIndex(grid.model.index(c.row, column));
        test::typeEntriesIntoGrid(&grid.view, c.typed);
        EXPECT_EQ(grid.column(c.field), c.cells);
        EXPECT_EQ(grid.view.currentIndex().row(), c.rowAfter);
        EXPECT_EQ(GridEnterKeys::openEditor(&grid.view), nullptr);
    }
}

// A size limits what is typed or pasted, never a stored value: a note stored longer than its five characters stays
// whole when its editor is opened and left, by Down or Enter, and may be shortened, while no key makes it longer; a
// value typed in its place is cut at the size.
TEST(GridKeys, AStoredValueLongerThanItsSizeStaysWhole) {
    struct Case {
        QList<test::GridEntry> typed;
        QString note; // the first row's afterwards
    };
    const Case cases[] = {
        {{{"", Qt::Key_F2}, {"", Qt::Key_Down}}, "abcdefgh"},
        {{{"", Qt::Key_F2}, {"", Qt::Key_Return}}, "abcdefgh"},
        {{{"", Qt::Key_F2}, {"", Qt::Key_End}, {"xy", Qt::Key_Down}}, "abcdefgh"},
        {{{"", Qt::Key_F2}, {"", Qt::Key_End}, {"", Qt::Key_Backspace}, {"", Qt::Key_Down}}, "abcdefg"},
        {{{"xyz123456", Qt::Key_Down}}, "xyz12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        Grid grid;
        grid.view.setCurrentIndex(grid.model.index(0, grid.model.modelColumn("Note")));
        test::typeEntriesIntoGrid(&grid.view, c.typed);
        EXPECT_EQ(grid.column("Note").front(), c.note);
        EXPECT_EQ(GridEnterKeys::openEditor(&grid.view), nullptr);
    }
}

// A paste into an editor opened with F2 takes the place of the cell's value, in a pick list's editor as in a line, and
// what the editor shows is what the row takes: a paste longer than the size keeps its first characters, as typing
// stops there, and a number in full-width forms is the number it is.
TEST(GridKeys, APasteIntoAnOpenEditorReplacesTheValue) {
    struct Case {
        const char* field;
        QString pasted;
        QString shown; // in the editor after the paste
    };
    const Case cases[] = {
        {"Kind", "c", "c"},
        {"Note", "123456789", "12345"},
        {"Note", "通讯地址很长很长", "通讯地址很"},
        {"Score", "８５．５", "85.5"},
        {"Count", "－３", "-3"},
        {"Count", "８a", "1"}, // no number: refused, the cell keeping its value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        Grid grid;
        grid.view.setCurrentIndex(grid.model.index(0, grid.model.modelColumn(c.field)));
        test::typeEntriesIntoGrid(&grid.view, {});
        QTest::keyClick(&grid.view, Qt::Key_F2);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QLineEdit* line = open_edits::lineOf(GridEnterKeys::openEditor(&grid.view));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), c.shown) << line->text().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(grid.column(c.field).front(), c.shown);
    }
}

// The list of a pick-list cell opens from its open editor by Alt+Down, F4 or a click on its arrow, though it takes the
// focus as it opens. It opens at the cell's value; a pick from it is the editor's value, which Enter stores, and the
// grid keeps the keys throughout (Escape in the list closes only the list).
TEST(GridKeys, APickListOpensFromItsEditorAndItsPickIsStored) {
    struct Case {
        const char* how;
        std::function<void(QComboBox*)> open;
    };
    const Case cases[] = {
        {"Alt+Down", [](QComboBox* box) { QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier); }},
        {"F4", [](QComboBox* box) { QTest::keyClick(box, Qt::Key_F4); }},
        {"a click on its arrow",
         [](QComboBox* box) {
             QStyleOptionComboBox option;
             option.initFrom(box);
             option.editable = true;
             const QRect arrow =
                 box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
             QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Grid grid;
        ASSERT_TRUE(test::showActive(&grid.view));
        grid.view.setCurrentIndex(grid.model.index(1, grid.model.modelColumn("Kind")));
        QTest::keyClick(&grid.view, Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(open_edits::editorOf(&grid.view));
        ASSERT_TRUE(box);
        // Opened, closed by Escape, opened again: the editor stays open with its value.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            c.open(box);
            ASSERT_TRUE(test::waitForPosted());
            QWidget* list = QApplication::activePopupWidget();
            ASSERT_TRUE(list && list->isVisible());
            EXPECT_EQ(list->parentWidget(), box);
            EXPECT_EQ(box->view()->currentIndex().row(), 1); // at the cell's value
            EXPECT_EQ(open_edits::editorOf(&grid.view), box);
            if (key == Qt::Key_Return)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_TRUE(test::waitFor([] { return !QApplication::activePopupWidget(); }));
            EXPECT_EQ(open_edits::editorOf(&grid.view), box);
            EXPECT_TRUE(box->hasFocus());
        }
        EXPECT_EQ(box->currentText(), "c");
        EXPECT_EQ(grid.column("Kind"), (QStringList{"a", "b", ""}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(grid.column("Kind"), (QStringList{"a", "c", ""}));
        EXPECT_EQ(QApplication::focusWidget(), &grid.view);
    }
}

namespace {

// Sends text to the focus widget as keys that type it, one character a key (a character no key of QTest names), as
// X delivers a key whose symbol the keyboard's map was given for it: a full-width digit comes as the digit's key with
// the full-width text, any other character as an unknown key with its text.
void typeText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const auto key = u >= u'０' && u <= u'９' ? Qt::Key(Qt::Key_0 + (u - u'０')) : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

} // namespace

// Digits, the point and the minus in full-width forms, as a Chinese input method types them in its full-width mode,
// are the number they stand for in a number cell: typed as keys on the grid, or committed by the input method into
// the editor.
TEST(GridKeys, FullWidthDigitsAreTheNumberTheyStandFor) {
    struct Case {
        const char* field;
        QString typed;
        bool inputMethod; // committed by the input method, else typed as keys
        QString cell;     // afterwards
        bool f2 = true;   // the input method's text goes into an editor opened with F2, else onto the cell
    };
    const Case cases[] = {
        {"Score", "８５．５", false, "85.5"}, {"Score", "９０", true, "90"}, {"Score", "７", true, "7", false},
        {"Count", "－３", false, "-3"},       {"Count", "＋７", true, "1"}, // the cell takes no plus: its value stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Grid grid;
        grid.view.setCurrentIndex(grid.model.index(0, grid.model.modelColumn(c.field)));
        test::typeEntriesIntoGrid(&grid.view, {});
        if (c.inputMethod) {
            if (c.f2)
                QTest::keyClick(&grid.view, Qt::Key_F2);
            QInputMethodEvent commit;
            commit.setCommitString(c.typed);
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        } else {
            typeText(c.typed);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(grid.column(c.field).front(), c.cell);
    }
}

// An editor is judged by its text: left with the text it opened with, it hands nothing over, however it is left and
// whatever keys passed in between (none, a key typed and deleted, a key undone, the same value pasted or picked). The
// row has no change, and a stored value the editor would not take as typed (a number written 1e-05) stays. Meanwhile
// the grid holds a typed value exactly while the text differs, and the window hears of each turn.
TEST(GridKeys, AnEditorLeftWithTheTextItOpenedWithChangesNothing) {
    struct Way {
        const char* how;
        QList<test::GridEntry> keys; // typed on the grid's current cell
        std::function<void()> then;  // on the open editor afterwards
    };
    const auto focus = [] { return QApplication::focusWidget(); };
    const Way ways[] = {
        {"opened with F2", {{"", Qt::Key_F2}}, {}},
        {"a key typed and deleted", {{"", Qt::Key_F2}, {"", Qt::Key_End}, {"1", Qt::Key_Backspace}}, {}},
        {"a key undone",
         {},
         [&] {
             QTest::keyClick(focus(), Qt::Key_7);
             QTest::keyClick(focus(), Qt::Key_Z, Qt::ControlModifier);
         }},
        {"the same value pasted",
         {{"", Qt::Key_F2}},
         [&] {
             QApplication::clipboard()->setText(open_edits::lineOf(focus())->text());
             QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(focus(), Qt::Key_V, Qt::ControlModifier);
         }},
    };
    for (const Way& way : ways)
        for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Tab})
            for (const char* field : {"Score", "Count", "Kind", "Note"}) {
                SCOPED_TRACE(std::string(field) + ", " + way.how + ", left by " + std::to_string(leave));
                Grid grid;
                grid.set.setValue(0, grid.set.columnIndex("Score"), 0.00001);
                grid.set.setValue(0, grid.set.columnIndex("Note"), "abc"); // a paste of it is not cut
                grid.set.MergeChangeLog();
                bool shownTyped = false; // what the window last showed
                QObject context;
                open_edits::watchTyping(&grid.view, &context, [&] { shownTyped = open_edits::typedValue(&grid.view); });
                const QStringList before = grid.column(field);
                grid.view.setCurrentIndex(grid.model.index(0, grid.model.modelColumn(field)));
                test::typeEntriesIntoGrid(&grid.view, way.keys);
                if (way.then)
                    way.then();
                ASSERT_NE(GridEnterKeys::openEditor(&grid.view), nullptr);
                EXPECT_FALSE(open_edits::typedValue(&grid.view));
                EXPECT_FALSE(shownTyped);
                QTest::keyClick(focus(), leave);
                // Tab opens the next cell's editor.
                if (leave == Qt::Key_Tab)
                    QTest::keyClick(focus(), Qt::Key_Escape);
                EXPECT_EQ(GridEnterKeys::openEditor(&grid.view), nullptr);
                EXPECT_EQ(grid.column(field), before);
                EXPECT_EQ(grid.set.ChangeCount(), 0);
            }
}

// The same value picked from a pick list's list leaves no change; another value picked is typed, and taking it back
// by picking the first again is none.
TEST(GridKeys, APickListPickedBackToItsValueChangesNothing) {
    Grid grid;
    grid.set.MergeChangeLog();
    QObject context;
    open_edits::watchTyping(&grid.view, &context, [] {});
    grid.view.setCurrentIndex(grid.model.index(1, grid.model.modelColumn("Kind")));
    test::typeEntriesIntoGrid(&grid.view, {{"", Qt::Key_F2}});
    auto* box = qobject_cast<QComboBox*>(open_edits::editorOf(&grid.view));
    ASSERT_TRUE(box);
    for (const auto& [pick, typed] : {std::pair{"c", true}, std::pair{"b", false}}) {
        box->setCurrentIndex(box->findText(pick));
        emit box->activated(box->currentIndex());
        EXPECT_EQ(open_edits::typedValue(&grid.view), typed) << pick;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid.column("Kind"), (QStringList{"a", "b", ""}));
    EXPECT_EQ(grid.set.ChangeCount(), 0);
}

// A pick list's list is at least as wide as its longest item, however narrow its column and with its scroll bar
// beside the items: no item shows cut.
TEST(GridKeys, APickListsListShowsItsLongestItemWhole) {
    Grid grid;
    QStringList nations(20, QStringLiteral("汉族"));
    nations << QStringLiteral("维吾尔族") << QStringLiteral("鄂温克族自治旗");
    grid.model.setPickList("Kind", nations);
    grid.model.setColumnWidth("Kind", 30);
    grid.view.setCurrentIndex(grid.model.index(0, grid.model.modelColumn("Kind")));
    test::typeEntriesIntoGrid(&grid.view, {{"", Qt::Key_F2}});
    auto* box = qobject_cast<QComboBox*>(open_edits::editorOf(&grid.view));
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_F4);
    ASSERT_TRUE(test::waitFor([] { return QApplication::activePopupWidget(); }));
    QAbstractItemView* list = box->view();
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(nations.last()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}
