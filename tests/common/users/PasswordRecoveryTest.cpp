/*
 * Tests the three-step password recovery: the user name, then the identity questions, then the new
 * password. The step windows share a TGetPassWordInfo record, and its Step field tells where the
 * wizard stands. It moves among 1, 2 and 3 as the user goes on or back, and becomes -1 when the
 * wizard ends, whether after a successful reset or after a cancel confirmed with Yes. ModalScript
 * sets an action for each step window by class name, in the order the windows open, and
 * dialog_script records every message box shown.
 */
#include "common/users/LGetPwd1.h"
#include "common/users/LGetPwd2.h"
#include "common/users/LGetPwd3.h"
#include "common/users/LLogin.h"
#include "common/users/PasswordRecoveryWizard.h"
#include "tests/common/users/UserTestSupport.h"

#include <QLabel>

using namespace usertest;

class PasswordRecovery : public UsersFixture {
protected:
    void SetUp() override {
        UsersFixture::SetUp();
        // zhao has recovery answers on file: certificate 110101 and the answers 北京一小 and Mimi,
        // which the tests below check exactly.
        addUser({"zhao", "old-pw", 1, 0, 0, 0, "110101", "北京一小", "Mimi"});
        // Answers on file, but the protection was never turned on.
        addUser({"qian", "q", 1, 0, 0, 0, "220202", "a", "b"});
        // qian keeps stored answers, but with AutoFindPassWord cleared step one refuses the name
        // as having no protection.
        db::run(install.system(), "UPDATE LUsers SET AutoFindPassWord=0 WHERE UserName='qian'");
    }
    // zhao's correct answers with Step 3, the state in which step three expects to be entered
    // after the questions have been passed.
    static TGetPassWordInfo zhaosAnswers() { return {"zhao", "110101", "北京一小", "Mimi", 3}; }
};

TEST_F(PasswordRecovery, FromTheLoginDialogAWrongAnswerKeepsStepTwoAndTheNewPasswordReplacesTheOld) {
    TLLoginF login;
    login.show();
    click(&login, "Button3");
    ModalScript script;
    script.then("TLGetPwd1F", [](QWidget* w) {
        typeInto(w, "Edit1", "zhao");
        click(w, "Button1");
    });
    script.then("TLGetPwd2F", [](QWidget* w) {
        EXPECT_EQ(child<QLabel>(w, "Label2")->text(), "您的身份证号码？");
        EXPECT_EQ(child<QLabel>(w, "Label3")->text(), "问题一：小学的名字？");
        EXPECT_EQ(child<QLabel>(w, "Label4")->text(), "问题二：第一只猫的名字？");
        typeInto(w, "Edit1", "110101");
        typeInto(w, "Edit2", "北京一小");
        // "mimi" differs from the stored "Mimi" only in case, and it is refused; step two stays
        // open for a second try in the same window.
        typeInto(w, "Edit3", "mimi");
        click(w, "Button1");
        EXPECT_TRUE(w->isVisible());
        typeInto(w, "Edit3", "Mimi");
        click(w, "Button1");
    });
    script.then("TLGetPwd3F", [](QWidget* w) {
        for (const char* name : {"Edit2", "Edit3"})
            EXPECT_TRUE(showsStars(child<QLineEdit>(w, name))) << name;
        typeInto(w, "Edit2", "new pw");
        typeInto(w, "Edit3", "new pw");
        click(w, "Button1");
    });
    QTest::mouseClick(child<QLabel>(&login, "Label7"), Qt::LeftButton);

    // Exactly two boxes: the refused second answer, then the success. The login dialog stays open
    // without logging in.
    EXPECT_EQ(shownTexts(),
              QStringList({"问题二的回答不正确，不能取回密码！", "新的密码设置成功，请您好好保存您的密码！"}));
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(login.LoginOK);
    EXPECT_TRUE(passwordWorks("zhao", "new pw"));
    EXPECT_FALSE(passwordWorks("zhao", "old-pw"));
    // After the reset both the password and the answers are stored as hashes.
    EXPECT_TRUE(secrets::isHash(column("zhao", "PassWord").toString()));
    EXPECT_TRUE(secrets::isHash(column("zhao", "Answer1").toString()));
}

TEST_F(PasswordRecovery, StepOneTakesOnlyAnExactNameWithProtection) {
    struct Case {
        const char* name;
        const char* message;
    };
    // A name of only spaces counts as empty, and "ZHAO" is refused, so unlike the login dialog
    // this step matches the name's case exactly.
    const Case refusals[] = {
        {"", "请输入用户名称！"},
        {"   ", "请输入用户名称！"},
        {"ZHAO", "没有此用户，请重新录入用户名！"},
        {"qian", "此用户没有申请密码保护功能，请重新录入用户名！"},
    };
    for (const Case& c : refusals) {
        TLGetPwd1F step;
        step.show();
        typeInto(&step, "Edit1", c.name);
        dialog_script::clear();
        click(&step, "Button1");
        EXPECT_EQ(shownTexts(), QStringList(c.message)) << c.name;
        EXPECT_EQ(step.Info.Step, 1);
        EXPECT_TRUE(step.isVisible());
        EXPECT_EQ(step.focusWidget(), step.findChild<QWidget*>("Edit1"));
    }
    // Setting the password needs the whole proof, also for a user whose protection is off.
    EXPECT_FALSE(users::setRecoveredPassword(*dml, "qian", "220202", "a", "b", "x"));
    EXPECT_TRUE(passwordWorks("qian", "q"));

    TLGetPwd1F step;
    // A name already in Info appears in Edit1 when the step shows.
    step.Info.UserName = "zhao";
    step.show();
    EXPECT_EQ(child<QLineEdit>(&step, "Edit1")->text(), "zhao");
    click(&step, "Button2"); // nothing before the first step
    EXPECT_TRUE(step.isVisible());
    click(&step, "Button1");
    // Accepting moves Step to 2 and hides this window; the wizard then opens the next step.
    EXPECT_EQ(step.Info.Step, 2);
    EXPECT_EQ(step.Info.UserName, "zhao");
    EXPECT_FALSE(step.isVisible());
}

TEST_F(PasswordRecovery, StepTwoComparesExactlyAndGoingBackKeepsWhatWasTyped) {
    struct Case {
        const char* certificate;
        const char* answer1;
        const char* answer2;
        const char* message;
        const char* focus;
    };
    const Case refusals[] = {
        {"110102", "北京一小", "Mimi", "身份证号码不正确，不能取回密码！", "Edit1"},
        {"110101", "北京一小 ", "Mimi", "问题一的回答不正确，不能取回密码！", "Edit2"},
        {"110101", "北京一小", "MIMI", "问题二的回答不正确，不能取回密码！", "Edit3"},
    };
    for (const Case& c : refusals) {
        TLGetPwd2F step;
        // Each case gets one field wrong, and focus goes to that field. The trailing space in the
        // second case shows that answers are not trimmed.
        step.Info = {"zhao", c.certificate, c.answer1, c.answer2, 2};
        step.show();
        EXPECT_EQ(child<QLineEdit>(&step, "Edit2")->text(), c.answer1); // filled from the record
        dialog_script::clear();
        click(&step, "Button1");
        EXPECT_EQ(shownTexts(), QStringList(c.message));
        EXPECT_EQ(step.Info.Step, 2);
        EXPECT_EQ(step.focusWidget(), step.findChild<QWidget*>(c.focus));
    }

    TLGetPwd2F step;
    step.Info = {"zhao", "", "", "", 2};
    step.show();
    typeInto(&step, "Edit1", "110101");
    typeInto(&step, "Edit2", "typed one");
    typeInto(&step, "Edit3", "typed two");
    // Back copies what was typed into Info and sets Step to 1, so step two shows these values
    // again when it is reached anew.
    click(&step, "Button2");
    EXPECT_EQ(step.Info.Step, 1);
    EXPECT_EQ(step.Info.CertificateNo, "110101");
    EXPECT_EQ(step.Info.Answer1, "typed one");
    EXPECT_EQ(step.Info.Answer2, "typed two");
}

TEST_F(PasswordRecovery, StepThreeSetsANewPasswordOnlyForAProvenUser) {
    {
        TLGetPwd3F step;
        step.Info = zhaosAnswers();
        step.show();
        typeInto(&step, "Edit2", "abc");
        typeInto(&step, "Edit3", "abd");
        click(&step, "Button1");
        EXPECT_EQ(shownTexts(), QStringList("新密码和确认密码不一致，请重新录入！"));
        EXPECT_EQ(step.focusWidget(), step.findChild<QWidget*>("Edit2"));
        EXPECT_EQ(step.Info.Step, 3);
        click(&step, "Button2");
        EXPECT_EQ(step.Info.Step, 2);
    }
    {
        // A record whose answers do not hold changes nothing and goes back to the questions.
        TLGetPwd3F step;
        step.Info = zhaosAnswers();
        // The new password and its confirmation are both empty and match, so the failure comes
        // only from the answers: no box is shown, Step falls back to 2, and the old password is
        // kept.
        step.Info.Answer2 = "wrong";
        step.show();
        dialog_script::clear();
        click(&step, "Button1");
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        EXPECT_EQ(step.Info.Step, 2);
        EXPECT_TRUE(passwordWorks("zhao", "old-pw"));
    }
    // An empty new password is accepted.
    TLGetPwd3F step;
    step.Info = zhaosAnswers();
    step.show();
    dialog_script::clear();
    click(&step, "Button1");
    EXPECT_EQ(shownTexts(), QStringList("新的密码设置成功，请您好好保存您的密码！"));
    // Step -1 marks the wizard as finished after a successful reset.
    EXPECT_EQ(step.Info.Step, -1);
    EXPECT_TRUE(passwordWorks("zhao", ""));
}

TEST_F(PasswordRecovery, CancelAsksAndEndsTheWizardOnlyOnYes) {
    const QString early = "取回密码工作还没有完成，真的要退出向导吗？";
    const QString late = "您已经回答了全部问题，但还没有设置新的密码，真的要退出向导吗？";
    // Each step is cancelled twice. No leaves the window and the Step as they were; Yes sets Step
    // to -1 and hides the window.
    auto check = [&](TLGetPwdStepF& step, int stepNo, const QString& question) {
        step.Info = zhaosAnswers();
        step.Info.Step = stepNo;
        step.show();
        dialog_script::clear();
        dialog_script::pushAnswer(QMessageBox::No);
        click(&step, "Button3");
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].text, question);
        EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Question);
        EXPECT_TRUE(step.isVisible());
        EXPECT_EQ(step.Info.Step, stepNo);
        dialog_script::pushAnswer(QMessageBox::Yes);
        click(&step, "Button3");
        EXPECT_EQ(step.Info.Step, -1);
        EXPECT_FALSE(step.isVisible());
    };
    TLGetPwd1F one;
    check(one, 1, early);
    TLGetPwd2F two;
    check(two, 2, early);
    TLGetPwd3F three;
    // Step three, where every answer has been given, asks the later question.
    check(three, 3, late);

    // Closing a step's window with its close button leaves the step as it was: the same step comes again.
    TGetPassWordInfo info;
    ModalScript script;
    script.then("TLGetPwd1F", [](QWidget* w) { w->close(); });
    // With a default info, step one is the step that opens. Closing it with its close button
    // leaves Step at 1, whereas Cancel with Yes would set it to -1.
    RunPasswordRecoveryStep(nullptr, info);
    EXPECT_EQ(info.Step, 1);
}
