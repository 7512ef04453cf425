#include "rollkeep/base/UnitStructure.h"
#include "tests/roll/UnitSetFixture.h"

#include <QRegularExpression>
#include <vector>

using namespace rolltest;

namespace {
struct Unit {
    const char* code;
    const char* parent;
    int level;
    int kind;
};

void addUnits(const QSqlDatabase& data, const std::vector<Unit>& units) {
    for (const Unit& u : units)
        test::insertUnit(data, u.code, u.parent, QString("单位") + u.code, u.level, u.kind);
}

// "code:parent" of the unit and every unit below it, in code order.
QStringList below(const QSqlDatabase& data, const QString& code) {
    return unitCodes(data).filter(QRegularExpression("^" + QRegularExpression::escape(code)));
}

class UnitCodes : public UnitSetTest {};
} // namespace

// A new class under the selected grade: its code follows the highest suffix of every child, graduated classes
// included, and a suffix of nines first widens the whole branch by one digit, in the table and in the tree.
TEST(UnitCodesOfNewClasses, FollowTheHighestSuffix) {
    const struct {
        const char* name;
        std::vector<Unit> extra;
        const char* node;
        QStringList after; // the node and everything below it, with the new class last
    } cases[] = {
        {"first child", {{"0101", "010", 3, 0}}, "0101", {"0101:010", "01010:0101"}},
        {"next after the last", {}, "0100", {"0100:010", "01000:0100", "01001:0100", "01002:0100"}},
        {"suffix 09 is followed by 10 without widening",
         {{"0101", "010", 3, 0}, {"010109", "0101", 4, 1}},
         "0101",
         {"0101:010", "010109:0101", "010110:0101"}},
        {"suffix 9 widens the branch, grandchildren included",
         {{"01009", "0100", 4, 1}, {"010090", "01009", 5, 1}},
         "0100",
         {"0100:010", "010000:0100", "010001:0100", "010009:0100", "0100090:010009", "010010:0100"}},
        {"after suffix 99 comes 100",
         {{"0101", "010", 3, 0}, {"010199", "0101", 4, 1}},
         "0101",
         {"0101:010", "0101099:0101", "0101100:0101"}},
        {"a graduated class holds the highest code",
         {{"01005", "0100", 4, 2}},
         "0100",
         {"0100:010", "01000:0100", "01001:0100", "01005:0100", "01006:0100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSetFixture f;
        addUnits(f.data, c.extra);
        f.open();
        f.select(c.node);
        f.w->ToolButton3Click(unit_kind::Class);
        EXPECT_EQ(below(f.data, c.node), c.after);
        QTreeWidgetItem* created = f.node(c.after.last().section(':', 0, 0));
        ASSERT_TRUE(created);
        EXPECT_EQ(nodeInfo(created)->CodeKind, unit_kind::Class);
        for (QTreeWidgetItemIterator it(f.tree); *it; ++it) {
            const ClassNodeInfoPtr info = nodeInfo(*it);
            EXPECT_EQ(info->UnitCode,
                      db::scalar(f.data, "SELECT UnitCode FROM XClassStru WHERE ID=:i", {{"i", info->ID}}).toString());
        }
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    }
}

TEST(UnitCodesOfNewClasses, ASuffixThatIsNoNumberIsAnError) {
    EXPECT_THROW(NextUnitCode("10", "10x"), DbError);
}

// New names take the smallest number no item of the content list carries.
TEST_F(UnitCodes, NewUnitNames) {
    test::insertUnit(data, "01101", "0110", "一年级1班", 4, 1);
    test::insertUnit(data, "01102", "0110", "一年级3班", 4, 1);
    test::insertUnit(data, "0101", "010", "新班级分类1", 3, 0);
    open();
    select("0110");
    EXPECT_EQ(w->MakeNewUnitName("一年级", true), "一年级2班");
    select("010");
    EXPECT_EQ(w->MakeNewUnitName("第一中学", false), "新班级分类2");
    select("011");
    EXPECT_EQ(w->MakeNewUnitName("实验小学", false), "新班级分类1");
}

// A code holding LIKE's wildcards selects only its own subtree: the grade properties and the widening leave the
// other branches alone.
TEST_F(UnitCodes, ACodeWithWildcardsSelectsOnlyItsOwnSubtree) {
    for (const Unit& u : std::vector<Unit>{{"01_", "01", 2, 0},
                                           {"01_0", "01_", 3, 1},
                                           {"01a", "01", 2, 0},
                                           {"01a0", "01a", 3, 1},
                                           {"01%", "01", 2, 0},
                                           {"01%9", "01%", 3, 1},
                                           {"01%90", "01%9", 4, 1}})
        test::insertUnit(data, u.code, u.parent, u.code, u.level, u.kind);
    writeGradeProperties(data, "01_", QDate(2025, 9, 1), 6, {});
    EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE LengthOfSchooling=6"), 2);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XClassStru WHERE LengthOfSchooling=6 AND UnitCode IN ('01_','01_0')"),
              2);

    const QHash<int, QString> codes = widenCodesBelow(data, "01%");
    EXPECT_EQ(codes.size(), 2);
    EXPECT_EQ(unitCodes(data).filter("%"), QStringList({"01%:01", "01%09:01%", "01%090:01%09"}));
    EXPECT_TRUE(unitCodes(data).contains("01a0:01a"));
}

// A changed top code is carried into every code and parent code below; the top row keeps its own parent.
TEST_F(UnitCodes, TopUnitCodeChangeRecodesTheStructure) {
    const QHash<int, QString> codes = writeTopUnit(data, d.topId, {"01", QString(), "7", "新区教育局"}).codesBelow;
    EXPECT_EQ(unitCodes(data),
              QStringList({"7:", "70:7", "700:70", "7000:700", "7001:700", "71:7", "710:71", "7100:710"}));
    EXPECT_EQ(codes.size(), 7);
    EXPECT_EQ(codes.value(d.classA2), "7001");
    EXPECT_EQ(db::scalar(data, "SELECT UnitCode_c FROM XClassStru WHERE ID=:i", {{"i", d.topId}}).toString(),
              "新区教育局");
}
