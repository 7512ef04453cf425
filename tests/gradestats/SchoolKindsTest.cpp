/*
 * Drives the school statistics kinds of the totals centre TDTotalsF end to end. The build helper
 * registers a callback for the kind's settings dialog and RunKind opens that dialog. The callback
 * chooses schools, subjects, score lines or weights and confirms, and the test then reads the
 * centre's current tab and DataSet. Other tests build a settings dialog on its own to check how a
 * school's count is edited and how weight fields that must sum to 100 react on losing focus. Every
 * test starts from the same district: two schools, class settings and change journal entries, one
 * exam with three subjects, and a score table whose rows drive every figure.
 */
#include "gradestats/DSelSchool.h"
#include "gradestats/DTotals.h"
#include "gradestats/SchoolPicker.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using test::SampleDistrict;
using test::TestInstall;

namespace {

// Two schools: 第一中学 with 初一(1)班 (started 29 February 2020, six years, coefficient 1.2, three counted score
// rows and one of a state not counted) and 初一(2)班 (one score row), and 实验小学 with one class and one row.
// 初一(1)班 lost an own-intake pupil before its final year and another pupil on its first day; 初一(2)班 took one
// in after it. 语文 and 数学 are entered, 总分 computed; subject teachers are set for 初一(1)班 and the primary class.
class SchoolKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dml = install.createDataModule<markkeep::TLDmlF>();
        data = install.data();
        d = SampleDistrict::create(data);
        dialog_script::clear();
        // The leap-day start, the six years of schooling and the level coefficient 1.2 apply only
        // to 初一(1)班. The coefficient shows as 1.20 in 第一中学's evaluation rows.
        db::run(data,
                "Update XClassStru Set ClassStartDate='2020-02-29', LengthOfSchooling=6, LayQuotiety=1.2 "
                "Where ID=:ID",
                {{"ID", d.classA1}});
        journal(d.classA1, 1, "2025-02-27");
        journal(d.classA1, 2, "2025-02-28");
        journal(d.classA2, 0, "2025-03-01");
        // This is the first CExam row, which is why the subjects and teachers refer to ExamID 1.
        // Its GradeTableName names the score table created below.
        test::insertRow(data, "CExam", {{"ExamName", "毕业考试"}, {"GradeTableName", "CGradeScore1"}});
        test::insertRow(data, "CSubjects", {{"ExamID", 1}, {"SubjectName_c", "语文"}, {"SubjectKind", 0}});
        test::insertRow(data, "CSubjects", {{"ExamID", 1}, {"SubjectName_c", "数学"}, {"SubjectKind", 0}});
        test::insertRow(data, "CSubjects",
                        {{"ExamID", 1}, {"SubjectName_c", "总分"}, {"SubjectKind", 0}, {"InputKind", 1}});
        for (int classId : {d.classA1, d.classB1})
            test::insertRow(data, "CTeachers", {{"ExamID", 1}, {"ClassID", classId}, {"SubjectID", 1}});
        db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, State INTEGER, 语文 REAL, "
                      "数学 REAL, 总分 REAL)");
        // 初一(1)班 has three rows in the in-school state and one in state 9999, which build's
        // student states leave out. Across 第一中学 the counted 语文 scores are therefore 90, 60, 40 and
        // 85, and the 数学 scores 80, empty, 70 and 95.
        score(d.classA1, d.stateInSchool, 90, 80, 170);
        score(d.classA1, d.stateInSchool, 60, QVariant(), QVariant());
        score(d.classA1, d.stateInSchool, 40, 70, 110);
        score(d.classA1, 9999, 100, 100, 200);
        score(d.classA2, d.stateInSchool, 85, 95, 180);
        // 实验小学's one class has one counted row: 70, 50, total 120.
        score(d.classB1, d.stateInSchool, 70, 50, 120);
    }
    void journal(int classId, int kind, const char* date) {
        test::insertRow(data, "XUnconvty", {{"ClassID", classId}, {"ChangeKind", kind}, {"UnconvDate", date}});
    }
    void score(int classId, int state, const QVariant& chinese, const QVariant& maths, const QVariant& total) {
        db::runList(data, "Insert Into CGradeScore1 (ClassID, State, 语文, 数学, 总分) Values (?, ?, ?, ?, ?)",
                    {classId, state, chinese, maths, total});
    }
    // Reads one row as display texts, so numbers compare as the centre formats them, for example
    // "0.67".
    static QStringList rowTexts(const DataSet& set, int row) {
        QStringList texts;
        for (int c = 0; c < set.columnCount(); ++c)
            texts << set.text(row, c);
        return texts;
    }
    static QStringList columnNames(const DataSet& set) {
        QStringList names;
        for (int c = 0; c < set.columnCount(); ++c)
            names << set.column(c).name;
        return names;
    }
    // Chooses every school and confirms.
    static void chooseAllAndConfirm(TSchoolSettingsDialog* dialog) {
        // SpeedButton2 moves every school to the chosen side, after which OK must be enabled.
        dialog->picker()->SpeedButton2->click();
        auto* ok = dialog->findChild<QPushButton*>("Button1");
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
    }
    // Builds a kind through the centre with the dialog acted on by act.
    template <class Dialog> std::unique_ptr<TDTotalsF> build(int kind, std::function<void(Dialog*)> act) {
        auto centre = std::make_unique<TDTotalsF>();
        // Only the in-school state is counted, written between commas, which leaves out the row of
        // state 9999.
        centre->SetStudentStates("," + QString::number(d.stateInSchool) + ",");
        // The callback has to be registered before RunKind opens the dialog.
        test::onNextDialog<Dialog>(act);
        centre->RunKind(kind);
        return centre;
    }
    // Focus in, new text and focus out mirror a user tabbing through the field. The check runs on
    // focus out and its message arrives later, hence the wait.
    static void leave(QLineEdit* edit, const QString& text) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &in);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        ASSERT_TRUE(test::waitForPosted()); // a message comes once the focus change is over
    }

    TestInstall install;
    std::unique_ptr<markkeep::TLDmlF> dml;
    QSqlDatabase data;
    SampleDistrict d;
};

} // namespace

TEST_F(SchoolKindsTest, JuniorSchoolEvaluation) {
    auto centre = build<TDSelSchoolTargetTotalF>(7, [](TDSelSchoolTargetTotalF* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "学校质量综合评估统计设置");
        SchoolPicker* picker = dialog->picker();
        auto* ok = dialog->findChild<QPushButton*>("Button1");
        ASSERT_EQ(picker->ListView1->topLevelItemCount(), 2);
        EXPECT_FALSE(ok->isEnabled());
        // After SpeedButton2 and then SpeedButton4, OK stays disabled.
        picker->SpeedButton2->click();
        picker->SpeedButton4->click();
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(picker->ListView1->topLevelItem(0)->text(0), "第一中学");
        // The second school first: the rows follow the order of choosing.
        picker->ListView1->topLevelItem(1)->setSelected(true);
        // SpeedButton1 moves the selected school, here 实验小学, to the chosen side, which enables OK.
        picker->SpeedButton1->click();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(picker->ListView1->topLevelItem(0)->isSelected()); // the remaining school is selected
        picker->SpeedButton1->click();
        ok->click();
    });
    ASSERT_EQ(centre->tabCount(), 1);
    EXPECT_EQ(centre->tabCaption(centre->activeTab()), "学校质量综合评估表1");
    const DataSet& set = *centre->CurrentDataSet;
    ASSERT_EQ(set.rowCount(), 2);
    // 实验小学 comes first because it was chosen first. Its weighted result 0.00 is its 64.20 times
    // its coefficient 0.00.
    EXPECT_EQ(rowTexts(set, 0),
              (QStringList{"实验小学", "", "1.00", "1.25", "0.00", "0.64", "0.64", "60.00", "64.20", "0.00", "0.00"}));
    // 第一中学's 0.67 is 4 counted takers out of 6 expected, as the joint test's row shows. 111.60 is
    // 93.00 times 初一(1)班's coefficient 1.20.
    EXPECT_EQ(rowTexts(set, 1), (QStringList{"第一中学", "", "0.67", "1.04", "1.29", "1.10", "1.10", "74.29", "93.00",
                                             "1.20", "111.60"}));
}

TEST_F(SchoolKindsTest, SeniorSchoolEvaluation) {
    auto centre = build<TDSelSchoolMassTotalF>(9, [](TDSelSchoolMassTotalF* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("Edit5")->text(), "30.00");
        chooseAllAndConfirm(dialog);
    });
    ASSERT_EQ(centre->tabCount(), 1);
    const DataSet& set = *centre->CurrentDataSet;
    EXPECT_EQ(columnNames(set), (QStringList{"学校名称", "巩固率值", "平均值", "优生率值", "合格率值", "有效分值",
                                             "权重分", "层次系数", "权重实际得分"}));
    // 权重实际得分 is 权重分 times 层次系数, so 102.90 × 1.20 gives 123.48. The first four values match the
    // junior table.
    EXPECT_EQ(rowTexts(set, 0),
              (QStringList{"第一中学", "0.67", "1.04", "1.29", "1.10", "1.00", "102.90", "1.20", "123.48"}));
}

TEST_F(SchoolKindsTest, PrimaryIntegralTable) {
    auto centre = build<TDSelSchoolIntegralTotalF>(10, [](TDSelSchoolIntegralTotalF* dialog) {
        SchoolPicker* picker = dialog->picker();
        // Pupils who belonged to the classes from the start, present or gone.
        EXPECT_EQ(picker->ListView1->topLevelItem(0)->text(0), "6");
        // 实验小学 counts its one pupil.
        EXPECT_EQ(picker->ListView1->topLevelItem(1)->text(0), "1");
        auto* source = dialog->findChild<QTreeWidget*>("ListView3");
        auto* counted = dialog->findChild<QTreeWidget*>("ListView4");
        ASSERT_EQ(source->topLevelItemCount(), 2); // the computed 总分 is not offered
        picker->SpeedButton2->click();
        EXPECT_FALSE(dialog->findChild<QPushButton*>("Button1")->isEnabled());
        // Ticking both subjects offers the same two in ListView4, which are then ticked as the
        // counted subjects.
        for (int i = 0; i < 2; ++i)
            source->topLevelItem(i)->setCheckState(0, Qt::Checked);
        ASSERT_EQ(counted->topLevelItemCount(), 2);
        for (int i = 0; i < 2; ++i)
            counted->topLevelItem(i)->setCheckState(0, Qt::Checked);
        dialog->findChild<QLineEdit*>("Edit3")->setText("40.0");
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    ASSERT_EQ(centre->tabCount(), 1);
    EXPECT_EQ(centre->tabCaption(centre->activeTab()), "小学毕业考试综合积分表1");
    const DataSet& set = *centre->CurrentDataSet;
    const QStringList names = columnNames(set);
    ASSERT_EQ(names.size(), 35);
    // Each subject gets four score bands of pupil counts, from 0 to 39 up to 80 to 100.
    EXPECT_EQ(names.mid(8, 4),
              (QStringList{"语文0分～39分(人)", "语文40分～59分(人)", "语文60分～79分(人)", "语文80分～100分(人)"}));
    EXPECT_EQ(names.mid(28),
              (QStringList{"语文/数学均及格(人)", "语文/数学均及格(%)", "语文/数学均优生(人)", "语文/数学均优生(%)",
                           "语文/数学平均分", "语文/数学综合积分", "语文/数学综合积分名次"}));
    // 第一中学's 语文 scores 90, 60, 40 and 85 fall into the bands 0, 1, 1 and 2, sum to 275.00 and
    // average 68.75. 3 of the 4 pass (75.00) and 2 count as 优生 (50.00). 数学's 80, empty, 70 and 95
    // give the bands 0, 0, 1 and 2 and a sum of 245.00. Their average of 61.25 shows that the
    // empty score still counts in the divisor of four. Two pupils pass both subjects and two excel
    // in both, each 50.00, and 65.00 is the mean of 68.75 and 61.25.
    EXPECT_EQ(rowTexts(set, 0),
              (QStringList{"1", "第一中学", "6",     "5",      "5",      "116.67", "71.43", "15.24", "0",
                           "1", "1",        "2",     "275.00", "68.75",  "75.00",  "50.00", "71.49", "1",
                           "0", "0",        "1",     "2",      "245.00", "61.25",  "75.00", "50.00", "69.99",
                           "1", "2",        "50.00", "2",      "50.00",  "65.00",  "60.74", "1"}));
    // These are the figures of 实验小学's single pupil.
    EXPECT_EQ(rowTexts(set, 1).mid(2, 6), (QStringList{"1", "1", "1", "100.00", "100.00", "15.00"}));
    // 实验小学's 语文 integral of 69.00 ranks second behind 第一中学's 71.49, and it also ranks second on
    // the composite.
    EXPECT_EQ(set.text(1, 16), "69.00");
    EXPECT_EQ(set.text(1, 17), "2");
    EXPECT_EQ(set.text(1, 34), "2");
    // Column 0 is 序号, and it stays hidden.
    EXPECT_TRUE(centre->CurrentGrid->isColumnHidden(0));
    // Leaving out the hidden 序号 gives 34 of the 35 columns as sort choices.
    EXPECT_EQ(centre->singleSortMenu()->actions().size(), 34); // 序号 is not offered
    centre->SingleSortItemClick(1);
    EXPECT_TRUE(centre->CurrentGrid->isColumnHidden(0)); // also after a sort
}

TEST_F(SchoolKindsTest, SubjectIntegralTable) {
    auto centre = build<TDSelSchoolSubjectIntegralTotal2F>(11, [](TDSelSchoolSubjectIntegralTotal2F* dialog) {
        dialog->picker()->SpeedButton2->click();
        auto* ok = dialog->findChild<QPushButton*>("Button1");
        EXPECT_FALSE(ok->isEnabled()); // no subject ticked
        // With only 语文 ticked, the composite pair comes straight after 语文's columns.
        dialog->findChild<QTreeWidget*>("ListView3")->topLevelItem(0)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
    });
    ASSERT_EQ(centre->tabCount(), 1);
    const DataSet& set = *centre->CurrentDataSet;
    const QStringList names = columnNames(set);
    EXPECT_EQ(names.mid(2, 6),
              (QStringList{"应考人数", "实考人数", "三年巩固率", "年巩固率", "巩固率综合积分", "巩固率综合积分名次"}));
    EXPECT_EQ(names.mid(8, 4),
              (QStringList{"语文0分～39分(人)", "语文40分～59分(人)", "语文60分～79分(人)", "语文80分～100分(人)"}));
    EXPECT_EQ(names.mid(18), (QStringList{"综合积分", "综合积分名次"}));
    EXPECT_EQ(rowTexts(set, 0).mid(2, 6), (QStringList{"6", "4", "116.67", "71.43", "24.64", "2"}));
    // 实验小学 ranks first on the retention integral, 25.00 against 第一中学's 24.64.
    EXPECT_EQ(rowTexts(set, 1).mid(2, 6), (QStringList{"1", "1", "100.00", "100.00", "25.00", "1"}));
}

TEST_F(SchoolKindsTest, JointTestComparison) {
    auto centre = build<TDSelSchoolUniteRecruitTotal2F>(12, [](TDSelSchoolUniteRecruitTotal2F* dialog) {
        // 总分 is preselected as the compared subject.
        EXPECT_EQ(dialog->findChild<QComboBox*>("ComboBox3")->currentText(), "总分");
        auto* name = dialog->findChild<QLineEdit*>("Edit1");
        auto* value = dialog->findChild<QLineEdit*>("Edit2");
        auto* add = dialog->findChild<QPushButton*>("Button3");
        auto* lines = dialog->findChild<QTreeWidget*>("ListView3");
        // Four score lines exist before any is added.
        ASSERT_EQ(lines->topLevelItemCount(), 4);
        EXPECT_FALSE(add->isEnabled());
        // A line typed or pasted in full-width forms, as a Chinese input method types it, is the number it stands for.
        test::typeOrPaste(value, "８５．５", false);
        EXPECT_EQ(value->text(), "85.5");
        test::typeOrPaste(value, "９０", true);
        EXPECT_EQ(value->text(), "90");
        // The value field is cleared so that the first case starts empty.
        value->clear();
        struct Case {
            const char *name, *value, *message;
            int count;
        } cases[] = {
            {"上线", "100", "", 5},
            {"上线", "100", "不能加入已在列表中的相同分数线！", 5},
            {"坏线", "1..2", "分数线设置有误！", 5},
            {"实考", "", "", 5}, // "添加" stays disabled without a value
        };
        // The first case adds 上线 at 100 and the second repeats it and is refused. "1..2" is
        // refused as not a number. In the last case an empty value leaves 添加 disabled, so nothing
        // changes.
        for (const Case& c : cases) {
            dialog_script::clear();
            name->setText(QString::fromUtf8(c.name));
            value->setText(c.value);
            add->click();
            EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(lines->topLevelItemCount(), c.count) << c.name;
        }
        // A new line is listed as its name followed by "(value以上)".
        EXPECT_EQ(lines->topLevelItem(4)->text(0), "上线(100以上)");
        chooseAllAndConfirm(dialog);
    });
    ASSERT_EQ(centre->tabCount(), 1);
    const DataSet& set = *centre->CurrentDataSet;
    const QStringList names = columnNames(set);
    // Each line adds a count column and a rate column before the closing 备注. For 第一中学, 4 of 6 took
    // part (66.67), none reached the four preset lines, and the totals 170, 110 and 180 put 3 of 4
    // over 100 (75.00).
    EXPECT_EQ(names.mid(12), (QStringList{"上线(100以上)人数", "上线(100以上)上线率%", "备注"}));
    // 王芳 has no total: counted as taking part, under no line.
    EXPECT_EQ(rowTexts(set, 0), (QStringList{"第一中学", "6", "4", "66.67", "0", "0.00", "0", "0.00", "0", "0.00", "0",
                                             "0.00", "3", "75.00", ""}));
}

// A count typed or pasted in full-width forms into the editor a double click opens is the number it stands for.
TEST_F(SchoolKindsTest, AFullWidthCountIsTheNumberItStandsFor) {
    TDSelSchoolIntegralTotalF dialog(data);
    ASSERT_TRUE(test::showActive(&dialog));
    QTreeWidget* list = dialog.picker()->ListView1;
    QTreeWidgetItem* school = list->topLevelItem(0);
    struct Case {
        bool paste;
        QString entered;
        const char* shown;
    };
    for (const Case& c : {Case{false, "１２０", "120"}, Case{true, "３５", "35"}}) {
        SCOPED_TRACE(c.entered.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor closed before
        // The point is recomputed on every call because the row can move, and x 10 lands in the
        // count column of the school's row.
        const auto count = [&] { return QPoint(10, list->visualItemRect(school).center().y()); };
        ASSERT_TRUE(test::waitFor([&] { return list->viewport()->rect().contains(count()); }));
        // A single click selects the row before the double click opens the editor.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, count());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, count());
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        test::typeOrPaste(editor, c.entered, c.paste);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntilEditorClosed(editor));
        // No message box appears, so the full-width digits were accepted as a number.
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        EXPECT_EQ(school->text(0), c.shown);
    }
}

TEST_F(SchoolKindsTest, CountEditing) {
    // The double-click and edited handlers are called directly, with the item's text set in
    // between.
    TDSelSchoolIntegralTotalF dialog(data);
    SchoolPicker* picker = dialog.picker();
    QTreeWidgetItem* school = picker->ListView1->topLevelItem(0);
    struct Case {
        const char* typed;
        QMessageBox::StandardButton answer;
        const char* message;
        const char* kept;
    } cases[] = {
        {"6", QMessageBox::Ok, "", "6"},
        {"abc", QMessageBox::Ok, "只能为数字！", "6"},
        {"20000", QMessageBox::Cancel, "设置的参考学生大于10000，是否真的设置大于10000的值?", "6"},
        {"20000", QMessageBox::Ok, "设置的参考学生大于10000，是否真的设置大于10000的值?", "20000"},
        {"-3", QMessageBox::Ok, "", "-3"},
    };
    // "6" passes silently, and "abc" is refused with 6 put back. A count over 10000 asks first:
    // Cancel puts 6 back, while Ok keeps 20000.
    for (const Case& c : cases) {
        dialog_script::clear();
        // The queued answer is the one the confirmation box receives.
        dialog_script::pushAnswer(c.answer);
        picker->ListView1->setCurrentItem(school);
        picker->ListView1DblClick(picker->ListView1);
        school->setText(0, c.typed);
        picker->ListView1Edited(school);
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(school->text(0), c.kept) << c.typed;
        // The count is reset so that each case starts from 6.
        school->setText(0, "6");
    }
    // A new examination counts afresh.
    school->setText(0, "99");
    // Changing the examination recounts, which replaces the typed 99 with 6.
    dialog.ComboBox1Change();
    EXPECT_EQ(school->text(0), "6");
}

TEST_F(SchoolKindsTest, WeightSumChecks) {
    TDSelSchoolIntegralTotalF dialog(data);
    auto edit = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
    // Weights show two decimals.
    EXPECT_EQ(edit("Edit4")->text(), "10.00");
    // 10 + 5 + 40 + 25 + 20 = 100 passes; raising 平 均 分 to 25 is refused when leaving it.
    leave(edit("Edit8"), "20");
    EXPECT_EQ(dialog_script::lastText(), "");
    EXPECT_EQ(edit("Edit8")->text(), "20.00");
    // 25 would bring the 科目积分 group to 105, so the value is refused and 20.00 put back.
    leave(edit("Edit8"), "25");
    EXPECT_EQ(dialog_script::lastText(), "科目积分各项总和不为100分，请重新设置!");
    EXPECT_EQ(edit("Edit8")->text(), "20.00");
    // The composite group: 10 + 5 + 40 + 25 + 21 = 101.
    leave(edit("Edit11"), "21");
    EXPECT_EQ(dialog_script::lastText(), "综合积分各项总和不为100分，请重新设置!");
    EXPECT_EQ(edit("Edit11")->text(), "20.00");
    // Edit1 shows one decimal, unlike the weight fields.
    leave(edit("Edit1"), "100");
    EXPECT_EQ(edit("Edit1")->text(), "100.0");
    // The refused value is replaced by the previous 40.00.
    leave(edit("Edit6"), "100");
    EXPECT_EQ(dialog_script::lastText(), "不能设置为100以上的权重比分!");
    EXPECT_EQ(edit("Edit6")->text(), "40.00");
}

TEST_F(SchoolKindsTest, WeightSumSendsTheFocusToTheFirstWeight) {
    TDSelSchoolTargetTotalF dialog(data);
    // The dialog is shown so that the focus can move between its fields.
    dialog.show();
    auto* last = dialog.findChild<QLineEdit*>("Edit9");
    last->setFocus();
    leave(last, "10"); // 10 + 20 + 20 + 20 + 25 + 10 = 105
    EXPECT_EQ(dialog_script::lastText(), "各项总和不为100分，请重新设置!");
    // The field goes back to 5.00, which brings the six weights back to 100.
    EXPECT_EQ(last->text(), "5.00");
    // The focus moves to the first weight, Edit4.
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("Edit4"));
}
