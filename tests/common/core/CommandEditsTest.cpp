#include "common/core/CommandEdits.h"
#include "common/core/OpenEditors.h"
#include "tests/support/CommandProbe.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

// A value the clerk left in a cell's editor reaches the rows before any command of the window runs, however it is
// started, and before the window closes; a value the cell's check refuses stops the command.

namespace {

// The cell's check: "x" is refused. Each value it is given is counted.
class Check : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static inline int checked = 0;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        ++checked;
        if (static_cast<QLineEdit*>(editor)->text() == "x")
            return open_edits::refuseHandedValue();
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Types text into the editor of the grid's first cell and leaves it there.
void leaveInCell(QTableWidget* grid, const QString& text) {
    grid->setCurrentCell(0, 0);
    grid->setFocus();
    grid->edit(grid->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(open_edits::editorOf(grid));
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

// A window with one editable cell and commands of each kind; each command notes what the cell held when it ran.
class Window : public QDialog {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        grid = new QTableWidget(1, 1, this);
        grid->setItem(0, 0, new QTableWidgetItem("1"));
        grid->setItemDelegate(new Check(grid));
        ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        undo = new QToolButton(this);
        tool = new QToolButton(this);
        auto* print = new QAction(QStringLiteral("打印"), this);
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        tool->setDefaultAction(print);
        menu = new QMenu(this);
        menu->addAction(QStringLiteral("排序"));
        list = new QListWidget(this);
        list->addItems({QStringLiteral("一班"), QStringLiteral("二班")});
        list->setCurrentRow(0);
        tabs = new QTabBar(this);
        tabs->addTab(QStringLiteral("第一页"));
        tabs->addTab(QStringLiteral("第二页"));
        for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(ok), static_cast<QWidget*>(undo),
                           static_cast<QWidget*>(tool), static_cast<QWidget*>(list), static_cast<QWidget*>(tabs)})
            layout->addWidget(w);
        addAction(print);
        open_edits::dropsOpenEdits(undo);
        connect(ok, &QPushButton::clicked, this, [this] { ran("ok"); });
        connect(undo, &QToolButton::clicked, this, [this] { ran("undo"); });
        connect(print, &QAction::triggered, this, [this] { ran("print"); });
        connect(list, &QListWidget::currentRowChanged, this, [this] { ran("list"); });
        connect(tabs, &QTabBar::currentChanged, this, [this] { ran("tab"); });
    }
    void leave(const QString& text) { leaveInCell(grid, text); }
    void ran(const char* command) { log << QString(command) + ":" + grid->item(0, 0)->text(); }

    QTableWidget* grid;
    QPushButton* ok;
    QToolButton* undo;
    QToolButton* tool;
    QMenu* menu;
    QListWidget* list;
    QTabBar* tabs;
    QStringList log;

protected:
    void closeEvent(QCloseEvent* event) override {
        ran("close");
        QDialog::closeEvent(event);
    }
};

struct Start {
    const char* how;
    std::function<void(Window&)> fire;
    const char* command; // what ran, noted in the log
};

const Start kStarts[] = {
    // A push button takes the focus on its press: the editor hands its value over as the focus leaves it.
    {"确定 clicked", [](Window& w) { QTest::mouseClick(w.ok, Qt::LeftButton); }, "ok"},
    {"确定 by Alt+O", [](Window&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier); }, "ok"},
    {"tool button clicked", [](Window& w) { QTest::mouseClick(w.tool, Qt::LeftButton); }, "print"},
    {"action by Ctrl+P", [](Window&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier); },
     "print"},
    {"window closed", [](Window& w) { w.close(); }, "close"},
    {"menu opened", [](Window& w) { w.menu->popup(w.mapToGlobal(QPoint(5, 5))); }, nullptr},
    // Another list takes the focus on its press too; a tab does not.
    {"list clicked",
     [](Window& w) {
         QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.list->visualItemRect(w.list->item(1)).center());
     },
     "list"},
    {"tab clicked", [](Window& w) { QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(1).center()); },
     "tab"},
};

} // namespace

TEST(CommandEdits, AValueLeftInAnEditorReachesTheRowsBeforeAnyCommand) {
    int run = 0;
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.how);
        Window w;
        ASSERT_TRUE(test::showActive(&w));
        const QString value = QString::number(70 + run++);
        w.leave(value);
        start.fire(w);
        ASSERT_TRUE(test::waitFor([&] { return start.command ? !w.log.isEmpty() : w.menu->isVisible(); }));
        EXPECT_EQ(open_edits::editorOf(w.grid), nullptr);
        EXPECT_EQ(w.grid->item(0, 0)->text(), value);
        if (start.command) {
            EXPECT_EQ(w.log.value(0), QString(start.command) + ":" + value);
        }
        w.menu->close();
    }
}

// A refused value stops the command, also one whose click took the focus from the editor first; the window stays,
// the focus back in the grid. An undo command is left the editor to drop.
TEST(CommandEdits, ARefusedValueStopsTheCommandAndUndoKeepsTheEditor) {
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.how);
        Window w;
        ASSERT_TRUE(test::showActive(&w));
        w.leave("x");
        start.fire(w);
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_FALSE(w.ok->isDown()); // no click of 确定 on its way
        EXPECT_TRUE(w.log.isEmpty()) << w.log.join(',').toStdString();
        EXPECT_FALSE(w.menu->isVisible());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.grid->item(0, 0)->text(), "1");
        EXPECT_EQ(w.list->currentRow(), 0);
        EXPECT_EQ(w.tabs->currentIndex(), 0);
        if (start.command) { // a menu has the keyboard while it is open
            EXPECT_EQ(QApplication::focusWidget(), w.grid);
        }
    }
    Window w;
    w.show();
    w.leave("5");
    QTest::mouseClick(w.undo, Qt::LeftButton);
    EXPECT_EQ(w.log, QStringList{"undo:1"});
    EXPECT_NE(open_edits::editorOf(w.grid), nullptr);
}

namespace {

// A dialog of one checked cell ("1") with 确定, 取消 and a button box's Cancel.
struct CheckedDialog : QDialog {
    CheckedDialog() {
        grid->setItem(0, 0, new QTableWidgetItem("1"));
        grid->setItemDelegate(new Check(grid));
        cancel->setObjectName("cancel");
        auto* layout = new QVBoxLayout(this);
        for (QWidget* widget : std::initializer_list<QWidget*>{grid, ok, cancel, box})
            layout->addWidget(widget);
        QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QTableWidget* grid = new QTableWidget(1, 1, this);
    QPushButton* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    QPushButton* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    QDialogButtonBox* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
};

// Where the window system's mouse meets the dialog's 取消 in its window: on the button, or above it, off it.
QPoint atCancel(QDialog& dialog, bool offIt) {
    const auto* cancel = dialog.findChild<QPushButton*>("cancel");
    const QPoint at(cancel->width() / 2, offIt ? -cancel->height() : cancel->height() / 2);
    return cancel->mapTo(&dialog, at);
}

} // namespace

// A cancel drops the value left in an editor, unchecked, and closes its window at the first press: the window's
// "取消" clicked or by its Alt+letter, a button box's Cancel, and the window's × where it has a cancel. Escape drops
// the editor's value and leaves the window; the next Escape cancels.
TEST(CommandEdits, ACancelDropsTheValueLeftInAnEditorUnchecked) {
    struct Cancel {
        const char* how;
        std::function<void(QDialog&)> fire;
    };
    const Cancel kCancels[] = {
        {"取消 clicked", [](QDialog& w) { QTest::mouseClick(w.findChild<QPushButton*>("cancel"), Qt::LeftButton); }},
        {"取消 clicked through the window",
         [](QDialog& w) {
             const QPoint at = atCancel(w, false);
             QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, at);
         }},
        {"取消 by Alt+C", [](QDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier); }},
        {"the button box's Cancel clicked",
         [](QDialog& w) {
             QTest::mouseClick(w.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
        {"×", [](QDialog& w) { w.close(); }},
        {"Escape twice",
         [](QDialog& w) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(w.isVisible());
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const Cancel& cancel : kCancels)
        for (const char* typed : {"x", "5"}) {
            SCOPED_TRACE(std::string(cancel.how) + ", " + typed);
            CheckedDialog w;
            ASSERT_TRUE(test::showActive(&w));
            leaveInCell(w.grid, typed);
            ASSERT_NE(open_edits::editorOf(w.grid), nullptr);
            Check::checked = 0;
            cancel.fire(w);
            EXPECT_TRUE(test::waitFor([&] { return !w.isVisible(); })); // a button's Alt+letter clicks it shortly
            EXPECT_EQ(w.result(), QDialog::Rejected);
            EXPECT_EQ(Check::checked, 0);
            EXPECT_EQ(w.grid->item(0, 0)->text(), "1");
        }
}

// A press on 取消 let go off the button cancels nothing and drops nothing: the value typed stays in its editor,
// unchecked, and the editor has the focus back; 确定 clicked afterwards takes the value through the cell's check. The
// press and its release are sent to the button, or through the dialog's window as the window system sends them.
TEST(CommandEdits, ACancelPressLetGoOffTheButtonKeepsTheValue) {
    for (const bool throughWindow : {false, true})
        for (const char* typed : {"x", "5"}) {
            SCOPED_TRACE(std::string(typed) + (throughWindow ? " through the window" : " to the button"));
            CheckedDialog w;
            ASSERT_TRUE(test::showActive(&w));
            leaveInCell(w.grid, typed);
            Check::checked = 0;
            if (throughWindow) {
                QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, atCancel(w, false));
                QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, atCancel(w, true));
            } else {
                QTest::mousePress(w.cancel, Qt::LeftButton);
                QTest::mouseRelease(w.cancel, Qt::LeftButton, {}, QPoint(w.cancel->width() / 2, -w.cancel->height()));
            }
            ASSERT_TRUE(test::waitForPosted());
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(Check::checked, 0);
            auto* editor = qobject_cast<QLineEdit*>(open_edits::editorOf(w.grid));
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->text(), typed);
            EXPECT_TRUE(editor->hasFocus());
            if (QString(typed) == "5") {
                QTest::mouseClick(w.ok, Qt::LeftButton);
                EXPECT_TRUE(test::waitFor([&] { return !w.isVisible(); }));
                EXPECT_EQ(w.result(), QDialog::Accepted);
                EXPECT_EQ(Check::checked, 1);
                EXPECT_EQ(w.grid->item(0, 0)->text(), "5");
            }
        }
}
