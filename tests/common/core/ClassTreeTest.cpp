/*
 * Checks how the class structure table is loaded into a tree and a popup menu, and how the record
 * on each node is owned. LoadClassTree is given a mode that picks current or graduated classes.
 * GetSchoolCodeOfClass walks parent codes up to a school. The free and clear helpers control when
 * the shared records die. treeLines and menuLines flatten a tree or menu into indented text lines,
 * so a whole structure can be compared in one equality. SampleDistrict supplies the IDs the
 * expected lines use.
 */
#include "common/core/ClassTree.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

using test::insertRow;
using test::insertUnit;

namespace {

// The tree as lines "<indent>caption [image] #ID".
QStringList treeLines(const QTreeWidget& tree) {
    QStringList lines;
    // A std::function rather than a plain lambda lets walk call itself for each child.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        const auto info = nodeInfo(item);
        lines << QString(depth * 2, ' ') + item->text(0) + QString(" [%1]").arg(itemImageIndex(item)) +
                     (info ? QString(" #%1").arg(info->ID) : QString(" -"));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return lines;
}

// The menu as lines "<indent>caption [ImageIndex] tag hint", separators as "-".
QStringList menuLines(const QMenu& menu, int depth = 0) {
    QStringList lines;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            lines << QString(depth * 2, ' ') + "-";
            continue;
        }
        lines << QString(depth * 2, ' ') + a->text() + QString(" [%1]").arg(a->property("ImageIndex").toInt()) +
                     (a->menu() ? QString() : QString(" %1 %2").arg(a->data().toInt()).arg(a->toolTip()));
        if (a->menu())
            lines << menuLines(*a->menu(), depth + 1);
    }
    return lines;
}
} // namespace

TEST(ClassTree, LoadsCurrentOrGraduatedClassesUnderTheirLevels) {
    test::TestInstall t;
    auto d = test::SampleDistrict::create(t.data());
    const int graduated = insertUnit(t.data(), "01002", "0100", "初一(3)班", 4, 2);
    QTreeWidget tree;

    // Mode 1 lists current classes; the class inserted with kind 2 is kept out.
    LoadClassTree(t.data(), &tree, 1);
    const QString top = QString(" [0] #%1").arg(d.topId);
    EXPECT_EQ(treeLines(tree), QStringList({
                                   "示范区教育局" + top,
                                   QString("  第一中学 [4] #%1").arg(d.schoolA),
                                   QString("    初一年级 [1] #%1").arg(d.gradeA1),
                                   QString("      初一(1)班 [2] #%1").arg(d.classA1),
                                   QString("      初一(2)班 [2] #%1").arg(d.classA2),
                                   QString("  实验小学 [4] #%1").arg(d.schoolB),
                                   QString("    一年级 [1] #%1").arg(d.gradeB1),
                                   QString("      一年级(1)班 [2] #%1").arg(d.classB1),
                               }));
    // Path from the top node: 第一中学, then 初一年级, then its second child, 初一(2)班.
    const auto info = nodeInfo(tree.topLevelItem(0)->child(0)->child(0)->child(1));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->UnitCode, "01001");
    EXPECT_EQ(info->CodeLevel, 4);
    EXPECT_EQ(info->CodeKind, 1);
    EXPECT_TRUE(info->ParentCode.isEmpty());
    EXPECT_TRUE(info->OverDate.isNull());

    // The other mode shows the graduated class (default image 0) in place of the current ones.
    LoadClassTree(t.data(), &tree, 2);
    EXPECT_EQ(treeLines(tree), QStringList({
                                   "示范区教育局" + top,
                                   QString("  第一中学 [4] #%1").arg(d.schoolA),
                                   QString("    初一年级 [1] #%1").arg(d.gradeA1),
                                   QString("      初一(3)班 [0] #%1").arg(graduated),
                                   QString("  实验小学 [4] #%1").arg(d.schoolB),
                                   QString("    一年级 [1] #%1").arg(d.gradeB1),
                               }));

    // An empty structure leaves the tree and its records as they were.
    db::run(t.data(), "DELETE FROM XClassStru");
    const QStringList before = treeLines(tree);
    LoadClassTree(t.data(), &tree, 1);
    EXPECT_EQ(treeLines(tree), before);
}

TEST(ClassTree, RowsWithoutAParentLevelAreLeftOutAndTheRestLoads) {
    test::TestInstall t;
    // Starting from an empty structure, so only the rows inserted below are loaded.
    db::run(t.data(), "DELETE FROM XClassStru");
    insertUnit(t.data(), "01", "0", "教育局", 1, -2);
    insertUnit(t.data(), "010", "01", "一中", 2, -1);
    // A row whose level has no parent level loaded before it is dropped, and so are the rows
    // hanging under a dropped row.
    insertUnit(t.data(), "0100", "010", "坏层次0", 0, 0);   // below level 1
    insertUnit(t.data(), "0101", "010", "坏层次7", 7, 0);   // far below any level seen
    insertUnit(t.data(), "01010", "0101", "坏层次8", 8, 1); // below the damaged row
    insertUnit(t.data(), "0102", "010", "初二", 3, 0);
    insertUnit(t.data(), "01020", "0102", "初二(1)班", 4, 1);
    QTreeWidget tree;
    LoadClassTree(t.data(), &tree, 1);
    QStringList captions;
    for (const QString& line : treeLines(tree))
        captions << line.section(" [", 0, 0);
    EXPECT_EQ(captions, QStringList({"教育局", "  一中", "    初二", "      初二(1)班"}));
}

TEST(ClassTree, SchoolOfAClassFollowsTheParentChainAndStopsOnLoops) {
    test::TestInstall t;
    auto d = test::SampleDistrict::create(t.data());
    // Hangs directly under the top unit, so no school lies on its chain.
    const int underTop = insertUnit(t.data(), "012", "01", "直属班", 2, 1);
    // A damaged chain: two categories naming each other as parent.
    insertUnit(t.data(), "090", "091", "环A", 2, 0);
    insertUnit(t.data(), "091", "090", "环B", 2, 0);
    const int inLoop = insertUnit(t.data(), "0900", "090", "环中班", 3, 1);

    struct Case {
        int classId;
        const char* school;
    };
    // A grade resolves to its school just as a class does. An unknown ID, a chain with no school
    // and a parent loop all give "-1".
    for (Case c : {Case{d.classA2, "010"}, Case{d.classB1, "011"}, Case{d.gradeA1, "010"}, Case{99999, "-1"},
                   Case{underTop, "-1"}, Case{inLoop, "-1"}})
        EXPECT_EQ(GetSchoolCodeOfClass(t.data(), c.classId), c.school) << c.classId;
}

TEST(ClassTree, RecordsBelongToTheirItemsAndAreFreedWithThem) {
    test::TestInstall t;
    test::SampleDistrict::create(t.data());
    QTreeWidget tree;
    LoadClassTree(t.data(), &tree, 1);
    // weak_ptr watches the record without keeping it alive, so expired() shows when the items have
    // let it go.
    std::weak_ptr<TClassTreeNodeInfo> root = nodeInfo(tree.topLevelItem(0));
    ASSERT_FALSE(root.expired());
    LoadClassTree(t.data(), &tree, 1); // a reload frees the old records
    EXPECT_TRUE(root.expired());

    // A record moved to a list travels with its item; detaching it from the tree keeps it alive.
    QListWidget list;
    auto* item = new QListWidgetItem("x", &list);
    std::weak_ptr<TClassTreeNodeInfo> moved = nodeInfo(tree.topLevelItem(0));
    // The list item now shares the record with the tree item.
    setNodeInfo(item, nodeInfo(tree.topLevelItem(0)));
    // Clearing the tree only detaches its records; the list's share keeps this one alive until
    // FreeListItemData.
    ClearListItemData(&tree);
    EXPECT_FALSE(nodeInfo(tree.topLevelItem(0)));
    EXPECT_FALSE(moved.expired());
    FreeListItemData(&list);
    EXPECT_TRUE(moved.expired());
    // Null widgets are accepted and do nothing.
    FreeTreeNodeData(nullptr);
    FreeListItemData(static_cast<QListWidget*>(nullptr));

    TObjectStringList strings{
        {"a", std::make_shared<TClassTreeNodeInfo>()}, {"b", nullptr}, {"c", std::make_shared<TClassTreeNodeInfo>()}};
    std::weak_ptr<TClassTreeNodeInfo> a = strings[0].object, c = strings[2].object;
    // Freeing releases each entry's object but leaves all three entries in place; the null object
    // in the middle causes no trouble.
    FreeStringListObjects(&strings);
    EXPECT_TRUE(a.expired() && c.expired());
    EXPECT_EQ(strings.size(), 3);
    FreeStringListObjects(nullptr);
}

TEST(ClassMenu, OneSchoolOrAllSchools) {
    test::TestInstall t;
    auto d = test::SampleDistrict::create(t.data());
    QList<int> clicked;
    const ClassMenuHandler onClick = [&](QAction* a) { clicked << a->data().toInt(); };
    const QString a1 = QString("初一(1)班 [0] %1 2027-07-01").arg(d.classA1);
    const QString a2 = QString("初一(2)班 [0] %1 2027-07-01").arg(d.classA2);
    const QString b1 = QString("一年级(1)班 [0] %1 2027-07-01").arg(d.classB1);

    // Classes come in stored order, not sorted by code: the first class gets a code after the second's.
    db::run(t.data(), "UPDATE XClassStru SET UnitCode='01002' WHERE ID=:id", {{"id", d.classA1}});
    QMenu all;
    BuildClassMenu(t.data(), &all, true, QString(), onClick);
    EXPECT_EQ(menuLines(all), QStringList({"第一中学 [1]", "  " + a1, "  " + a2, "实验小学 [1]", "  " + b1, "-"}));
    // Triggering the second class of the first school passes that action to the handler, whose
    // data is the class ID.
    all.actions()[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(clicked, QList<int>{d.classA2});

    // One school: its classes directly on the popup, which is emptied first.
    QMenu one;
    one.addAction("旧项目");
    // Asking for school 011 clears the old entry and puts its classes straight on the popup.
    BuildClassMenu(t.data(), &one, false, "011", onClick);
    EXPECT_EQ(menuLines(one), QStringList({b1, "-"}));

    // With only one school left, classes go straight on the popup even when all schools are asked
    // for.
    db::run(t.data(), "UPDATE XClassStru SET CodeKind=0 WHERE ID=:id", {{"id", d.schoolB}});
    QMenu single;
    single.addAction("旧项目");
    BuildClassMenu(t.data(), &single, true, QString(), onClick);
    EXPECT_EQ(menuLines(single), QStringList({a1, a2, "-"}));

    // No school: nothing but the separator is added.
    db::run(t.data(), "UPDATE XClassStru SET CodeKind=0 WHERE CodeKind=-1");
    QMenu none;
    none.addAction("旧项目");
    BuildClassMenu(t.data(), &none, true, QString(), onClick);
    EXPECT_EQ(menuLines(none), QStringList({"旧项目 [0] 0 旧项目", "-"}));
}
