/*
 * Builds a grid of the sample district's students whose captions, column visibility, widths and
 * pick lists come from the dictionary rows of XStudents. It then checks that these survive a
 * reload, and that edits made through the model are validated, counted in the dataset's change log
 * and written to the table by ApplyUpdates. StudentGrid creates the sample data, loads the dataset
 * and gives the view its model before the dictionary is applied. The last test fills the data
 * module's health card set and saves one row through its teacher connection.
 */
#include "common/core/DictColumns.h"
#include "platform/DataSetModel.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

// The students of the sample district in a grid shaped by the dictionary rows of XStudents.
struct StudentGrid {
    explicit StudentGrid(QSqlDatabase connection) : data(connection), model(&set) {
        test::SampleDistrict::create(data);
        load();
        view.setModel(&model);
        // Runs after setModel because hiding and sizing view columns needs the model's columns to
        // exist in the view.
        applyDictColumns(&model, &view, readDictColumns(data, "XStudents"));
    }
    void load() {
        // The join adds ClassName from the class table. Ordering by ID keeps row 1 the same
        // student in every load.
        set.fillFromQuery(data, "Select S.*, C.UnitCode_c AS ClassName From XStudents S "
                                "Join XClassStru C On C.ID = S.ClassID Order by S.ID");
    }
    // The tests assert the result is not negative before using it as a column.
    int column(const QString& field) const { return model.modelColumn(field); }

    QSqlDatabase data;
    DataSet set;
    DataSetModel model;
    QTableView view;
};

TEST(DictColumns, GridTakesCaptionsOrderVisibilityWidthsAndPickListsFromTheDictionary) {
    TestInstall install;
    StudentGrid grid(install.data());
    const QAbstractItemModel& m = grid.model;
    ASSERT_GT(m.rowCount(), 0);

    EXPECT_EQ(grid.model.fieldName(0), "ID");
    EXPECT_EQ(grid.model.fieldName(1), "StudentNo");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "学号");
    EXPECT_EQ(m.headerData(grid.column("BornDate"), Qt::Horizontal).toString(), "出生日期");
    EXPECT_EQ(grid.set.column(grid.set.columnIndex("BornDate")).type, DataSet::Type::Date);

    struct Case {
        const char* field;
        bool hidden;
        int width; // -1: the default width
    };
    const Case cases[] = {{"ID", true, -1},        {"StudentNo", false, 96}, {"HomeAddress", false, 200},
                          {"Health", true, -1},    {"Photo", false, -1},     {"ClassName", true, -1},
                          {"InteamDate", true, 90}};
    for (const Case& c : cases) {
        const int col = grid.column(c.field);
        ASSERT_GE(col, 0) << c.field;
        EXPECT_EQ(grid.view.isColumnHidden(col), c.hidden) << c.field;
        if (!c.hidden) {
            // A width of -1 in the table means the column should have the header's default section
            // size.
            EXPECT_EQ(grid.view.columnWidth(col),
                      c.width > 0 ? c.width : grid.view.horizontalHeader()->defaultSectionSize())
                << c.field;
        }
    }

    // A coded column edits through a combo box offering its class's values.
    const QModelIndex sex = m.index(0, grid.column("Sex"));
    EXPECT_EQ(sex.data(DataSetModel::PickListRole).toStringList(), QStringList({"男", "女"}));
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(grid.view.itemDelegate()->createEditor(&grid.view, option, sex));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    grid.view.itemDelegate()->setEditorData(box, sex);
    // Replaces the text the editor opened with instead of appending to it.
    box->lineEdit()->selectAll();
    box->lineEdit()->insert("女"); // as the clerk types it
    grid.view.itemDelegate()->setModelData(box, &grid.model, sex);
    EXPECT_EQ(sex.data().toString(), "女");

    // A new load with the same columns keeps the grid's layout.
    grid.load();
    // Hidden columns and widths set by the dictionary must still hold after the model is refilled.
    EXPECT_TRUE(grid.view.isColumnHidden(grid.column("ID")));
    EXPECT_EQ(grid.view.columnWidth(grid.column("HomeAddress")), 200);
    EXPECT_EQ(m.rowCount(), grid.set.rowCount());
    EXPECT_EQ(grid.set.column(grid.set.columnIndex("BornDate")).type, DataSet::Type::Date);
}

TEST(DictColumns, AnEditThroughTheGridLandsInTheTableAfterApplyUpdates) {
    TestInstall install;
    QSqlDatabase data = install.data();
    StudentGrid grid(data);
    QAbstractItemModel& m = grid.model;
    // The row's key is read before any edit so the query after saving can find the same student.
    const int id = grid.set.value(1, "ID").toInt();

    EXPECT_FALSE(m.setData(m.index(1, grid.column("BornDate")), "2024-13-40")); // no date: refused
    EXPECT_FALSE(m.flags(m.index(1, grid.column("Photo"))) & Qt::ItemIsEditable);
    // A refused date and a read-only Photo cell must both leave the change log empty.
    EXPECT_EQ(grid.set.ChangeCount(), 0);

    ASSERT_TRUE(m.setData(m.index(1, grid.column("Name")), "新名字"));
    ASSERT_TRUE(m.setData(m.index(1, grid.column("BornDate")), "2012-3-4"));
    ASSERT_TRUE(m.setData(m.index(1, grid.column("Sex")), "")); // emptied: null
    // The date typed as "2012-3-4" is stored as a date and shown in full form, "2012-03-04".
    EXPECT_EQ(m.index(1, grid.column("BornDate")).data().toString(), "2012-03-04");
    // Name, BornDate and Sex each add one change.
    EXPECT_EQ(grid.set.ChangeCount(), 3);

    grid.set.ApplyUpdates(data, "XStudents", "ID");
    EXPECT_EQ(grid.set.ChangeCount(), 0);
    QSqlQuery q = db::run(data, "Select Name, BornDate, Sex is null From XStudents Where ID=:ID", {{"ID", id}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "新名字");
    EXPECT_EQ(q.value(1).toString(), "2012-03-04");
    // The emptied Sex is saved as null, so "Sex is null" reads 1.
    EXPECT_EQ(q.value(2).toInt(), 1);

    // Rows appended and undone in the dataset reach the grid.
    const int rows = m.rowCount();
    grid.set.appendRow({{"Name", "新生"}});
    EXPECT_EQ(m.rowCount(), rows + 1);
    EXPECT_EQ(m.index(rows, grid.column("Name")).data().toString(), "新生");
    // Undoing the append removes the row, and the model's row count follows the dataset's.
    grid.set.UndoLastChange();
    EXPECT_EQ(m.rowCount(), rows);
}

} // namespace

TEST(DataModuleDataSets, HealthCardSetSavesThroughTheDataConnection) {
    TestInstall install;
    auto dml = install.createDml();
    const test::SampleDistrict district = test::SampleDistrict::create(install.data());
    DataSet& set = dml->CDS_JKGL;
    set.fillFromQuery(dml->ADOConnTeacher(), "Select * from XHealth where StudentID=:AID",
                      {{"AID", district.studentsA1.first()}});
    // The student has no health card yet, so the following append is the only row.
    EXPECT_EQ(set.rowCount(), 0);
    set.appendRow({{"StudentID", district.studentsA1.first()}, {"AcademicYear", "2025-2026"}, {"Term", "上"}});
    set.ApplyUpdates(dml->ADOConnTeacher(), "XHealth", "ID");
    // Reading ID after ApplyUpdates checks that the key the table gave the new row was written
    // back into the dataset.
    const QVariant id = set.value(0, "ID");
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(db::scalar(install.data(), "Select Term from XHealth where ID=:ID", {{"ID", id}}).toString(), "上");
}
