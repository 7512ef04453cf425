#include "gradestats/DSelTeacherMassTotal.h"
#include "gradestats/DSelTeacherTargetTotal.h"
#include "gradestats/DTotals.h"
#include "gradestats/TeacherEvaluations.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using test::SampleDistrict;
using test::TestInstall;

namespace {

class EvaluationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dml = install.createDataModule<markkeep::TLDmlF>();
        district = SampleDistrict::create(install.data());
        dialog_script::clear();
        QFile::remove(dml->SysConfigFile);
    }
    void addExam() {
        QSqlDatabase data = install.data();
        test::insertRow(data, "CExam", {{"ExamName", "期末考试"}, {"GradeTableName", "CGradeScore1"}});
        const int chinese =
            test::insertRow(data, "CSubjects", {{"ExamID", 1}, {"SubjectName_c", "语文"}, {"SubjectKind", 0}});
        db::run(data, "Create Table CGradeScore1 (ID INTEGER PRIMARY KEY, ClassID INTEGER, Name TEXT, State INTEGER, "
                      "语文 REAL)");
        for (int score : {90, 70})
            db::runList(data, "Insert Into CGradeScore1 (ClassID, State, Name, 语文) Values (?, ?, 'x', ?)",
                        {district.classA1, district.stateInSchool, score});
        test::insertRow(data, "CTeachers",
                        {{"ExamID", 1},
                         {"ClassID", district.classA1},
                         {"SubjectID", chinese},
                         {"TeacherCode", "t01"},
                         {"TeacherName", "周老师"}});
    }
    static QStringList texts(const QDialog& dialog, const QStringList& names) {
        QStringList values;
        for (const QString& name : names)
            values << dialog.findChild<QLineEdit*>(name)->text();
        return values;
    }
    static QLineEdit* edit(const QDialog& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }

    TestInstall install;
    std::unique_ptr<markkeep::TLDmlF> dml;
    SampleDistrict district;
};

const QStringList kJuniorEdits = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};

} // namespace

TEST_F(EvaluationDialogTest, DefaultsWithoutAFileAndNoExamination) {
    TDSelTeacherTargetTotalF junior(install.data(), dml->SysConfigFile);
    EXPECT_EQ(dialog_script::lastText(), "没有提供统计分析的考试，请先建立考试后再统计");
    EXPECT_FALSE(junior.findChild<QPushButton*>("Button1")->isEnabled());
    EXPECT_EQ(texts(junior, kJuniorEdits),
              QStringList({"80.0", "60.0", "60.0", "20.00", "30.00", "20.00", "25.00", "5.00"}));
    TDSelTeacherMassTotalF senior(install.data(), dml->SysConfigFile);
    EXPECT_EQ(texts(senior, {"Edit1", "Edit2", "Edit3", "Edit9", "Edit4", "Edit5", "Edit8"}),
              QStringList({"80.0", "60.0", "40.0", "400.0", "20.00", "30.00", "5.00"}));
    // Without the file the junior builder computes with a low-score line of 40, not the dialog's 60.
    gradestats::JuniorTeacherSettings builder;
    gradestats::ReadJuniorTeacherSettings(dml->SysConfigFile, &builder);
    EXPECT_EQ(builder.Low, 40);
    EXPECT_EQ(builder.Weights[1], 30);
}

TEST_F(EvaluationDialogTest, LeavingAnEditChecksItsText) {
    addExam();
    TDSelTeacherTargetTotalF dialog(install.data(), dml->SysConfigFile);
    SettingEdits* edits = dialog.settingEdits();
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;   // the edit's text afterwards
        const char* message; // empty: none
    };
    const Case cases[] = {
        {"Edit1", "100", "100.0", ""},
        {"Edit1", "101", "100.0", "不能大于100分,请重新设置!"},
        {"Edit1", "80", "80.0", ""},
        {"Edit2", "", "0.0", ""},
        {"Edit2", "100", "0.0", "合极成绩线不能大于优生成绩线,请重新设置!"},
        {"Edit2", "60", "60.0", ""},
        {"Edit3", "70", "60.0", "差生成绩线不能大于合格成绩线,请重新设置!"},
        {"Edit3", "60", "60.0", ""},
        {"Edit4", "99.99", "99.99", ""},
        {"Edit4", "100", "99.99", "不能设置为100以上的权重比分!"},
        {"Edit4", "20", "20.00", ""},
        {"Edit8", "10", "5.00", "各项总和不为100分，请重新设置!"}, // 20+30+20+25+10
        {"Edit8", "5", "5.00", ""},
        {"Edit4", "..", "20.00", "'..' 不是有效的数值。"},
    };
    for (const Case& c : cases) {
        dialog_script::clear();
        QLineEdit* e = edit(dialog, c.edit);
        e->setText(QString::fromUtf8(c.typed));
        edits->CheckEdit(e);
        ASSERT_TRUE(test::waitForPosted()); // a message comes once the focus change is over
        EXPECT_EQ(e->text(), QString::fromUtf8(c.shown)) << c.edit << " " << c.typed;
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(c.message)) << c.edit << " " << c.typed;
    }
}

// The lines and weights take digits typed or pasted in full-width forms, as a Chinese input method types them in its
// full-width mode, as the digits they stand for.
TEST_F(EvaluationDialogTest, EditsTakeFullWidthDigits) {
    addExam();
    TDSelTeacherTargetTotalF dialog(install.data(), dml->SysConfigFile);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    struct Case {
        const char* edit;
        bool paste;
        QString entered;
        const char* shown;
    };
    for (const Case& c : {Case{"Edit1", false, "８５", "85.0"}, Case{"Edit2", true, "５５．５", "55.5"},
                          Case{"Edit4", false, "２０．５", "20.50"}, Case{"Edit8", true, "４．５", "4.50"}}) {
        SCOPED_TRACE(c.entered.toStdString() + (c.paste ? " pasted" : " typed"));
        dialog_script::clear();
        QLineEdit* e = edit(dialog, c.edit);
        test::typeOrPaste(e, c.entered, c.paste);
        dialog.settingEdits()->CheckEdit(e);
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(e->text(), c.shown);
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
    }
}

TEST_F(EvaluationDialogTest, TypingAndFocusAsTheUserMeetsThem) {
    addExam();
    TDSelTeacherTargetTotalF dialog(install.data(), dml->SysConfigFile);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* first = edit(dialog, "Edit4");
    QLineEdit* last = edit(dialog, "Edit8");
    last->setFocus();
    last->selectAll();
    QTest::keyClicks(last, "1x0.5678"); // letters are dropped, five characters at most
    EXPECT_EQ(last->text(), "10.56");
    QTest::keyClick(last, Qt::Key_Return); // to the next control: the sum check refuses and goes to the first weight
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(dialog_script::lastText(), "各项总和不为100分，请重新设置!");
    EXPECT_EQ(last->text(), "5.00");
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(dialog.isVisible()); // Enter did not press OK

    // The archive line of the senior dialog: 0 is reported and kept; 1000 may go beyond the typing limit.
    TDSelTeacherMassTotalF senior(install.data(), dml->SysConfigFile);
    QLineEdit* archive = edit(senior, "Edit9");
    for (const auto& [typed, shown, message] : {std::tuple{"0", "0.0", "送档分数线不能为零，请重新设置！"},
                                                {"1001", "0.0", "不能大于1000分,请重新设置!"},
                                                {"1000", "1000.0", ""}}) {
        dialog_script::clear();
        archive->setText(typed);
        senior.settingEdits()->CheckEdit(archive);
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(archive->text(), shown);
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(message));
    }
}

TEST_F(EvaluationDialogTest, ConfirmWritesTheFileAndTheCentreBuilds) {
    addExam();
    TDTotalsF centre;
    centre.SetStudentStates("," + QString::number(district.stateInSchool) + ",");
    test::onNextDialog<TDSelTeacherTargetTotalF>([](TDSelTeacherTargetTotalF* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "任课教师综合评比成绩统计设置");
        dialog->findChild<QLineEdit*>("Edit1")->setText("85.0");
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    centre.RunKind(6);
    const IniFile ini(dml->SysConfigFile);
    EXPECT_EQ(ini.readString("CurMarkLine", "ExcellenceLine"), "85");
    EXPECT_EQ(ini.readString("CurMarkLine", "differenceLine"), "60");
    EXPECT_EQ(ini.readString("RightLayRatio", "FrankValue"), "30");
    ASSERT_EQ(centre.tabCount(), 1);
    EXPECT_EQ(centre.tabCaption(centre.activeTab()), "会考教师成绩统计表1");
    ASSERT_EQ(centre.CurrentDataSet->rowCount(), 1);
    // 90 reaches the line of 85 read back from the file; 70 does not.
    EXPECT_EQ(centre.CurrentDataSet->text(0, 5), "50.00%");

    // The senior dialog shares nothing with the junior lines; a cancelled dialog builds nothing.
    test::onNextDialog<TDSelTeacherMassTotalF>([](TDSelTeacherMassTotalF* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("Edit1")->text(), "80.0");
        dialog->findChild<QPushButton*>("Button2")->click();
    });
    centre.RunKind(8);
    EXPECT_EQ(centre.tabCount(), 1);
    EXPECT_TRUE(TDTotalsF::HasBuilder(6));
    EXPECT_TRUE(TDTotalsF::HasBuilder(8));
}

// Two settings dialogs open at once over the file, as in two programs: A changes the excellent line and saves, then
// B, read before, changes the low line and saves. Both are in the file: B does not write back its older line.
TEST_F(EvaluationDialogTest, TwoDialogsSavingInTurnKeepBothChanges) {
    ASSERT_TRUE(TDSelTeacherTargetTotalF(install.data(), dml->SysConfigFile).SaveSettings()); // every key written
    TDSelTeacherTargetTotalF a(install.data(), dml->SysConfigFile);
    TDSelTeacherTargetTotalF b(install.data(), dml->SysConfigFile);
    edit(a, "Edit1")->setText("85.0");
    ASSERT_TRUE(a.SaveSettings());
    edit(b, "Edit3")->setText("50.0");
    ASSERT_TRUE(b.SaveSettings());
    const IniFile ini(dml->SysConfigFile);
    EXPECT_EQ(ini.readString("CurMarkLine", "ExcellenceLine"), "85");
    EXPECT_EQ(ini.readString("CurMarkLine", "differenceLine"), "50");
    EXPECT_EQ(ini.readString("CurMarkLine", "eligibilityLine"), "60");
}

// Another clerk's link or named pipe at the settings file is neither read nor waited for: the dialog shows the defaults
// and says which file it could not open, what stands there and who mends it; OK puts a file of its own in its place,
// and the file a link led to keeps every byte.
TEST_F(EvaluationDialogTest, ALinkOrPipeAtTheSettingsFileIsNamedAndTheSaveReplacesIt) {
    addExam();
    const QString theirs = install.path("Temp/乙的设置");
    const QByteArray kept = "[CurMarkLine]\nExcellenceLine=99\n";
    ASSERT_TRUE(writeFile(theirs, kept));
    const struct {
        const char* what;
        bool pipe;
        const char* standing;
    } cases[] = {
        {"a link", false, "该位置上是一个链接。请系统管理员改正。"},
        {"a named pipe", true, "该位置上是一个命名管道。请系统管理员改正。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray name = QFile::encodeName(dml->SysConfigFile);
        QFile::remove(dml->SysConfigFile);
        if (c.pipe)
            ASSERT_EQ(::mkfifo(name.constData(), 0660), 0);
        else
            ASSERT_TRUE(QFile::link(theirs, dml->SysConfigFile));
        dialog_script::clear();
        TDSelTeacherTargetTotalF dialog(install.data(), dml->SysConfigFile);
        QStringList shown;
        for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
            shown << box.text;
        EXPECT_EQ(shown, QStringList{QStringLiteral("不能打开文件 System/SysConfig.Ini！\r\r") + c.standing});
        EXPECT_EQ(edit(dialog, "Edit1")->text(), "80.0");
        ASSERT_TRUE(dialog.SaveSettings());
        struct stat saved = {};
        ASSERT_EQ(::lstat(name.constData(), &saved), 0);
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        EXPECT_EQ(IniFile(dml->SysConfigFile).readString("CurMarkLine", "ExcellenceLine"), "80");
        EXPECT_EQ(readFile(theirs), kept);
    }
}
