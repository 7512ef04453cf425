/*
 * Tests the column settings dialog against the XStudents rows of the data dictionary. Each test
 * builds a Fixture, which opens a test install, creates the data module, points its table-info
 * query at XStudents and finds the dialog's field list. LoadFieldList fills the list from the
 * dictionary, drag and drop reorders it, and the OK button writes order, visibility and widths
 * back. studentDictionary snapshots the rows before and after so that written and untouched rows
 * can be compared, and StudentGrid lets a test rebuild a grid from what was stored.
 */
#include "common/core/DictColumns.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/LSetTitle.h"
#include "tests/support/TestInstall.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {
// One field's stored position, visibility flag and column width; defaulted equality lets whole
// snapshots be compared with one check.
struct DictRow {
    int index;
    int visible;
    int width;
    bool operator==(const DictRow&) const = default;
};
using Dictionary = QMap<QString, DictRow>;

// Keyed by FieldName, so comparing two snapshots compares each field's row whatever order the
// query returns them in.
Dictionary studentDictionary(const QSqlDatabase& d) {
    Dictionary rows;
    QSqlQuery q = db::run(d, "SELECT FieldName, FieldIndex, FieldVisibled, FieldColWidth FROM XDataDict "
                             "WHERE TableName='XStudents'");
    while (q.next())
        rows.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()});
    return rows;
}

QStringList captions(QTreeWidget* list) {
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << list->topLevelItem(i)->text(0);
    return result;
}

// Yields null when no item has that caption, because value(0) on an empty result gives a default
// pointer.
QTreeWidgetItem* item(QTreeWidget* list, const QString& caption) {
    return list->findItems(caption, Qt::MatchExactly).value(0);
}

// The students in a grid shaped by the dictionary rows of XStudents, as the roster builds it.
struct StudentGrid {
    DataSet set;
    DataSetModel model{&set};
    QTableView view;
    // The model must be set on the view before applyDictColumns can hide, move and size its
    // columns.
    explicit StudentGrid(const QSqlDatabase& data) {
        set.fillFromQuery(data, "Select * From XStudents");
        view.setModel(&model);
        applyDictColumns(&model, &view, readDictColumns(data, "XStudents"));
    }
    int column(const QString& field) const { return model.modelColumn(field); }
    // The shown fields in the order the user sees them.
    QStringList shownFields() const {
        QStringList fields;
        // Walks visual positions and maps each to its logical column, so moved columns come out in
        // the order on screen.
        for (int c = 0; c < model.columnCount(); ++c)
            if (!view.isColumnHidden(view.horizontalHeader()->logicalIndex(c)))
                fields << model.fieldName(view.horizontalHeader()->logicalIndex(c));
        return fields;
    }
};

struct Fixture {
    TestInstall t;
    // Declared before dialog, so by member initialisation order the data module exists before the
    // dialog is constructed.
    std::unique_ptr<rollkeep::TLDmlF> dml = t.createDml();
    TLSetTitleF dialog;
    QTreeWidget* list = dialog.findChild<QTreeWidget*>("ListView1");
    // Runs before any LoadFieldList call in the tests, which then list XStudents captions.
    Fixture() { dml->LQyDataDict_TblInfo.setParam("ATableName", "XStudents"); }
};
} // namespace

TEST(ColumnSettings, ListsTheOfferedDictionaryRowsInOrder) {
    Fixture f;
    f.dialog.LoadFieldList(false);
    const QStringList shown = captions(f.list);
    EXPECT_EQ(shown.first(), "学号");
    EXPECT_FALSE(shown.contains("照片"));
    EXPECT_FALSE(shown.contains("编号")); // a system column
    // Twenty rows are offered without the photo; LoadFieldList(true) adds it, which gives the 21
    // checked below.
    EXPECT_EQ(shown.size(), 20);
    EXPECT_EQ(item(f.list, "学号")->checkState(0), Qt::Checked);
    EXPECT_EQ(item(f.list, "入队日期")->checkState(0), Qt::Unchecked);

    f.dialog.LoadFieldList(true);
    EXPECT_EQ(captions(f.list).size(), 21);
    EXPECT_TRUE(captions(f.list).contains("照片"));

    // The popup menu: check all, invert, uncheck all.
    auto* menu = f.dialog.findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(menu, nullptr);
    auto checkedCount = [&] {
        int n = 0;
        for (int i = 0; i < f.list->topLevelItemCount(); ++i)
            n += f.list->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    };
    // Inverting from any start leaves 21 - before checked, then check-all gives 21 and uncheck-all
    // 0. This pins the menu order as 0 check all, 1 invert, 2 uncheck all.
    const int before = checkedCount();
    menu->actions()[1]->trigger();
    EXPECT_EQ(checkedCount(), 21 - before);
    menu->actions()[0]->trigger();
    EXPECT_EQ(checkedCount(), 21);
    menu->actions()[2]->trigger();
    EXPECT_EQ(checkedCount(), 0);
}

TEST(ColumnSettings, DropMovesTheSelectedItemsTogetherBeforeTheTarget) {
    Fixture f;
    f.dialog.LoadFieldList(false);
    QStringList expected = captions(f.list);
    // A drag from a source other than the list, with nothing selected, is refused.
    EXPECT_FALSE(f.dialog.ListView1DragOver(&f.dialog, item(f.list, "籍贯")));

    item(f.list, "学号")->setSelected(true);
    item(f.list, "性别")->setSelected(true);
    f.dialog.ListView1DragDrop(item(f.list, "籍贯"));
    expected.removeAll("学号");
    expected.removeAll("性别");
    // Both moved items are removed, then 性别 is put before 籍贯 and 学号 before 性别. The selection thus
    // lands together, in its list order, just ahead of the target.
    expected.insert(expected.indexOf("籍贯"), "性别");
    expected.insert(expected.indexOf("性别"), "学号");
    EXPECT_EQ(captions(f.list), expected);
    EXPECT_EQ(item(f.list, "学号")->checkState(0), Qt::Checked);
    EXPECT_TRUE(f.list->selectedItems().isEmpty());

    // Dropped on nothing: before the item last dragged over, else at the end.
    item(f.list, "备注")->setSelected(true);
    EXPECT_TRUE(f.dialog.ListView1DragOver(f.list, item(f.list, "姓名")));
    // A drag-over with no item is still accepted. The drop on nothing then goes before 姓名, the
    // last item dragged over; since 备注 ends up first, 姓名 must stand first here.
    EXPECT_TRUE(f.dialog.ListView1DragOver(f.list, nullptr));
    f.dialog.ListView1DragDrop(nullptr);
    EXPECT_EQ(captions(f.list).first(), "备注");
    item(f.list, "备注")->setSelected(true);
    // No item has been dragged over since the last drop, so this drop on nothing appends 备注 at the
    // end.
    f.dialog.ListView1DragDrop(nullptr);
    EXPECT_EQ(captions(f.list).last(), "备注");
}

TEST(ColumnSettings, OkStoresOrderVisibilityAndWidthsAndTheGridHonoursThem) {
    Fixture f;
    StudentGrid grid(f.t.data());
    grid.view.setColumnWidth(grid.column("StudentNo"), 111);
    grid.view.setColumnWidth(grid.column("Name"), 122);
    grid.view.setColumnWidth(grid.column("BornDate"), 99);
    const Dictionary before = studentDictionary(f.t.data());
    ASSERT_TRUE(grid.view.isColumnHidden(grid.column("InteamDate")));

    f.dialog.LoadFieldList(false);
    // Widths are taken from this grid for columns it shows, which is why BornDate stores 99 while
    // hidden InteamDate keeps its old width.
    f.dialog.Grid = &grid.view;
    item(f.list, "姓名")->setSelected(true);
    // Moving 姓名 before 学号 makes Name index 1 and StudentNo index 2, as the expected rows below
    // show.
    f.dialog.ListView1DragDrop(item(f.list, "学号"));
    item(f.list, "出生日期")->setCheckState(0, Qt::Unchecked);
    item(f.list, "入队日期")->setCheckState(0, Qt::Checked);
    const QStringList listOrder = captions(f.list);
    f.dialog.show();
    QTest::mouseClick(f.dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(f.dialog.Applied);
    EXPECT_FALSE(f.dialog.isVisible());

    const Dictionary after = studentDictionary(f.t.data());
    EXPECT_EQ(after["Name"], (DictRow{1, 1, 122}));
    EXPECT_EQ(after["StudentNo"], (DictRow{2, 1, 111}));
    EXPECT_EQ(after["Sex"], (DictRow{3, 1, before["Sex"].width}));
    EXPECT_EQ(after["BornDate"], (DictRow{4, 0, 99})); // shown in the grid: its width
    EXPECT_EQ(after["InteamDate"], (DictRow{after["InteamDate"].index, 1, before["InteamDate"].width})); // not shown
    // Rows not offered are not written: the photo column and the system columns keep everything.
    for (const char* untouched : {"Photo", "ID", "ClassID", "StudentKind", "State"})
        EXPECT_EQ(after[untouched], before[untouched]) << untouched;
    // The offered rows are numbered 1..n in the order the list was left in.
    QSqlQuery q = db::run(f.t.data(), "SELECT FieldIndex, FieldName_c FROM XDataDict WHERE TableName='XStudents' "
                                      "AND SystemField=0 AND FieldName<>'Photo' ORDER BY FieldIndex");
    QStringList order;
    // i counts up from 1 alongside the rows, so any gap or duplicate in FieldIndex fails the
    // check.
    for (int i = 1; q.next(); ++i) {
        EXPECT_EQ(q.value(0).toInt(), i);
        order << q.value(1).toString();
    }
    EXPECT_EQ(order, listOrder);

    // The caller rebuilds its grid from the dictionary: the new order, visibility and widths show.
    StudentGrid rebuilt(f.t.data());
    const QStringList shown = rebuilt.shownFields();
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"Name", "StudentNo", "Sex"}));
    EXPECT_FALSE(shown.contains("BornDate"));
    EXPECT_TRUE(shown.contains("InteamDate"));
    EXPECT_EQ(rebuilt.view.columnWidth(rebuilt.column("Name")), 122);
    EXPECT_EQ(rebuilt.view.columnWidth(rebuilt.column("StudentNo")), 111);
    EXPECT_EQ(rebuilt.model.headerData(rebuilt.column("Name"), Qt::Horizontal).toString(), "姓名");
}

TEST(ColumnSettings, CancelOrAnEmptyListWritesNothing) {
    Fixture f;
    const Dictionary before = studentDictionary(f.t.data());
    f.dialog.LoadFieldList(true);
    item(f.list, "照片")->setSelected(true);
    f.dialog.ListView1DragDrop(item(f.list, "学号"));
    item(f.list, "学号")->setCheckState(0, Qt::Unchecked);
    f.dialog.show();
    // Button4 closes without applying, so the drag and uncheck made above, including the photo,
    // must leave every row as it was.
    QTest::mouseClick(f.dialog.findChild<QPushButton*>("Button4"), Qt::LeftButton);
    EXPECT_FALSE(f.dialog.Applied);
    EXPECT_EQ(studentDictionary(f.t.data()), before);

    // This dialog never loads a list. OK still sets Applied but writes no row.
    TLSetTitleF empty;
    empty.show();
    QTest::mouseClick(empty.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(empty.Applied);
    EXPECT_EQ(studentDictionary(f.t.data()), before);
}
