#include "roll/DSetNewUnitCount.h"
#include "tests/roll/UnitSetFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace rolltest;

namespace {
struct Row {
    QString code, parent, name;
    int level = 0, kind = 0;
    QString start;
    int length = 0;
    QString over;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << (QStringList{r.code, r.parent, r.name, QString::number(r.level), QString::number(r.kind), r.start,
                        QString::number(r.length), r.over})
               .join(' ')
               .toStdString();
}

class UnitCreation : public UnitSetTest {
protected:
    Row row(const QString& code) {
        QSqlQuery q = db::run(data,
                              "SELECT UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind, ClassStartDate, "
                              "LengthOfSchooling, OverDate FROM XClassStru WHERE UnitCode=:c",
                              {{"c", code}});
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                q.value(4).toInt(),    q.value(5).toString(), q.value(6).toInt(),    q.value(7).toString()};
    }
    QList<NumberRule> rules(const QString& code) { return readNumberRules(data, unitId(code)); }
    // The category dialog's answer: a name and a class count, confirmed.
    void answerCategory(const QString& name, int classes) {
        onNextDialog<TDSetNewUnitCountF>([=](TDSetNewUnitCountF* dialog) {
            dialog->findChild<QLineEdit*>("Edit1")->setText(name);
            dialog->findChild<QSpinBox*>("UpDown1")->setValue(classes);
            QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
    }
    bool editing() {
        auto* editor = list->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    }
};

const QList<NumberRule> kGradeRules = {
    {1, "学校代码", 3, "自动", 0}, {2, "区号", 2, "37", 1}, {3, "顺序号", 5, "自动", 0}};
} // namespace

// A class copies its grade's dates and rules; it is added to the tree and the list and left open for naming.
TEST_F(UnitCreation, ClassCopiesTheDatesAndRulesOfItsGrade) {
    db::run(data, "UPDATE XClassStru SET ClassStartDate='2023-09-01', LengthOfSchooling=4, OverDate='2027-07-01' "
                  "WHERE UnitCode='0100'");
    for (const NumberRule& r : kGradeRules)
        test::insertRow(data, "XStudentNoRole",
                        {{"UnitID", d.gradeA1},
                         {"ValueIndex", r.valueIndex},
                         {"RoleName", r.name},
                         {"RoleLen", r.length},
                         {"RoleValue", r.value},
                         {"RoleKind", r.kind}});
    open();
    select("0100");
    w->ToolButton3Click(unit_kind::Class);
    EXPECT_EQ(row("01002"), (Row{"01002", "0100", "初一年级1班", 4, 1, "2023-09-01", 4, "2027-07-01"}));
    EXPECT_EQ(rules("01002"), kGradeRules);
    EXPECT_EQ(captions(), QStringList({"初一(1)班", "初一(2)班", "初一年级1班"}));
    EXPECT_EQ(nodeInfo(list->item(2))->ID, unitId("01002"));
    EXPECT_EQ(list->currentItem(), list->item(2));
    EXPECT_TRUE(editing());
    QTreeWidgetItem* child = node("01002");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parent(), node("0100"));
    EXPECT_EQ(child->text(0), "初一年级1班");
    EXPECT_EQ(itemImageIndex(child), 2);
}

// Without rules to copy a class gets the three default rules; without its parent row, the default dates.
TEST_F(UnitCreation, ClassWithoutParentRulesOrRowGetsTheDefaults) {
    open();
    select("0110");
    db::run(data, "DELETE FROM XClassStru WHERE UnitCode='0110'");
    w->ToolButton3Click(unit_kind::Class);
    EXPECT_EQ(row("01101"), (Row{"01101", "0110", "一年级1班", 4, 1, "2025-09-01", 3, "2028-09-01"}));
    EXPECT_EQ(rules("01101"), defaultNumberRules());
    EXPECT_EQ(defaultNumberRules().last().valueIndex, 4);
}

// A category created with three classes: the category with default dates and the school's rules (here the
// defaults), then its classes named after it, coded below it, copying its dates and rules; the tree shows the
// category selected and the last class is left open for naming.
TEST_F(UnitCreation, CategoryWithThreeClasses) {
    open();
    select("011");
    answerCategory("二年级", 3);
    w->ToolButton3Click(unit_kind::Category);
    EXPECT_EQ(row("0111"), (Row{"0111", "011", "二年级", 3, 0, "2025-09-01", 3, "2028-09-01"}));
    EXPECT_EQ(rules("0111"), defaultNumberRules());
    for (int n = 0; n < 3; ++n) {
        const QString code = "0111" + QString::number(n);
        EXPECT_EQ(row(code),
                  (Row{code, "0111", QString("二年级%1班").arg(n + 1), 4, 1, "2025-09-01", 3, "2028-09-01"}));
        EXPECT_EQ(rules(code), defaultNumberRules());
    }
    EXPECT_EQ(tree->currentItem(), node("0111"));
    EXPECT_EQ(itemImageIndex(node("0111")), 1);
    EXPECT_EQ(node("0111")->childCount(), 3);
    EXPECT_EQ(captions(), QStringList({"二年级1班", "二年级2班", "二年级3班"}));
    EXPECT_EQ(list->currentItem(), list->item(2));
    EXPECT_TRUE(editing());
}

// A category without classes gets no rules; a cancelled category dialog writes nothing; a name already shown is
// refused and the proposed name put back.
TEST_F(UnitCreation, CategoryDialogAnswers) {
    open();
    select("010");
    const int units = count(data, "SELECT count(*) FROM XClassStru");
    onNextDialog<TDSetNewUnitCountF>([](TDSetNewUnitCountF* dialog) { dialog->reject(); });
    w->ToolButton3Click(unit_kind::Category);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru"), units);

    QString nameAfterRefusal;
    onNextDialog<TDSetNewUnitCountF>([&](TDSetNewUnitCountF* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "设置结点名及班级数");
        EXPECT_EQ(dialog->name(), "新班级分类1");
        dialog->findChild<QLineEdit*>("Edit1")->setText("初一年级");
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        nameAfterRefusal = dialog->name();
        EXPECT_TRUE(dialog->isVisible());
    });
    w->ToolButton3Click(unit_kind::Category);
    EXPECT_EQ(dialog_script::lastText(), "此班级分类已经存在！请重新设置。");
    EXPECT_EQ(nameAfterRefusal, "新班级分类1");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru"), units);

    answerCategory("初二年级", 0);
    w->ToolButton3Click(unit_kind::Category);
    EXPECT_EQ(row("0101"), (Row{"0101", "010", "初二年级", 3, 0, "2025-09-01", 3, "2028-09-01"}));
    EXPECT_TRUE(rules("0101").isEmpty());
    EXPECT_EQ(captions(), QStringList({"初一年级", "初二年级"}));
    EXPECT_EQ(itemImageIndex(node("0101")), 1);
    EXPECT_TRUE(editing());
}

// The checks before anything is written, each by what the selected node already holds.
TEST_F(UnitCreation, RefusedWhereTheNodeHoldsTheOtherKind) {
    const struct {
        const char* node;
        int kind;
        const char* message;
    } cases[] = {
        {"0100", unit_kind::Category, "所选的分类下已有班级，不能新建分类！"},
        {"010", unit_kind::Class, "所选的分类下已有子分类，不能新建班级！"},
        {"01000", unit_kind::Class, "在班级代码下面不能再新建班级或是分类！"},
    };
    open();
    const QStringList before = unitCodes(data);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        select(c.node);
        dialog_script::clear();
        w->ToolButton3Click(c.kind);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].text, c.message);
        EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
        EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
    }
    EXPECT_EQ(unitCodes(data), before);
}
