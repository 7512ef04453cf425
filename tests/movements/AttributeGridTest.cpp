#include "movements/DHortt.h"
#include "movements/DLeaving.h"
#include "movements/DStuPunish.h"
#include "movements/MovementRecords.h"
#include "tests/movements/MovementFixture.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace movetest;

namespace {

class AttributeGrid : public ::testing::Test, public MovementFixture {
protected:
    MovementSelection chosen(const QList<int>& ids, const QString& schoolCode = "010") {
        return {listed(ids), nullptr, schoolCode};
    }
    static QTableView* grid(QDialog& dialog) { return dialog.findChild<QTableView*>("DBGrid1"); }
    // Double-clicks the value cell of a row and returns the captions of the pick list ("-" for a separator,
    // a submenu as its title followed by ">").
    static QStringList pickList(AttributeGridDialog& dialog, int row, int column = 1) {
        QTableView* g = grid(dialog);
        g->setCurrentIndex(g->model()->index(row, column));
        dialog.PopupMenu1->clear();
        dialog.DBGrid1DblClick();
        QStringList items;
        for (QAction* a : dialog.PopupMenu1->actions())
            items << (a->isSeparator() ? "-" : a->menu() ? a->text() + ">" : a->text());
        dialog.PopupMenu1->hide();
        return items;
    }
    static QAction* item(AttributeGridDialog& dialog, const QString& text) {
        for (QAction* a : dialog.PopupMenu1->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no pick-list item " << text.toStdString();
        return nullptr;
    }
    static QString value(AttributeGridDialog& dialog, int row) {
        return grid(dialog)->model()->index(row, 1).data().toString();
    }
    static void setValue(AttributeGridDialog& dialog, int row, const QString& text) {
        grid(dialog)->model()->setData(grid(dialog)->model()->index(row, 1), text);
    }
};

// A dialog with a date row, a class row and a note, as the class moves have them.
AttributeDialogSetup classMoveSetup(AttributeKind classKind) {
    AttributeDialogSetup s = TDHorttF::Setup();
    s.word = "转班";
    s.rows = {{"转班日期", "ChgDate", AttributeKind::Date}, {"目标班级", "DstClass", classKind}, {"备注", "Note"}};
    s.acceptEmpty = false;
    s.record = nullptr;
    return s;
}

} // namespace

// The reward dialog: its texts, the names of the chosen students, and one row per attribute holding the
// placeholder, the caption column read-only and tinted.
TEST_F(AttributeGrid, RewardDialogShowsItsRows) {
    TDHorttF dialog(chosen({d.studentsA1[0], d.studentsA1[1]}));
    EXPECT_EQ(dialog.windowTitle(), "学生奖励管理");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "设置好奖励属性，按确定对学生进行奖励。");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), "奖励学生：");
    EXPECT_EQ(dialog.studentNames(), "张伟,王芳");
    QAbstractItemModel* m = grid(dialog)->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "奖励属性");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "录入奖励属性值");
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString() + "=" + m->index(r, 1).data().toString();
    EXPECT_EQ(rows, QStringList({"奖励种类=[未录入奖励属性]", "奖励单位=[未录入奖励属性]", "奖励日期=[未录入奖励属性]",
                                 "备注=[未录入奖励属性]"}));
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(209, 223, 224));
    for (int hidden : {2, 3})
        EXPECT_TRUE(grid(dialog)->isColumnHidden(hidden));
    EXPECT_EQ(TDStuPunishF(chosen({d.studentsA1[0]})).placeholder(), "[未录入处罚属性]");
}

// The pick list offers the code values of the row's caption, today's date on a date row, and the reset item;
// nothing on the caption column. A pick puts its value into the row.
TEST_F(AttributeGrid, PickListOffersCodesDatesAndTheReset) {
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    EXPECT_TRUE(pickList(dialog, 0, 0).isEmpty());
    EXPECT_EQ(pickList(dialog, 1), QStringList({"班级", "学校", "乡(镇)教育办", "区(县)教育局", "市教育局", "省教育厅",
                                                "教育部", "-", "[未录入奖励属性]"}));
    item(dialog, "区(县)教育局")->trigger();
    EXPECT_EQ(value(dialog, 1), "区(县)教育局");
    EXPECT_EQ(pickList(dialog, 2), QStringList({"-", "2025-03-15", "-", "[未录入奖励属性]"}));
    item(dialog, "2025-03-15")->trigger();
    EXPECT_EQ(value(dialog, 2), "2025-03-15");
    pickList(dialog, 1);
    item(dialog, "[未录入奖励属性]")->trigger();
    EXPECT_EQ(value(dialog, 1), "[未录入奖励属性]");
    // The note row is no date row.
    EXPECT_EQ(pickList(dialog, 3), QStringList({"-", "[未录入奖励属性]"}));
}

// Class rows offer the classes of the dialog's school only, or every school's in submenus; a pick remembers the
// class with its graduation date.
TEST_F(AttributeGrid, ClassRowsOfferClassesAndRememberThePick) {
    AttributeGridDialog one(classMoveSetup(AttributeKind::ClassOfSchool), chosen({d.studentsA1[0]}, "010"));
    one.show();
    EXPECT_EQ(pickList(one, 1), QStringList({"初一(1)班", "初一(2)班", "-", "[未录入转班属性]"}));
    item(one, "初一(2)班")->trigger();
    EXPECT_EQ(value(one, 1), "初一(2)班");
    EXPECT_EQ(one.TargetClassID, d.classA2);
    EXPECT_EQ(one.TargetClassName, "初一(2)班");
    EXPECT_EQ(one.TargetOverDate, QDate(2027, 7, 1));
    pickList(one, 1);
    item(one, "[未录入转班属性]")->trigger();
    EXPECT_EQ(value(one, 1), "[未录入转班属性]");
    EXPECT_EQ(one.TargetClassID, d.classA2); // a non-class item leaves the remembered class

    AttributeGridDialog all(classMoveSetup(AttributeKind::ClassOfAllSchools), chosen({d.studentsA1[0]}));
    all.show();
    EXPECT_EQ(pickList(all, 1), QStringList({"-", "第一中学>", "实验小学>", "-", "[未录入转班属性]"}));
    item(all, "一年级(1)班")->trigger();
    EXPECT_EQ(all.TargetClassID, d.classB1);
}

// Enter walks down the value column and wraps to its top; Ctrl+Delete deletes nothing.
TEST_F(AttributeGrid, EnterWalksDownTheValueColumn) {
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    QTableView* g = grid(dialog);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(2, 1));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex().row(), 3);
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex(), g->model()->index(0, 1));
    g->setCurrentIndex(g->model()->index(3, 0));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex(), g->model()->index(0, 1));
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->model()->rowCount(), 4);
}

// Keys typed at once after a click on the current cell go into it: each value typed and ended with Enter lands in
// its row, Enter walking down, and OK writes the values typed.
TEST_F(AttributeGrid, KeysTypedRightAfterAClickReachTheRecord) {
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    ASSERT_TRUE(test::showActive(&dialog));
    QTableView* g = grid(dialog);
    const QModelIndex first = g->model()->index(0, 1);
    ASSERT_EQ(g->currentIndex(), first);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(first).center());
    test::typeIntoGrid(g, {"Merit", "Town", "2025-3-9", "ok"});
    EXPECT_EQ(g->currentIndex(), first);
    QList<movement::LogLine> log;
    keepNextLog(&log);
    dialog_script::pushAnswer(QMessageBox::Yes);
    dialog.Button1Click();
    EXPECT_EQ(log.value(2).text, "学生 [张伟] 已成功进行奖励！");
    EXPECT_EQ(row(data, "SELECT Kind, ByUnit, HortationDate, Note FROM XHortation"),
              QVariantMap({{"Kind", "Merit"}, {"ByUnit", "Town"}, {"HortationDate", "2025-03-09"}, {"Note", "ok"}}));
}

// A reward date typed or pasted in full-width forms, as a Chinese input method types it in its full-width mode, is the
// date it stands for, and so is every form of a date that the roster takes: OK writes it without a word.
TEST_F(AttributeGrid, AFullWidthDateIsTheDateItStandsFor) {
    struct Case {
        bool paste;
        QString typed;
        const char* written;
    };
    const Case cases[] = {
        {false, "２０２６－０５－０１", "2026-05-01"},
        {true, "２０２６－５－１", "2026-05-01"},
        {false, "２０１９／０８／２７", "2019-08-27"},
        {true, "２０１９．５．２０", "2019-05-20"},
        {false, "2026.9.2", "2026-09-02"},
    };
    for (const auto& [paste, typed, written] : cases) {
        SCOPED_TRACE(typed.toStdString() + (paste ? " pasted" : " typed"));
        db::run(data, "DELETE FROM XHortation");
        dialog_script::clear();
        TDHorttF dialog(chosen({d.studentsA1[0]}));
        ASSERT_TRUE(test::showActive(&dialog));
        QTableView* g = grid(dialog);
        setValue(dialog, 0, "三好学生");
        setValue(dialog, 1, "学校");
        g->setCurrentIndex(g->model()->index(2, 1));
        if (paste) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            test::typeIntoGrid(g, {typed});
        }
        QList<movement::LogLine> log;
        keepNextLog(&log);
        dialog_script::pushAnswer(QMessageBox::Yes);
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        EXPECT_EQ(dialog_script::shownBoxes().size(), 1); // the question only
        EXPECT_EQ(dialog_script::lastText(), "真的要执行奖励吗？");
        EXPECT_EQ(row(data, "SELECT Kind, HortationDate FROM XHortation"),
                  QVariantMap({{"Kind", "三好学生"}, {"HortationDate", written}}));
    }
}

// Escape closes a dialog at once while nothing is entered; with a value entered it asks first, and No keeps the
// dialog and its value.
TEST_F(AttributeGrid, EscapeAsksOnceAValueIsEntered) {
    TDStopClassF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    QTableView* g = grid(dialog);
    g->setFocus();
    dialog_script::clear();
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());

    dialog.show();
    g->setFocus();
    setValue(dialog, 0, "病假");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialog_script::pushAnswer(answer);
        QTest::keyClick(g, Qt::Key_Escape);
        EXPECT_EQ(dialog_script::lastText(), "真的要退出吗？");
        EXPECT_EQ(dialog.isVisible(), answer == QMessageBox::No);
        EXPECT_EQ(value(dialog, 0), "病假");
    }
}

// Typing stops at 50 GB2312 bytes; a longer value never reaches the table.
TEST_F(AttributeGrid, ValuesStopAtFiftyBytes) {
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTableView* g = grid(dialog);
    g->setCurrentIndex(g->model()->index(3, 1));
    g->edit(g->currentIndex());
    auto* editor = g->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->clear();
    for (QChar c : QString(24, QChar(0x5B66)) + "abcd") // 48 bytes, then 2 more fit, the rest not
        editor->insert(c);
    EXPECT_EQ(editor->text(), QString(24, QChar(0x5B66)) + "ab");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(dialog, 3), QString(24, QChar(0x5B66)) + "ab");
    EXPECT_FALSE(g->model()->setData(g->model()->index(3, 1), QString(26, QChar(0x5B66))));
    EXPECT_EQ(g->currentIndex().row(), 0); // Enter moved on from the last row
}

// A pasted text goes in as far as it fits in 50 GB2312 bytes, cut on a character boundary, wherever the cursor stands.
TEST_F(AttributeGrid, PastedValuesAreCutAtFiftyBytes) {
    const auto xue = [](int n) { return QString(n, QChar(0x5B66)); }; // two bytes each
    struct Case {
        QString held;
        int cursor;
        QString pasted;
        QString value;
    };
    const Case cases[] = {
        {"", 0, xue(30), xue(25)},
        {"abc", 3, xue(30), "abc" + xue(23)},           // 49 bytes: never half a character
        {"ab", 1, "x" + xue(30), "ax" + xue(23) + "b"}, // in the middle, the end kept
        {xue(24) + "a", 25, "bcd", xue(24) + "ab"},     // one byte left
        {xue(25), 25, "abc", xue(25)},                  // full: nothing goes in
    };
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTableView* g = grid(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.toStdString() + " + " + c.pasted.toStdString());
        g->setCurrentIndex(g->model()->index(3, 1));
        g->edit(g->currentIndex());
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->setText(c.held);
        editor->setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), c.value);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(value(dialog, 3), c.value);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    }
}

// OK: a row left at the placeholder is refused (the note may stay), a wrong date is refused, No writes nothing;
// Yes runs the reward, shows its log and closes the dialog. An emptied value is accepted in a reward.
TEST_F(AttributeGrid, OkChecksThenRuns) {
    TDHorttF dialog(chosen({d.studentsA1[0], d.studentsB1[0]}));
    dialog.show();
    setValue(dialog, 0, "三好学生");
    setValue(dialog, 2, "2025-03-10");
    dialog.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "您必须设置备注外的各项奖励属性值!");
    EXPECT_FALSE(dialog.RecordTableOpened);

    setValue(dialog, 1, "");
    setValue(dialog, 2, "2025-02-30");
    dialog.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "你录入的日期型数据有误，请重新录入！");
    EXPECT_TRUE(dialog.RecordTableOpened);

    setValue(dialog, 2, "2025-3-9");
    dialog_script::pushAnswer(QMessageBox::No);
    dialog.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "真的要执行奖励吗？");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(count(data, "SELECT count(*) FROM XHortation"), 0);

    QList<movement::LogLine> log;
    keepNextLog(&log);
    dialog_script::pushAnswer(QMessageBox::Yes);
    dialog.Button1Click();
    EXPECT_EQ(log.size(), 6);
    EXPECT_EQ(log.value(2).text, "学生 [张伟] 已成功进行奖励！");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QSqlQuery q = db::run(data, "SELECT Name, Kind, ByUnit, HortationDate, Note FROM XHortation ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << QString("%1|%2|%3|%4|%5")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).isNull() ? "<null>" : q.value(4).toString());
    EXPECT_EQ(rows, QStringList({"张伟|三好学生||2025-03-09|<null>", "杨勇|三好学生||2025-03-09|<null>"}));
}

// An action whose state is not configured is refused at OK, before the question.
TEST_F(AttributeGrid, ActionWithoutConfiguredStateIsRefused) {
    AttributeDialogSetup setup = classMoveSetup(AttributeKind::Text);
    setup.rows = {{"休学日期", "StopDate", AttributeKind::Date}, {"备注", "Note"}};
    setup.record = &movement::suspensionRecord();
    db::run(data, "UPDATE XStateSet SET StateID=NULL WHERE NameEn='XX'");
    AttributeGridDialog dialog(setup, chosen({d.studentsA1[0]}));
    dialog.show();
    setValue(dialog, 0, "2025-03-03");
    dialog.Button1Click();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "没有配置此操作发生后的学生状态,请先配置!");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass"), 0);
}

// A database error while the pick list is read is shown at the double-click, and no pick list opens.
TEST_F(AttributeGrid, AFailedPickListReadShowsTheError) {
    TDHorttF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    db::run(data, "ALTER TABLE XCodeData RENAME TO XCodeDataGone");
    dialog_script::clear();
    QTableView* g = grid(dialog);
    const QPoint at = g->visualRect(g->model()->index(0, 1)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_FALSE(dialog.PopupMenu1->isVisible());
    EXPECT_EQ(value(dialog, 0), "[未录入奖励属性]");
}
