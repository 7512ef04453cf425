#include "common/core/GridEnterKeys.h"
#include "common/core/OpenEditors.h"
#include "common/core/ProgramTitles.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "grades/DDataFromExcel.h"
#include "grades/ExamRowLists.h"
#include "grades/ExamUnits.h"
#include "grades/ExamUse.h"
#include "grades/GradeTransfer.h"
#include "grades/LDataIn.h"
#include "grades/LDataInMsg.h"
#include "grades/LExamMang.h"
#include "grades/LMultIpt.h"
#include "grades/LNewExam.h"
#include "grades/LOpenExam.h"
#include "grades/LSubjSet.h"
#include "grades/LTeachers.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "tests/grades/CaptionEditing.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/CommandProbe.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <optional>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::pushFile;
using dialog_script::shownBoxes;

namespace {

class ExamCentre : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
        setTemplate(data, {{"A", 0, 1, 0, "", "", 100, 10}, {"B"}, {"C", 0, 1, 1, "A+B"}, {"P", 1}});
    }
    // The centre shown, its first open dialog cancelled.
    std::unique_ptr<TLExamMangF> showCentre() {
        auto asked = std::make_shared<bool>(false);
        test::onNextDialog<TLOpenExamF>([asked](TLOpenExamF* d) {
            *asked = true;
            d->reject();
        });
        auto centre = std::make_unique<TLExamMangF>();
        centre->show();
        centre->activateWindow();
        EXPECT_TRUE(test::waitFor([asked] { return *asked && !QApplication::activeModalWidget(); }));
        return centre;
    }
    // A centre shown on a new examination of its own name, for one case of a table; arrange changes its score
    // table before it opens.
    std::unique_ptr<TLExamMangF> centreOnNewExam(const QString& name, int* id,
                                                 const std::function<void(const QString&)>& arrange = {}) {
        *id = createExam(name);
        if (arrange)
            arrange(markkeep::GradeTableNameOf(*id));
        auto centre = showCentre();
        centre->OpenExam(*id);
        return centre;
    }
    QAction* command(TLExamMangF& c, const char* name) { return c.findChild<QAction*>(name); }
    QString tabs(TLExamMangF& c) {
        auto* pages = c.findChild<QTabWidget*>("PageControl1");
        QStringList names;
        for (int i = 0; i < pages->count(); ++i)
            names << pages->tabText(i) + (i == pages->currentIndex() ? "*" : "");
        return names.join(',');
    }
    // The open cell editor of the active grid.
    QLineEdit* editor(TLExamMangF& c) { return c.CurrentGrid->viewport()->findChild<QLineEdit*>(); }
    // Types text into a cell and presses Enter.
    void type(TLExamMangF& c, int row, int column, const QString& text) {
        ScoreGrid* grid = c.CurrentGrid;
        grid->setCurrentIndex(grid->model()->index(row, column));
        ASSERT_TRUE(test::waitForPosted()); // a return to the column left, which the move may have posted
        grid->edit(grid->currentIndex());
        QLineEdit* line = editor(c);
        ASSERT_TRUE(line);
        line->selectAll();
        test::typeKeys(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntilEditorClosed(line));
    }
    QPoint cell(TLExamMangF& c) {
        return {c.CurrentGrid->currentIndex().row(), c.CurrentGrid->currentIndex().column()};
    }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(ExamCentre, OpenDialogChoosesAndDeletes) {
    const int a = createExam("A");
    const int b = createExam("B");
    {
        TLOpenExamF dialog;
        auto* list = dialog.findChild<QTreeWidget*>("ListView1");
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "新建考试…");
        EXPECT_FALSE(dialog.findChild<QPushButton*>("Button1")->isEnabled());
        dialog.Label1Click(); // nothing selected: nothing happens
        EXPECT_TRUE(shownBoxes().isEmpty());

        dialog.OpenExamIDs = {a};
        list->setCurrentItem(list->topLevelItem(1));
        dialog.Label1Click();
        EXPECT_EQ(dialog_script::lastText(), "此考试已打开，不能删除！");
        list->setCurrentItem(list->topLevelItem(2));
        pushAnswer(QMessageBox::No);
        dialog.Label1Click();
        EXPECT_TRUE(FindExamInfo(data, b).ID == b);
        pushAnswer(QMessageBox::Yes);
        dialog.Label1Click();
        EXPECT_EQ(FindExamInfo(data, b).ID, -2);
        EXPECT_FALSE(db::tableExists(data, markkeep::GradeTableNameOf(b)));
        EXPECT_EQ(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        EXPECT_EQ(dialog.ChosenExamID, -1);
    }
    TLOpenExamF cancelled;
    cancelled.reject();
    EXPECT_EQ(cancelled.ChosenExamID, -2);
}

TEST_F(ExamCentre, NewExamDialogProposesChecksAndCreates) {
    const test::FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    createExam(QString::fromUtf8("2023-2024第一学期期中考试"));
    TLNewExamF dialog;
    dialog.show();
    auto* years = dialog.findChild<QComboBox*>("ComboBox1");
    EXPECT_EQ(years->count(), 8);
    EXPECT_EQ(years->itemText(0), "2020-2021");
    EXPECT_EQ(years->currentText(), "2023-2024");
    auto* name = dialog.findChild<QLineEdit*>("Edit1");
    EXPECT_EQ(name->text(), "新考试");
    auto* term = dialog.findChild<QComboBox*>("ComboBox2");
    auto* kind = dialog.findChild<QComboBox*>("ComboBox3");
    ASSERT_GT(term->count(), 0);
    ASSERT_GT(kind->count(), 0);
    term->setCurrentIndex(0);
    kind->setCurrentIndex(kind->findText("期中") >= 0 ? kind->findText("期中") : 0);
    EXPECT_EQ(name->text(), dialog.ProposedName());
    EXPECT_FALSE(dialog.CanCreate());

    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    auto* units = dialog.findChild<UnitListWidget*>("ListView2");
    tree->setCurrentItem(test::treeNode(tree, "010"));
    QTest::mouseClick(dialog.findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
    EXPECT_TRUE(units->AddSelectedUnit() == false);
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的班级单位！");
    EXPECT_EQ(units->unitCodes(), QStringList{"010"});
    auto* states = dialog.findChild<StateCheckList*>("ListView1");
    states->SetChecks(0);
    states->SetChecks(2);
    EXPECT_FALSE(dialog.CanCreate());
    states->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("Button1")->isEnabled());

    // Entering the name box proposes again; a name used already is refused as typed.
    name->setText("  x  ");
    name->setFocus();
    EXPECT_TRUE(test::waitFor([&] { return name->text() == dialog.ProposedName(); }));
    const QString existing = dialog.ProposedName();
    name->setText(" " + dialog.ProposedName() + " ");
    dialog.Button1Click();
    if (existing == QString::fromUtf8("2023-2024第一学期期中考试")) {
        EXPECT_EQ(dialog_script::lastText(), "[ " + existing + " ] 已存在,不能创建！");
        EXPECT_EQ(dialog.NewExamID, -2);
        name->setText(QString::fromUtf8("  新的考试 "));
        dialog.Button1Click();
    }
    ASSERT_GE(dialog.NewExamID, 0);
    EXPECT_EQ(FindExamInfo(data, dialog.NewExamID).ExamName,
              existing == QString::fromUtf8("2023-2024第一学期期中考试") ? QString::fromUtf8("新的考试") : existing);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + markkeep::GradeTableNameOf(dialog.NewExamID)).toInt(), 5);
}

TEST_F(ExamCentre, TabsOpenOnceAndCloseInOrder) {
    const int a = createExam("A"), b = createExam("B"), c = createExam("C");
    auto centre = showCentre();
    EXPECT_FALSE(command(*centre, "ToolButton3")->isEnabled());
    for (int id : {a, b, c, b})
        centre->OpenExam(id);
    EXPECT_EQ(tabs(*centre), "A,B*,C");
    EXPECT_EQ(centre->OpenExamIDs(), QList<int>({a, b, c}));
    EXPECT_EQ(centre->CurrentExam.ID, b);
    EXPECT_TRUE(command(*centre, "ToolButton3")->isEnabled());
    EXPECT_TRUE(command(*centre, "ToolButton10")->isEnabled());
    EXPECT_TRUE(command(*centre, "ToolButton5")->isEnabled());
    EXPECT_TRUE(command(*centre, "ToolButton6")->isEnabled());
    // The first leaf is selected: the first class.
    EXPECT_EQ(centre->CurrentQuery->rowCount(), 3);
    EXPECT_EQ(centre->StatusPanel0()->text(), "[初一(1)班] 有 [3] 个学生。");
    // The columns are at least as wide as their pixel widths, and wide enough for a whole student number.
    ScoreGrid* grid = centre->CurrentGrid;
    EXPECT_GT(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance("010240001"));
    EXPECT_GE(grid->columnWidth(1), 60);
    const QString working = centre->CurrentWorkingTable();
    EXPECT_TRUE(db::tableExists(data, working));

    centre->CloseExamClick(); // B, the middle one: A becomes active
    EXPECT_EQ(tabs(*centre), "A*,C");
    EXPECT_FALSE(db::tableExists(data, working));
    centre->CloseExamClick(); // A: C
    EXPECT_EQ(tabs(*centre), "C*");
    centre->CloseExamClick();
    EXPECT_FALSE(centre->findChild<QTabWidget*>("PageControl1")->isVisible());
    EXPECT_FALSE(command(*centre, "ToolButton3")->isEnabled());
    EXPECT_TRUE(shownBoxes().isEmpty()); // nothing changed: no question
}

TEST_F(ExamCentre, EntryRangeTestsAndEnterMoves) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    ASSERT_TRUE(grid);
    const QString table = markkeep::GradeTableNameOf(id);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), "A");

    // Right mode: a value in range moves on.
    type(*centre, 0, 3, "100");
    EXPECT_EQ(cell(*centre), QPoint(0, 4));
    // Above the full marks, left sideways: emptied, message, back in the column.
    type(*centre, 0, 3, "100.5");
    EXPECT_TRUE(test::waitFor([&] { return cell(*centre) == QPoint(0, 3); }));
    EXPECT_EQ(dialog_script::lastText(), "录入的成绩分数大于科目满分！");
    EXPECT_TRUE(centre->CurrentQuery->value(0, "A").isNull());
    // Below the lowest score (10): only the 小于 message.
    shownBoxes().clear();
    type(*centre, 0, 3, "5");
    EXPECT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "录入的成绩分数小于科目最低分！");

    // Down mode: leaving the row writes it; out of range by row gives the bracketed message.
    command(*centre, "ToolButton15")->trigger();
    type(*centre, 0, 4, "70");
    EXPECT_EQ(cell(*centre), QPoint(1, 4));
    EXPECT_EQ(db::scalar(data, "SELECT B FROM " + centre->CurrentWorkingTable() + " WHERE ID = :ID",
                         {{"ID", centre->CurrentQuery->value(0, "ID")}})
                  .toInt(),
              70);
    type(*centre, 1, 4, "101");
    EXPECT_EQ(dialog_script::lastText(), "[B]的值大于科目满分！");
    EXPECT_TRUE(centre->CurrentQuery->value(1, "B").isNull());
    // Down from the last row: first row, next column.
    grid->setCurrentIndex(grid->model()->index(2, 4));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(cell(*centre), QPoint(0, 5));
    // Right from the last editable column of the last row: the 考号 column of the first row.
    command(*centre, "ToolButton14")->trigger();
    grid->setCurrentIndex(grid->model()->index(2, 6));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(cell(*centre), QPoint(0, 2));
    // Letters are dropped in the 考号 column, accepted in an assessment column.
    QTest::keyClicks(grid, "x7y");
    ASSERT_TRUE(editor(*centre));
    EXPECT_EQ(editor(*centre)->text(), "7");
    QLineEdit* escaped = editor(*centre);
    QTest::keyClick(escaped, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntilEditorClosed(escaped));
    grid->setCurrentIndex(grid->model()->index(0, 6));
    grid->edit(grid->currentIndex());
    auto* pick = grid->viewport()->findChild<QComboBox*>();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->count(), centre->AssessmentCodes.size());
    QTest::keyClicks(pick->lineEdit(), "good");
    EXPECT_EQ(pick->currentText(), "good");
    QTest::keyClick(pick->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(pick));
    EXPECT_EQ(centre->CurrentQuery->value(0, "P").toString(), "good");

    // A 姓名 column dragged elsewhere goes back; a subject dragged onto index 1 lands at 3.
    QHeaderView* header = grid->horizontalHeader();
    header->moveSection(1, 4);
    EXPECT_EQ(header->logicalIndex(1), 1);
    header->moveSection(5, 1);
    EXPECT_EQ(header->logicalIndex(3), 5);

    // No in the save question: the score table keeps its saved state.
    pushAnswer(QMessageBox::No);
    centre->CloseExamClick();
    EXPECT_EQ(dialog_script::lastText(), "[期中考试] 数据已更改，要保存吗？");
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table + " WHERE B IS NOT NULL OR P IS NOT NULL").toInt(), 0);
}

TEST_F(ExamCentre, EnteredScoresAreStoredToTheirSubjectsDecimals) {
    setTemplate(data, {{"A", 0, 0}, {"B", 0, 1}});
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    struct Entry {
        int row, column;
        const char* typed;
        const char* stored;
    };
    // A score enters its cell rounded, and the range test takes the rounded score: 100.4 is the full mark of A. A score
    // typed in full-width forms, as a Chinese input method types it in its full-width mode, is the score it stands for.
    const Entry entries[] = {{0, 3, "85.6", "86"},    {0, 4, "80.56", "80.6"}, {1, 3, "99.5", "100"},
                             {1, 4, "80.44", "80.4"}, {2, 3, "100.4", "100"},  {2, 4, "７５．２６", "75.3"}};
    for (const Entry& e : entries) {
        type(*centre, e.row, e.column, e.typed);
        EXPECT_EQ(centre->CurrentGrid->model()->index(e.row, e.column).data().toString(), e.stored) << e.typed;
    }
    EXPECT_TRUE(shownBoxes().isEmpty());
    // Leaving the last row writes it as the others were written.
    centre->CurrentGrid->setCurrentIndex(centre->CurrentGrid->model()->index(0, 3));
    ASSERT_TRUE(test::waitForPosted());
    for (const Entry& e : entries) {
        const QString field = e.column == 3 ? "A" : "B";
        EXPECT_EQ(db::scalar(data, "SELECT " + field + " FROM " + centre->CurrentWorkingTable() + " WHERE ID = :ID",
                             {{"ID", centre->CurrentQuery->value(e.row, "ID")}})
                      .toString(),
                  e.stored)
            << e.typed;
        EXPECT_EQ(centre->CurrentGrid->model()->index(e.row, e.column).data().toString(), e.stored) << e.typed;
    }
}

// A score stored with more decimals than its subject keeps (77.5 where A keeps whole scores, 88.55 where B keeps one
// decimal) stays exactly as stored when its editor is left with the text it opened with, whichever way it is left (F2
// then Tab, a click on another cell, the save's shortcut) and whatever keys passed (a digit typed and deleted, a digit
// undone in the line). A score typed (a text other than the stored one) still enters rounded.
TEST_F(ExamCentre, AStoredScoreOpenedAndLeftStaysAsStored) {
    setTemplate(data, {{"A", 0, 0}, {"B", 0, 1}});
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    db::run(data, "UPDATE " + table + " SET A = 77.5, B = 88.55");
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    const auto at = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };

    grid->setCurrentIndex(grid->model()->index(0, 3));
    test::typeEntriesIntoGrid(grid, {{"", Qt::Key_F2}, {"", Qt::Key_Tab}});
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(cell(*centre), QPoint(0, 4));
    if (!editor(*centre))
        QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* open = editor(*centre);
    ASSERT_TRUE(open);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(1, 3));
    ASSERT_TRUE(test::waitUntilEditorClosed(open));
    EXPECT_EQ(cell(*centre), QPoint(1, 3));
    grid->setCurrentIndex(grid->model()->index(1, 4));
    ASSERT_TRUE(test::waitForPosted());
    QTest::keyClick(grid, Qt::Key_F2);
    open = editor(*centre);
    ASSERT_TRUE(open);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntilEditorClosed(open));
    EXPECT_TRUE(shownBoxes().isEmpty());
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT A, B FROM " + table), QStringList{"77.5|88.55"});

    grid->setCurrentIndex(grid->model()->index(2, 4));
    test::typeEntriesIntoGrid(grid, {{"", Qt::Key_F2}, {"", Qt::Key_End}, {"1", Qt::Key_Backspace}, {"", Qt::Key_Tab}});
    ASSERT_TRUE(test::waitForPosted());
    if (QLineEdit* next = editor(*centre))
        QTest::keyClick(next, Qt::Key_Escape);
    grid->setCurrentIndex(grid->model()->index(2, 3));
    ASSERT_TRUE(test::waitForPosted());
    QTest::keyClick(grid, Qt::Key_5);
    ASSERT_TRUE(editor(*centre));
    EXPECT_EQ(editor(*centre)->text(), "5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor(*centre)->text(), "77.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_TRUE(shownBoxes().isEmpty());
    EXPECT_FALSE(centre->CurrentChanged());
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT A, B FROM " + table), QStringList{"77.5|88.55"});

    type(*centre, 2, 3, "76.6");
    EXPECT_EQ(grid->model()->index(2, 3).data().toString(), "77");
}

// The range test is the check of a score entering its cell: a score out of its subject's range that came another
// way (written by the batch entry, which tests no range, or stored before the full marks were lowered) stays as it
// is when its cell is left sideways or by its row, and when the row is saved with the cursor on it.
TEST_F(ExamCentre, AScoreOutOfRangeThatCameAnotherWayStaysWhenItsCellIsLeft) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    db::run(data, "UPDATE " + table + " SET A = 120");
    const int rows = db::scalar(data, "SELECT COUNT(*) FROM " + table).toInt();
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    type(*centre, 0, 4, "70"); // a change in the rows, for the save
    for (const QPoint& at : {QPoint(0, 3), QPoint(0, 4), QPoint(0, 3), QPoint(1, 3), QPoint(2, 3)}) {
        grid->setCurrentIndex(grid->model()->index(at.x(), at.y()));
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(cell(*centre), at);
    }
    EXPECT_TRUE(centre->SaveClick());
    EXPECT_TRUE(shownBoxes().isEmpty());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(centre->CurrentQuery->value(row, "A").toInt(), 120) << row;
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table + " WHERE A = 120").toInt(), rows);
    EXPECT_EQ(rowsOf(data, "SELECT B FROM " + table + " WHERE B IS NOT NULL"), QStringList{"70"});
}

// Up and Down in a score cell's editor move to the row above or below with the score typed, as Enter does: the
// row left gets its range test and goes to the working table. No editor steps a score, and one opened on a score
// shows it as its subject keeps it.
TEST_F(ExamCentre, UpAndDownInAScoreCellMoveRowsWithTheScoreTyped) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    DataSet& rows = *centre->CurrentQuery;
    const auto scores = [&rows] {
        return QStringList({rows.text(0, rows.columnIndex("A")), rows.text(1, rows.columnIndex("A")),
                            rows.text(2, rows.columnIndex("A"))});
    };
    const auto written = [&](int row) {
        return rowsOf(data, "SELECT A FROM " + centre->CurrentWorkingTable() + " WHERE ID = :ID",
                      {{"ID", rows.value(row, "ID")}});
    };

    grid->setCurrentIndex(grid->model()->index(0, 3));
    test::typeEntriesIntoGrid(grid, {{"88.9", Qt::Key_Down}, {"120", Qt::Key_Down}, {"70", Qt::Key_Up}, {"92"}});
    ASSERT_TRUE(test::waitForPosted()); // a score cell ends its edit by Enter just after the key
    EXPECT_EQ(scores(), QStringList({"88.9", "92", "70"}));
    EXPECT_EQ(cell(*centre), QPoint(1, 4));
    EXPECT_TRUE(std::any_of(shownBoxes().begin(), shownBoxes().end(),
                            [](const auto& box) { return box.text == "[A]的值大于科目满分！"; }));
    EXPECT_EQ(written(0), QStringList{"88.9"});
    EXPECT_EQ(written(2), QStringList{"70"});

    grid->setCurrentIndex(grid->model()->index(0, 3));
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(editor(*centre));
    EXPECT_EQ(editor(*centre)->text(), "88.9");
    QLineEdit* opened = editor(*centre);
    QTest::keyClick(opened, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntilEditorClosed(opened));

    test::typeEntriesIntoGrid(grid, {{"87", Qt::Key_Down}, {"91"}});
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(scores(), QStringList({"87", "91", "70"}));
    EXPECT_EQ(written(0), QStringList{"87"});
}

// A key typed on an assessed subject's cell takes the place of its grade, down the column with Down, and so does a
// paste into its editor opened with F2: what the editor shows is what the row takes.
TEST_F(ExamCentre, KeysAndPastesReplaceAnAssessedGrade) {
    const int id = createExam();
    db::run(data, "UPDATE " + markkeep::GradeTableNameOf(id) + " SET P = '优秀'");
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    DataSet& rows = *centre->CurrentQuery;
    const int p = int(rows.columnIndex("P"));
    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_EQ(rows.text(2, p), "优秀");

    grid->setCurrentIndex(grid->model()->index(0, 6));
    test::typeEntriesIntoGrid(grid, {{"g", Qt::Key_Down}, {"m", Qt::Key_Down}, {"", Qt::Key_F2}});
    auto* pick = qobject_cast<QComboBox*>(GridEnterKeys::openEditor(grid));
    ASSERT_NE(pick, nullptr);
    QApplication::clipboard()->setText("良好");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pick->lineEdit()->text(), "良好");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(pick));
    EXPECT_EQ(QStringList({rows.text(0, p), rows.text(1, p), rows.text(2, p)}), QStringList({"g", "m", "良好"}));
}

TEST_F(ExamCentre, ComputeSaveAndDeleteParticipant) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    auto centre = showCentre();
    centre->OpenExam(id);
    EXPECT_TRUE(centre->CurrentGrid->model()->flags(centre->CurrentGrid->model()->index(0, 3)) & Qt::ItemIsEditable);
    centre->SaveClick();
    EXPECT_EQ(centre->StatusPanel0()->text(), "数据没有更改，不用保存。");
    // A score typed and saved: the real save shows the tab's count again, not what the save without changes said.
    type(*centre, 0, 3, "75");
    EXPECT_TRUE(centre->SaveClick());
    EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE A IS NOT NULL"), QStringList{"75"});
    const QString status = centre->StatusPanel0()->text();
    EXPECT_TRUE(status.endsWith("] 有 [" + QString::number(centre->CurrentQuery->rowCount()) + "] 个学生。"))
        << status.toStdString();

    type(*centre, 0, 3, "80");
    pushAnswer(QMessageBox::Yes);
    centre->ComputeClick();
    EXPECT_EQ(centre->CurrentQuery->value(0, "C").toDouble(), 80);
    EXPECT_TRUE(centre->CurrentChanged());
    pushAnswer(QMessageBox::Yes);
    const QString name = centre->CurrentQuery->text(1, centre->CurrentQuery->columnIndex("Name"));
    centre->CurrentGrid->setCurrentIndex(centre->CurrentGrid->model()->index(1, 3));
    centre->DeleteParticipantClick();
    EXPECT_EQ(dialog_script::lastText(), "你真的要删除参考学生[" + name + "]吗？");
    EXPECT_TRUE(centre->SaveClick());
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT COUNT(*), SUM(C) FROM " + table), QStringList{"5|80"});
    shownBoxes().clear();
    centre->close();
    EXPECT_TRUE(shownBoxes().isEmpty());
    EXPECT_EQ(centre->OpenExamIDs(), QList<int>());
}

// Saving takes the row being edited along: the scores typed and ended with Enter in that row, and the text still in
// an open editor when the save comes by its shortcut.
TEST_F(ExamCentre, SaveTakesTheRowBeingEdited) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    const QVariant first = centre->CurrentQuery->value(0, "ID"), second = centre->CurrentQuery->value(1, "ID");
    grid->setCurrentIndex(grid->model()->index(0, 3));
    for (const char* score : {"80", "70"}) {
        test::typeIntoGrid(grid, {score});
        ASSERT_TRUE(test::waitForPosted()); // a score cell ends its edit by Enter just after the key
    }
    EXPECT_EQ(cell(*centre), QPoint(0, 5)); // still in the row
    command(*centre, "ToolButton11")->trigger();
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT A, B FROM " + table + " WHERE ID = :ID", {{"ID", first}}), QStringList{"80|70"});

    // The save's progress window had the focus for a while.
    centre->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(centre.get()));
    grid->setCurrentIndex(grid->model()->index(1, 3));
    grid->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "6");
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QLineEdit* open = editor(*centre);
    ASSERT_TRUE(open);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntilEditorClosed(open));
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE ID = :ID", {{"ID", second}}), QStringList{"65"});
}

// Ctrl+V in the score grid, with or without a cell editor open, as in every editing grid: one value goes into the
// cell's editor for Enter to end; a block copied from a spreadsheet goes line by line down the rows (none beyond the
// last) and by tabs into the cell and the cells to its right, read-only ones skipped, each value through the range
// test of a typed score: a refused one keeps the cell's value and shows the typed score's message, the others go in
// by their own rules. Nothing reaches the examination's table before the save, which stores them all.
TEST_F(ExamCentre, CtrlVPastesScoresThroughTheirRangeTest) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const QStringList fields = {"ExamNumber", "A", "B", "P"};
    auto shown = [&] {
        QStringList rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList cells;
            for (const QString& field : fields) {
                const QString text = centre->CurrentQuery->text(row, centre->CurrentQuery->columnIndex(field));
                cells << (text.isEmpty() ? "~" : text);
            }
            rows << cells.join('|');
        }
        return rows;
    };
    auto stored = [&] {
        QStringList rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            rows << rowsOf(data, "SELECT " + fields.join(", ") + " FROM " + table + " WHERE ID = :ID",
                           {{"ID", centre->CurrentQuery->value(row, "ID")}});
        return rows;
    };
    const QString above = QString::fromUtf8("录入的成绩分数大于科目满分！");
    const QString below = QString::fromUtf8("录入的成绩分数小于科目最低分！");
    struct Case {
        int row;
        int column;
        bool inEditor; // F2 and its text selected first
        QString clipboard;
        QStringList rows; // ExamNumber|A|B|P of each row afterwards
        QStringList messages;
    };
    const Case cases[] = {
        {0, 3, false, "85", {"~|85|~|~", "~|~|~|~", "~|~|~|~"}, {}},
        {0, 3, true, "150\t40", {"~|85|40|~", "~|~|~|~", "~|~|~|~"}, {above}},
        {1, 0, false, "x\ty\t12\t88.5\t70\r\n", {"~|85|40|~", "12|88.5|70|~", "~|~|~|~"}, {}},
        {2, 3, true, "77\n78\n", {"~|85|40|~", "12|88.5|70|~", "~|77|~|~"}, {}},
        {2, 3, false, "5\t\t\tgood", {"~|85|40|~", "12|88.5|70|~", "~|77|~|good"}, {below}},
        {0, 4, false, "55\n56\n57\n", {"~|85|55|~", "12|88.5|56|~", "~|77|57|good"}, {}},
        {0, 3, true, "60\r\n150\r\n5\r\n62\r\n", {"~|60|55|~", "12|88.5|56|~", "~|77|57|good"}, {above, below}},
        {1, 1, false, "y\t13\t90\ny\t14\n", {"~|60|55|~", "13|90|56|~", "14|77|57|good"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        const QModelIndex from = grid->model()->index(c.row, c.column);
        grid->setCurrentIndex(from);
        test::typeIntoGrid(grid, {}); // the window active, the grid with the focus
        if (c.inEditor) {
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        }
        dialog_script::clear();
        QApplication::clipboard()->setText(c.clipboard);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        if (auto* open = qobject_cast<QLineEdit*>(GridEnterKeys::openEditor(grid))) {
            EXPECT_EQ(open->text(), c.clipboard);
            QTest::keyClick(open, Qt::Key_Return);
            ASSERT_TRUE(test::waitUntilEditorClosed(open));
        } else {
            ASSERT_TRUE(test::waitForPosted());
            EXPECT_EQ(grid->currentIndex(), from);
        }
        EXPECT_EQ(shown(), c.rows);
        QStringList messages;
        for (const dialog_script::ShownBox& box : shownBoxes())
            messages << box.text;
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_EQ(stored(), QStringList({"~|~|~|~", "~|~|~|~", "~|~|~|~"}));
    command(*centre, "ToolButton11")->trigger();
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(stored(), shown());
    EXPECT_EQ(stored(), cases[std::size(cases) - 1].rows);
}

// The messages of the values refused in a pasted column come in real boxes, each with its own event loop, once the
// paste is over; the values that went in stay and the current cell is where it was.
TEST_F(ExamCentre, RealBoxesOfAPastedColumnComeAfterThePaste) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    const QModelIndex from = grid->model()->index(0, 3);
    grid->setCurrentIndex(from);
    test::typeIntoGrid(grid, {}); // the window active, the grid with the focus
    QApplication::clipboard()->setText("150\n60\n5\n");
    test::RealMessageBoxes boxes;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(boxes.waitFor(2));
    EXPECT_EQ(boxes.pressed(), QStringList({"录入的成绩分数大于科目满分！", "录入的成绩分数小于科目最低分！"}));
    QStringList scores;
    for (int row = 0; row < 3; ++row)
        scores << centre->CurrentQuery->text(row, centre->CurrentQuery->columnIndex("A"));
    EXPECT_EQ(scores, QStringList({"", "60", ""}));
    EXPECT_EQ(grid->currentIndex(), from);
    EXPECT_EQ(GridEnterKeys::openEditor(grid), nullptr);
}

// An examination over one school opens on that school's first class, in a window whose frame fills the screen's
// available area.
TEST_F(ExamCentre, AnExamOverOneSchoolOpensOnItsFirstClass) {
    const int id = createExam("B", {"011"});
    auto centre = showCentre();
    EXPECT_EQ(centre->frameGeometry(), centre->screen()->availableGeometry());
    centre->OpenExam(id);
    EXPECT_EQ(nodeInfo(centre->CurrentTree->currentItem())->ID, district.classB1);
    EXPECT_EQ(centre->StatusPanel0()->text(), "[一年级(1)班] 有 [1] 个学生。");
    // Without a student the first class of the district stays the one shown.
    const int empty = createExam("C", {"0119"});
    centre->OpenExam(empty);
    EXPECT_EQ(nodeInfo(centre->CurrentTree->currentItem())->ID, district.classA1);
}

TEST_F(ExamCentre, SortSurvivesUnitChangesAndColumnsHide) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    QMenu* menu = centre->TabMenu();
    emit menu->aboutToShow();
    auto subMenu = [&](const QString& title) {
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return static_cast<QMenu*>(nullptr);
    };
    QMenu* sort = subMenu("排序方式");
    QMenu* view = subMenu("科目视图");
    ASSERT_TRUE(sort && view);
    QStringList captions;
    for (QAction* a : view->actions())
        captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, QStringList({"显示所有科目(&S)", "隐藏所有科目(&H)", "-", "A", "B", "C", "P"}));
    sort->actions().at(0)->trigger(); // 学号: descending first
    const QString first = centre->CurrentQuery->value(0, "StudentNo").toString();
    EXPECT_EQ(first, "010240003");
    centre->CurrentTree->setCurrentItem(test::treeNode(centre->CurrentTree, "010"));
    EXPECT_EQ(centre->CurrentQuery->rowCount(), 5);
    EXPECT_EQ(centre->CurrentQuery->value(0, "StudentNo").toString(), "010240005");
    emit menu->aboutToShow();
    sort->actions().at(0)->trigger(); // again: ascending
    EXPECT_EQ(centre->CurrentQuery->value(0, "StudentNo").toString(), "010240001");

    view->actions().at(1)->trigger(); // hide every subject
    for (int c = 3; c < 7; ++c)
        EXPECT_TRUE(centre->CurrentGrid->isColumnHidden(c)) << c;
    view->actions().at(0)->trigger();
    EXPECT_FALSE(centre->CurrentGrid->isColumnHidden(4));
}

// A sort by a column keeps rows of equal values in the order shown before it: 学号 descending, then A (descending
// too), shows each score's students by 学号 descending, whatever order the rows were read in.
TEST_F(ExamCentre, ASortKeepsEqualRowsInTheOrderShownBefore) {
    const int id = createExam();
    db::run(data, "UPDATE " + markkeep::GradeTableNameOf(id) + " SET A = CASE WHEN ID % 2 = 0 THEN 80 ELSE 70 END");
    auto centre = showCentre();
    centre->OpenExam(id);
    centre->CurrentTree->setCurrentItem(test::treeNode(centre->CurrentTree, "010"));
    QMenu* menu = centre->TabMenu();
    emit menu->aboutToShow();
    QMenu* sort = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "排序方式")
            sort = a->menu();
    ASSERT_TRUE(sort);
    const auto sortBy = [sort](const QString& caption) {
        for (QAction* a : sort->actions())
            if (a->text() == caption)
                a->trigger();
    };
    const auto shown = [&centre] {
        QList<std::pair<double, QString>> rows;
        for (int r = 0; r < centre->CurrentQuery->rowCount(); ++r)
            rows.append({centre->CurrentQuery->value(r, "A").toDouble(),
                         centre->CurrentQuery->value(r, "StudentNo").toString()});
        return rows;
    };

    sortBy("学号");
    auto expected = shown();
    ASSERT_EQ(expected.size(), 5);
    ASSERT_GT(expected.first().second, expected.last().second);
    std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    sortBy("A");
    EXPECT_EQ(shown(), expected);
}

// A unit above a class shows its first screen of rows while the rest are read, in the order of the complete rows
// (Chinese order for student numbers of every shape, nulls first ascending and last descending, ties as stored), and
// takes no edits until every row is in; a wide table's parts give every row once.
TEST_F(ExamCentre, FirstScreenComesBeforeEveryRowInTheFinalOrder) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    QStringList numbers;
    for (int i = 0; i < 40; ++i)
        numbers << QString("2024%1").arg((i * 17) % 40, 3, 10, QChar('0'));
    for (int i = 0; i < 15; ++i)
        numbers << QString("A%1").arg((i * 7) % 15) << QString("a%1").arg(i)
                << QString::fromUtf8("学") + QString::number(i);
    numbers << "202401"
            << "A3" << QString() << QString() << ""
            << "-1";
    for (const QString& number : numbers)
        db::run(data,
                "INSERT INTO " + table + " (StudentID, ClassID, Name, StudentNo, State) VALUES (0, :C, 'x', :N, :S)",
                {{"C", district.classA1},
                 {"N", number.isNull() ? QVariant() : QVariant(number)},
                 {"S", district.stateInSchool}});
    // IDs far apart: a table this wide is read in parts (some of them empty, one bound among the rows), which must
    // join as one read.
    db::run(data, "UPDATE " + table + " SET ID = ID + 50000 WHERE StudentNo LIKE 'a%'");
    db::run(data, "UPDATE " + table + " SET ID = ID + 25000 WHERE StudentNo LIKE '2024%'");
    const int all = db::scalar(data, "SELECT COUNT(*) FROM " + table).toInt();
    ASSERT_GT(all, 90);

    auto centre = showCentre();
    centre->OpenExam(id);
    DataSet* rows = centre->CurrentQuery;
    struct Seen {
        QStringList numbers;
        bool editable;
    };
    QList<Seen> seen;
    QObject::connect(rows, &DataSet::reset, [&] {
        QStringList shown;
        for (int r = 0; r < rows->rowCount(); ++r)
            shown << (rows->isNull(r, rows->columnIndex("StudentNo")) ? "null"
                                                                      : rows->value(r, "StudentNo").toString());
        seen << Seen{shown, centre->CurrentGrid->editTriggers() != QAbstractItemView::NoEditTriggers};
    });
    QMenu* menu = centre->TabMenu();
    for (const bool descending : {false, true}) {
        if (descending) {
            emit menu->aboutToShow();
            for (QAction* a : menu->actions())
                if (a->menu() && a->text() == "排序方式")
                    a->menu()->actions().at(0)->trigger(); // 学号, descending
            centre->CurrentTree->setCurrentItem(test::treeNode(centre->CurrentTree, "010"));
        }
        seen.clear();
        centre->CurrentTree->setCurrentItem(centre->CurrentTree->topLevelItem(0));
        ASSERT_EQ(rows->rowCount(), all) << descending;
        const QStringList final = seen.last().numbers;
        EXPECT_TRUE(seen.last().editable);
        const auto first = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.numbers.size() == 60; });
        ASSERT_NE(first, seen.end()) << descending;
        EXPECT_EQ(first->numbers, final.mid(0, 60)) << descending;
        EXPECT_FALSE(first->editable);
        EXPECT_EQ(descending ? final.last() : final.first(), "null");
        QStringList stored, shown = final;
        for (QSqlQuery q = db::run(data, "SELECT IFNULL(StudentNo, 'null') FROM " + table); q.next();)
            stored << q.value(0).toString();
        stored.sort();
        shown.sort();
        EXPECT_EQ(shown, stored);
    }
}

TEST_F(ExamCentre, ClosedExamIsReadOnlyAndAFailedSaveKeepsTheTab) {
    const int id = createExam();
    db::run(data, "UPDATE CExam SET ExamOvered = 1 WHERE ID = :ID", {{"ID", id}});
    const QString table = markkeep::GradeTableNameOf(id);
    auto centre = showCentre();
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(command(*centre, "ToolButton10")->isEnabled());
    grid->setCurrentIndex(grid->model()->index(0, 3));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(cell(*centre), QPoint(0, 4));

    // A change whose save fails: the tab, its working table and its flag stay, and the window stays open.
    db::run(data, "UPDATE " + centre->CurrentWorkingTable() + " SET A = 50");
    centre->SetCurrentChanged(true);
    db::run(data, "DROP INDEX " + table + "_State");
    db::run(data, "CREATE INDEX " + table + "_State ON XStudents (State)");
    pushAnswer(QMessageBox::Yes);
    EXPECT_FALSE(centre->CloseExamClick());
    EXPECT_EQ(centre->OpenExamIDs(), QList<int>{id});
    EXPECT_TRUE(centre->CurrentChanged());
    EXPECT_TRUE(db::tableExists(data, centre->CurrentWorkingTable()));
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table + " WHERE A IS NOT NULL").toInt(), 0);
    pushAnswer(QMessageBox::Yes);
    EXPECT_FALSE(centre->close());
    db::run(data, "DROP INDEX " + table + "_State");
    pushAnswer(QMessageBox::Yes);
    EXPECT_TRUE(centre->close());
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM " + table + " WHERE A = 50").toInt(), 6);
}

// Escape pressed in the centre's grid, with no cell editor open, as a user presses it.
static void pressEscapeInGrid(TLExamMangF& centre) {
    centre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&centre));
    centre.CurrentGrid->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

// However the centre is closed with unsaved scores, its save question keeps the Yes/No it shows; Escape on it (or its
// close button, both answering Cancel) keeps the centre open with the scores unsaved, Yes saves them and No drops them.
TEST_F(ExamCentre, EscapeOnTheSaveQuestionKeepsTheCentreAndItsScores) {
    struct Way {
        const char* name;
        std::function<void(TLExamMangF&)> close;
        QMessageBox::StandardButton answer;
        const char* stored; // the first row's A in the grade table afterwards
    };
    const auto escape = [](TLExamMangF& c) { pressEscapeInGrid(c); };
    const auto quit = [this](TLExamMangF& c) { command(c, "ToolButton21")->trigger(); };
    const auto closeBox = [](TLExamMangF& c) { c.close(); };
    const Way ways[] = {
        {"Escape, then Yes", escape, QMessageBox::Yes, "80"},
        {"Escape, then No", escape, QMessageBox::No, "~"},
        {"退出, then No", quit, QMessageBox::No, "~"},
        {"close box, then Yes", closeBox, QMessageBox::Yes, "80"},
    };
    int made = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("考试%1").arg(++made);
        int id = 0;
        auto centre = centreOnNewExam(name, &id);
        const QString table = markkeep::GradeTableNameOf(id);
        type(*centre, 0, 3, "80");
        const QVariantMap first{{"ID", centre->CurrentQuery->value(0, "ID")}};
        shownBoxes().clear();
        pushAnswer(QMessageBox::Cancel);
        way.close(*centre);
        ASSERT_EQ(shownBoxes().size(), 1);
        EXPECT_EQ(shownBoxes()[0].text, "[" + name + "] 数据已更改，要保存吗？");
        EXPECT_EQ(shownBoxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(centre->isVisible());
        EXPECT_EQ(centre->OpenExamIDs(), QList<int>{id});
        EXPECT_TRUE(centre->CurrentChanged());
        EXPECT_EQ(rowsOf(data, "SELECT A FROM " + centre->CurrentWorkingTable() + " WHERE ID = :ID", first),
                  QStringList{"80"});
        EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE ID = :ID", first), QStringList{"~"});

        pushAnswer(way.answer);
        way.close(*centre);
        EXPECT_EQ(shownBoxes().size(), 2);
        EXPECT_FALSE(centre->isVisible());
        EXPECT_TRUE(centre->OpenExamIDs().isEmpty());
        EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE ID = :ID", first), QStringList{way.stored});
    }
}

// The same with the real box, which runs its own event loop: Escape on the centre brings the question, the Escape key
// on the question leaves the centre open with its scores; 退出 and the box's 是 then save them and close it.
TEST_F(ExamCentre, RealSaveQuestionLeftWithEscapeKeepsTheScores) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    auto centre = showCentre();
    centre->OpenExam(id);
    type(*centre, 0, 3, "80");
    const QVariantMap first{{"ID", centre->CurrentQuery->value(0, "ID")}};
    test::RealMessageBoxes boxes;
    boxes.pressEscape(true);
    pressEscapeInGrid(*centre);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.pressed(), QStringList{"[期中考试] 数据已更改，要保存吗？"});
    EXPECT_TRUE(centre->isVisible());
    EXPECT_EQ(centre->OpenExamIDs(), QList<int>{id});
    EXPECT_TRUE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT A FROM " + centre->CurrentWorkingTable() + " WHERE ID = :ID", first),
              QStringList{"80"});

    boxes.pressEscape(false);
    command(*centre, "ToolButton21")->trigger();
    ASSERT_TRUE(boxes.waitFor(2));
    EXPECT_FALSE(centre->isVisible());
    EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE ID = :ID", first), QStringList{"80"});
}

TEST_F(ExamCentre, SubjectEditorGivesAFreshWorkingCopy) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    type(*centre, 0, 3, "80");
    type(*centre, 1, 3, "70"); // moving on writes the first row into the working table
    ASSERT_TRUE(centre->CurrentChanged());

    test::onNextDialog<TLSubjSetF>([](TLSubjSetF* f) {
        f->findChild<QAction*>("A1")->trigger();
        if (QLineEdit* editor = openCaptionEditor(f->findChild<QTreeWidget*>("ListView1")))
            QTest::keyClick(editor, Qt::Key_Escape);
        pushAnswer(QMessageBox::No);
        f->findChild<QPushButton*>("Button1")->click();
    });
    command(*centre, "ToolButton5")->trigger();
    // Asked first; the clerk let the edits go. The new subject's column is there at once, the working copy is the
    // saved table's.
    EXPECT_EQ(dialog_script::lastText(), "[期中考试] 数据已更改，要保存吗？");
    EXPECT_GE(centre->CurrentQuery->columnIndex("新考试科目1"), 0);
    EXPECT_TRUE(centre->CurrentQuery->value(0, "A").isNull());
    EXPECT_FALSE(centre->CurrentChanged());
    EXPECT_EQ(rowsOf(data, "SELECT COUNT(*) FROM " + WorkingTableName(markkeep::GradeTableNameOf(id)) +
                               " WHERE A IS NOT NULL"),
              QStringList{"0"});
}

// 66 typed over a stored 84.2, its row not yet left, then the subject settings. 确定 with nothing changed says
// nothing, keeps the 66 and leaves the score table as it was; 确定 with a subject changed first asks, with 是, 否 and
// 取消: 是 saves the 66, 否 lets it go, 取消 and the Escape key on the real box keep it and the form open with its
// change.
TEST_F(ExamCentre, SubjectSettingsAskBeforeTheyDropScoresNotSaved) {
    struct Way {
        const char* name;
        QMessageBox::StandardButton answer; // NoButton: the real box, left with the Escape key
        bool formStays;
        const char* stored;  // the first row's A in the score table afterwards
        const char* working; // in the working table and the grid
        int decimals;        // B's decimals afterwards
    };
    const Way ways[] = {
        {"是", QMessageBox::Yes, false, "66", "66", 0},
        {"否", QMessageBox::No, false, "84.2", "84.2", 0},
        {"取消", QMessageBox::Cancel, true, "84.2", "66", 1},
        {"Escape", QMessageBox::NoButton, true, "84.2", "66", 1},
    };
    const auto schemaVersion = [this] { return db::scalar(data, "PRAGMA schema_version").toInt(); };
    int made = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("考试%1").arg(++made);
        int id = 0;
        auto centre =
            centreOnNewExam(name, &id, [this](const QString& t) { db::run(data, "UPDATE " + t + " SET A = 84.2"); });
        const QString table = markkeep::GradeTableNameOf(id);
        type(*centre, 0, 3, "66"); // Return moves on to B, in the same row
        const QVariantMap first{{"ID", centre->CurrentQuery->value(0, "ID")}};
        const auto scoreIn = [&](const QString& t) {
            return rowsOf(data, "SELECT A FROM " + t + " WHERE ID = :ID", first);
        };
        shownBoxes().clear();

        test::onNextDialog<TLSubjSetF>([](TLSubjSetF* f) { f->findChild<QPushButton*>("Button1")->click(); });
        const int version = schemaVersion();
        command(*centre, "ToolButton5")->trigger();
        EXPECT_TRUE(shownBoxes().isEmpty());
        EXPECT_EQ(schemaVersion(), version);
        EXPECT_EQ(scoreIn(table), QStringList{"84.2"});
        EXPECT_EQ(scoreIn(centre->CurrentWorkingTable()), QStringList{"66"});
        EXPECT_EQ(centre->CurrentQuery->value(0, "A").toString(), "66");
        EXPECT_TRUE(centre->CurrentChanged());

        std::optional<test::RealMessageBoxes> realBoxes;
        if (way.answer == QMessageBox::NoButton) {
            realBoxes.emplace();
            realBoxes->pressEscape(true);
        }
        bool stayed = false;
        QString decimalsShown;
        test::onNextDialog<TLSubjSetF>([&](TLSubjSetF* f) {
            auto* list = f->findChild<QTreeWidget*>("ListView1");
            list->setCurrentItem(list->topLevelItem(1));
            f->findChild<QLineEdit*>("Edit1")->setText("0");
            if (!realBoxes)
                pushAnswer(way.answer);
            f->findChild<QPushButton*>("Button1")->click();
            stayed = f->isVisible();
            decimalsShown = f->findChild<QLineEdit*>("Edit1")->text();
            if (stayed)
                f->reject();
        });
        command(*centre, "ToolButton5")->trigger();
        if (realBoxes) {
            ASSERT_TRUE(realBoxes->waitFor(1));
        }
        ASSERT_EQ(shownBoxes().size(), 1);
        EXPECT_EQ(shownBoxes()[0].text, "[" + name + "] 数据已更改，要保存吗？");
        EXPECT_EQ(shownBoxes()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(stayed, way.formStays);
        if (stayed) {
            EXPECT_EQ(decimalsShown, "0");
        }
        EXPECT_EQ(scoreIn(table), QStringList{way.stored});
        EXPECT_EQ(scoreIn(centre->CurrentWorkingTable()), QStringList{way.working});
        EXPECT_EQ(centre->CurrentQuery->value(0, "A").toString(), way.working);
        EXPECT_EQ(centre->CurrentChanged(), way.formStays);
        EXPECT_EQ(db::scalar(data, "SELECT DecimalDigits FROM CSubjects WHERE ExamID = :E AND SubjectName_c = 'B'",
                             {{"E", id}})
                      .toInt(),
                  way.decimals);
    }
}

TEST_F(ExamCentre, BatchEntryWritesTheChosenStudentsOfTheTab) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    centre->CurrentQuery->sortBy({{"StudentNo", true}});
    const QString scores = "SELECT Name, A, B, P FROM " + centre->CurrentWorkingTable() + " ORDER BY StudentNo LIMIT 3";
    const QStringList before = rowsOf(data, scores);
    auto texts = [](const QList<QAction*>& actions) {
        QStringList items;
        for (QAction* a : actions)
            items << (a->isSeparator() ? "-" : a->text());
        return items;
    };
    auto setValue = [](TLMultIptF* w, const QString& subject, const QString& value) {
        w->ClientDataSet1.setValue(w->ClientDataSet1.findRow({"F1"}, {subject}), "F2", value);
    };

    // Cancelling on the value page changes nothing.
    test::onNextDialog<TLMultIptF>([&](TLMultIptF* w) {
        w->findChild<QPushButton*>("SpeedButton2")->click();
        w->findChild<QPushButton*>("Button2")->click();
        // The value page shows both of its columns whole.
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        EXPECT_TRUE(test::waitFor([grid] { return grid->horizontalScrollBar()->maximum() == 0; }));
        setValue(w, "A", "90");
        w->findChild<QPushButton*>("Button7")->click();
    });
    command(*centre, "ToolButton9")->trigger();
    EXPECT_EQ(rowsOf(data, scores), before);
    EXPECT_FALSE(centre->CurrentChanged());

    bool ran = false;
    test::onNextDialog<TLMultIptF>([&](TLMultIptF* w) {
        ran = true;
        // The students in the tab's order; the computed subject is not offered.
        auto* available = w->findChild<QTreeWidget*>("ListView1");
        QStringList students;
        for (int i = 0; i < available->topLevelItemCount(); ++i)
            students << available->topLevelItem(i)->text(0);
        EXPECT_EQ(students, QStringList({"[010240003]李娜", "[010240002]王芳", "[010240001]张伟"}));
        available->topLevelItem(0)->setSelected(true);
        available->topLevelItem(2)->setSelected(true);
        w->findChild<QPushButton*>("SpeedButton1")->click();
        w->findChild<QPushButton*>("Button2")->click();
        QStringList offered;
        for (int r = 0; r < w->ClientDataSet1.rowCount(); ++r)
            offered << w->ClientDataSet1.value(r, "F1").toString();
        EXPECT_EQ(offered, QStringList({"A", "B", "P"}));

        // The menu of an assessed subject lists the grades; a scored one's only the skip value.
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        auto* menu = w->findChild<QMenu*>("PopupMenu1");
        grid->setCurrentIndex(grid->model()->index(w->ClientDataSet1.findRow({"F1"}, {"A"}), 1));
        w->DBGrid1DblClick();
        EXPECT_EQ(texts(menu->actions()), QStringList({"[此列不录入]"}));
        menu->hide();
        grid->setCurrentIndex(grid->model()->index(w->ClientDataSet1.findRow({"F1"}, {"P"}), 1));
        w->DBGrid1DblClick();
        const QStringList grades = texts(menu->actions());
        EXPECT_EQ(grades.first(), "优秀");
        EXPECT_EQ(grades.mid(grades.size() - 2), QStringList({"-", "[此列不录入]"}));
        menu->hide();
        w->PickValue(menu->actions().at(0));
        EXPECT_EQ(w->ClientDataSet1.value(w->ClientDataSet1.findRow({"F1"}, {"P"}), "F2").toString(), "优秀");
        setValue(w, "P", "[此列不录入]");

        w->findChild<QPushButton*>("Button6")->click();
        EXPECT_EQ(dialog_script::lastText(), "不能执行！您至少要设置一列的值。");
        // A scored subject takes whole numbers only.
        for (const char* refused : {"85.5", "8a", "", "+", "99999999999999999999", "８５．５"}) {
            setValue(w, "A", refused);
            w->findChild<QPushButton*>("Button6")->click();
            EXPECT_EQ(dialog_script::lastText(), "你录入的成绩数据有误，请重新录入！") << refused;
        }
        // Above the full marks is written as it is; a score typed in full-width forms is the number it stands for; a
        // grade is written as typed, apostrophe and all.
        setValue(w, "A", " 120 ");
        setValue(w, "B", "８５");
        setValue(w, "P", "优'");
        pushAnswer(QMessageBox::Yes);
        w->findChild<QPushButton*>("Button6")->click();
        EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    });
    command(*centre, "ToolButton9")->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(rowsOf(data, scores), QStringList({"张伟|120|85|优'", "王芳|~|~|~", "李娜|120|85|优'"}));
    // The tab is read again in its order and marked changed.
    EXPECT_TRUE(centre->CurrentChanged());
    EXPECT_EQ(centre->CurrentGrid->model()->rowCount(), 3);
    EXPECT_EQ(centre->CurrentQuery->value(0, "Name").toString(), "李娜");
    EXPECT_EQ(centre->CurrentQuery->value(0, "P").toString(), "优'");
}

// The value page as a user meets it: keys typed right after a click on the current cell go into it, Enter goes on to
// the next value, Escape drops an edit but never the wizard, a double click opens the row's menu without an editor
// behind it, and Ctrl+V pastes as in every editing grid.
TEST_F(ExamCentre, BatchEntryValuesAreTypedAndPickedWithTheMouseAndKeys) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    bool ran = false;
    test::onNextDialog<TLMultIptF>([&](TLMultIptF* w) {
        ran = true;
        w->findChild<QPushButton*>("SpeedButton2")->click();
        w->findChild<QPushButton*>("Button2")->click();
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        auto* menu = w->findChild<QMenu*>("PopupMenu1");
        auto valueCell = [&](const char* subject) {
            return grid->model()->index(w->ClientDataSet1.findRow({"F1"}, {subject}), 1);
        };
        auto valueOf = [&](const char* subject) {
            return w->ClientDataSet1.value(w->ClientDataSet1.findRow({"F1"}, {subject}), "F2").toString();
        };
        auto at = [&](const QModelIndex& cell) { return grid->visualRect(cell).center(); };
        grid->setFocus();

        // A click on the cell, a second one on it, now current, and the score typed at once.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(valueCell("A")));
        QTest::keyClicks(grid, "8");
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(test::waitFor([&] { return valueOf("A") == "85"; }));
        EXPECT_EQ(grid->currentIndex(), valueCell("B")); // Enter went on to the next subject's value

        // Escape in an editor drops its edit and no more; Escape in the grid asks before the wizard drops the
        // students chosen and the values typed, and No keeps it open.
        grid->setFocus();
        grid->setCurrentIndex(valueCell("B"));
        QTest::keyClicks(grid, "7");
        QWidget* escaped = QApplication::focusWidget();
        shownBoxes().clear();
        QTest::keyClick(escaped, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntilEditorClosed(escaped));
        EXPECT_TRUE(shownBoxes().isEmpty());
        pushAnswer(QMessageBox::No);
        QTest::keyClick(grid, Qt::Key_Escape);
        ASSERT_EQ(shownBoxes().size(), 1);
        EXPECT_EQ(shownBoxes()[0].text, "真的要退出吗？");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(valueOf("B"), TLMultIptF::SkipValue());

        // A double click on an assessed subject's cell: its menu, and the grade picked goes in.
        grid->setCurrentIndex(valueCell("P"));
        QSignalSpy doubleClicks(grid, &QAbstractItemView::doubleClicked);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(valueCell("P")));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at(valueCell("P")));
        EXPECT_EQ(doubleClicks.size(), 1);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr); // no editor open
        QAction* first = menu->actions().at(0);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(first).center());
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(valueOf("P"), first->text());
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr); // no editor open

        // Ctrl+V: values parted by tabs, the first one into the cell (none right of it); one value into the cell's
        // editor, which Enter ends.
        grid->setCurrentIndex(valueCell("A"));
        QApplication::clipboard()->setText("90\t1");
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(valueOf("A"), "90");
        EXPECT_EQ(GridEnterKeys::openEditor(grid), nullptr);
        grid->setCurrentIndex(valueCell("B"));
        QApplication::clipboard()->setText("70");
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QWidget* pasted = GridEnterKeys::openEditor(grid);
        ASSERT_TRUE(pasted);
        QTest::keyClick(pasted, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntilEditorClosed(pasted));
        EXPECT_EQ(valueOf("B"), "70");
        EXPECT_EQ(grid->currentIndex(), valueCell("P"));
        // Escape answered Yes cancels as the cancel button does.
        pushAnswer(QMessageBox::Yes);
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Rejected);
    });
    command(*centre, "ToolButton9")->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(ExamCentre, TeachersAndHelpCommands) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    int shownExam = -2;
    test::onNextDialog<TLTeachersF>([&](TLTeachersF* f) { shownExam = f->Exam.ID; });
    command(*centre, "ToolButton6")->trigger();
    EXPECT_EQ(shownExam, id);
    // Without a help file the help command does nothing.
    ASSERT_TRUE(command(*centre, "ToolButton20")->isEnabled());
    command(*centre, "ToolButton20")->trigger();
    EXPECT_TRUE(shownBoxes().isEmpty());
}

TEST_F(ExamCentre, ExportWritesTheTabsGrid) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    // A subject hidden from view is still a column of the grid.
    QMenu* menu = centre->TabMenu();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "科目视图")
            a->menu()->actions().at(4)->trigger(); // B
    ASSERT_TRUE(centre->CurrentGrid->isColumnHidden(4));
    spreadsheet_program::setRecording(true);
    const QTemporaryDir home;
    pushAnswer(QMessageBox::Yes);
    dialog_script::pushFile(home.filePath("成绩.xlsx"));
    command(*centre, "ToolButton19")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "您真的要把这些数据导出到Excel文件中吗？");
    const QString file = spreadsheet_program::lastOpened();
    EXPECT_EQ(file, home.filePath("成绩.xlsx"));
    // The grid's columns only: the rows' keys and states are none of them.
    EXPECT_EQ(workbookHeader(file), QStringList({"学号", "姓名", "考号", "A", "B", "C", "P"}));
}

TEST_F(ExamCentre, PrintTakesTheVisibleColumnsAndTheLayoutOfTheItem) {
    const int id = createExam();
    auto centre = showCentre();
    centre->OpenExam(id);
    QHeaderView* header = centre->CurrentGrid->horizontalHeader();
    const int hidden = centre->CurrentQuery->columnIndex("B");
    header->hideSection(hidden);
    QStringList visible;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            visible
                << centre->CurrentGrid->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    for (const auto& [action, layout] : {std::pair{"ToolButton18", 0}, {"PrintLayout1", 1}}) {
        bool shown = false;
        test::onNextDialog<TLRepGridF>([&, layout = layout](TLRepGridF* r) {
            shown = true;
            EXPECT_EQ(r->LayoutKind, layout);
            EXPECT_TRUE(r->RepFileName.endsWith("/Exams.rep")) << r->RepFileName.toStdString();
            EXPECT_EQ(r->RepInfo->TitleText, "期中考试");
            EXPECT_EQ(r->gridColumns().size(), visible.size());
        });
        centre->findChild<QAction*>(action)->trigger();
        EXPECT_TRUE(shown) << action;
    }
}

TEST_F(ExamCentre, FilterWithinTheUnitAndCancel) {
    const int id = createExam();
    const QString table = markkeep::GradeTableNameOf(id);
    db::run(data, "UPDATE " + table + " SET A = 90 WHERE StudentID = :S", {{"S", district.studentsA1[1]}});
    const QString file = install.path("Temp/" + table + "Temp.Flt");
    QString error;
    ASSERT_TRUE(filter_builder::saveFile(file, {{1, "A", "等于", "90", "并且"}}, &error)) << error.toStdString();
    auto centre = showCentre();
    centre->OpenExam(id);
    ASSERT_EQ(centre->CurrentQuery->rowCount(), 3);

    // A cancelled filter changes nothing but still writes its file.
    QFile::remove(file);
    test::onNextDialog<TLFilterF>([](TLFilterF* f) { f->reject(); });
    command(*centre, "ToolButton12")->trigger();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(centre->CurrentQuery->rowCount(), 3);

    ASSERT_TRUE(filter_builder::saveFile(file, {{1, "A", "等于", "90", "并且"}}, &error));
    test::onNextDialog<TLFilterF>([](TLFilterF* f) { f->findChild<QPushButton*>("BitBtn1")->click(); });
    command(*centre, "ToolButton12")->trigger();
    ASSERT_EQ(centre->CurrentQuery->rowCount(), 1);
    EXPECT_EQ(centre->CurrentQuery->value(0, "A").toDouble(), 90);
    command(*centre, "ToolButton13")->trigger();
    EXPECT_EQ(centre->CurrentQuery->rowCount(), 3);
}

// The window keeps handling events while rows load. Whatever arrives meanwhile waits for the load: a node chosen in the
// tree is read once it has ended (the last one chosen wins), the commands and the other tabs are out of reach, the
// grid takes no edits and the window does not close.
TEST_F(ExamCentre, ChoicesDuringALoadWaitForIt) {
    const int a = createExam("A"), b = createExam("B");
    auto centre = showCentre();
    centre->OpenExam(a);
    auto* pages = centre->findChild<QTabWidget*>("PageControl1");
    const auto expectWaiting = [&](const char* when) {
        for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton10", "ToolButton11"})
            EXPECT_FALSE(command(*centre, name)->isEnabled()) << when << ' ' << name;
        EXPECT_FALSE(pages->tabBar()->isEnabled()) << when;
        EXPECT_FALSE(centre->close()) << when;
        EXPECT_TRUE(centre->isVisible()) << when;
    };

    // Opening through the command: the working copy is made while the window waits.
    bool ran = false;
    test::onNextDialog<TLOpenExamF>([&](TLOpenExamF* d) {
        d->ChosenExamID = b;
        d->accept();
        QTimer::singleShot(0, centre.get(), [&] {
            ran = true;
            expectWaiting("opening");
        });
    });
    command(*centre, "ToolButton2")->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(tabs(*centre), "A,B*");

    // A school's rows load; inside the wait two classes are chosen, one after the other.
    QTreeWidget* tree = centre->CurrentTree;
    DataSet* rows = centre->CurrentQuery;
    ran = false;
    QTimer::singleShot(0, centre.get(), [&] {
        ran = true;
        const QString status = centre->StatusPanel0()->text();
        tree->setCurrentItem(test::treeNode(tree, "01100"));
        tree->setCurrentItem(test::treeNode(tree, "01001"));
        EXPECT_EQ(centre->StatusPanel0()->text(), status); // no second load inside the first
        EXPECT_EQ(centre->CurrentGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
        expectWaiting("loading");
    });
    tree->setCurrentItem(test::treeNode(tree, "010"));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(test::waitFor([&] { return centre->StatusPanel0()->text() == "[初一(2)班] 有 [2] 个学生。"; }));
    QStringList numbers;
    for (int r = 0; r < rows->rowCount(); ++r)
        numbers << rows->value(r, "StudentNo").toString();
    EXPECT_EQ(numbers.join(',').toStdString(), "010240004,010240005");
    EXPECT_NE(centre->CurrentGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton10", "ToolButton11"})
        EXPECT_TRUE(command(*centre, name)->isEnabled()) << name;
    EXPECT_TRUE(pages->tabBar()->isEnabled());
    EXPECT_TRUE(centre->close());
}

namespace {

// Two programs on one examination: a second Markkeep (the peer process) that has the examination open in its exam
// centre, or lets it go, or is killed.
class ExamInUse : public ExamCentre {
protected:
    void SetUp() override {
        ExamCentre::SetUp();
        examId = createExam();
        table = markkeep::GradeTableNameOf(examId);
        ASSERT_EQ(peer.ask("markkeep " + install.dir()), "ok");
        holder = holderName(peer.processId());
    }
    std::string hold() { return peer.ask("hold-exam " + QString::number(examId)); }
    QString scores() { return rowsOf(data, "SELECT group_concat(ifnull(A, '~')) FROM " + table).join(""); }

    test::PeerProcess peer;
    int examId = 0;
    QString table;
    QString holder;
};

} // namespace

// The second opener is told who has the examination and gets it read-only: it keeps no typed score and saves,
// computes or deletes nothing over the scores the other program stores. An examination open here is refused to the
// other program until its tab closes.
TEST_F(ExamInUse, TheSecondOpenerIsToldAndCannotSaveOver) {
    ASSERT_EQ(peer.ask("exam " + QString::number(examId)), "ok");
    ASSERT_EQ(hold(), "ok held");
    auto centre = showCentre();
    shownBoxes().clear();
    centre->OpenExam(examId);
    const QString readOnly = examReadOnlyText("期中考试", holder);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes().last().title, "提示");
    EXPECT_EQ(shownBoxes().last().text, readOnly);
    EXPECT_TRUE(readOnly.contains(QString("，进程 %1）").arg(peer.processId())));
    ScoreGrid* grid = centre->CurrentGrid;
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    grid->setCurrentIndex(grid->model()->index(0, 3));
    test::typeIntoGrid(grid, {"55"});
    EXPECT_TRUE(centre->CurrentQuery->value(0, "A").isNull());

    // The other program stores a score; nothing here replaces it.
    const int student = centre->CurrentQuery->value(0, "StudentID").toInt();
    ASSERT_EQ(peer.ask(QString("score %1 77").arg(student)), "ok");
    const QString stored = scores();
    ASSERT_TRUE(stored.contains("77"));
    for (const char* name :
         {"ToolButton11", "ToolButton10", "ToolButton8", "ToolButton9", "ToolButton7", "ToolButton5"}) {
        shownBoxes().clear();
        command(*centre, name)->trigger();
        ASSERT_EQ(shownBoxes().size(), 1) << name;
        EXPECT_EQ(shownBoxes().last().text, readOnly) << name;
    }
    // 任课教师设置 is refused the same way, before its window opens.
    bool teachersShown = false;
    test::ModalScript teachers;
    teachers.then("grades::TLTeachersF", [&](QWidget* w) {
        teachersShown = true;
        w->close();
    });
    shownBoxes().clear();
    command(*centre, "ToolButton6")->trigger();
    teachers.cancel();
    EXPECT_FALSE(teachersShown);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes().last().text, readOnly);
    EXPECT_FALSE(centre->SaveClick());
    EXPECT_EQ(scores(), stored);
    shownBoxes().clear();
    EXPECT_TRUE(centre->CloseExamClick());
    EXPECT_TRUE(shownBoxes().isEmpty());

    // Once the other program has let it go, it opens here to be changed, and the other program is refused it.
    ASSERT_EQ(peer.ask("release-exam " + QString::number(examId)), "ok");
    centre->OpenExam(examId);
    EXPECT_TRUE(shownBoxes().isEmpty());
    EXPECT_NE(centre->CurrentGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(hold(), "ok in use by " + holderName(QCoreApplication::applicationPid()).toStdString());
    EXPECT_TRUE(centre->CloseExamClick());
    EXPECT_EQ(hold(), "ok held");
}

// A score import, a transfer-in and a deletion of an examination the other program has open are refused naming it,
// changing nothing; the use ends with the other program's process.
TEST_F(ExamInUse, ImportTransferAndDeleteAreRefusedNamingTheHolder) {
    const QString outDir = install.path("DBOut/");
    QDir().mkpath(outDir);
    const QString transferFile = outDir + "成绩.MDB";
    ExportGradeFile(install.dataPath(), transferFile, examId, table, {"01"});
    ASSERT_EQ(hold(), "ok held");
    const QString before = scores();

    TDDataFromExcelF excel;
    excel.ChooseFile(QStringLiteral(GRADES_FIXTURES "/scores.xls"));
    excel.findChild<QAbstractButton*>("Button1")->click();
    auto* fields = excel.findChild<QTreeWidget*>("ListView1");
    auto* map = excel.findChild<QAbstractButton*>("SpeedButton1");
    map->click(); // 学号 -> 1
    fields->setCurrentItem(fields->topLevelItem(3));
    excel.findChild<QSpinBox*>("Edit1")->setValue(3);
    map->click(); // A -> 3
    excel.findChild<QSpinBox*>("Edit2")->setValue(3);
    excel.findChild<QSpinBox*>("Edit3")->setValue(5);
    excel.findChild<QAbstractButton*>("Button3")->click();
    ASSERT_EQ(excel.StagingRows().size(), 3);
    excel.findChild<QAbstractButton*>("Button6")->click();
    EXPECT_EQ(shownBoxes().last().text, examInUseRefusal("期中考试", "导入数据", holder));
    EXPECT_FALSE(excel.LogWindow());
    EXPECT_EQ(excel.StagingRows().size(), 3);

    TLDataInF transfer;
    pushFile(transferFile);
    transfer.findChild<QToolButton*>("Button3")->click();
    choose(transfer.findChild<QComboBox*>("ComboBox1"), 0);
    pushAnswer(QMessageBox::Yes);
    transfer.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(shownBoxes().last().text, examInUseRefusal("期中考试", "转入数据", holder));
    EXPECT_FALSE(transfer.LogWindow());

    TLOpenExamF list;
    auto* exams = list.findChild<QTreeWidget*>("ListView1");
    exams->setCurrentItem(exams->topLevelItem(1));
    pushAnswer(QMessageBox::Yes);
    list.Label1Click();
    EXPECT_EQ(shownBoxes().last().text, examInUseRefusal("期中考试", "删除", holder));
    EXPECT_EQ(FindExamInfo(data, examId).ID, examId);
    EXPECT_EQ(scores(), before);
    EXPECT_TRUE(holder.contains(QString("，进程 %1）").arg(peer.processId())));

    // The other program is killed: its use is gone with it.
    peer.kill();
    excel.findChild<QAbstractButton*>("Button6")->click();
    ASSERT_TRUE(excel.LogWindow());
    EXPECT_NE(scores(), before);
    pushAnswer(QMessageBox::Yes);
    list.Label1Click();
    EXPECT_EQ(FindExamInfo(data, examId).ID, -2);
}

// A score typed over another and left in its editor, without Enter, is in the rows when any command of the centre
// starts, whether its tool button is clicked or its keys are pressed; 打印成绩表 prints it.
// A score left in its editor is in the rows when any command of the window starts, by click or by key. A score over
// its subject's full mark never reaches the rows, a print, a list, an export or the tables: whatever the clerk starts
// with it there (any command, the tab menu with its sort and subject view, a click on the class tree or on another
// examination's tab), it is refused with its message, once, the cell emptied, and nothing else happens.
TEST_F(ExamCentre, AScoreLeftInItsEditorIsInTheRowsWhenAnyCommandStarts) {
    const auto noList = [](QWidget*, const QString&, const DataSet&, int) {};
    SetRowListOpeners(noList, noList);
    const auto openersGone = qScopeGuard([] { SetRowListOpeners({}, {}); });
    const int other = createExam("甲"), id = createExam();
    auto centre = showCentre();
    centre->OpenExam(other);
    centre->OpenExam(id);
    ScoreGrid* grid = centre->CurrentGrid;
    QTreeWidget* tree = centre->CurrentTree;
    QTreeWidgetItem* unit = tree->currentItem();
    const QVariant first = centre->CurrentQuery->value(0, "ID");
    const QModelIndex a = grid->model()->index(0, 3);
    auto leave = [&](const QString& score) {
        grid->setCurrentIndex(a);
        test::typeIntoGrid(grid, {});
        for (const QChar c : score)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        ASSERT_TRUE(open_edits::editorOf(grid));
        shownBoxes().clear();
    };
    auto inRows = [&](const QString& score) {
        return [&, score] {
            return !open_edits::editorOf(grid) && centre->CurrentQuery->value(0, "A").toString() == score;
        };
    };
    auto refused = [&] {
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(open_edits::editorOf(grid), nullptr);
        EXPECT_TRUE(centre->CurrentQuery->value(0, "A").isNull());
        ASSERT_EQ(shownBoxes().size(), 1);
        EXPECT_EQ(shownBoxes()[0].text, "[A]的值大于科目满分！");
        EXPECT_EQ(centre->CurrentExam.ID, id);
        EXPECT_EQ(tree->currentItem(), unit);
    };
    int run = 0;
    for (const test::WindowCommand& command : test::commandsOf(centre.get()))
        for (const bool byKey : {false, true}) {
            if (byKey ? command.keys.isEmpty() : !command.button)
                continue;
            SCOPED_TRACE(command.name.toStdString() + (byKey ? " by key" : " clicked"));
            const QString score = QString::number(50 + run++ % 40);
            leave(score);
            EXPECT_TRUE(test::heldAtStart(command, byKey, inRows(score)));
            leave("120");
            EXPECT_FALSE(test::heldAtStart(command, byKey, [] { return true; }));
            refused();
        }
    EXPECT_GT(run, 15);

    QMenu* menu = centre->TabMenu();
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"tree clicked",
         [&] {
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                               tree->visualItemRect(test::treeNode(tree, "01")).center());
         }},
        {"other tab clicked",
         [&] {
             QTabBar* tabs = centre->findChild<QTabWidget*>("PageControl1")->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
         }},
        {"tab menu", [&] { menu->popup(grid->viewport()->mapToGlobal(QPoint(5, 5))); }},
    };
    for (const auto& [how, start] : starts) {
        SCOPED_TRACE(how);
        leave("120");
        start();
        refused();
        EXPECT_FALSE(menu->isVisible());
    }
    centre->SaveClick();
    for (const QString& table : {centre->CurrentWorkingTable(), markkeep::GradeTableNameOf(id)})
        EXPECT_EQ(rowsOf(data, "SELECT A FROM " + table + " WHERE ID = :ID", {{"ID", first}}), QStringList{"~"})
            << table.toStdString();

    leave("74");
    QString printed;
    test::onNextDialog<TLRepGridF>([&](TLRepGridF*) { printed = centre->CurrentQuery->value(0, "A").toString(); });
    QTest::mouseClick(test::buttonOf(command(*centre, "ToolButton18")), Qt::LeftButton);
    EXPECT_EQ(printed, "74");
}
