#include "roll/DGrdInfo.h"
#include "roll/LClsInfo.h"
#include "roll/LRoleInfo.h"
#include "roll/LTopNode.h"
#include "tests/roll/UnitSetFixture.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>

using namespace rolltest;

namespace {
struct Dates {
    QString start;
    int length = 0;
    QString over;
    bool operator==(const Dates&) const = default;
};

void PrintTo(const Dates& d, std::ostream* os) {
    *os << QString("%1 %2 %3").arg(d.start).arg(d.length).arg(d.over).toStdString();
}

class PropertyDialogs : public UnitSetTest {
protected:
    Dates dates(int id) {
        QSqlQuery q = db::run(data, "SELECT ClassStartDate, LengthOfSchooling, OverDate FROM XClassStru WHERE ID=:i",
                              {{"i", id}});
        q.next();
        return {q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()};
    }
    QStringList ruleNames(int unitId) {
        QStringList names;
        for (const NumberRule& r : readNumberRules(data, unitId))
            names << QString("%1:%2:%3").arg(r.valueIndex).arg(r.name).arg(r.length);
        return names;
    }
    QStringList listed(UnitPropertyDialog& dialog) {
        QStringList names;
        for (const NumberRule& r : dialog.listedRules())
            names << r.name;
        return names;
    }
    void setBoxes(UnitPropertyDialog& dialog, const QString& date, const QString& length) {
        dialog.findChild<QLineEdit*>("Edit1")->setText(date);
        dialog.findChild<QLineEdit*>("Edit2")->setText(length);
    }
    void ok(QDialog& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton); }
    QTreeWidgetItem* rule(UnitPropertyDialog& dialog, const QString& name) {
        return dialog.ruleList()->findItems(name, Qt::MatchExactly).value(0);
    }
    // The class dialog of class A1, or the grade dialog of its grade (which shows and writes the class's rules), shown.
    std::unique_ptr<UnitPropertyDialog> openDialog(bool grade) {
        std::unique_ptr<UnitPropertyDialog> dialog;
        if (grade)
            dialog = std::make_unique<TDGrdInfoF>();
        else
            dialog = std::make_unique<TLClsInfoF>();
        dialog->SetUnit(grade ? d.gradeA1 : d.classA1, grade ? "0100" : "01000", "");
        dialog->show();
        return dialog;
    }
};
} // namespace

// A grade without rules of its own starts with its first class's; a rule added from the menu lands after the
// sequence number and is refused there until it is dragged before it; OK then writes the dates and the rules,
// renumbered, to the grade and every class below it, and leaves the graduated class alone.
TEST_F(PropertyDialogs, GradeDialogWritesItsSubtree) {
    const int graduated = test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 2);
    test::insertRow(data, "XStudentNoRole", {{"UnitID", graduated}, {"ValueIndex", 1}, {"RoleName", "顺序号"}});
    const Dates graduatedDates = dates(graduated);
    TDGrdInfoF dialog;
    dialog.SetUnit(d.gradeA1, "0100", "初一年级");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "年级属性 -- 初一年级");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit1")->text(), "2024-09-01");
    EXPECT_EQ(listed(dialog), QStringList({"学校代码", "开班时间", "顺序号"}));

    dialog.findChild<QAction*>("N4")->trigger(); // 学校代码 again
    EXPECT_EQ(dialog_script::lastText(), "规则已经存在，不能再增加此规则！");
    dialog.findChild<QAction*>("N3")->trigger(); // 毕业时间
    EXPECT_EQ(listed(dialog), QStringList({"学校代码", "开班时间", "顺序号", "毕业时间"}));
    setBoxes(dialog, "2025-9-1", "6");
    ok(dialog);
    EXPECT_EQ(dialog_script::lastText(), "您定义的学生学号编码规则，有误，[顺序号]必须是编码规则的最后一项！");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dates(d.gradeA1).length, 3);

    dialog.ListView1DragDrop(rule(dialog, "毕业时间"), rule(dialog, "顺序号"));
    ok(dialog);
    EXPECT_FALSE(dialog.isVisible());
    const QStringList rules({"1:学校代码:3", "2:开班时间:2", "3:毕业时间:2", "4:顺序号:4"});
    for (int id : {d.gradeA1, d.classA1, d.classA2}) {
        EXPECT_EQ(dates(id), (Dates{"2025-09-01", 6, "2031-07-01"}));
        EXPECT_EQ(ruleNames(id), rules);
    }
    EXPECT_EQ(dates(graduated), graduatedDates);
    EXPECT_EQ(ruleNames(graduated), QStringList({"1:顺序号:0"}));
    EXPECT_EQ(ruleNames(d.classB1), QStringList({"1:学校代码:3", "2:开班时间:2", "3:顺序号:4"}));
}

// Without rules the dialog asks whether to define them: Yes keeps it open, No saves the empty list, which deletes
// the rules below the grade. A date the short format does not read is refused; length 0 graduates in July of the
// start year.
TEST_F(PropertyDialogs, EmptyRulesAndDates) {
    TDGrdInfoF dialog;
    dialog.SetUnit(d.gradeA1, "0100", "初一年级");
    dialog.show();
    dialog.ruleList()->clear();
    setBoxes(dialog, "2025-13-01", "0");
    ok(dialog);
    EXPECT_EQ(dialog_script::lastText(), "录入的日期有错，请重新录入！");
    setBoxes(dialog, "2025-09-01", "");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("Button1")->isEnabled());
    setBoxes(dialog, "2025-09-01", "0");
    dialog_script::pushAnswer(QMessageBox::Yes);
    ok(dialog);
    EXPECT_EQ(dialog_script::lastText(), "您没有定义此班级关于学生学号的编码规则，要定义吗？");
    EXPECT_EQ(dialog_script::shownBoxes().last().icon, MsgIcon::Question);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ruleNames(d.classA1).size(), 3);
    dialog_script::pushAnswer(QMessageBox::No);
    ok(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(ruleNames(d.classA1).isEmpty());
    EXPECT_EQ(dates(d.classA2), (Dates{"2025-09-01", 0, "2025-07-01"}));
}

// The class dialog writes its class only. A custom rule comes through the rule dialog; a fixed rule shown there
// can change its length only.
TEST_F(PropertyDialogs, ClassDialogAndRuleDialog) {
    TLClsInfoF dialog;
    dialog.SetUnit(d.classA1, "01000", "初一(1)班");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "班级属性 -- 初一(1)班");

    onNextDialog<TLRoleInfoF>([](TLRoleInfoF* role) {
        EXPECT_EQ(role->windowTitle(), "定义新规则");
        EXPECT_EQ(role->findChild<QLineEdit*>("Edit4")->text(), "自定义规则");
        EXPECT_FALSE(role->findChild<QPushButton*>("Button1")->isEnabled());
        role->findChild<QLineEdit*>("Edit1")->setText("区号");
        role->findChild<QLineEdit*>("Edit2")->setText("2");
        role->findChild<QLineEdit*>("Edit3")->setText("37");
        QTest::mouseClick(role->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    dialog.findChild<QAction*>("N7")->trigger();
    EXPECT_EQ(listed(dialog), QStringList({"学校代码", "开班时间", "顺序号", "区号"}));

    dialog.ruleList()->setCurrentItem(rule(dialog, "学校代码"));
    onNextDialog<TLRoleInfoF>([](TLRoleInfoF* role) {
        EXPECT_EQ(role->windowTitle(), "查看规则属性");
        EXPECT_TRUE(role->findChild<QLineEdit*>("Edit1")->isReadOnly());
        EXPECT_TRUE(role->findChild<QLineEdit*>("Edit3")->isReadOnly());
        EXPECT_FALSE(role->findChild<QLineEdit*>("Edit2")->isReadOnly());
        role->findChild<QLineEdit*>("Edit2")->setText("4");
        QTest::mouseClick(role->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    dialog.ListView1DblClick();

    dialog.ListView1DragDrop(rule(dialog, "区号"), rule(dialog, "顺序号"));
    setBoxes(dialog, "2025-09-01", "3");
    ok(dialog);
    EXPECT_FALSE(dialog.isVisible());
    const QList<NumberRule> rules = readNumberRules(data, d.classA1);
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0], (NumberRule{1, "学校代码", 4, "自动", 0}));
    EXPECT_EQ(rules[2], (NumberRule{3, "区号", 2, "37", 1}));
    EXPECT_EQ(dates(d.classA1), (Dates{"2025-09-01", 3, "2028-07-01"}));
    EXPECT_EQ(dates(d.classA2), (Dates{"2024-09-01", 3, "2027-07-01"}));
    EXPECT_EQ(ruleNames(d.classA2).size(), 3);
}

// The start date and the length of schooling take digits and separators typed or pasted in full-width forms, as a
// Chinese input method types them in its full-width mode, as the ASCII ones they stand for, and the start date every
// form of a date that the roster takes: OK writes the dates.
TEST_F(PropertyDialogs, DatesTakeFullWidthForms) {
    struct Case {
        bool paste;
        QString start, length;
        Dates written;
    };
    const Case cases[] = {
        {false, "２０２６－０５－０１", "３", {"2026-05-01", 3, "2029-07-01"}},
        {true, "２０２５－９－１", "６", {"2025-09-01", 6, "2031-07-01"}},
        // Every form of a date that the roster takes.
        {false, "2026.9.2", "3", {"2026-09-02", 3, "2029-07-01"}},
        {true, "２０２６／０８／２７", "3", {"2026-08-27", 3, "2029-07-01"}},
        {false, "２０２６．９．１", "3", {"2026-09-01", 3, "2029-07-01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        TLClsInfoF dialog;
        dialog.SetUnit(d.classA1, "01000", "初一(1)班");
        ASSERT_TRUE(test::showActive(&dialog));
        test::typeOrPaste(dialog.findChild<QLineEdit*>("Edit1"), c.start, c.paste);
        test::typeOrPaste(dialog.findChild<QLineEdit*>("Edit2"), c.length, c.paste);
        ok(dialog);
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dates(d.classA1), c.written);
    }
}

// A rule shown as stored keeps its whole name, longer than the 30 characters its box takes when typed, and OK hands
// it back whole.
TEST_F(PropertyDialogs, ARuleShownKeepsItsWholeName) {
    QTreeWidgetItem item({QString("很长的规则名称").repeated(5), "2", "37", "自定义规则"});
    TLRoleInfoF::Rule taken;
    TLRoleInfoF role;
    role.ShowRule(&item, {{}, [&taken](const TLRoleInfoF::Rule& r) { taken = r; }});
    QTest::mouseClick(role.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(taken.name, item.text(0));
}

// Another program changes the rules between the dialog's opening and its OK: OK carries only the clerk's changes onto
// the rules stored then. A rule the clerk did not touch keeps the other's change, rules added or deleted on either
// side are added or deleted, and where both changed one value the clerk's wins. The grade dialog shows and writes the
// rules of its first class, the other program changes those.
TEST_F(PropertyDialogs, RulesKeepWhatAnotherProgramStoredMeanwhile) {
    const QString fixed = "固定规则";
    const auto setLength = [this](const QString& name, int length) {
        db::run(data, "UPDATE XStudentNoRole SET RoleLen=:l WHERE UnitID=:u AND RoleName=:n",
                {{"l", length}, {"u", d.classA1}, {"n", name}});
    };
    // Another Rollkeep's save writes the whole list anew.
    const auto rewrite = [this](const QList<NumberRule>& rules) {
        writeClassProperties(data, d.classA1, QDate(2024, 9, 1), 3, rules);
    };
    const NumberRule school{1, "学校代码", 3, "自动", 0}, start{2, "开班时间", 2, "自动", 0},
        area{3, "区号", 2, "37", 1}, sequence{4, "顺序号", 4, "自动", 0};
    const struct {
        const char* what;
        bool grade;
        std::function<void(UnitPropertyDialog&)> clerk;
        std::function<void()> other;
        QStringList rules;
    } cases[] = {
        {"different rules changed",
         false,
         [&](UnitPropertyDialog& dlg) { dlg.setRuleItem(rule(dlg, "学校代码"), "学校代码", "4", "自动", fixed); },
         [&] { setLength("顺序号", 5); },
         {"1:学校代码:4", "2:开班时间:2", "3:顺序号:5"}},
        {"one rule changed on both sides",
         false,
         [&](UnitPropertyDialog& dlg) { dlg.setRuleItem(rule(dlg, "学校代码"), "学校代码", "4", "自动", fixed); },
         [&] {
             setLength("学校代码", 5);
             setLength("顺序号", 6);
         },
         {"1:学校代码:4", "2:开班时间:2", "3:顺序号:6"}},
        {"rules added on both sides",
         false,
         [&](UnitPropertyDialog& dlg) {
             dlg.findChild<QAction*>("N3")->trigger(); // 毕业时间
             dlg.ListView1DragDrop(rule(dlg, "毕业时间"), rule(dlg, "顺序号"));
         },
         [&] {
             rewrite({school, start, area, sequence});
         },
         {"1:学校代码:3", "2:开班时间:2", "3:毕业时间:2", "4:区号:2", "5:顺序号:4"}},
        {"deleted here, changed there",
         false,
         [&](UnitPropertyDialog& dlg) {
             dlg.ruleList()->setCurrentItem(rule(dlg, "开班时间"));
             dlg.findChild<QAction*>("N8")->trigger();
         },
         [&] { setLength("学校代码", 5); },
         {"1:学校代码:5", "2:顺序号:4"}},
        {"changed here, deleted there",
         false,
         [&](UnitPropertyDialog& dlg) { dlg.setRuleItem(rule(dlg, "学校代码"), "学校代码", "4", "自动", fixed); },
         [&] {
             rewrite({school, sequence});
         },
         {"1:学校代码:4", "2:顺序号:4"}},
        {"moved here, added there",
         false,
         [&](UnitPropertyDialog& dlg) { dlg.ListView1DragDrop(rule(dlg, "开班时间"), rule(dlg, "学校代码")); },
         [&] {
             rewrite({school, start, area, sequence});
         },
         {"1:开班时间:2", "2:区号:2", "3:学校代码:3", "4:顺序号:4"}},
        // Without the sequence number the rules would make no numbers: the clerk's list stands.
        {"all deleted there, one changed here",
         false,
         [&](UnitPropertyDialog& dlg) { dlg.setRuleItem(rule(dlg, "学校代码"), "学校代码", "4", "自动", fixed); },
         [&] { rewrite({}); },
         {"1:学校代码:4", "2:开班时间:2", "3:顺序号:4"}},
        {"the grade's rules",
         true,
         [&](UnitPropertyDialog& dlg) { dlg.setRuleItem(rule(dlg, "学校代码"), "学校代码", "4", "自动", fixed); },
         [&] { setLength("顺序号", 5); },
         {"1:学校代码:4", "2:开班时间:2", "3:顺序号:5"}},
    };
    const QStringList untouched = ruleNames(d.classA2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rewrite({school, start, sequence});
        writeClassProperties(data, d.classA2, QDate(2024, 9, 1), 3, {school, start, sequence});
        std::unique_ptr<UnitPropertyDialog> dialog = openDialog(c.grade);
        c.clerk(*dialog);
        c.other();
        ok(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(ruleNames(d.classA1), c.rules);
        EXPECT_EQ(ruleNames(d.classA2), c.grade ? c.rules : untouched);
        dialog.reset();
    }
}

// Two clerks, each with a property dialog open on one class, each add a rule of their own before the sequence
// number, by deleting the sequence number and adding it again after the new rule or by dragging the new rule before
// it, and save one after the other: both rules are stored, each after the rule it follows in its dialog, and the
// sequence number stays last and stays one.
TEST_F(PropertyDialogs, RulesTwoClerksAddAreBothKept) {
    enum Way { AddSequenceAgain, DragBeforeSequence };
    const auto addRule = [this](UnitPropertyDialog& dlg, const QString& name, const QString& value, Way way) {
        if (way == AddSequenceAgain) {
            dlg.ruleList()->setCurrentItem(rule(dlg, "顺序号"));
            dlg.findChild<QAction*>("N8")->trigger();
        }
        onNextDialog<TLRoleInfoF>([&](TLRoleInfoF* role) {
            role->findChild<QLineEdit*>("Edit1")->setText(name);
            role->findChild<QLineEdit*>("Edit2")->setText("2");
            role->findChild<QLineEdit*>("Edit3")->setText(value);
            QTest::mouseClick(role->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        dlg.findChild<QAction*>("N7")->trigger();
        if (way == AddSequenceAgain)
            dlg.findChild<QAction*>("N5")->trigger(); // 顺序号
        else
            dlg.ListView1DragDrop(rule(dlg, name), rule(dlg, "顺序号"));
        EXPECT_EQ(listed(dlg).last(), "顺序号");
    };
    const struct {
        const char* what;
        bool secondIsGrade;
        Way first, second;
    } cases[] = {
        {"both add the sequence number again", false, AddSequenceAgain, AddSequenceAgain},
        {"the second in the grade dialog", true, AddSequenceAgain, AddSequenceAgain},
        {"the first drags, the second adds the sequence number again", false, DragBeforeSequence, AddSequenceAgain},
        {"the first adds the sequence number again, the second drags", false, AddSequenceAgain, DragBeforeSequence},
    };
    const QList<NumberRule> read = readNumberRules(data, d.classA1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeClassProperties(data, d.classA1, QDate(2024, 9, 1), 3, read);
        const std::unique_ptr<UnitPropertyDialog> first = openDialog(false);
        const std::unique_ptr<UnitPropertyDialog> second = openDialog(c.secondIsGrade);

        addRule(*first, "甲码", "11", c.first);
        ok(*first);
        EXPECT_FALSE(first->isVisible());
        addRule(*second, "乙码", "22", c.second);
        ok(*second);
        EXPECT_FALSE(second->isVisible());

        EXPECT_EQ(ruleNames(d.classA1),
                  QStringList({"1:学校代码:3", "2:开班时间:2", "3:乙码:2", "4:甲码:2", "5:顺序号:4"}));
        const QList<NumberRule> stored = readNumberRules(data, d.classA1);
        ASSERT_EQ(stored.size(), 5);
        EXPECT_EQ(stored[3], (NumberRule{4, "甲码", 2, "11", 1}));
        EXPECT_EQ(stored[2], (NumberRule{3, "乙码", 2, "22", 1}));
    }
}

// The top-unit dialog takes only a code that reads as a whole number.
TEST_F(PropertyDialogs, TopUnitCodeMustBeANumber) {
    TLTopNodeF dialog;
    dialog.SetTopUnit("", "教育局");
    dialog.show();
    ok(dialog);
    EXPECT_EQ(dialog_script::lastText(), "录入的代码不正确！");
    EXPECT_FALSE(dialog.Confirmed);
    EXPECT_TRUE(dialog.isVisible());
    dialog.SetTopUnit("01", "");
    ok(dialog);
    EXPECT_TRUE(dialog.Confirmed);
    EXPECT_FALSE(dialog.isVisible());
}
