#include "grades/LExprEdt.h"
#include "grades/LSubjSet.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/grades/CaptionEditing.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::shownBoxes;

namespace {

class SubjectForm : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
        dialog_script::clear();
    }
    std::unique_ptr<TLSubjSetF> open(const markkeep::TExamInfo& exam) {
        auto form = std::make_unique<TLSubjSetF>();
        form->LoadSubjects(exam);
        form->show();
        return form;
    }
    static QTreeWidget* list(TLSubjSetF& f) { return f.findChild<QTreeWidget*>("ListView1"); }
    static QStringList captions(TLSubjSetF& f) {
        QStringList names;
        for (int i = 0; i < list(f)->topLevelItemCount(); ++i)
            names << list(f)->topLevelItem(i)->text(0);
        return names;
    }
    static void select(TLSubjSetF& f, int row) { list(f)->setCurrentItem(list(f)->topLevelItem(row)); }
    // Types text into the open caption editor and confirms it.
    static void typeCaption(TLSubjSetF& f, const QString& text) { ASSERT_TRUE(confirmCaption(list(f), text)); }
    static void run(TLSubjSetF& f, const char* action) { f.findChild<QAction*>(action)->trigger(); }
    static QLineEdit* edit(TLSubjSetF& f, const char* name) { return f.findChild<QLineEdit*>(name); }
    QString lastText() { return shownBoxes().isEmpty() ? QString() : shownBoxes().last().text; }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(SubjectForm, TemplateFromNothing) {
    setTemplate(data, {});
    auto form = open({-1, {}, {}, false});
    EXPECT_EQ(captions(*form), QStringList{"没有考试科目！"});

    run(*form, "A1");
    EXPECT_EQ(captions(*form), QStringList{"新考试科目1"});
    // Confirming the caption unchanged counts as naming a subject that exists.
    typeCaption(*form, QString());
    EXPECT_EQ(lastText(), "此科目已经存在，请重新命名考试科目！");
    EXPECT_EQ(captions(*form), QStringList{"新考试科目1"});

    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(form->Saved);
    EXPECT_EQ(rowsOf(data, "SELECT ExamID, SubjectIndex, SubjectName, SubjectName_c, DecimalDigits, MaxValue, "
                           "PassPoint FROM CSubjects"),
              QStringList{"-1|0|Subject0|新考试科目1|1|100|60"});
}

TEST_F(SubjectForm, EditsAreCheckedBeforeAnythingIsSaved) {
    setTemplate(data, {{"语文"}, {"数学"}, {"总分", 0, 1, 1, "语文+数学"}});
    const int id = createExam();
    const markkeep::TExamInfo exam = FindExamInfo(data, id);
    const QStringList stored = rowsOf(data, "SELECT * FROM CSubjects ORDER BY ID");
    auto form = open(exam);
    EXPECT_EQ(form->windowTitle(), "期中考试");
    EXPECT_EQ(captions(*form), QStringList({"语文", "数学", "总分"}));

    // Renames: a name that cannot be a column is refused, a good one kept.
    select(*form, 1);
    run(*form, "E1");
    typeCaption(*form, "数 学");
    EXPECT_TRUE(lastText().startsWith("科目名称不能为空"));
    EXPECT_EQ(captions(*form)[1], "数学");
    run(*form, "E1");
    typeCaption(*form, "语文");
    EXPECT_EQ(lastText(), "此科目已经存在，请重新命名考试科目！");
    run(*form, "E1");
    typeCaption(*form, "英语");
    EXPECT_EQ(captions(*form), QStringList({"语文", "英语", "总分"}));

    // A fractional number keeps the subject shown and is not stored.
    edit(*form, "Edit2")->setText("99.5");
    select(*form, 0);
    EXPECT_EQ(list(*form)->currentItem()->text(0), "英语");
    EXPECT_TRUE(lastText().contains("满分分数")) << lastText().toStdString();
    edit(*form, "Edit2")->setText("120");

    // The computed subject's formula now names a subject that is gone: OK refuses and selects it.
    const int boxes = shownBoxes().size();
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(shownBoxes().size(), boxes + 1);
    EXPECT_EQ(lastText(), "科目 “总分” 的计算公式或条件定义有误，请重新设置！");
    EXPECT_EQ(list(*form)->currentItem()->text(0), "总分");
    EXPECT_FALSE(form->Saved);
    EXPECT_EQ(rowsOf(data, "SELECT * FROM CSubjects ORDER BY ID"), stored);

    // Mended formula; the assessed kind disables the numbers.
    form->findChild<QPlainTextEdit*>("Memo1")->setPlainText("语文+英语");
    select(*form, 0);
    form->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
    EXPECT_FALSE(edit(*form, "Edit1")->isEnabled());
    EXPECT_FALSE(form->findChild<QPlainTextEdit*>("Memo1")->isEnabled());
    form->findChild<QPushButton*>("Button1")->click();
    // 语文 is now assessed, so the formula over it is refused in turn.
    EXPECT_EQ(lastText(), "科目 “总分” 的计算公式或条件定义有误，请重新设置！");
    select(*form, 0);
    form->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(0);
    form->findChild<QPushButton*>("Button1")->click();
    ASSERT_TRUE(form->Saved);
    EXPECT_EQ(rowsOf(data,
                     "SELECT SubjectName_c, MaxValue, CalculateExpr_c FROM CSubjects WHERE ExamID = :E "
                     "ORDER BY SubjectIndex",
                     {{"E", id}}),
              QStringList({"语文|100|~", "英语|120|~", "总分|100|语文+英语\n"}));
    EXPECT_EQ(db::columnNames(data, exam.GradeTableName).mid(7), QStringList({"语文", "英语", "总分"}));
}

// OK with nothing changed saves nothing and asks the opener nothing; with a change the opener is asked first, and its
// refusal keeps the form open with the change, nothing saved.
TEST_F(SubjectForm, OkSavesOnlyAChangeAndAsksTheOpenerFirst) {
    setTemplate(data, {{"语文"}, {"数学", 0, 0}});
    const markkeep::TExamInfo exam = FindExamInfo(data, createExam());
    const QString subjects = "SELECT * FROM CSubjects ORDER BY ID";
    const QStringList stored = rowsOf(data, subjects);
    const int version = db::scalar(data, "PRAGMA schema_version").toInt();
    int asked = 0;
    bool goOn = false;
    const auto opened = [&] {
        auto form = open(exam);
        form->BeforeSave = [&, f = form.get()](QWidget* over) {
            ++asked;
            EXPECT_EQ(over, f);
            return goOn;
        };
        return form;
    };

    auto form = opened();
    select(*form, 1);
    select(*form, 0);
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Saved);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rowsOf(data, subjects), stored);
    EXPECT_EQ(db::scalar(data, "PRAGMA schema_version").toInt(), version);

    form = opened();
    edit(*form, "Edit1")->setText("0");
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Saved);
    EXPECT_EQ(edit(*form, "Edit1")->text(), "0");
    EXPECT_EQ(rowsOf(data, subjects), stored);
    goOn = true;
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(form->Saved);
    EXPECT_EQ(rowsOf(data, "SELECT SubjectName_c, DecimalDigits FROM CSubjects WHERE ExamID = :E ORDER BY SubjectIndex",
                     {{"E", exam.ID}}),
              QStringList({"语文|0", "数学|0"}));
}

TEST_F(SubjectForm, DeletingAndKeys) {
    setTemplate(data, {{"语文"}, {"数学"}});
    auto form = open({-1, {}, {}, false});
    select(*form, 0);
    pushAnswer(QMessageBox::No);
    run(*form, "D1");
    EXPECT_EQ(captions(*form), QStringList({"语文", "数学"}));
    pushAnswer(QMessageBox::Yes);
    run(*form, "D1");
    EXPECT_EQ(shownBoxes().last().text, "真的要删除此科目吗？");
    EXPECT_EQ(captions(*form), QStringList{"数学"});

    // Number edits take digits and the point only; Enter moves on, and from the input kind back to the kind.
    QLineEdit* decimals = edit(*form, "Edit1");
    decimals->clear();
    QTest::keyClicks(decimals, "2a.-5");
    EXPECT_EQ(decimals->text(), "2.5");
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_Return);
    auto* kind = form->findChild<QComboBox*>("ComboBox2");
    QTest::keyClick(kind, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->findChild<QComboBox*>("ComboBox1"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SubjectForm, FormulaEditorBuildsAndChecks) {
    setTemplate(data, {{"语文"}, {"品德", 1}, {"数学"}, {"总分", 0, 1, 1, "语文"}});
    auto form = open({-1, {}, {}, false});
    select(*form, 3);
    auto* memo = form->findChild<QPlainTextEdit*>("Memo1");
    EXPECT_EQ(memo->toPlainText(), "语文");

    bool ran = false;
    test::onNextDialog<TLExprEdtF>([&](TLExprEdtF* d) {
        ran = true;
        auto* list = d->findChild<QTreeWidget*>("ListView1");
        QStringList operands;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            operands << list->topLevelItem(i)->text(0);
        EXPECT_EQ(operands, QStringList({"语文", "数学", "总分"}));
        EXPECT_EQ(d->findChild<QLabel*>("Panel4")->text(), " “总分”的计算公式");
        auto* formula = d->findChild<QPlainTextEdit*>("Memo1");
        auto* condition = d->findChild<QPlainTextEdit*>("Memo2");
        auto* ok = d->findChild<QPushButton*>("Button1");
        auto pad = [d](int i) { return d->findChild<QToolButton*>(QString("SpeedButton%1").arg(i)); };

        // The formula takes no comparisons; an operand goes in before a selection, which stays.
        EXPECT_EQ(d->TargetMemo, formula);
        EXPECT_FALSE(pad(19)->isEnabled());
        QTextCursor cursor = formula->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        formula->setTextCursor(cursor);
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
        pad(13)->click();
        EXPECT_EQ(formula->toPlainText(), "数学+语文");
        EXPECT_EQ(formula->textCursor().position(), 3);

        // A condition: comparisons on; the pad's "%" is refused by the check.
        condition->setFocus();
        ASSERT_EQ(d->TargetMemo, condition);
        EXPECT_TRUE(pad(19)->isEnabled());
        condition->setPlainText("语文");
        condition->moveCursor(QTextCursor::End);
        pad(20)->click();
        pad(7)->click();
        pad(1)->click();
        pad(12)->click();
        EXPECT_EQ(condition->toPlainText(), "语文>=60%");
        ok->click();
        EXPECT_EQ(shownBoxes().last().text, "您设置的计算公式或计算条件不正确，请重新设置！");
        EXPECT_TRUE(d->isVisible());
        condition->setPlainText("语文>=60");
        formula->setPlainText("  ");
        EXPECT_FALSE(ok->isEnabled());
        formula->setPlainText("数学+语文");
        ok->click();
        EXPECT_FALSE(d->isVisible());
    });
    form->Label14Click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(memo->toPlainText(), "数学+语文");
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(rowsOf(data, "SELECT CalculateExpr_c, CalculateWhere_c FROM CSubjects WHERE SubjectName_c = '总分'"),
              QStringList{"数学+语文\n|语文>=60\n"});
}

// Two windows open on the template: A sets 语文's excellent line and saves, then B, opened before A saved, sets
// 数学's and saves. Both lines are stored; B's older copy of 语文 is not written back.
TEST_F(SubjectForm, TwoWindowsSavingInTurnKeepBothChanges) {
    setTemplate(data, {{"语文"}, {"数学"}});
    auto a = open({-1, {}, {}, false});
    auto b = open({-1, {}, {}, false});
    const auto typeLine = [](TLSubjSetF& f, const char* text) {
        edit(f, "Edit3")->selectAll();
        QTest::keyClicks(edit(f, "Edit3"), text);
    };
    typeLine(*a, "91"); // the first subject is shown when the window opens
    a->findChild<QPushButton*>("Button1")->click();
    select(*b, 1);
    typeLine(*b, "92");
    b->findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(a->Saved);
    EXPECT_TRUE(b->Saved);
    EXPECT_TRUE(shownBoxes().isEmpty());
    EXPECT_EQ(rowsOf(data, "SELECT SubjectName_c, ExcellencePoint FROM CSubjects WHERE ExamID = -1 ORDER BY "
                           "SubjectIndex"),
              QStringList({"语文|91", "数学|92"}));
}

// A new name typed over a subject and left in its editor, without Enter, is taken by 确定 pressed by its Alt+O.
TEST_F(SubjectForm, ANameLeftInItsEditorIsTakenByTheOkKey) {
    setTemplate(data, {{"语文"}, {"数学"}});
    const int id = createExam();
    auto form = open(FindExamInfo(data, id));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    select(*form, 1);
    run(*form, "E1");
    QLineEdit* editor = openCaptionEditor(list(*form));
    ASSERT_TRUE(editor);
    editor->selectAll();
    editor->insert("英语"); // as typed through an input method
    QTest::keyClick(editor, Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([&] { return form->Saved; }));
    EXPECT_EQ(rowsOf(data, "SELECT SubjectName_c FROM CSubjects WHERE ExamID = :E ORDER BY SubjectIndex", {{"E", id}}),
              QStringList({"语文", "英语"}));
}

// The number edits take digits and signs typed or pasted in full-width forms, as a Chinese input method types them in
// its full-width mode, as the ASCII ones they stand for, and keep the key rule they have for the ASCII ones: a minus
// typed goes the way of the minus key, a pasted one stays. 确定 stores the numbers without a word.
TEST_F(SubjectForm, NumberEditsTakeFullWidthDigits) {
    setTemplate(data, {{"语文"}});
    auto form = open({-1, {}, {}, false});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        const char* edit;
        bool paste;
        QString entered;
        const char* shown;
    };
    const Case cases[] = {
        {"Edit2", false, "９５", "95"},    {"Edit2", true, "１２０", "120"}, {"Edit1", false, "－１", "1"},
        {"Edit1", true, "２", "2"},        {"Edit8", false, "－１", "1"},    {"Edit8", true, "－１", "-1"},
        {"Edit6", false, "６０．", "60."}, {"Edit6", true, "７２", "72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.entered.toStdString() + (c.paste ? " pasted" : " typed"));
        test::typeOrPaste(edit(*form, c.edit), c.entered, c.paste);
        EXPECT_EQ(edit(*form, c.edit)->text(), c.shown);
    }
    form->findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(shownBoxes().isEmpty()) << lastText().toStdString();
    EXPECT_TRUE(form->Saved);
    EXPECT_EQ(rowsOf(data, "SELECT DecimalDigits, MaxValue, PassPoint, MinValue FROM CSubjects WHERE ExamID = -1"),
              QStringList{"2|120|72|-1"});
}
