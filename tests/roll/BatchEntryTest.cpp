#include "roll/LStuMang.h"
#include "rollkeep/base/LMultIpt.h"
#include "tests/roll/RollTest.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

using namespace rolltest;

namespace {

using BatchEntry = RollFixture;

QStringList captions(QTreeWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Sets the value of the wizard's row for a column caption.
void setValue(TLMultIptF& wizard, const QString& caption, const QString& value) {
    DataSet& values = wizard.ClientDataSet1;
    const int row = values.findRow({"F1"}, {caption});
    ASSERT_GE(row, 0) << caption.toStdString();
    values.setValue(row, "F2", value);
}

} // namespace

TEST_F(BatchEntry, SetsTheChosenColumnsOfTheChosenStudentsOnly) {
    TLStuMangF roster;
    StudentGrid& g = *roster.Students;
    TLMultIptF wizard(*roster.Students, &roster);
    auto* available = wizard.findChild<QTreeWidget*>("ListView1");
    auto* chosen = wizard.findChild<QTreeWidget*>("ListView2");
    EXPECT_EQ(captions(available), QStringList({"[010240001]张伟", "[010240002]王芳", "[010240003]李娜"}));
    EXPECT_FALSE(enabled(&wizard, "Button2"));

    click(&wizard, "SpeedButton2"); // >>
    EXPECT_EQ(chosen->topLevelItemCount(), 3);
    EXPECT_TRUE(enabled(&wizard, "Button2"));
    click(&wizard, "SpeedButton4"); // <<
    EXPECT_EQ(captions(available), QStringList({"[010240001]张伟", "[010240002]王芳", "[010240003]李娜"}));
    EXPECT_FALSE(enabled(&wizard, "Button2"));
    available->topLevelItem(0)->setSelected(true);
    available->topLevelItem(2)->setSelected(true);
    click(&wizard, "SpeedButton1"); // >
    EXPECT_EQ(captions(chosen), QStringList({"[010240001]张伟", "[010240003]李娜"}));
    EXPECT_EQ(captions(available), QStringList({"[010240002]王芳"}));

    click(&wizard, "Button2");
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("PageControl1")->currentIndex(), 1);
    // The editable columns shown in the roster, each left out to begin with.
    QStringList offered;
    for (int r = 0; r < wizard.ClientDataSet1.rowCount(); ++r) {
        offered << wizard.ClientDataSet1.value(r, "F1").toString();
        EXPECT_EQ(wizard.ClientDataSet1.value(r, "F2").toString(), "[此列不录入]");
    }
    EXPECT_EQ(offered.mid(0, 3), QStringList({"性别", "出生日期", "民族"}));
    EXPECT_FALSE(offered.contains("学号"));
    EXPECT_FALSE(offered.contains("姓名"));

    // Nothing set: refused.
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "不能执行！您至少要设置一列的值。");

    // The code class of a column gives its values, a separator and the value that leaves it out.
    auto* grid = wizard.findChild<QTableView*>("DBGrid1");
    const int sexRow = wizard.ClientDataSet1.findRow({"F1"}, {"性别"});
    grid->setCurrentIndex(grid->model()->index(sexRow, 1));
    wizard.DBGrid1DblClick();
    auto* menu = wizard.findChild<QMenu*>("PopupMenu1");
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"男", "女", "-", "[此列不录入]"}));
    wizard.PickValue(menu->actions().at(1));
    EXPECT_EQ(wizard.ClientDataSet1.value(sexRow, "F2").toString(), "女");

    // A date that is no date: refused, nothing changes.
    setValue(wizard, "联系电话", "88886666");
    setValue(wizard, "入学日期", "2024-13-01");
    dialog_script::clear();
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "你录入的日期型数据有误，请重新录入！");
    EXPECT_EQ(g.rows().ChangeCount(), 0);

    setValue(wizard, "入学日期", "2023-09-01");
    dialog_script::clear();
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::shownBoxes().first().text, "真的要执行吗？");
    EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    for (int id : {d.studentsA1[0], d.studentsA1[2]}) {
        const int row = g.rows().findRow({"ID"}, {id});
        EXPECT_EQ(cell(g, row, "Tel"), "88886666");
        EXPECT_EQ(cell(g, row, "Sex"), "女");
        EXPECT_EQ(cell(g, row, "InSchoolDate"), "2023-09-01");
        EXPECT_EQ(cell(g, row, "Folk"), ""); // left out
    }
    const int wang = g.rows().findRow({"ID"}, {d.studentsA1[1]});
    EXPECT_EQ(cell(g, wang, "Tel"), "");
    EXPECT_TRUE(stored(d.studentsA1[0], "Tel").isNull()); // written by the roster's save only
    EXPECT_FALSE(g.rows().isFiltered());
}

// A date or a number typed in full-width forms, as an input method in full-width mode types it, is the one it stands
// for: the wizard takes it and the roster keeps it in its one form.
TEST_F(BatchEntry, TakesDatesAndNumbersTypedInFullWidthForms) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{"２０１９／０８／２７", "2019-08-27"},
                          {"２０１９－０５－２０", "2019-05-20"},
                          {"２０１９．５．２０", "2019-05-20"},
                          {"2026.9.2", "2026-09-02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TLStuMangF roster;
        StudentGrid& g = *roster.Students;
        TLMultIptF wizard(*roster.Students, &roster);
        click(&wizard, "SpeedButton2"); // >>
        click(&wizard, "Button2");
        setValue(wizard, "入学日期", c.typed);
        dialog_script::clear();
        dialog_script::pushAnswer(QMessageBox::Yes);
        click(&wizard, "Button6");
        EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
        for (int id : d.studentsA1)
            EXPECT_EQ(cell(g, g.rows().findRow({"ID"}, {id}), "InSchoolDate"), c.kept);
    }
}

TEST_F(BatchEntry, TheRosterOpensItOnlyWithRows) {
    TLStuMangF roster;
    bool opened = false;
    test::ModalScript script;
    script.then("TLMultIptF", [&](QWidget* w) {
        opened = true;
        click(w, "Button3");
    });
    click(&roster, "ToolButton8");
    EXPECT_TRUE(opened);
    EXPECT_FALSE(roster.Changed);
}

// A database error while a column's code values are read is shown at the grid's double-click; no pick list opens.
TEST_F(BatchEntry, AFailedCodeValueReadShowsTheError) {
    TLStuMangF roster;
    TLMultIptF wizard(*roster.Students, &roster);
    wizard.show();
    click(&wizard, "SpeedButton2");
    click(&wizard, "Button2");
    auto* grid = wizard.findChild<QTableView*>("DBGrid1");
    const QModelIndex sex = grid->model()->index(wizard.ClientDataSet1.findRow({"F1"}, {"性别"}), 1);
    db::run(data(), "ALTER TABLE XCodeData RENAME TO XCodeDataGone");
    dialog_script::clear();
    grid->setCurrentIndex(sex);
    emit grid->doubleClicked(sex);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_FALSE(wizard.findChild<QMenu*>("PopupMenu1")->isVisible());
    EXPECT_EQ(wizard.ClientDataSet1.value(sex.row(), "F2").toString(), "[此列不录入]");
}

// Escape does what the cancel buttons do: at once while nothing is chosen, and once the clerk agrees to drop the
// students chosen or the values set; answered No, the wizard stays with them.
TEST_F(BatchEntry, EscapeCancelsAskingFirstWhenEntriesWouldBeDropped) {
    TLStuMangF roster;
    struct Case {
        const char* what;
        bool choose;   // the students are chosen
        bool setValue; // a value is set on the value page
        bool asked;
    };
    const Case cases[] = {
        {"nothing chosen", false, false, false},
        {"students chosen", true, false, true},
        {"a value set", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLMultIptF wizard(*roster.Students, &roster);
        wizard.show();
        if (c.choose)
            click(&wizard, "SpeedButton2");
        if (c.setValue) {
            click(&wizard, "Button2");
            setValue(wizard, "性别", "女");
            // No student left chosen: the value alone is the entry.
            wizard.findChild<QTreeWidget*>("ListView2")->clear();
        }
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            dialog_script::clear();
            dialog_script::pushAnswer(answer);
            // Escape in the list or the value grid, which leave it to the wizard.
            QTest::keyClick(wizard.findChild<QWidget*>(c.setValue ? "DBGrid1" : "ListView1"), Qt::Key_Escape);
            EXPECT_EQ(dialog_script::shownBoxes().size(), c.asked ? 1 : 0);
            if (c.asked) {
                EXPECT_EQ(dialog_script::lastText(), "真的要退出吗？");
            }
            const bool closed = !c.asked || answer == QMessageBox::Yes;
            EXPECT_EQ(wizard.isVisible(), !closed) << answer;
            if (closed) {
                EXPECT_EQ(wizard.result(), QDialog::Rejected);
                break;
            }
        }
        EXPECT_FALSE(wizard.Executed);
    }
}
