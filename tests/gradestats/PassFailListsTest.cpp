/*
 * Checks how exam score rows are split into a list of pupils who pass every tested subject and a
 * list of those who fail some, and how the windows and the exam centre present those lists.
 * WholeScore turns a score into a whole number, and TestedSubjects and ScoredSubjects read an
 * exam's subjects from CSubjects. DefinePassTable and DefineFailTable shape the output sets, which
 * FillPassList and FillFailList fill from a score DataSet. ShowPassList and ShowFailList open the
 * windows, and the exam centre reaches them only through the openers registered with
 * grades::SetRowListOpeners. Message boxes and their answers go through dialog_script, which every
 * fixture clears in SetUp so that lastText and shownBoxes report only the current test.
 */
#include "common/core/OpenEditors.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "grades/ExamPage.h"
#include "grades/ExamRowLists.h"
#include "grades/LExamMang.h"
#include "grades/LOpenExam.h"
#include "gradestats/DSetIfPassExam.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/CommandProbe.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace gradestats;

TEST(PassFailScores, WholeNumbersRoundHalvesToEven) {
    const std::pair<QVariant, int> cases[] = {
        {59.5, 60}, {58.5, 58}, {60.5, 60}, {59.4, 59}, {-0.5, 0}, {QVariant(), 0}, {QString(), 0}, {"61.5", 62},
    };
    for (const auto& [score, whole] : cases)
        EXPECT_EQ(WholeScore(score), whole) << score.toString().toStdString();
    // Text that is not a number raises ConversionError instead of counting as 0.
    EXPECT_THROW(WholeScore("良"), ConversionError);
}

namespace {

// Subjects 语文, 数学 and 英语 tested (pass line 60), 总分 computed, 评语 assessed; four pupils' scores.
class PassFailListsTest : public ::testing::Test {
protected:
    // All five subjects belong to exam 1 with a pass line of 60. SubjectKind 1 marks the assessed
    // 评语 and InputKind 1 the computed 总分, and the insertion order is the order ScoredSubjects
    // later reports.
    void SetUp() override {
        dml = install.createDataModule<markkeep::TLDmlF>();
        data = install.data();
        dialog_script::clear();
        for (auto [name, kind, input] :
             {std::tuple{"语文", 0, 0}, {"数学", 0, 0}, {"总分", 0, 1}, {"英语", 0, 0}, {"评语", 1, 0}})
            test::insertRow(data, "CSubjects",
                            {{"ExamID", 1},
                             {"SubjectName_c", name},
                             {"SubjectKind", kind},
                             {"InputKind", input},
                             {"PassPoint", 60}});
        // The score columns follow the subject order of CSubjects, so the pass table built from
        // ScoredSubjects lines up with them; 评语 stays empty for every pupil.
        scores.addColumn("Name", DataSet::Type::Text);
        scores.addColumn("StudentNo", DataSet::Type::Text);
        scores.addColumn("ExamNumber", DataSet::Type::Text);
        for (const char* subject : {"语文", "数学", "总分", "英语"})
            scores.addColumn(subject, DataSet::Type::Float);
        scores.addColumn("评语", DataSet::Type::Text);
        add("甲", 59.5, 60.5, 180, 60);
        add("乙", 80, 58, 138, QVariant());
        add("丙", 59.4, 58.5, 127.9, 10);
        add("丁", 100, 100, QVariant(), 100);
        // The current row is moved off the first row so the test can check that filling the lists
        // leaves it where it was.
        scores.setCurrentRow(1);
    }
    void add(const char* name, const QVariant& chinese, const QVariant& maths, const QVariant& total,
             const QVariant& english) {
        scores.appendRow({{"Name", name},
                          {"StudentNo", QString::fromUtf8(name) + "号"},
                          {"ExamNumber", "K"},
                          {"语文", chinese},
                          {"数学", maths},
                          {"总分", total},
                          {"英语", english}});
    }
    // An empty cell becomes nothing between two bars, which is how a missing 总分 shows in the
    // expected texts.
    static QStringList rows(const DataSet& set) {
        QStringList texts;
        for (int r = 0; r < set.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < set.columnCount(); ++c)
                cells << set.text(r, c);
            texts << cells.join('|');
        }
        return texts;
    }

    test::TestInstall install;
    std::unique_ptr<markkeep::TLDmlF> dml;
    QSqlDatabase data;
    DataSet scores;
};

} // namespace

TEST_F(PassFailListsTest, ListsOfTheRows) {
    const QList<TestedSubject> tested = TestedSubjects(data, 1);
    ASSERT_EQ(tested.size(), 3); // the computed and the assessed subjects are not tested
    // ScoredSubjects keeps the computed 总分 and drops only the assessed 评语.
    EXPECT_EQ(ScoredSubjects(data, 1), QStringList({"语文", "数学", "总分", "英语"}));

    DataSet pass;
    // The pass table gets one column per scored subject after the three identity columns, which
    // gives the seven cells of each expected row.
    DefinePassTable(&pass, ScoredSubjects(data, 1));
    FillPassList(scores, tested, &pass);
    // 甲 keeps the raw 59.5 and 60.5, because rounding is used only for the comparison.
    EXPECT_EQ(rows(pass), QStringList({"甲|甲号|K|59.5|60.5|180|60", "丁|丁号|K|100|100||100"}));

    DataSet fail;
    DefineFailTable(&fail);
    FillFailList(scores, tested, &fail);
    // Each fail row holds the number of failed subjects and a detail of subject:score pairs joined
    // by ';', with raw scores such as 59.4. An empty score is written as " 0" after the colon, as
    // in 乙's 英语.
    EXPECT_EQ(rows(fail), QStringList({"乙|乙号|K|2|数学:58;英语: 0", "丙|丙号|K|3|语文:59.4;数学:58.5;英语:10"}));
    EXPECT_EQ(scores.currentRow(), 1);

    // An empty score against a pass line of 0 passes and also fails.
    const QList<TestedSubject> zero{{"英语", 0}};
    // Row 1 is 乙, whose empty 英语 counts as 0 and so meets a pass line of 0, yet FailedSubjectsOf
    // still names it.
    EXPECT_TRUE(PassesAll(scores, 1, zero));
    EXPECT_EQ(FailedSubjectsOf(scores, 1, zero).detail, "英语: 0");
    // Without tested subjects every row passes and none fails.
    FillPassList(scores, {}, &pass);
    FillFailList(scores, {}, &fail);
    EXPECT_EQ(pass.rowCount(), 4);
    EXPECT_EQ(fail.rowCount(), 0);
    // A row set without a field of the list, and a pass line that is not a whole number.
    DataSet bare;
    bare.addColumn("Name", DataSet::Type::Text);
    bare.appendRow({{"Name", "戊"}});
    // A score set lacking the list's fields, such as StudentNo, makes filling throw DataSetError.
    EXPECT_THROW(FillFailList(bare, tested, &fail), DataSetError);
    // A pass line of 59.5 makes TestedSubjects throw ConversionError, so pass lines must be whole
    // numbers.
    db::run(data, "Update CSubjects Set PassPoint=59.5 Where SubjectName_c='数学'");
    EXPECT_THROW(TestedSubjects(data, 1), ConversionError);
}

TEST_F(PassFailListsTest, WindowsShowTheirListsAndRefuseEmptyOutput) {
    bool passShown = false;
    // These checks run inside the callback for the next TDSetIfPassExamF, while its window is up.
    test::onNextDialog<TDSetIfPassExamF>([&](TDSetIfPassExamF* w) {
        passShown = true;
        EXPECT_EQ(w->windowTitle(), "初一(1)班各科目均及格学生名单");
        // Four pupils took the exam, and two of them, 甲 and 丁, pass every subject.
        EXPECT_EQ(w->StatusPanel(0)->text(), "[当前单位] 有 [4] 个学生参加考试。");
        EXPECT_EQ(w->StatusPanel(1)->text(), "[2] 个学生所有科目均及格。");
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        QStringList titles;
        for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual)
            titles
                << grid->model()->headerData(grid->horizontalHeader()->logicalIndex(visual), Qt::Horizontal).toString();
        // The grid shows 学号 before 姓名 although the data set holds Name first, so the titles are
        // read in visual order through logicalIndex.
        EXPECT_EQ(titles, QStringList({"学号", "姓名", "考号", "语文", "数学", "总分", "英语"}));
        EXPECT_EQ(grid->columnWidth(0), 60);
        EXPECT_EQ(grid->columnWidth(3), 45);
        // Print: the visible columns in grid order through the statistics layout, titled by the caption.
        bool printed = false;
        // Printing opens a TLRepGridF on the Totals.rep layout, with the window caption as the
        // report title and all seven visible columns.
        test::onNextDialog<TLRepGridF>([&](TLRepGridF* r) {
            printed = true;
            EXPECT_TRUE(r->RepFileName.endsWith("/Totals.rep")) << r->RepFileName.toStdString();
            EXPECT_EQ(r->RepInfo->TitleText, "初一(1)班各科目均及格学生名单");
            EXPECT_EQ(r->windowTitle(), "报表管理器 -- 初一(1)班各科目均及格学生名单");
            ASSERT_EQ(r->gridColumns().size(), 7);
        });
        w->findChild<QAction*>("ToolButton1")->trigger();
        EXPECT_TRUE(printed);
        // Answering No to the export question ends the export once its confirmation text has been
        // shown.
        dialog_script::pushAnswer(QMessageBox::No);
        w->findChild<QAction*>("ToolButton2")->trigger();
        EXPECT_EQ(dialog_script::lastText(), "您真的要把这些数据导出到Excel文件中吗？");
    });
    ShowPassList(nullptr, "初一(1)班各科目均及格学生名单", scores, 1);
    EXPECT_TRUE(passShown);

    // Every row passes: the fail list is empty, and neither prints nor exports.
    scores.setValue(1, "数学", 60);
    scores.setValue(1, "英语", 60);
    scores.setValue(2, "语文", 60);
    scores.setValue(2, "数学", 60);
    scores.setValue(2, "英语", 60);
    test::onNextDialog<TDSetIfNoPassExamF>([](TDSetIfNoPassExamF* w) {
        EXPECT_EQ(w->StatusPanel(1)->text(), "[0] 个学生有未及格科目。");
        // A title wider than its 60 pixels is shown whole.
        auto* grid = w->findChild<QTableView*>("DBGrid1");
        EXPECT_GT(grid->columnWidth(3), grid->horizontalHeader()->fontMetrics().horizontalAdvance("未及格科目数"));
        // With no rows, print and export each show a message instead of opening a report or an
        // export.
        w->findChild<QAction*>("ToolButton1")->trigger();
        EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
        w->findChild<QAction*>("ToolButton2")->trigger();
        EXPECT_EQ(dialog_script::lastText(), "没有可导出的数据！");
        w->findChild<QAction*>("ToolButton4")->trigger();
    });
    ShowFailList(nullptr, "未及格学生名单", scores, 1);

    // A pass line that is not a whole number: the error is shown and no window opens.
    db::run(data, "Update CSubjects Set PassPoint=NULL Where SubjectName_c='英语'");
    // Clearing first ensures that the count of shown boxes covers only this call.
    dialog_script::clear();
    ShowFailList(nullptr, "未及格学生名单", scores, 1);
    EXPECT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "'' 不是有效的整数值。");
}

namespace {

// The exam centre hands its rows to the lists through the openers the program gives it.
class ExamCentreLists : public grades_test::GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
        // 语文 and 数学 are entered and 总分 is computed as 语文+数学, so only the first two are tested.
        grades_test::setTemplate(data, {{"语文"}, {"数学"}, {"总分", 0, 1, 1, "语文+数学"}});
        dialog_script::clear();
        // The program's own openers, whichever test ran before in this process.
        grades::SetRowListOpeners(ShowPassList, ShowFailList);
    }
    // The registered openers outlive each test in the process, so they are restored after a test
    // that cleared them.
    void TearDown() override { grades::SetRowListOpeners(ShowPassList, ShowFailList); }
    // Showing the centre brings up the exam chooser. Rejecting it and waiting until no modal
    // widget remains leaves the centre ready for OpenExam.
    std::unique_ptr<grades::TLExamMangF> showCentre() {
        test::onNextDialog<grades::TLOpenExamF>([](grades::TLOpenExamF* d) { d->reject(); });
        auto centre = std::make_unique<grades::TLExamMangF>();
        centre->show();
        centre->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
        return centre;
    }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(ExamCentreLists, CommandsOpenTheListsOfTheShownRows) {
    const int id = createExam();
    const QString table = db::scalar(data, "Select GradeTableName From CExam Where ID=:ID", {{"ID", id}}).toString();
    // 张伟's 59.5 rounds to 60 and passes, while every other pupil fails 数学 with 40.
    db::run(data, "Update " + db::quoteName(table) + " Set 语文=90, 数学=59.5 Where Name='张伟'");
    db::run(data, "Update " + db::quoteName(table) + " Set 语文=90, 数学=40 Where Name<>'张伟'");

    // With empty openers, both list commands stay disabled even with an exam open.
    grades::SetRowListOpeners({}, {});
    {
        auto centre = showCentre();
        centre->OpenExam(id);
        EXPECT_FALSE(centre->findChild<QAction*>("ToolButton16")->isEnabled());
        EXPECT_FALSE(centre->findChild<QAction*>("ToolButton17")->isEnabled());
    }

    grades::SetRowListOpeners(ShowPassList, ShowFailList);
    auto centre = showCentre();
    centre->OpenExam(id);
    ASSERT_TRUE(centre->findChild<QAction*>("ToolButton16")->isEnabled());
    QStringList shown;
    test::onNextDialog<TDSetIfPassExamF>([&](TDSetIfPassExamF* w) {
        shown << w->windowTitle() << w->StatusPanel(0)->text() << w->ClientDataSet1->text(0, 0);
    });
    centre->findChild<QAction*>("ToolButton16")->trigger();
    test::onNextDialog<TDSetIfNoPassExamF>([&](TDSetIfNoPassExamF* w) {
        shown << w->windowTitle() << w->StatusPanel(1)->text() << w->ClientDataSet1->text(0, 4);
    });
    centre->findChild<QAction*>("ToolButton17")->trigger();
    // Three pupils took part and only 张伟 passes. The other two each fail only 数学 at 40, because
    // the computed 总分 is not tested.
    EXPECT_EQ(shown, QStringList({"初一(1)班各科目均及格学生名单", "[当前单位] 有 [3] 个学生参加考试。", "张伟",
                                  "初一(1)班未及格学生名单", "[2] 个学生有未及格科目。", "数学:40"}));

    // Emptying the centre's rows makes the pass command show a message instead of a window.
    centre->CurrentQuery->emptyRows();
    centre->findChild<QAction*>("ToolButton16")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "当前单位没有学生考试数据，请重新选择！");
}

// A score typed over 语文 and left in its editor, without Enter, is in the rows 未及格学生 lists.
TEST_F(ExamCentreLists, AScoreLeftInItsEditorIsInTheFailList) {
    const int id = createExam();
    const QString table = db::scalar(data, "Select GradeTableName From CExam Where ID=:ID", {{"ID", id}}).toString();
    // Every pupil starts with 66 in 语文 and 40 in 数学, so 30 in 语文 can appear only if the
    // uncommitted edit is read.
    db::run(data, "Update " + db::quoteName(table) + " Set 语文=66, 数学=40");
    auto centre = showCentre();
    centre->OpenExam(id);
    grades::ScoreGrid* grid = centre->CurrentGrid;
    // Column 3 is the 语文 cell of the first row. The keys go to whichever widget holds the focus
    // once editing starts.
    grid->setCurrentIndex(grid->model()->index(0, 3));
    test::typeIntoGrid(grid, {});
    for (const char c : {'3', '0'})
        QTest::keyClick(QApplication::focusWidget(), c);
    // The editor must still be open, so the typed score is not yet committed to the rows.
    ASSERT_TRUE(open_edits::editorOf(grid));
    QStringList failed;
    test::onNextDialog<TDSetIfNoPassExamF>([&](TDSetIfNoPassExamF* w) {
        for (int row = 0; row < w->ClientDataSet1->rowCount(); ++row)
            failed << w->ClientDataSet1->text(row, 4);
    });
    // The button is clicked with the mouse, as a user would click it, instead of having its action
    // triggered, so the focus leaves the editor.
    QTest::mouseClick(test::buttonOf(centre->findChild<QAction*>("ToolButton17")), Qt::LeftButton);
    // Exactly one fail row carries 语文:30, which shows that the open edit was taken into the rows
    // before the list was built.
    EXPECT_EQ(failed.filter("语文:30").size(), 1) << failed.join('|').toStdString();
}
