/*
 * Second step of the recovery wizard. It shows the document name and the two questions stored for
 * the user named in step 1, and checks the typed number and answers with
 * users::checkRecoveryAnswers. The typed texts are copied into Info when moving on to step 3 or
 * back to step 1. So they are refilled on the next show, and step 3 can check them again before
 * writing the password. A refusal focuses the field that failed.
 */
#include "common/users/LGetPwd2.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "platform/Dialogs.h"
#include "ui_LGetPwd2.h"

TLGetPwd2F::TLGetPwd2F(QWidget* parent)
    : FormBase(this, nullptr, parent, QStringLiteral("取回密码工作还没有完成，真的要退出向导吗？")) {
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLGetPwd2F::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TLGetPwd2F::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLGetPwd2F::Button3Click);
}

TLGetPwd2F::~TLGetPwd2F() = default;

void TLGetPwd2F::showEvent(QShowEvent* event) {
    std::optional<users::UserRecord> user;
    // When no user is found, user stays empty and the three labels show only their fixed texts
    // around an empty value.
    runGuarded(this, [&] { user = users::userByExactName(*sharedDml(), Info.UserName); });
    certificateName_ = user ? user->certificateName : QString();
    ui->Label2->setText("您的" + certificateName_ + "号码？");
    ui->Label3->setText("问题一：" + (user ? user->question1 : QString()));
    ui->Label4->setText("问题二：" + (user ? user->question2 : QString()));
    ui->Edit1->setText(Info.CertificateNo);
    ui->Edit2->setText(Info.Answer1);
    ui->Edit3->setText(Info.Answer2);
    TLGetPwdStepF::showEvent(event);
}

void TLGetPwd2F::keepTypedTexts() {
    Info.CertificateNo = ui->Edit1->text();
    Info.Answer1 = ui->Edit2->text();
    Info.Answer2 = ui->Edit3->text();
}

void TLGetPwd2F::Button1Click() {
    QString refusal;
    QWidget* field = nullptr;
    switch (users::checkRecoveryAnswers(*sharedDml(), Info.UserName, ui->Edit1->text(), ui->Edit2->text(),
                                        ui->Edit3->text())) {
    case users::RecoveryAnswers::NoSuchUser:
    // A user deleted since step 1 gets the same message and focus as a wrong document number.
    case users::RecoveryAnswers::WrongCertificate:
        refusal = certificateName_ + "号码不正确，不能取回密码！";
        field = ui->Edit1;
        break;
    case users::RecoveryAnswers::WrongAnswer1:
        refusal = QStringLiteral("问题一的回答不正确，不能取回密码！");
        field = ui->Edit2;
        break;
    case users::RecoveryAnswers::WrongAnswer2:
        refusal = QStringLiteral("问题二的回答不正确，不能取回密码！");
        field = ui->Edit3;
        break;
    case users::RecoveryAnswers::Ok:
        keepTypedTexts();
        finishStep(3);
        return;
    }
    showInfo(this, refusal);
    field->setFocus();
}

void TLGetPwd2F::Button2Click() {
    keepTypedTexts();
    finishStep(1);
}
