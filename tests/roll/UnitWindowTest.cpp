#include "common/core/OpenEditors.h"
#include "roll/DGrdInfo.h"
#include "roll/LClsInfo.h"
#include "roll/LTopNode.h"
#include "roll/UnitImages.h"
#include "tests/roll/UnitSetFixture.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>

using namespace rolltest;

namespace {
class UnitWindow : public UnitSetTest {
protected:
    bool enabled(const char* control) {
        if (auto* button = w->findChild<QToolButton*>(control))
            return button->isEnabled();
        auto* action = w->findChild<QAction*>(control);
        EXPECT_TRUE(action) << control;
        return action && action->isEnabled();
    }
    QLineEdit* editor() { return list->findChild<QLineEdit*>(); }
    int listImage(int row) { return list->item(row)->data(kImageIndexRole).toInt(); }
};
} // namespace

// The window opens on the top node with its schools; the tree and the list show each kind by its image.
TEST_F(UnitWindow, OpensOnTheTopNode) {
    open();
    EXPECT_EQ(w->windowTitle(), "班级机构设置");
    EXPECT_EQ(LUnitSetF, w.get());
    EXPECT_EQ(tree->currentItem(), node("01"));
    EXPECT_TRUE(node("01")->isExpanded());
    EXPECT_EQ(captions(), QStringList({"第一中学", "实验小学"}));
    EXPECT_EQ(listImage(0), 3);
    const struct {
        const char* code;
        int image;
    } images[] = {{"01", 0}, {"010", 4}, {"0100", 1}, {"01000", 2}};
    for (const auto& i : images)
        EXPECT_EQ(itemImageIndex(node(i.code)), i.image) << i.code;
    select("010");
    EXPECT_EQ(listImage(0), 0);
    select("0100");
    EXPECT_EQ(listImage(0), 1);
    select("01000");
    EXPECT_EQ(captions(), QStringList({"没有分类或班级！"}));
    EXPECT_EQ(listImage(0), kUnitListPlaceholderImage);

    QStatusTipEvent hint("删除所选项目");
    QApplication::sendEvent(w->findChild<QToolButton*>("ToolButton5"), &hint);
    EXPECT_EQ(w->statusText(), "删除所选项目");
    EXPECT_EQ(w->findChild<QToolButton*>("ToolButton5")->toolTip(), "删除所选项目");
}

// The creation commands and the popup's delete item stay disabled whatever is selected; the rest stay enabled.
TEST_F(UnitWindow, EnabledStatesForEveryKindOfNode) {
    open();
    for (const char* code : {"01", "010", "0100", "01000"}) {
        SCOPED_TRACE(code);
        select(code);
        list->setCurrentRow(0);
        for (const char* off : {"ToolButton3", "ToolButton4", "K1", "C1", "D1"})
            EXPECT_FALSE(enabled(off)) << off;
        for (const char* on : {"ToolButton1", "ToolButton5", "ToolButton13", "ToolButton9", "ToolButton11",
                               "ToolButton7", "ToolButton8", "N1", "I1", "N6", "N5"})
            EXPECT_TRUE(enabled(on)) << on;
    }
    QStringList popup;
    for (QAction* a : w->findChild<QMenu*>("PopupMenu1")->actions())
        popup << (a->isSeparator() ? "-"
                                   : a->text() + (a->shortcut().isEmpty() ? "" : "\t" + a->shortcut().toString()));
    EXPECT_EQ(popup, QStringList({"上一级\tCtrl+Up", "-", "新建分类(&T)\tIns", "新建班级(&C)\tCtrl+Ins", "-",
                                  "删除(&D)\tDel", "-", "教委属性(&F)", "年级属性(&G)", "班级属性(&I)"}));
}

// Double-click and Enter descend into a school or a category and open a class; "上一级" climbs back; the
// placeholder opens, renames and deletes nothing.
TEST_F(UnitWindow, Navigation) {
    open();
    pick("第一中学");
    w->ListView1DblClick();
    EXPECT_EQ(tree->currentItem(), node("010"));
    EXPECT_TRUE(node("010")->isExpanded());
    EXPECT_EQ(captions(), QStringList({"初一年级"}));
    pick("初一年级");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(tree->currentItem(), node("0100"));

    QString opened;
    onNextDialog<TLClsInfoF>([&](TLClsInfoF* dialog) { opened = dialog->windowTitle(); });
    pick("初一(2)班");
    w->ListView1DblClick();
    EXPECT_EQ(opened, "班级属性 -- 初一(2)班");

    w->ToolButton11Click();
    EXPECT_EQ(tree->currentItem(), node("010"));
    w->ToolButton11Click();
    w->ToolButton11Click();
    EXPECT_EQ(tree->currentItem(), node("01"));

    select("01000");
    list->setCurrentRow(0);
    dialog_script::clear();
    w->ListView1DblClick();
    w->FormKeyUp();
    w->ToolButton5Click();
    w->ToolButton9Click();
    EXPECT_FALSE(editor());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_EQ(tree->currentItem(), node("01000"));
}

// F2 opens the editor; while it is open Del belongs to the editor and "上一级" does nothing; Enter renames the
// unit in the table, the tree and the list.
TEST_F(UnitWindow, RenameInPlace) {
    open();
    select("0100");
    pick("初一(1)班");
    QTest::keyClick(w.get(), Qt::Key_F2);
    QLineEdit* edit = editor();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(w->findChild<QAction*>("D1")->shortcut().isEmpty());
    w->ToolButton11Click();
    EXPECT_EQ(tree->currentItem(), node("0100"));
    edit->setText("初一'(5)班");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(edit)); // the editor hands its text on once the key is through
    EXPECT_EQ(db::scalar(data, "SELECT UnitCode_c FROM XClassStru WHERE ID=:i", {{"i", d.classA1}}).toString(),
              "初一'(5)班");
    EXPECT_EQ(node("01000")->text(0), "初一'(5)班");
    EXPECT_EQ(captions(), QStringList({"初一'(5)班", "初一(2)班"}));
    EXPECT_EQ(w->findChild<QAction*>("D1")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    // The item is laid out for its new name at once: the whole name fits, not just an ellipsis.
    EXPECT_GE(list->visualItemRect(item("初一'(5)班")).width(), list->fontMetrics().horizontalAdvance("初一'(5)班"));
}

// Refused names keep the caption and write nothing: an empty name silently, a name of a shown sibling (the
// unchanged name too) with the message of the unit's kind. Siblings under another node do not count.
TEST_F(UnitWindow, RenameRefusals) {
    const struct {
        const char* node;
        const char* item;
        const char* text;
        const char* message; // "" for none
        const char* stored;
    } cases[] = {
        {"0100", "初一(1)班", "", "", "初一(1)班"},
        {"0100", "初一(1)班", "初一(2)班", "此班级已经存在！", "初一(1)班"},
        {"0100", "初一(1)班", "初一(1)班", "此班级已经存在！", "初一(1)班"},
        {"010", "初一年级", "初一年级", "此班级分类已经存在！", "初一年级"},
        {"011", "一年级", "初一年级", "", "初一年级"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 -> %2").arg(c.item, c.text).toStdString());
        select(c.node);
        QListWidgetItem* it = item(c.item);
        const int id = nodeInfo(it)->ID;
        dialog_script::clear();
        w->ListView1Edited(it, c.text);
        ASSERT_TRUE(test::waitForPosted()); // a message comes once the editor's commit is over
        EXPECT_EQ(dialog_script::lastText(), c.message);
        EXPECT_EQ(it->text(), c.stored);
        EXPECT_EQ(db::scalar(data, "SELECT UnitCode_c FROM XClassStru WHERE ID=:i", {{"i", id}}).toString(), c.stored);
    }
}

// The top-unit command shows the top node's code, read-only, and its name, and writes the name it returns.
TEST_F(UnitWindow, TopUnitName) {
    open();
    select("010");
    onNextDialog<TLTopNodeF>([](TLTopNodeF* dialog) {
        auto* code = dialog->findChild<QLineEdit*>("Edit1");
        EXPECT_EQ(code->text(), "01");
        EXPECT_TRUE(code->isReadOnly());
        EXPECT_EQ(dialog->name(), "示范区教育局");
        dialog->findChild<QLineEdit*>("Edit2")->setText("新区教育局");
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    w->ToolButton1Click();
    EXPECT_EQ(unitCodes(data).first(), "01:");
    EXPECT_EQ(db::scalar(data, "SELECT UnitCode_c FROM XClassStru WHERE ID=:i", {{"i", d.topId}}).toString(),
              "新区教育局");
    EXPECT_EQ(node("01")->text(0), "新区教育局");

    onNextDialog<TLTopNodeF>([](TLTopNodeF* dialog) { dialog->findChild<QLineEdit*>("Edit2")->setText("旧名"); });
    w->ToolButton1Click(); // closed without OK
    EXPECT_EQ(node("01")->text(0), "新区教育局");
}

// Grade properties need rules or classes below the grade; without rules of its own the dialog shows those of
// its first class.
TEST_F(UnitWindow, GradePropertiesNeedRulesOrClasses) {
    test::insertUnit(data, "0101", "010", "初三年级", 3, 0);
    test::insertUnit(data, "01010", "0101", "初三(1)班", 4, 2);
    open();
    select("010");
    pick("初三年级");
    w->ToolButton13Click();
    EXPECT_EQ(dialog_script::lastText(), "您所选择的结点没有设置属性且没有下属班级！请先新建下属班级再设置。");

    QStringList shownRules;
    onNextDialog<TDGrdInfoF>([&](TDGrdInfoF* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "年级属性 -- 初一年级");
        for (const NumberRule& r : dialog->listedRules())
            shownRules << r.name;
    });
    pick("初一年级");
    w->ToolButton13Click();
    EXPECT_EQ(shownRules, QStringList({"学校代码", "开班时间", "顺序号"}));
}

// A name typed and left in its editor, without Enter, is the clerk's: 上一级, by Ctrl+Up or by its button, renames the
// unit before it goes up.
TEST_F(UnitWindow, ANameLeftInItsEditorIsRenamedBeforeGoingUp) {
    open();
    for (const auto& [byKey, name] : {std::pair{true, "初一(5)班"}, {false, "初一(6)班"}}) {
        SCOPED_TRACE(name);
        select("0100");
        list->setCurrentItem(list->item(0));
        QTest::keyClick(w.get(), Qt::Key_F2);
        auto* edit = qobject_cast<QLineEdit*>(open_edits::editorOf(list));
        ASSERT_TRUE(edit);
        edit->selectAll();
        edit->insert(QString::fromUtf8(name)); // as typed through an input method
        if (byKey)
            QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
        else
            QTest::mouseClick(w->findChild<QToolButton*>("ToolButton11"), Qt::LeftButton);
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(db::scalar(data, "SELECT UnitCode_c FROM XClassStru WHERE ID=:i", {{"i", d.classA1}}).toString(),
                  QString::fromUtf8(name));
        EXPECT_EQ(tree->currentItem(), node("010"));
    }
}
