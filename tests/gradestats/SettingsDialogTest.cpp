#include "gradestats/DTotals.h"
#include "gradestats/StatSettings.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using test::SampleDistrict;
using test::TestInstall;

namespace {

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data module is held in a member, so it lives as long as every dialog the test
        // builds.
        dml = install.createDataModule<markkeep::TLDmlF>();
        district = SampleDistrict::create(install.data());
        // Clears messages recorded by earlier tests or by the setup, so lastText and shownBoxes
        // reflect only the test's own steps.
        dialog_script::clear();
    }
    void addExam() {
        QSqlDatabase data = install.data();
        test::insertRow(data, "CExam", {{"ExamName", "期中考试"}, {"GradeTableName", "CGradeScore1"}});
        test::insertRow(data, "CSubjects",
                        {{"ExamID", 1}, {"SubjectName_c", "语文"}, {"SubjectKind", 0}, {"ExcellencePoint", 85}});
        // A subject of kind 1. TDSelSubjectF leaves it out of Subjects, as the BandEditor test
        // checks.
        test::insertRow(data, "CSubjects", {{"ExamID", 1}, {"SubjectName_c", "评语"}, {"SubjectKind", 1}});
        db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, StudentID INTEGER, ClassID INTEGER, Name "
                      "TEXT, StudentNo TEXT, ExamNumber TEXT, State INTEGER, 语文 REAL, 评语 TEXT)");
        // Two in-school rows of class A1 with scores 90 and 80; the other columns stay null.
        for (int score : {90, 80})
            db::runList(data, "Insert Into CGradeScore1 (ClassID, State, Name, 语文) Values (?, ?, ?, ?)",
                        {district.classA1, district.stateInSchool, "甲", score});
    }
    // Takes the user's path: selects the tree node with the given code in TreeView1 and presses
    // SpeedButton1. It is static so the handler given to onNextDialog can call it without the
    // fixture.
    static void addUnit(TStatSettingsDialog& dialog, const QString& code) {
        auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
        tree->setCurrentItem(test::treeNode(tree, code));
        dialog.findChild<QToolButton*>("SpeedButton1")->click();
    }

    TestInstall install;
    std::unique_ptr<markkeep::TLDmlF> dml;
    SampleDistrict district;
};

} // namespace

TEST_F(SettingsDialogTest, NoExaminationIsReported) {
    TDSelProjectTargetF dialog(install.data());
    // The dialog reports the missing exam while it is being built, before any interaction.
    EXPECT_EQ(dialog_script::lastText(), "没有提供统计分析的考试，请先建立考试后再统计");
    addUnit(dialog, "010");
    // Button1 stays disabled even after a unit is added, since there is no exam to confirm.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("Button1")->isEnabled());
}

TEST_F(SettingsDialogTest, UnitsAndSubjectOfTheIndicatorDialog) {
    addExam();
    TDSelProjectTargetF dialog(install.data());
    // The 85 comes from the ExcellencePoint that addExam stores; the other lines are filled in by
    // the dialog.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit1")->text(), "语文/满分100/优85/良80/中70/及格60/差40");
    addUnit(dialog, "01000");
    // The second add of the same class is refused with a message, leaving a single entry.
    addUnit(dialog, "01000");
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的班级单位！");
    EXPECT_EQ(dialog.findChild<QListWidget*>("ListView1")->count(), 1);
    // Adds every node of the tree. The class already listed is not doubled, so the count is 8.
    dialog.AddUnitToList(true);
    EXPECT_EQ(dialog.findChild<QListWidget*>("ListView1")->count(), 8); // every node once

    dialog.findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(dialog.Confirmed);
    EXPECT_EQ(dialog.SubjectName, "语文");
    EXPECT_EQ(dialog.Lines[0], 85);
    // After the add-all, the list starts at the district's root code "01".
    EXPECT_EQ(dialog.UnitCodes.first(), "01");
    EXPECT_EQ(dialog.GradeTableName, "CGradeScore1");
}

TEST_F(SettingsDialogTest, CentreBuildsClassIndicators) {
    addExam();
    TDTotalsF centre;
    // The states are given in the comma-wrapped form that StateTextHas reads, such as ",3,".
    centre.SetStudentStates("," + QString::number(district.stateInSchool) + ",");
    // The handler must be registered before RunKind(4), which opens the dialog. The handler adds
    // class 01000 and confirms.
    test::onNextDialog<TDSelProjectTargetF>([](TDSelProjectTargetF* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "班级单科成绩指标统计设置");
        addUnit(*dialog, "01000");
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    centre.RunKind(4);
    ASSERT_EQ(centre.tabCount(), 1);
    EXPECT_EQ(centre.tabCaption(centre.activeTab()), "【语文】成绩各指标统计表1");
    ASSERT_EQ(centre.CurrentDataSet->rowCount(), 1);
    EXPECT_EQ(centre.CurrentDataSet->text(0, 0), "初一(1)班");
    EXPECT_EQ(centre.CurrentDataSet->text(0, 13), "85.00");
    EXPECT_EQ(centre.CurrentDataSet->text(0, 19), "2");

    // The key column keeps its title's place; the figures' titles stand right, over their values.
    QTableView* grid = centre.CurrentGrid;
    QAbstractItemModel* model = grid->model();
    // The key column returns no alignment role, so its title keeps the header's default placing;
    // the figure columns return right and vertically centred.
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
    for (int c : {1, 13, 19})
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignRight | Qt::AlignVCenter));
    // Each column as wide as its title or its widest value, and 10 pixels.
    const QFontMetrics titles(grid->horizontalHeader()->font());
    const QFontMetrics cells(grid->font());
    for (int c : {0, 13}) {
        const int widest = std::max(titles.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()),
                                    cells.horizontalAdvance(centre.CurrentDataSet->text(0, c)));
        EXPECT_EQ(grid->columnWidth(c), widest + 10);
    }
}

TEST_F(SettingsDialogTest, BandEditor) {
    addExam();
    TDSelSubjectF dialog(install.data());
    auto* lower = dialog.findChild<QLineEdit*>("Edit1");
    auto* upper = dialog.findChild<QLineEdit*>("Edit2");
    auto* add = dialog.findChild<QPushButton*>("Button3");
    auto* bands = dialog.findChild<QTreeWidget*>("ListView3");
    // Button3 stays disabled while both bound fields are empty.
    EXPECT_FALSE(add->isEnabled());
    lower->setText("80");
    upper->setText("60");
    // Bounds given in reverse (80 then 60) are stored in order as 60 to 80, in columns 0 and 2.
    // The lower field is cleared after the add.
    add->click();
    ASSERT_EQ(bands->topLevelItemCount(), 1);
    EXPECT_EQ(bands->topLevelItem(0)->text(0), "60");
    EXPECT_EQ(bands->topLevelItem(0)->text(2), "80");
    EXPECT_TRUE(lower->text().isEmpty());

    lower->setText("60");
    upper->setText("80");
    // The same band entered the right way round is recognised as a duplicate of 60 to 80.
    add->click();
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的相同分数段！");
    lower->setText("6.5");
    upper->setText("90");
    // A fractional lower bound of 6.5 adds no band.
    add->click();
    EXPECT_EQ(bands->topLevelItemCount(), 1);

    gradestats::ScoreBand band;
    QString why;
    // ParseBand also reorders bounds given in reverse: "100", "0" gives lower 0 and upper 100.
    EXPECT_TRUE(ParseBand("100", "0", &band, &why));
    EXPECT_EQ(band.lower, 0);
    EXPECT_EQ(band.upper, 100);
    // A lone "." is not a number and is refused.
    EXPECT_FALSE(ParseBand(".", "1", &band, &why));

    addUnit(dialog, "010");
    dialog.findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(dialog.Confirmed);
    EXPECT_EQ(dialog.Subjects, QStringList{"语文"}); // the assessed subject is not offered
    EXPECT_EQ(dialog.Bands.size(), 1);
}

// The bounds take digits typed or pasted in full-width forms, as a Chinese input method types them in its full-width
// mode, as the digits they stand for: the band is added without a word.
TEST_F(SettingsDialogTest, BandBoundsTakeFullWidthDigits) {
    addExam();
    TDSelSubjectF dialog(install.data());
    // The dialog must be shown and active, so that typed keys and pastes reach the line edits.
    ASSERT_TRUE(test::showActive(&dialog));
    auto* lower = dialog.findChild<QLineEdit*>("Edit1");
    auto* upper = dialog.findChild<QLineEdit*>("Edit2");
    auto* bands = dialog.findChild<QTreeWidget*>("ListView3");
    struct Case {
        bool paste;
        QString lower, upper;
        const char* band;
    };
    for (const Case& c : {Case{false, "６０", "８５", "60|85"}, Case{true, "９０", "１００", "90|100"}}) {
        SCOPED_TRACE(c.lower.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        test::typeOrPaste(lower, c.lower, c.paste);
        test::typeOrPaste(upper, c.upper, c.paste);
        // Return in the upper field adds the band just as Button3 does. No message box may appear.
        QTest::keyClick(upper, Qt::Key_Return); // adds the band
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        // The band just added is the last top-level item.
        QTreeWidgetItem* added = bands->topLevelItem(bands->topLevelItemCount() - 1);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->text(0) + "|" + added->text(2), c.band);
    }
}

TEST_F(SettingsDialogTest, AnalysedSubjectsFollowTheSourceList) {
    addExam();
    test::insertRow(install.data(), "CSubjects", {{"ExamID", 1}, {"SubjectName_c", "数学"}, {"SubjectKind", 0}});
    TDSelProjectAllPassF dialog(install.data());
    auto* source = dialog.findChild<QTreeWidget*>("ListView2");
    auto* analysed = dialog.findChild<QTreeWidget*>("ListView3");
    ASSERT_EQ(source->topLevelItemCount(), 2);
    source->topLevelItem(0)->setCheckState(0, Qt::Checked);
    source->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Checking a subject in ListView2 mirrors it into ListView3 unchecked. Unchecking it in the
    // source removes it again.
    ASSERT_EQ(analysed->topLevelItemCount(), 2);
    EXPECT_EQ(analysed->topLevelItem(0)->checkState(0), Qt::Unchecked);
    source->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(analysed->topLevelItemCount(), 1);

    addUnit(dialog, "01000");
    dialog.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(dialog_script::lastText(), "你没有选择参加统计的科目，请选择！");
    // Confirming with no analysed subject ticked shows the message and leaves Confirmed false.
    EXPECT_FALSE(dialog.Confirmed);
    analysed->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog.findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(dialog.Confirmed);
    // ListedSubjects keeps every checked source subject in source order, even one that is no
    // longer ticked for analysis.
    EXPECT_EQ(dialog.ListedSubjects, (QStringList{"语文", "数学"}));
    EXPECT_EQ(dialog.AnalysedSubjects, QStringList{"语文"});
    EXPECT_EQ(dialog.AnalysedLines.first().value(3), 60);
}

TEST_F(SettingsDialogTest, AnExamWithoutTheSubjectsEmptiesTheLists) {
    addExam();
    // The second exam names a grade table that is never created and has no subjects.
    test::insertRow(install.data(), "CExam", {{"ExamName", "空考试"}, {"GradeTableName", "CGradeScore2"}});
    TDSelProjectF ranking(install.data());
    auto* exams = ranking.findChild<QComboBox*>("ComboBox1");
    ASSERT_EQ(exams->count(), 2);
    EXPECT_EQ(ranking.findChild<QComboBox*>("ComboBox2")->count(), 1);
    exams->setCurrentIndex(1);
    // Switching to that exam empties the subject box and the subject list, rather than keeping the
    // first exam's entries.
    EXPECT_EQ(ranking.findChild<QComboBox*>("ComboBox2")->count(), 0);
    EXPECT_EQ(ranking.findChild<QTreeWidget*>("ListView2")->topLevelItemCount(), 0);

    TDSelProjectAllPassF analysis(install.data());
    analysis.findChild<QTreeWidget*>("ListView2")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // A subject checked under the first exam does not survive the switch into ListView3.
    analysis.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(analysis.findChild<QTreeWidget*>("ListView3")->topLevelItemCount(), 0);
}

// The lists of a kind keep room for a few rows whatever room the unit tree would take: a subject list shows five
// subjects, the band list four bands.
TEST_F(SettingsDialogTest, TheListsShowSeveralRows) {
    addExam();
    // With 语文 these make six subjects of kind 0 in ListView2, more than the five rows checked.
    for (const char* subject : {"数学", "英语", "物理", "化学", "历史"})
        test::insertRow(install.data(), "CSubjects", {{"ExamID", 1}, {"SubjectName_c", subject}, {"SubjectKind", 0}});
    TDSelSubjectF dialog(install.data());
    auto* lower = dialog.findChild<QLineEdit*>("Edit1");
    auto* upper = dialog.findChild<QLineEdit*>("Edit2");
    // Four distinct bands, each from the given lower bound up to 100.
    for (const char* band : {"0", "60", "70", "80"}) {
        lower->setText(band);
        upper->setText("100");
        dialog.findChild<QPushButton*>("Button3")->click();
    }
    // Shown so the layout gives the lists their real sizes before the item rectangles are
    // measured.
    dialog.show();
    const struct {
        const char* list;
        int rows;
    } lists[] = {{"ListView2", 5}, {"ListView3", 4}};
    for (const auto& l : lists) {
        auto* list = dialog.findChild<QTreeWidget*>(l.list);
        ASSERT_GE(list->topLevelItemCount(), l.rows) << l.list;
        for (int row = 0; row < l.rows; ++row)
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(row))))
                << l.list << " row " << row;
    }
}

// The controls on a kind's row keep apart: "排名方式" touches neither the subject box nor its choices.
TEST_F(SettingsDialogTest, TheControlsOfARowKeepApart) {
    addExam();
    TDSelProjectF ranking(install.data());
    TDSelProjectMarkF bands(install.data());
    for (QDialog* dialog : {static_cast<QDialog*>(&ranking), static_cast<QDialog*>(&bands)}) {
        dialog->show();
        auto* combo = dialog->findChild<QComboBox*>("ComboBox2");
        QList<QWidget*> row;
        // Collects the visible widgets that share ComboBox2's parent and overlap it vertically;
        // those widgets make up its row.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->isVisible() && w->parentWidget() == combo->parentWidget() && w->y() < combo->geometry().bottom() &&
                w->geometry().bottom() > combo->y())
                row << w;
        std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        ASSERT_GE(row.size(), 2) << dialog->objectName().toStdString();
        for (int i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i]->x() - row[i - 1]->geometry().right() - 1, 4)
                << dialog->objectName().toStdString() << " before " << row[i]->objectName().toStdString();
    }
}
