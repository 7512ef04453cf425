/*
 * Tests of the graduated-students browser, built on a fixture that graduates both classes of 第一中学
 * and leaves 一年级(1)班 at school. Each test opens the window, picks a tree node and calls
 * finishLoading before it reads rows, because choosing a node starts the load. Filters go through
 * the file Temp/OverStudtnes.Flt: saveFilter writes it, then applySavedFilter opens the filter
 * dialog and accepts it. The tests cover the tree, stacked filters, the photo grid and the column
 * widths written on close.
 */
#include "common/filter/LFilter.h"
#include "roll/ClassGraduation.h"
#include "roll/LOverStuD.h"
#include "roll/LPhotoView.h"
#include "roll/StudentPhoto.h"
#include "tests/roll/RollTest.h"

#include <QLabel>
#include <QTableView>

using namespace rolltest;

namespace {

// 初一(1)班 and 初一(2)班 of 第一中学 have graduated; 一年级(1)班 of 实验小学 is still at school.
struct GraduatesBrowser : RollFixture {
    GraduatesBrowser() {
        dialog_script::clear();
        const ClassGraduation graduation(data());
        // Both classes get the same date, so the tree holds two graduated classes under one
        // school.
        graduation.graduate(d.classA1, QDate(2027, 7, 1));
        graduation.graduate(d.classA2, QDate(2027, 7, 1));
    }
    void saveFilter(const QList<FilterRow>& rows) {
        QString error;
        // A failed save stops the test and prints the writer's own error text.
        ASSERT_TRUE(filter_builder::saveFile(t.path("Temp/OverStudtnes.Flt"), rows, &error)) << error.toStdString();
    }
    void applySavedFilter(TLOverStuDF& w) {
        // The script is registered before the click, because the filter dialog opens modally
        // inside it.
        test::ModalScript script;
        script.then("TLFilterF", [](QWidget* f) { click(f, "BitBtn1"); });
        click(&w, "ToolButton15");
    }
};

} // namespace

TEST_F(GraduatesBrowser, OpensOnTheFirstGraduatedClassAndShowsWholeSchools) {
    TLOverStuDF w;
    StudentGrid& g = *w.Students;
    EXPECT_EQ(w.windowTitle(), "毕业学生管理");
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), "初一(1)班");
    EXPECT_EQ(names(g), QStringList({"张伟", "王芳", "李娜"}));
    EXPECT_EQ(w.StatusPanel0->text(), "[初一(1)班] 有 [3] 个学生。");
    EXPECT_EQ(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(shownFields(g).mid(0, 2), QStringList({"StudentNo", "Name"}));

    // The graduated classes, not the current ones; each kind of node with its image.
    EXPECT_EQ(itemImageIndex(w.TreeView1->topLevelItem(0)), 0);
    EXPECT_EQ(itemImageIndex(node(w.TreeView1, "第一中学")), 4);
    EXPECT_EQ(itemImageIndex(node(w.TreeView1, "初一(2)班")), 2);
    EXPECT_EQ(itemImageIndex(w.TreeView1->currentItem()->parent()), 1);
    for (QTreeWidgetItemIterator it(w.TreeView1); *it; ++it)
        EXPECT_NE((*it)->text(0), "一年级(1)班");

    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    // After the wait, the five rows are the 3 students of 初一(1)班 plus the 2 of 初一(2)班.
    g.finishLoading();
    EXPECT_EQ(g.rows().rowCount(), 5);
    EXPECT_EQ(w.StatusPanel0->text(), "[第一中学] 有 [5] 个学生。");
}

TEST_F(GraduatesBrowser, WithoutGraduatesTheFirstBranchShowsNoRows) {
    // All graduates are removed and graduated classes are turned back into current ones (CodeKind
    // 2 to 1), so the first branch has no class below it.
    db::run(data(), "DELETE FROM XOverStudents");
    db::run(data(), "UPDATE XClassStru SET CodeKind=1 WHERE CodeKind=2");
    TLOverStuDF w;
    ASSERT_NE(w.TreeView1->currentItem(), nullptr);
    EXPECT_EQ(w.TreeView1->currentItem()->childCount(), 0);
    EXPECT_EQ(w.ClientDataSet1->rowCount(), 0);
    click(&w, "ToolButton21");
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
}

TEST_F(GraduatesBrowser, FiltersAddUpUntilAnotherNodeIsChosen) {
    TLOverStuDF w;
    StudentGrid& g = *w.Students;
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    // The 或者 of the first row must stay inside brackets, or it would widen the second filter
    // applied later.
    saveFilter({{1, "性别", "等于", "女", "或者"}, {2, "姓名", "包含", "静", "并且"}});
    applySavedFilter(w);
    g.finishLoading();
    const QStringList women = names(g);
    EXPECT_FALSE(women.contains("张伟"));
    EXPECT_TRUE(women.contains("李娜"));
    // The first filter's "or" stays inside its brackets under the second one.
    saveFilter({{1, "姓名", "包含", "娜", "并且"}});
    applySavedFilter(w);
    g.finishLoading();
    EXPECT_EQ(names(g), QStringList({"李娜"}));
    ASSERT_TRUE(w.appliedFilter().has_value());
    EXPECT_TRUE(w.appliedFilter()->sql.startsWith("(")) << w.appliedFilter()->sql.toStdString();
    // The status panel keeps the count of the node's own load, not the filtered count.
    EXPECT_EQ(w.StatusPanel0->text(), "[第一中学] 有 [5] 个学生。"); // the count of the node's own load

    // Choosing another node drops the filter and loads the 2 students of 初一(2)班.
    w.TreeView1->setCurrentItem(node(w.TreeView1, "初一(2)班"));
    EXPECT_FALSE(w.appliedFilter().has_value());
    EXPECT_EQ(g.rows().rowCount(), 2);
}

TEST_F(GraduatesBrowser, ThePhotoGridShowsTheRowsOfTheNodeAndFollowsTheList) {
    QImage face(40, 50, QImage::Format_RGB32);
    face.fill(Qt::red);
    db::run(data(), "UPDATE XOverStudents SET Photo=:P WHERE ID=:ID",
            {{"P", photoBytes(face)}, {"ID", d.studentsA1[0]}});
    TLOverStuDF w;
    StudentGrid& g = *w.Students;
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    g.finishLoading();
    // Zhang's row is looked up by name, because this test does not fix the grid's order.
    const int zhang = [&] {
        for (int r = 0; r < g.rows().rowCount(); ++r)
            if (cell(g, r, "Name") == "张伟")
                return r;
        return -1;
    }();
    ASSERT_GE(zhang, 0);

    bool ran = false;
    test::ModalScript script;
    script.then("TLPhotoViewF", [&](QWidget* window) {
        auto* view = static_cast<TLPhotoViewF*>(window);
        PhotoCellsModel* cells = view->cells();
        EXPECT_EQ(view->windowTitle(), "学生照片游览");
        // With five cells to a line, the 5 students fill exactly 1 line.
        EXPECT_EQ(cells->rowCount(), 1); // five students, five to a line
        EXPECT_EQ(cells->columnCount(), 5);
        const QStringList texts = cells->cellOf(zhang).data(Qt::DisplayRole).toStringList();
        EXPECT_EQ(texts, QStringList({"学号：" + cell(g, zhang, "StudentNo"), "性别：男", "张伟"}));
        EXPECT_FALSE(cells->photo(zhang).isNull());
        // Any other student has no photo; row 1 is checked when Zhang is row 0.
        EXPECT_TRUE(cells->photo(zhang == 0 ? 1 : 0).isNull());
        auto* grid = view->findChild<QTableView*>("DBCtrlGrid1");
        // Selecting a cell in the photo grid moves the roster's current row to match.
        grid->setCurrentIndex(cells->cellOf(3));
        EXPECT_EQ(g.currentRow(), 3);
        ran = true;
        view->close();
    });
    click(&w, "ToolButton11");
    EXPECT_TRUE(ran);
}

TEST_F(GraduatesBrowser, ClosingWritesTheColumnLayoutIntoTheRosterDictionary) {
    {
        TLOverStuDF w;
        w.DBGrid1->setColumnWidth(column(*w.Students, "Name"), 123);
        w.show();
        // The window closes here and is destroyed at the end of the block, before the dictionary
        // is queried.
        click(&w, "ToolButton24");
    }
    EXPECT_EQ(db::scalar(data(), "SELECT FieldColWidth FROM XDataDict WHERE TableName='XStudents' AND FieldName='Name'")
                  .toInt(),
              123);
}
