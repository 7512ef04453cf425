#include "common/codes/LCodes.h"
#include "common/codes/LIptBox.h"
#include "common/core/ClassTree.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"
#include "rollkeep/base/LDataCfg.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/LStateCfg.h"
#include "rollkeep/base/StudentNumbers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// What the input box showed, and the script that answers it.
struct InputBoxSeen {
    QString caption;
    QString text;
    test::ModalScript script;
};

// Answers the next input box: types the text (unless null) and confirms, or cancels.
[[nodiscard]] std::unique_ptr<InputBoxSeen> answerInputBox(const QString& text, bool confirm = true) {
    auto seen = std::make_unique<InputBoxSeen>();
    seen->script.then("TLIptBoxF", [seen = seen.get(), text, confirm](QWidget* window) {
        auto* box = static_cast<TLIptBoxF*>(window);
        EXPECT_EQ(box, LIptBoxF);
        auto* edit = box->findChild<QLineEdit*>("Edit1");
        seen->caption = box->windowTitle();
        seen->text = edit->text();
        if (!text.isNull())
            edit->setText(text);
        if (confirm)
            QTest::mouseClick(box->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        else
            box->reject();
    });
    return seen;
}

int count(const QSqlDatabase& data, const QString& sql, const QVariantMap& params = {}) {
    return db::scalar(data, sql, params).toInt();
}

QStringList valuesOf(const QSqlDatabase& data, const QString& codeClass) {
    QStringList values;
    QSqlQuery q = db::run(data,
                          "SELECT CodeValue FROM XCodeData WHERE CodeTypeName=:c AND CodeValue<>'#Keep Kind#' "
                          "ORDER BY ID",
                          {{"c", codeClass}});
    while (q.next())
        values << q.value(0).toString();
    return values;
}

struct CodesWindow {
    test::TestInstall t;
    std::unique_ptr<rollkeep::TLDmlF> dml = t.createDml();
    TLCodesF w;
    QTreeWidget* list = w.findChild<QTreeWidget*>("ListView1");
    QTableView* grid = w.findChild<QTableView*>("DBGrid1");

    QTreeWidgetItem* classItem(const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    void selectClass(const QString& name) { list->setCurrentItem(classItem(name)); }
    void selectValue(const QString& value) {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (!grid->isColumnHidden(c) && grid->model()->index(r, c).data().toString() == value)
                    grid->setCurrentIndex(grid->model()->index(r, c));
    }
    QStringList gridValues() {
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    values << grid->model()->index(r, c).data().toString();
        return values;
    }
    void click(const char* button) { QTest::mouseClick(w.findChild<QToolButton*>(button), Qt::LeftButton); }
};
} // namespace

TEST(CodeTables, ClassesAreCreatedRenamedAndDeletedByName) {
    CodesWindow f;
    const QSqlDatabase data = f.t.data();
    const int shipped = count(data, "SELECT COUNT(*) FROM XCodeData WHERE CodeValue='#Keep Kind#'");
    ASSERT_EQ(f.list->topLevelItemCount(), shipped);
    EXPECT_EQ(f.list->topLevelItem(0)->text(0), "学生状态");
    EXPECT_TRUE(f.list->topLevelItem(0)->isSelected());
    EXPECT_EQ(f.w.CurrentClass, "学生状态");
    EXPECT_EQ(f.w.statusText(), QString("共有 [%1] 个代码类。 代码类 [学生状态] 有 [13] 个子代码。").arg(shipped));
    EXPECT_FALSE(f.list->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    f.w.PopupMenu2Popup();
    EXPECT_FALSE(f.w.findChild<QAction*>("MenuItem3")->isEnabled());

    // A new class named so that a quoted statement would touch every row.
    const QString sly = "a' or 'a'='a";
    auto seen = answerInputBox(sly);
    f.click("BitBtn1");
    EXPECT_EQ(seen->caption, "新代码类");
    EXPECT_EQ(seen->text, "新代码类");
    EXPECT_EQ(count(data,
                    "SELECT COUNT(*) FROM XCodeData WHERE CodeTypeName=:c AND CodeKind=1 AND "
                    "CodeValue='#Keep Kind#'",
                    {{"c", sly}}),
              1);
    ASSERT_TRUE(f.classItem(sly));
    EXPECT_TRUE(f.classItem(sly)->isSelected());
    EXPECT_EQ(itemImageIndex(f.classItem(sly)), 1);
    EXPECT_TRUE(f.classItem(sly)->flags() & Qt::ItemIsEditable);

    // The same name again is refused.
    seen = answerInputBox(sly);
    f.click("BitBtn1");
    EXPECT_EQ(dialog_script::lastText(), "此代码类已存在，不能加同名称的代码类！");
    EXPECT_EQ(f.list->findItems(sly, Qt::MatchExactly).size(), 1);

    // A value in the new class, then a rename carries header and value along.
    seen = answerInputBox("甲");
    f.click("BitBtn2");
    f.classItem(sly)->setText(0, "民族"); // a name that exists: refused, caption back
    ASSERT_TRUE(test::waitForPosted());   // the message comes once the edit's commit is over
    EXPECT_EQ(dialog_script::lastText(), "代码类已经存在，不能修改！");
    EXPECT_TRUE(f.classItem(sly));
    const QString renamed = "b' or '1'='1";
    f.classItem(sly)->setText(0, renamed);
    EXPECT_EQ(valuesOf(data, renamed), QStringList{"甲"});
    EXPECT_EQ(count(data, "SELECT COUNT(*) FROM XCodeData WHERE CodeTypeName=:c", {{"c", sly}}), 0);
    EXPECT_EQ(f.w.CurrentClass, renamed);

    // Deleting it after the question removes exactly its rows.
    const int before = count(data, "SELECT COUNT(*) FROM XCodeData");
    f.selectClass(renamed);
    f.w.PopupMenu2Popup();
    QAction* deleteClass = f.w.findChild<QAction*>("MenuItem3");
    ASSERT_TRUE(deleteClass->isEnabled());
    dialog_script::pushAnswer(QMessageBox::No);
    deleteClass->trigger();
    EXPECT_EQ(count(data, "SELECT COUNT(*) FROM XCodeData"), before);
    dialog_script::pushAnswer(QMessageBox::Yes);
    deleteClass->trigger();
    EXPECT_EQ(dialog_script::shownBoxes().last().text, "真的要删除此代码类及其所有代码数据吗？");
    EXPECT_EQ(dialog_script::shownBoxes().last().icon, MsgIcon::Question);
    EXPECT_EQ(count(data, "SELECT COUNT(*) FROM XCodeData"), before - 2);
    EXPECT_FALSE(f.classItem(renamed));
    EXPECT_FALSE(f.w.findChild<QToolButton*>("BitBtn2")->isEnabled());
    // Header and status line no longer name or count the deleted class.
    EXPECT_TRUE(f.w.CurrentClass.isEmpty());
    EXPECT_TRUE(f.w.findChild<QLabel*>("Panel2")->text().trimmed().isEmpty());
    EXPECT_EQ(f.w.statusText(), QString("共有 [%1] 个代码类。 代码类 [] 有 [0] 个子代码。").arg(shipped));
    EXPECT_TRUE(f.gridValues().isEmpty());
}

TEST(CodeTables, ValuesAreAddedChangedAndDeletedWithoutDuplicates) {
    CodesWindow f;
    const QSqlDatabase data = f.t.data();
    f.selectClass("性别");
    EXPECT_EQ(f.w.findChild<QLabel*>("Panel2")->text(), " 性别代码");
    EXPECT_EQ(f.gridValues(), QStringList({"男", "女"}));

    auto seen = answerInputBox("男");
    f.click("BitBtn2");
    EXPECT_EQ(seen->caption, "增加代码");
    EXPECT_EQ(seen->text, "新性别");
    EXPECT_EQ(dialog_script::lastText(), "此代码已存在，不能加同样值的代码！");
    seen = answerInputBox("未知");
    f.click("BitBtn2");
    EXPECT_EQ(valuesOf(data, "性别"), QStringList({"男", "女", "未知"}));
    EXPECT_EQ(f.gridValues(), QStringList({"男", "女", "未知"}));
    EXPECT_TRUE(f.w.statusText().endsWith("有 [3] 个子代码。"));

    // Change: to a value the class holds is refused, to its own text does nothing, otherwise written.
    f.selectValue("未知");
    dialog_script::clear();
    seen = answerInputBox("女");
    f.click("BitBtn4");
    EXPECT_EQ(seen->text, "未知");
    EXPECT_EQ(dialog_script::lastText(), "此代码已存在，不能修改为另一个同样值的代码！");
    dialog_script::clear();
    seen = answerInputBox(QString());
    f.click("BitBtn4");
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    seen = answerInputBox("不详");
    f.click("BitBtn4");
    EXPECT_EQ(valuesOf(data, "性别"), QStringList({"男", "女", "不详"}));

    // A double click on a cell changes the value too; the input box can be cancelled.
    f.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.w));
    const QRect cell = f.grid->visualRect(f.grid->currentIndex());
    seen = answerInputBox("x", false);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(seen->caption, "修改代码");
    EXPECT_EQ(valuesOf(data, "性别"), QStringList({"男", "女", "不详"}));
    const QPoint belowRows(cell.center().x(), f.grid->viewport()->height() - 2);
    seen = answerInputBox("x", false);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, belowRows);
    QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, belowRows);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_TRUE(seen->caption.isEmpty());
    seen->script.cancel(); // no box came up

    // Insert in the grid adds a value.
    f.grid->setFocus();
    seen = answerInputBox("x", false);
    QTest::keyClick(f.grid, Qt::Key_Insert);
    EXPECT_EQ(seen->caption, "增加代码");

    // Delete key in the grid: the question, then the row goes.
    f.selectValue("不详");
    f.grid->setFocus();
    dialog_script::pushAnswer(QMessageBox::No);
    QTest::keyClick(f.grid, Qt::Key_Delete);
    EXPECT_EQ(dialog_script::shownBoxes().last().text, "真的要删除这个代码吗？");
    EXPECT_EQ(valuesOf(data, "性别").size(), 3);
    dialog_script::pushAnswer(QMessageBox::Yes);
    QTest::keyClick(f.grid, Qt::Key_Delete);
    EXPECT_EQ(valuesOf(data, "性别"), QStringList({"男", "女"}));
    EXPECT_EQ(f.gridValues(), QStringList({"男", "女"}));
}

// The duplicate checks compare without regard to the case of Latin letters.
TEST(CodeTables, DuplicateValuesDifferingOnlyInLetterCaseAreRefused) {
    CodesWindow f;
    const QSqlDatabase data = f.t.data();
    f.selectClass("民族");
    auto first = answerInputBox("Other");
    f.click("BitBtn2");
    ASSERT_TRUE(valuesOf(data, "民族").contains("Other"));
    dialog_script::clear();
    auto second = answerInputBox("OTHER");
    f.click("BitBtn2");
    EXPECT_EQ(dialog_script::lastText(), "此代码已存在，不能加同样值的代码！");
    EXPECT_FALSE(valuesOf(data, "民族").contains("OTHER"));
    EXPECT_TRUE(f.w.ValueExists("XCodeData", "CodeValue", "other"));
}

TEST(CodeTables, AStateInUseCannotBeDeleted) {
    CodesWindow f;
    const QSqlDatabase data = f.t.data();
    test::SampleDistrict::create(data);
    f.selectClass("学生状态");
    f.selectValue("在读");
    f.click("BitBtn3");
    EXPECT_EQ(dialog_script::lastText(), "已有学生被置为此状态，您不能删除此状态代码！");
    EXPECT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_TRUE(valuesOf(data, "学生状态").contains("在读"));

    f.selectValue("死亡");
    dialog_script::pushAnswer(QMessageBox::Yes);
    f.click("BitBtn3");
    EXPECT_EQ(dialog_script::shownBoxes().last().icon, MsgIcon::Information);
    EXPECT_FALSE(valuesOf(data, "学生状态").contains("死亡"));
}

TEST(CodeTables, InputBoxNeedsTextAndKeepsItsLimit) {
    TLIptBoxF box;
    auto* edit = box.findChild<QLineEdit*>("Edit1");
    auto* ok = box.findChild<QPushButton*>("Button1");
    box.Setup("新代码类", "输入新代码类的名称", "", 20, 0);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(edit, "   ");
    EXPECT_TRUE(ok->isEnabled());
    edit->clear();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(edit, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(box.GetValue(), "abcdefghijklmnopqrst");
    box.Setup("增加代码", "", "新民族", 60, 0);
    EXPECT_EQ(box.windowTitle(), "增加代码");
    EXPECT_EQ(box.GetValue(), "新民族");
    EXPECT_TRUE(ok->isEnabled());
    // A stored value longer than the limit is proposed whole, and typing at its end adds nothing.
    const QString stored(70, QChar('x'));
    box.Setup("修改代码", "", stored, 60, 0);
    edit->end(false);
    QTest::keyClicks(edit, "y");
    EXPECT_EQ(box.GetValue(), stored);
}

// The box is as high as its edit and buttons: below the buttons there is only the layout's margin.
TEST(CodeTables, InputBoxLeavesNoBandBelowItsButtons) {
    TLIptBoxF box;
    box.Setup("增加代码", "", "新民族", 60, 0);
    box.show();
    const QWidget* ok = box.findChild<QPushButton*>("Button1");
    EXPECT_EQ(box.height() - ok->geometry().bottom() - 1, box.layout()->contentsMargins().bottom());
}

// The proposed name comes selected, so what the user types replaces it.
TEST(CodeTables, InputBoxOpensWithTheProposalSelected) {
    CodesWindow f;
    f.w.show();
    // Types as a user does, into whatever has the focus once the box is up.
    QString focused;
    test::ModalScript modal;
    modal.then("TLIptBoxF", [&](QWidget* box) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target && target->window() == box);
        focused = target->objectName();
        for (QChar c : QString("兴趣"))
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::mouseClick(box->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    f.click("BitBtn1");
    EXPECT_EQ(focused, "Edit1");
    EXPECT_TRUE(f.classItem("兴趣"));
    EXPECT_EQ(count(f.t.data(), "SELECT COUNT(*) FROM XCodeData WHERE CodeTypeName='兴趣'"), 1);
}

TEST(StateConfig, EachActionKeepsTheStateChosenForIt) {
    test::TestInstall t;
    auto dml = t.createDml();
    const QSqlDatabase data = t.data();
    db::run(data, "UPDATE XStateSet SET StateID=999999 WHERE NameEn='LS'");
    const int suspended = db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                           "CodeValue='休学'")
                              .toInt();

    auto w = std::make_unique<TLStateCfgF>();
    auto* list = w->findChild<QTreeWidget*>("ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 9);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "学生入籍");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "在读");
    QTreeWidgetItem* loss = list->findItems("学生流失", Qt::MatchExactly).first();
    EXPECT_EQ(loss->text(1), "未设置或错误的设置!");

    QMenu* menu = w->popupMenu();
    ASSERT_EQ(menu->actions().size(), 13);
    w->PopupMenu1Popup();
    EXPECT_FALSE(menu->actions().first()->isEnabled());

    list->setCurrentItem(loss);
    w->PopupMenu1Popup();
    QAction* choice = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "休学")
            choice = a;
    ASSERT_TRUE(choice && choice->isEnabled());
    choice->trigger();
    EXPECT_EQ(loss->text(1), "休学");
    EXPECT_EQ(GetStateIdByName(data, "LS"), suspended);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM XStateSet WHERE StateID=:s", {{"s", suspended}}).toInt(), 2);
    // The same state again is written again: the row holds it although another copy changed it meanwhile.
    db::run(data, "UPDATE XStateSet SET StateID=NULL WHERE NameEn='LS'");
    choice->trigger();
    EXPECT_EQ(loss->text(1), "休学");
    EXPECT_EQ(GetStateIdByName(data, "LS"), suspended);

    // A state added in the code table is offered the next time the window opens.
    test::insertRow(data, "XCodeData", {{"CodeTypeName", "学生状态"}, {"CodeValue", "见习"}, {"CodeKind", 0}});
    w = std::make_unique<TLStateCfgF>();
    EXPECT_EQ(w->popupMenu()->actions().last()->text(), "见习");
    QTest::mouseClick(w->findChild<QPushButton*>("Button1"), Qt::LeftButton);
}

TEST(StateConfig, DataConfigurationWindowIsAPlaceholder) {
    help_viewer::reset();
    test::TestInstall t;
    auto dml = t.createDml();
    TLDataCfgF w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "数据属性配置");
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "准备。");
    QTest::mouseClick(w.findChild<QToolButton*>("ToolButton5"), Qt::LeftButton);
    EXPECT_TRUE(help_viewer::lastDisplayed().isEmpty()); // no help file in the install folder
    QTest::mouseClick(w.findChild<QToolButton*>("ToolButton7"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}
