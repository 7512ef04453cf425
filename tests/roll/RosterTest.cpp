#include "common/core/GridEnterKeys.h"
#include "common/core/OpenEditors.h"
#include "common/dbtools/DProcessInfo.h"
#include "common/filter/LFilter.h"
#include "roll/LChgClass.h"
#include "roll/LStuMang.h"
#include "tests/roll/RollTest.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QToolButton>

using namespace rolltest;

namespace {

using Roster = RollFixture;

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    return texts;
}

// The menu as a user finds it open.
QMenu* opened(QMenu* menu) {
    emit menu->aboutToShow();
    return menu;
}

QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

int rowOf(const StudentGrid& grid, int studentId) {
    return grid.rows().findRow({"ID"}, {studentId});
}

} // namespace

TEST_F(Roster, OpensOnTheFirstClassWithTheDictionarysColumns) {
    addStudent("010240009", "停学生", "男", d.classA1, 2);
    addStudent("010240010", "借出生", "女", d.classA1, 3);
    // The dictionary decides order, captions, widths and what shows; 学号 and 姓名 always show.
    db::runScript(data(), "UPDATE XDataDict SET FieldIndex=FieldIndex+1 WHERE TableName='XStudents' AND FieldIndex>=3;"
                          "UPDATE XDataDict SET FieldIndex=3 WHERE TableName='XStudents' AND FieldName='Tel';"
                          "UPDATE XDataDict SET FieldName_c='学生性别', FieldColWidth=55 WHERE TableName='XStudents' "
                          "AND FieldName='Sex';"
                          "UPDATE XDataDict SET FieldVisibled=0 WHERE TableName='XStudents' AND FieldName='Name';"
                          "UPDATE XDataDict SET SystemField=1 WHERE TableName='XStudents' AND FieldName='NoteText';");
    TLStuMangF w;
    StudentGrid& g = *w.Students;

    EXPECT_EQ(w.TreeView1->currentItem()->text(0), "初一(1)班");
    EXPECT_EQ(names(g), QStringList({"张伟", "王芳", "李娜"})); // suspended and lent-out students never show
    EXPECT_EQ(w.StatusPanel0->text(), "[初一(1)班] 有 [3] 个学生。");
    EXPECT_EQ(shownFields(g), QStringList({"StudentNo", "Tel", "Name", "Sex", "BornDate", "Folk", "NativePlace",
                                           "PoliticsInfo", "CityOrCountry", "IDCardNo", "InSchoolDate", "InSchoolKind",
                                           "HouseholderName", "HomeAddress", "Postalcode"}));
    EXPECT_EQ(g.model()->caption(column(g, "Sex")), "学生性别");
    EXPECT_EQ(w.DBGrid1->columnWidth(column(g, "Sex")), 55);
    EXPECT_EQ(w.DBGrid1->columnWidth(column(g, "StudentNo")), 96);
    for (const char* readOnly : {"StudentNo", "Name"})
        EXPECT_FALSE(g.model()->flags(g.model()->index(0, column(g, readOnly))) & Qt::ItemIsEditable) << readOnly;
    EXPECT_TRUE(g.model()->flags(g.model()->index(0, column(g, "Tel"))) & Qt::ItemIsEditable);
    EXPECT_EQ(g.rows().column(g.rows().columnIndex("BornDate")).type, DataSet::Type::Date);

    // The sort orders: sortable columns that are visible in the dictionary (姓名 is not, now).
    auto* sortButton = w.findChild<QToolButton*>("ToolButton17");
    EXPECT_EQ(actionTexts(sortButton->menu()), QStringList({"学号", "学生性别", "出生日期", "民族", "籍贯", "政治面貌",
                                                            "户口性质", "入学日期", "入学方式"}));
    EXPECT_EQ(actionTexts(w.PopupMenu1->findChild<QMenu*>("I1")), actionTexts(sortButton->menu()));
    EXPECT_TRUE(sortButton->menu()->actions().first()->isChecked());
    actionNamed(sortButton->menu(), "学生性别")->trigger(); // 男 before 女 in pinyin order
    EXPECT_EQ(cell(g, 0, "Sex"), "男");
    EXPECT_EQ(g.sortField(), "Sex");
    EXPECT_TRUE(actionNamed(w.PopupMenu1->findChild<QMenu*>("I1"), "学生性别")->isChecked());

    // A school shows the students of all its classes.
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    EXPECT_EQ(g.rows().rowCount(), 5);
    EXPECT_EQ(w.StatusPanel0->text(), "[第一中学] 有 [5] 个学生。");
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    EXPECT_EQ(g.rows().rowCount(), 6);
}

TEST_F(Roster, LargeLoadsShowTheFirstScreenAndTakeTheRestWhenComplete) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    g.setFirstScreenRows(2);
    g.setRowsReadAtOnce(0);
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    ASSERT_TRUE(g.loading());
    EXPECT_EQ(names(g), QStringList({"张伟", "王芳"}));
    EXPECT_EQ(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers); // the first screen is replaced
    g.setCurrentRow(1);

    QSignalSpy loaded(&g, &StudentGrid::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(g.loading());
    EXPECT_EQ(names(g), QStringList({"张伟", "王芳", "李娜", "刘洋", "陈静"}));
    EXPECT_EQ(g.currentRow(), 1); // the user stays on the same student
    EXPECT_NE(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.StatusPanel0->text(), "[第一中学] 有 [5] 个学生。");

    // A node chosen while a load runs replaces it; the commands wait for the rows they work on.
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    ASSERT_TRUE(g.loading());
    w.TreeView1->setCurrentItem(node(w.TreeView1, "实验小学"));
    EXPECT_FALSE(g.loading());
    EXPECT_EQ(names(g), QStringList({"杨勇"}));
    w.TreeView1->setCurrentItem(node(w.TreeView1, "初一(2)班"));
    EXPECT_EQ(names(g), QStringList({"刘洋", "陈静"}));

    // The district comes through the student-number index in two parts, unless its table holds so few rows that it
    // is read whole at once; the rows and their order are the same.
    g.setRowsReadAtOnce(5);
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    ASSERT_TRUE(g.loading());
    g.finishLoading();
    ASSERT_TRUE(test::waitForPosted());
    const QStringList district = names(g);
    EXPECT_EQ(district.size(), 6);
    g.setRowsReadAtOnce(1000);
    w.TreeView1->setCurrentItem(node(w.TreeView1, "初一(2)班"));
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    EXPECT_FALSE(g.loading());
    EXPECT_EQ(names(g), district);
}

// The row numbers and the titles keep the sizes a plain header gives them, whatever loads came before and after a
// change of font, and the headers keep the view's settings.
TEST_F(Roster, TheHeadersTakeTheSizesAPlainHeaderGives) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    QHeaderView* numbers = w.DBGrid1->verticalHeader();
    QHeaderView* titles = w.DBGrid1->horizontalHeader();
    EXPECT_TRUE(numbers->sectionsClickable());
    EXPECT_TRUE(numbers->highlightSections());
    const auto expectPlainSizes = [&] {
        for (const QHeaderView* header : {numbers, titles}) {
            QHeaderView plain(header->orientation(), w.DBGrid1); // styled as the grid's own
            plain.setFont(header->font());
            plain.setSortIndicatorShown(header->isSortIndicatorShown());
            plain.setModel(g.model());
            for (int section = 0; section < header->count(); ++section) {
                plain.setSectionHidden(section, header->isSectionHidden(section));
                EXPECT_EQ(header->sectionSizeHint(section), plain.sectionSizeHint(section))
                    << header->orientation() << " " << section;
            }
            if (header == numbers) {
                EXPECT_EQ(header->sizeHint(), plain.sizeHint()); // the numbers' width
            }
        }
    };
    for (const char* unit : {"示范区教育局", "实验小学", "第一中学"}) {
        SCOPED_TRACE(unit);
        w.TreeView1->setCurrentItem(node(w.TreeView1, unit));
        expectPlainSizes();
    }
    for (QHeaderView* header : {numbers, titles}) {
        QFont larger = header->font();
        larger.setPointSize(larger.pointSize() * 3);
        header->setFont(larger);
    }
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    expectPlainSizes();
}

TEST_F(Roster, EditsUndoAndSaveOnlyTheFieldsThatChanged) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0], wang = d.studentsA1[1];

    ASSERT_TRUE(edit(g, rowOf(g, zhang), "Tel", "13900000001"));
    EXPECT_TRUE(w.Changed);
    for (const char* name : {"ToolButton4", "ToolButton5", "ToolButton6"})
        EXPECT_TRUE(enabled(&w, name)) << name;
    click(&w, "ToolButton6"); // undo the last change
    EXPECT_FALSE(w.Changed);
    EXPECT_FALSE(enabled(&w, "ToolButton4"));
    EXPECT_EQ(cell(g, rowOf(g, zhang), "Tel"), "");

    edit(g, rowOf(g, zhang), "Tel", "13900000001");
    edit(g, rowOf(g, wang), "HomeAddress", "东街1号");
    click(&w, "ToolButton5"); // undo all
    EXPECT_FALSE(w.Changed);
    EXPECT_EQ(cell(g, rowOf(g, wang), "HomeAddress"), "");

    // Meanwhile another program changes another field of the same student: that change survives the save.
    edit(g, rowOf(g, zhang), "Tel", "13900000002");
    edit(g, rowOf(g, zhang), "BornDate", "2012-6-1");
    db::run(data(), "UPDATE XStudents SET HomeAddress='西街2号', Tel='1' WHERE ID=:ID", {{"ID", zhang}});
    click(&w, "ToolButton4");
    EXPECT_FALSE(w.Changed);
    EXPECT_EQ(stored(zhang, "Tel").toString(), "13900000002");
    EXPECT_EQ(stored(zhang, "BornDate").toString(), "2012-06-01");
    EXPECT_EQ(stored(zhang, "HomeAddress").toString(), "西街2号");
    EXPECT_TRUE(stored(wang, "HomeAddress").isNull());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

TEST_F(Roster, AFailedSaveKeepsTheEditsAndTheWindow) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0];
    edit(g, rowOf(g, zhang), "Tel", "13900000003");
    db::run(data(), "DELETE FROM XStudents WHERE ID=:ID", {{"ID", zhang}}); // the row is gone: the save fails

    click(&w, "ToolButton4");
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes().last().text, "数据未能成功保存！");
    EXPECT_EQ(dialog_script::shownBoxes().last().title, "");
    EXPECT_TRUE(w.Changed);
    EXPECT_TRUE(enabled(&w, "ToolButton4"));

    // Closing, changing node, filtering and removing the filter after answering Yes stay where they are.
    dialog_script::clear();
    dialog_script::pushAnswer(QMessageBox::Yes);
    w.close();
    EXPECT_TRUE(w.isVisible());
    dialog_script::pushAnswer(QMessageBox::Yes);
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    ASSERT_TRUE(test::waitForPosted()); // the question comes once the change asked has been handled
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), "初一(1)班");
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "ToolButton15");
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "ToolButton12");
    EXPECT_EQ(cell(g, rowOf(g, zhang), "Tel"), "13900000003");
    EXPECT_EQ(g.rows().rowCount(), 3);
    QStringList texts;
    for (const auto& box : dialog_script::shownBoxes())
        texts << box.text;
    EXPECT_EQ(texts, QStringList({"数据已更改，您要保存数据吗？", "数据未能成功保存！", "数据已更改，您要保存数据吗？",
                                  "数据未能成功保存！",
                                  "在过滤数据之前要保存数据，如果不保存，过滤之后更改的数据会丢失！\r\r数据已更改，您要"
                                  "保存数据吗？",
                                  "数据未能成功保存！", "数据已更改，您要保存数据吗？", "数据未能成功保存！"}));
    EXPECT_EQ(dialog_script::shownBoxes().first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    dialog_script::pushAnswer(QMessageBox::Cancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    dialog_script::pushAnswer(QMessageBox::No); // the user lets the edits go
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// Escape on the save question of a node change (a real click on another node) and of a filter keeps the edit and
// changes nothing: the tree stays on the class the grid shows and no filter is asked. The
// boxes offer 是 and 否 only.
TEST_F(Roster, EscapeOnTheSaveQuestionsKeepsTheEditAndTheNode) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0];
    edit(g, rowOf(g, zhang), "Tel", "13900000003");
    QTreeWidgetItem* shown = w.TreeView1->currentItem();
    bool filterAsked = false;
    test::ModalScript filterDialog = test::whenModal("TLFilterF", [&](QWidget* dialog) {
        filterAsked = true;
        dialog->close();
    });
    {
        test::RealMessageBoxes boxes;
        boxes.pressEscape(true);
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {},
                          w.TreeView1->visualItemRect(node(w.TreeView1, "第一中学")).center());
        ASSERT_TRUE(boxes.waitFor(1));
        click(&w, "ToolButton15");
        ASSERT_TRUE(boxes.waitFor(2));
        EXPECT_EQ(boxes.pressed(), QStringList({"数据已更改，您要保存数据吗？",
                                                "在过滤数据之前要保存数据，如果不保存，过滤之后更改的数据会丢失！\n\n"
                                                "数据已更改，您要保存数据吗？"}));
    }
    filterDialog.cancel();
    EXPECT_FALSE(filterAsked);
    EXPECT_EQ(w.TreeView1->currentItem(), shown);
    EXPECT_EQ(w.TreeView1->selectedItems(), QList<QTreeWidgetItem*>{shown});
    EXPECT_EQ(cell(g, rowOf(g, zhang), "Tel"), "13900000003");
    EXPECT_TRUE(w.Changed);
    for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(Roster, NoRowIsAddedOrDeletedAndNoEditIsTakenBack) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    edit(g, 2, "Tel", "13900000004");
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(g.model()->index(2, column(g, "Tel")));
    QTest::keyClick(w.DBGrid1, Qt::Key_Down); // on the last row
    EXPECT_EQ(g.rows().rowCount(), 3);
    // Rows appended or deleted by any path are taken back at once, and only they.
    g.rows().appendRow({{"Name", "新生"}});
    g.rows().deleteRow(0);
    EXPECT_EQ(g.rows().rowCount(), 3);
    EXPECT_EQ(g.rows().ChangeCount(), 1);
    EXPECT_EQ(cell(g, 2, "Tel"), "13900000004");
    EXPECT_TRUE(w.Changed);
}

TEST_F(Roster, AFilterWithOrStaysInsideTheWindowsOwnRows) {
    addStudent("010240011", "赵六", "男", d.classA1, 2); // suspended: never shown
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    QString error;
    ASSERT_TRUE(filter_builder::saveFile(
        t.path("Temp/Studtnes.Flt"), {{1, "性别", "等于", "男", "或者"}, {2, "姓名", "包含", "六", "并且"}}, &error))
        << error.toStdString();
    test::ModalScript script;
    script.then("TLFilterF", [](QWidget* f) { click(f, "BitBtn1"); });
    click(&w, "ToolButton15");
    EXPECT_EQ(names(g), QStringList({"张伟", "刘洋"})); // not 赵六, not 杨勇 of the other school
    EXPECT_EQ(w.StatusPanel0->text(), "[第一中学] 有 [2] 个学生。");
    EXPECT_TRUE(g.commandText().contains("StudentKind<>2 and StudentKind<>3"));

    click(&w, "ToolButton12"); // remove the filter
    EXPECT_EQ(g.rows().rowCount(), 5);
}

TEST_F(Roster, AClassChangeMovesTheSelectedStudentsWithinTheSchoolAndLogsIt) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    EXPECT_EQ(actionTexts(opened(w.ClassSubmenu)), QStringList({"初一(1)班", "初一(2)班"}));
    EXPECT_EQ(actionTexts(opened(w.PopupMenu4)), actionTexts(w.ClassSubmenu));
    EXPECT_EQ(w.PopupMenu4->actions().first()->statusTip(), "把选中的学生调到 [初一(1)班] 班。");
    const int zhang = d.studentsA1[0], li = d.studentsA1[2], liu = d.studentsA2[0];
    edit(g, rowOf(g, li), "Tel", "13900000005"); // an edit made before: saved with the change

    const int telColumn = column(g, "Tel");
    auto* selection = w.DBGrid1->selectionModel();
    selection->select(g.model()->index(rowOf(g, zhang), telColumn), QItemSelectionModel::Select);
    selection->select(g.model()->index(rowOf(g, liu), telColumn), QItemSelectionModel::Select);
    QStringList lines;
    QList<int> images;
    test::ModalScript script;
    script.then("TLChgClassF", [&](QWidget* log) {
        lines = static_cast<TLChgClassF*>(log)->lineTexts();
        images = static_cast<TLChgClassF*>(log)->lineImages();
        EXPECT_EQ(log->windowTitle(), "学生调班处理结果");
        log->close();
    });
    actionNamed(w.PopupMenu4, "初一(2)班")->trigger();
    EXPECT_EQ(dialog_script::shownBoxes().first().text, "真的要把选定的学生调到 [初一(2)班] 吗?");
    EXPECT_EQ(lines,
              QStringList({"开始对 2 个学生进行调班处理……", " ", "学生 [张伟] 已成功从 [初一(1)班] 调到 [初一(2)班] ！",
                           "学生 [刘洋 ]已在 [初一(2)班] 中，不再进行调班处理！", " ", "2 个学生调班处理工作结束！"}));
    EXPECT_EQ(images, QList<int>({kInfoMessage, kInfoSpacer, kInfoSucceeded, kInfoRefused, kInfoSpacer, kInfoMessage}));
    EXPECT_EQ(stored(zhang, "ClassID").toInt(), d.classA2);
    EXPECT_EQ(stored(liu, "ClassID").toInt(), d.classA2);
    EXPECT_EQ(stored(li, "Tel").toString(), "13900000005");
    EXPECT_EQ(db::scalar(data(), "SELECT count(*) FROM XUnconvty").toInt(), 0);
    EXPECT_FALSE(w.Changed);

    // A failed save: the moves are taken back and not logged, the edits made before stay.
    g.finishLoading();
    const int wang = d.studentsA1[1];
    edit(g, rowOf(g, li), "Tel", "13900000006");
    db::run(data(), "DELETE FROM XStudents WHERE ID=:ID", {{"ID", wang}});
    selection->clearSelection();
    selection->select(g.model()->index(rowOf(g, wang), telColumn), QItemSelectionModel::Select);
    dialog_script::clear();
    script.then("TLChgClassF", [&](QWidget* log) {
        lines = static_cast<TLChgClassF*>(log)->lineTexts();
        log->close();
    });
    actionNamed(w.PopupMenu4, "初一(2)班")->trigger();
    EXPECT_EQ(lines, QStringList({"开始对 1 个学生进行调班处理……", " ", " ", "1 个学生调班处理工作结束！"}));
    EXPECT_EQ(dialog_script::shownBoxes().last().text, "数据未能成功保存！");
    EXPECT_EQ(cell(g, rowOf(g, wang), "ClassID"), QString::number(d.classA1));
    EXPECT_EQ(cell(g, rowOf(g, li), "Tel"), "13900000006");
    EXPECT_TRUE(w.Changed);

    // The root empties the menus; a class of the other school brings that school's classes.
    dialog_script::pushAnswer(QMessageBox::No);
    w.TreeView1->setCurrentItem(node(w.TreeView1, "示范区教育局"));
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_TRUE(opened(w.PopupMenu4)->actions().isEmpty());
    w.TreeView1->setCurrentItem(node(w.TreeView1, "一年级(1)班"));
    EXPECT_EQ(actionTexts(opened(w.PopupMenu4)), QStringList({"一年级(1)班"}));
}

TEST_F(Roster, TheColumnLayoutIsWrittenBackOnClose) {
    {
        TLStuMangF w;
        w.show();
        StudentGrid& g = *w.Students;
        QHeaderView* header = w.DBGrid1->horizontalHeader();
        header->moveSection(header->visualIndex(column(g, "Sex")), header->visualIndex(column(g, "StudentNo")));
        w.DBGrid1->setColumnWidth(column(g, "Name"), 123);
        w.close();
    }
    auto dict = [this](const char* field, const char* value) {
        return db::scalar(data(),
                          QString("SELECT %1 FROM XDataDict WHERE TableName='XStudents' AND FieldName=:F").arg(value),
                          {{"F", field}})
            .toInt();
    };
    EXPECT_EQ(dict("Sex", "FieldIndex"), 0);
    EXPECT_EQ(dict("StudentNo", "FieldIndex"), 1);
    EXPECT_EQ(dict("Name", "FieldIndex"), 2);
    EXPECT_EQ(dict("Name", "FieldColWidth"), 123);
    EXPECT_EQ(dict("ID", "FieldIndex"), 1); // hidden rows keep their numbers

    TLStuMangF again;
    EXPECT_EQ(shownFields(*again.Students).mid(0, 3), QStringList({"Sex", "StudentNo", "Name"}));
}

TEST(RosterGrid, EnterMovesRightOrDown) {
    struct Case {
        GridCell at;
        int mode;
        GridCell next;
    };
    // A grid of 3 rows and 4 columns.
    const Case cases[] = {
        {{0, 0}, 0, {0, 1}}, {{0, 3}, 0, {1, 1}}, {{2, 3}, 0, {0, 1}}, // after the last column: column 1
        {{0, 2}, 1, {1, 2}}, {{2, 2}, 1, {0, 3}}, {{2, 3}, 1, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellAfterEnter(c.at, 3, 4, c.mode), c.next) << c.at.row << "," << c.at.column << " mode " << c.mode;
}

TEST_F(Roster, EnterKeyFollowsTheModeAndDatesAreChecked) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    const QList<int> shown = {column(g, "StudentNo"), column(g, "Name"), column(g, "Sex")};
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(g.model()->index(0, shown[0]));
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), shown[1]);
    click(&w, "ToolButton2"); // Enter moves down
    EXPECT_EQ(w.EnterMode(), 1);
    EXPECT_TRUE(w.PopupMenu1->findChild<QAction*>("B1")->isChecked());
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), shown[1]);

    // A typed date that is no date is refused and empties the cell.
    const QModelIndex born = g.model()->index(0, column(g, "BornDate"));
    w.DBGrid1->setCurrentIndex(born);
    w.DBGrid1->edit(born);
    auto* editor = w.DBGrid1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "2012-13-01");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(editor));
    EXPECT_EQ(dialog_script::lastText(), "日期格式不对，请重新录入！");
    EXPECT_EQ(cell(g, 0, "BornDate"), "");
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1); // and Enter moved on
}

// A date the check refuses, left in its editor, stops a click on another node of the tree, although the click
// takes the focus before it reaches the tree: one box says why, the tree stays on its class and asks nothing, and
// the date stored stays. The clerk mends the date, and the node change then asks about it and 是 saves it.
TEST_F(Roster, ARefusedDateStopsAClickOnTheTree) {
    TLStuMangF w;
    ASSERT_TRUE(test::showActive(&w));
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0];
    const QVariant born = stored(zhang, "BornDate");
    QTreeWidgetItem* shown = w.TreeView1->currentItem();
    const QPoint school = w.TreeView1->visualItemRect(node(w.TreeView1, "第一中学")).center();
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(g.model()->index(rowOf(g, zhang), column(g, "BornDate")));
    for (const QChar c : QString("2012-13-45"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    ASSERT_TRUE(open_edits::editorOf(w.DBGrid1));
    {
        test::RealMessageBoxes boxes;
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, school);
        ASSERT_TRUE(boxes.waitFor(1));
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(boxes.pressed(), QStringList({"日期格式不对，请重新录入！"}));
    }
    EXPECT_EQ(w.TreeView1->currentItem(), shown);
    EXPECT_EQ(stored(zhang, "BornDate"), born);

    test::typeIntoGrid(w.DBGrid1, {"2012-6-2"});
    dialog_script::pushAnswer(QMessageBox::Yes);
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, school);
    ASSERT_TRUE(test::waitForPosted()); // the question comes after the click
    EXPECT_EQ(dialog_script::lastText(), "数据已更改，您要保存数据吗？");
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), "第一中学");
    EXPECT_EQ(stored(zhang, "BornDate").toString(), "2012-06-02");
}

// A date stored in an older form (written by older data as 2012.6.1) stays as stored when its editor is left with the
// text it opened with, whatever keys passed: opened with F2 only, or a key typed and deleted; left by Enter or Tab. No
// box, nothing to save, the window not changed, the cell not emptied.
TEST_F(Roster, AStoredDateLeftWithItsTextStaysAsStored) {
    const int zhang = d.studentsA1[0];
    db::run(data(), "UPDATE XStudents SET BornDate = '2012.6.1', InSchoolDate = '2026.9.1' WHERE ID = :ID",
            {{"ID", zhang}});
    const QList<QList<test::GridEntry>> ways = {
        {{"", Qt::Key_F2}},
        {{"", Qt::Key_F2}, {"", Qt::Key_End}, {"x", Qt::Key_Backspace}},
        {{"", Qt::Key_F2}, {"", Qt::Key_End}, {"5", Qt::Key_Backspace}},
    };
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    for (const char* field : {"BornDate", "InSchoolDate"})
        for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab})
            for (int way = 0; way < int(ways.size()); ++way) {
                SCOPED_TRACE(std::string(field) + ", way " + std::to_string(way) + ", left by " +
                             std::to_string(leave));
                const QString before = stored(zhang, field).toString();
                w.DBGrid1->setCurrentIndex(g.model()->index(rowOf(g, zhang), column(g, field)));
                test::typeEntriesIntoGrid(w.DBGrid1, ways[way]);
                EXPECT_FALSE(w.Changed);
                QTest::keyClick(QApplication::focusWidget(), leave);
                if (leave == Qt::Key_Tab) // Tab opens the next cell's editor
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                ASSERT_TRUE(test::waitForPosted());
                EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
                EXPECT_EQ(cell(g, rowOf(g, zhang), field), before);
                EXPECT_EQ(g.rows().ChangeCount(), 0);
                EXPECT_FALSE(w.Changed);
            }
    click(&w, "ToolButton4"); // save
    EXPECT_EQ(stored(zhang, "BornDate").toString(), "2012.6.1");
    EXPECT_EQ(stored(zhang, "InSchoolDate").toString(), "2026.9.1");
}

// A date typed with any separator, in ASCII or full-width forms (as an input method in full-width mode types or
// pastes it), is stored in the one form of a date: 2019/05/20 as 2019-05-20, as 2019-05-20 is.
TEST_F(Roster, ATypedDateIsStoredInOneForm) {
    const int zhang = d.studentsA1[0];
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    struct Case {
        QString typed;
        bool pasted;
        const char* field;
        const char* kept;
    };
    const Case cases[] = {
        {"2019/05/20", false, "BornDate", "2019-05-20"},
        {"2019.5.20", false, "BornDate", "2019-05-20"},
        {"2019-05-20", false, "BornDate", "2019-05-20"},
        {"２０１９／０８／２７", false, "BornDate", "2019-08-27"},
        {"２０１９－０５－２０", true, "BornDate", "2019-05-20"},
        {"２０１９．５．２０", false, "InSchoolDate", "2019-05-20"},
        {"２０２６／９／２", true, "InSchoolDate", "2026-09-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        db::run(data(), "UPDATE XStudents SET BornDate = '2019/12/22', InSchoolDate = NULL WHERE ID = :ID",
                {{"ID", zhang}});
        click(&w, "ToolButton12"); // read anew
        w.DBGrid1->setCurrentIndex(g.model()->index(rowOf(g, zhang), column(g, c.field)));
        if (c.pasted) {
            test::typeEntriesIntoGrid(w.DBGrid1, {{"", Qt::Key_F2}});
            test::typeOrPaste(QApplication::focusWidget(), c.typed, true);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            test::typeEntriesIntoGrid(w.DBGrid1,
                                      {{"", Qt::Key_F2}, {"", Qt::Key_Backspace}, {c.typed, Qt::Key_Return}});
        }
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        EXPECT_EQ(cell(g, rowOf(g, zhang), c.field), c.kept);
        click(&w, "ToolButton4"); // save
        EXPECT_EQ(stored(zhang, c.field).toString(), c.kept);
    }
}

// The window's keys Ctrl+S and Ctrl+U act wherever the focus is, a cell editor included, and take the value typed
// there as their buttons do: Ctrl+S saves it, Ctrl+U takes it back with every other change.
TEST_F(Roster, TheWindowsKeysActFromAnOpenCellEditor) {
    TLStuMangF w;
    ASSERT_TRUE(test::showActive(&w));
    StudentGrid& g = *w.Students;
    const int zhang = d.studentsA1[0];
    const int row = rowOf(g, zhang);
    struct Case {
        Qt::Key key;
        const char* typed;
        const char* shown; // 家长姓名 afterwards
        bool telKept;      // the change made before it
    };
    const Case cases[] = {{Qt::Key_U, "def", "", false}, {Qt::Key_S, "ghi", "ghi", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(edit(g, row, "Tel", "13900000005"));
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(g.model()->index(row, column(g, "HouseholderName")));
        for (const QChar ch : QString(c.typed))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QWidget* editor = open_edits::editorOf(w.DBGrid1);
        ASSERT_TRUE(editor);
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::ControlModifier);
        ASSERT_TRUE(test::waitUntilEditorClosed(editor));
        EXPECT_EQ(cell(g, row, "HouseholderName"), c.shown);
        EXPECT_EQ(cell(g, row, "Tel"), c.telKept ? "13900000005" : "");
    }
    EXPECT_FALSE(w.Changed);
    EXPECT_EQ(stored(zhang, "HouseholderName").toString(), "ghi");
    EXPECT_EQ(stored(zhang, "Tel").toString(), "13900000005");
}

// Ctrl+Z in an open cell editor is the editor's own: it takes back the last thing typed in its line, and never the
// window's last change, another row's, also when the line holds its opening text again.
TEST_F(Roster, CtrlZInAnOpenCellEditorTakesBackOnlyItsTyping) {
    TLStuMangF w;
    ASSERT_TRUE(test::showActive(&w));
    StudentGrid& g = *w.Students;
    const int changed = rowOf(g, d.studentsA1[0]), edited = rowOf(g, d.studentsA1[1]);
    const int name = column(g, "HouseholderName");
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(g.model()->index(changed, name));
    for (const char key : {'C', 'h', 'g', 'A'})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(cell(g, changed, "HouseholderName"), "ChgA");
    const QString opening = cell(g, edited, "HouseholderName");
    // What is typed after End, and what the editor holds after Ctrl+Z: the BackSpace taken back, the x, or nothing
    // to take back.
    const struct {
        QList<Qt::Key> typed;
        QString left;
    } cases[] = {
        {{Qt::Key_X, Qt::Key_Backspace}, opening + "x"},
        {{Qt::Key_X}, opening},
        {{}, opening},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        w.DBGrid1->setCurrentIndex(g.model()->index(edited, name));
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        const QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(open_edits::editorOf(w.DBGrid1));
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_End);
        for (const Qt::Key key : c.typed)
            QTest::keyClick(editor, key);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(test::waitForPosted());
        ASSERT_TRUE(editor); // still open
        ASSERT_EQ(open_edits::editorOf(w.DBGrid1), editor.data());
        EXPECT_EQ(editor->text(), c.left);
        EXPECT_EQ(cell(g, changed, "HouseholderName"), "ChgA");
        EXPECT_TRUE(w.Changed);
        EXPECT_TRUE(enabled(&w, "ToolButton4"));
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_EQ(open_edits::editorOf(w.DBGrid1), nullptr);
    }
}

// Values typed into the grid with Enter after each go into successive cells, right or down as the mode says, also
// when the cell was clicked just before.
TEST_F(Roster, TypedValuesGoIntoSuccessiveCells) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    const QStringList shown = shownFields(g);
    const int tel = int(shown.indexOf("Tel"));
    ASSERT_GE(tel, 0);
    ASSERT_LT(tel + 1, shown.size());
    const QString right = shown[tel + 1];
    struct Case {
        int mode;
        QStringList typed;
        QStringList cells; // row,field=value
    };
    const Case cases[] = {
        {0, {"111", "222"}, {"0,Tel=111", "0," + right + "=222"}},
        {1, {"333", "444"}, {"0,Tel=333", "1,Tel=444"}},
    };
    for (const Case& c : cases) {
        w.Students->setEnterMode(c.mode);
        const QModelIndex start = g.model()->index(0, column(g, "Tel"));
        w.DBGrid1->setCurrentIndex(start);
        w.show();
        // A click on the current cell opens no editor that would wait and swallow what is typed next.
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, w.DBGrid1->visualRect(start).center());
        test::typeIntoGrid(w.DBGrid1, c.typed);
        for (const QString& expected : c.cells) {
            const QStringList parts = expected.split(QRegularExpression("[,=]"));
            EXPECT_EQ(cell(g, parts[0].toInt(), parts[1]), parts[2]) << expected.toStdString();
        }
    }
    EXPECT_TRUE(w.Changed);
}

// Ctrl+V pastes as typing does, with or without a cell editor open: one value opens the cell's editor holding it,
// for Enter to end; a block copied from a spreadsheet goes line by line down the rows (none beyond the last) and by
// tabs into the cell and the cells to its right, a read-only cell keeping its value; a date refused when typed is
// refused when pasted, with the same message, in whichever row.
TEST_F(Roster, CtrlVPastesIntoTheCellAndTheCellsToItsRight) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    ASSERT_TRUE(test::showActive(&w));
    w.DBGrid1->setFocus();
    ASSERT_EQ(g.model()->rowCount(), 3);
    w.DBGrid1->setCurrentIndex(g.model()->index(0, column(g, "Tel")));
    QApplication::clipboard()->setText("5551234");
    QTest::keyClick(w.DBGrid1, Qt::Key_V, Qt::ControlModifier);
    QWidget* editor = GridEnterKeys::openEditor(w.DBGrid1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), "5551234");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(editor));
    EXPECT_EQ(cell(g, 0, "Tel"), "5551234");

    const QString refused = QString::fromUtf8("日期格式不对，请重新录入！");
    struct Case {
        const char* from;
        int row;
        bool inEditor; // F2 first
        QString clipboard;
        QStringList rows; // Name|Sex|BornDate of each row afterwards
        QStringList messages;
    };
    const Case cases[] = {
        {"Name",
         1,
         false,
         "X\t男\t2012-3-4\r\n",
         {"张伟|男|2012-05-01", "王芳|男|2012-03-04", "李娜|女|2012-05-01"},
         {}},
        {"Sex", 1, true, "女\t2012-13-01", {"张伟|男|2012-05-01", "王芳|女|", "李娜|女|2012-05-01"}, {refused}},
        {"StudentNo",
         1,
         false,
         "010240002\tY\t男\t2012-5-6",
         {"张伟|男|2012-05-01", "王芳|男|2012-05-06", "李娜|女|2012-05-01"},
         {}},
        {"BornDate",
         0,
         false,
         "2012-1-2\r\n2012-13-01\r\n2012-3-4\r\n",
         {"张伟|男|2012-01-02", "王芳|男|", "李娜|女|2012-03-04"},
         {refused}},
        {"Sex",
         1,
         true,
         "女\t2012-7-8\n男\t2012-9-10\n女\t2012-11-12\n",
         {"张伟|男|2012-01-02", "王芳|女|2012-07-08", "李娜|男|2012-09-10"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        const QModelIndex from = g.model()->index(c.row, column(g, c.from));
        w.DBGrid1->setCurrentIndex(from);
        if (c.inEditor) { // its text selected, as a user does before pasting over it
            QTest::keyClick(w.DBGrid1, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        }
        ASSERT_EQ(GridEnterKeys::openEditor(w.DBGrid1) != nullptr, c.inEditor);
        dialog_script::clear();
        QApplication::clipboard()->setText(c.clipboard);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(test::waitForPosted());
        QStringList rows;
        for (int row = 0; row < g.model()->rowCount(); ++row)
            rows << QStringList({cell(g, row, "Name"), cell(g, row, "Sex"), cell(g, row, "BornDate")}).join('|');
        EXPECT_EQ(rows, c.rows);
        QStringList messages;
        for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
            messages << box.text;
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(w.DBGrid1->currentIndex(), from);
        EXPECT_EQ(GridEnterKeys::openEditor(w.DBGrid1), nullptr);
    }
    EXPECT_TRUE(w.Changed);
}

// A key typed on a pick-list cell takes the place of its value, down the column with Down as with Enter, and so does a
// paste into its editor opened with F2: what the editor shows is what the row takes.
TEST_F(Roster, KeysAndPastesReplaceAPickListCell) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    ASSERT_EQ(g.model()->rowCount(), 3);
    ASSERT_EQ(cell(g, 2, "Sex"), "女");
    w.DBGrid1->setCurrentIndex(g.model()->index(0, column(g, "Sex")));
    test::typeEntriesIntoGrid(w.DBGrid1, {{"M", Qt::Key_Down}, {"F", Qt::Key_Down}, {"", Qt::Key_F2}});
    EXPECT_EQ(QStringList({cell(g, 0, "Sex"), cell(g, 1, "Sex")}), QStringList({"M", "F"}));
    auto* pick = qobject_cast<QComboBox*>(GridEnterKeys::openEditor(w.DBGrid1));
    ASSERT_NE(pick, nullptr);
    QApplication::clipboard()->setText("男");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pick->lineEdit()->text(), "男");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cell(g, 2, "Sex"), "男");
    EXPECT_TRUE(w.Changed);
}

// At opening the grid shows its first cell, the read-only 学号, as current: values pasted at once go into the
// editable cells to its right, not into the tree.
TEST_F(Roster, APasteAtOpeningGoesIntoTheFirstRow) {
    TLStuMangF w;
    StudentGrid& g = *w.Students;
    ASSERT_TRUE(test::showActive(&w));
    ASSERT_EQ(w.DBGrid1->currentIndex(), g.model()->index(0, column(g, "StudentNo")));
    const QString name0 = cell(g, 0, "Name");
    QApplication::clipboard()->setText("010240001\tY\t女\t2012-5-6");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(QStringList({cell(g, 0, "Name"), cell(g, 0, "Sex"), cell(g, 0, "BornDate")}),
              QStringList({name0, "女", "2012-05-06"}));
    EXPECT_TRUE(w.Changed);
}

TEST_F(Roster, CodeValuesComeFromTheColumnsCodeClass) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    w.DBGrid1->setCurrentIndex(g.model()->index(1, column(g, "Sex")));
    w.DBGrid1DblClick();
    EXPECT_EQ(actionTexts(w.PopupMenu3), QStringList({"男", "女"}));
    actionNamed(w.PopupMenu3, "男")->trigger();
    EXPECT_EQ(cell(g, 1, "Sex"), "男");
    EXPECT_TRUE(w.Changed);
    w.PopupMenu3->clear();
    w.DBGrid1->setCurrentIndex(g.model()->index(1, column(g, "Tel"))); // no code class: no menu
    w.DBGrid1DblClick();
    EXPECT_TRUE(w.PopupMenu3->actions().isEmpty());
}

// A database error while the pick list is read is shown at the double-click, and the last list does not open again.
TEST_F(Roster, AFailedCodeValueReadShowsTheErrorAndNoPickList) {
    TLStuMangF w;
    w.show();
    StudentGrid& g = *w.Students;
    w.DBGrid1->setCurrentIndex(g.model()->index(1, column(g, "Sex")));
    w.DBGrid1DblClick();
    ASSERT_EQ(actionTexts(w.PopupMenu3), QStringList({"男", "女"}));
    EXPECT_TRUE(w.PopupMenu3->isVisible());
    w.PopupMenu3->close();
    db::run(data(), "ALTER TABLE XCodeData RENAME TO XCodeDataGone");
    dialog_script::clear();
    const QModelIndex sex = g.model()->index(0, column(g, "Sex"));
    const QPoint at = w.DBGrid1->visualRect(sex).center();
    QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_FALSE(w.PopupMenu3->isVisible());
    EXPECT_FALSE(w.Changed);
}

TEST_F(Roster, CommandsWithoutRowsSaySo) {
    test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
    TLStuMangF again;
    again.TreeView1->setCurrentItem(node(again.TreeView1, "初一(3)班"));
    EXPECT_EQ(again.StatusPanel0->text(), "[初一(3)班] 有 [0] 个学生。");
    for (const char* button : {"ToolButton21", "ToolButton10", "ToolButton8", "ToolButton11"})
        click(&again, button);
    QStringList texts;
    for (const auto& box : dialog_script::shownBoxes())
        texts << box.text;
    EXPECT_EQ(texts, QStringList({"没有可打印的数据！", "没有可导出的数据！", "没有学生，不能进行批量录入！",
                                  "查询没有包含照片数据，请查询照片数据后再进行照片录入!"}));
    EXPECT_EQ(dialog_script::shownBoxes().last().title, "提示!");
}
