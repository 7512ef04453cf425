/*
 * First step of the password-recovery wizard. The typed name is checked with
 * users::checkRecoveryUser. Only a user who exists and has password protection is kept in the
 * shared Info, and only then does the step finish towards step 2. Any refusal is shown, and focus
 * goes back to the name field.
 */
#include "common/users/LGetPwd1.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "platform/Dialogs.h"
#include "ui_LGetPwd1.h"

TLGetPwd1F::TLGetPwd1F(QWidget* parent)
    : FormBase(this, nullptr, parent, QStringLiteral("取回密码工作还没有完成，真的要退出向导吗？")) {
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLGetPwd1F::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLGetPwd1F::Button3Click);
    // "&<<上一步" has nothing to go back to in the first step.
}

TLGetPwd1F::~TLGetPwd1F() = default;

void TLGetPwd1F::showEvent(QShowEvent* event) {
    // The field is refilled from Info on each show, so a name accepted earlier reappears when step
    // 2 goes back to step 1.
    ui->Edit1->setText(Info.UserName);
    TLGetPwdStepF::showEvent(event);
}

void TLGetPwd1F::Button1Click() {
    const QString name = ui->Edit1->text();
    QString refusal;
    switch (users::checkRecoveryUser(*sharedDml(), name)) {
    case users::RecoveryStart::EmptyName:
        refusal = QStringLiteral("请输入用户名称！");
        break;
    case users::RecoveryStart::NoSuchUser:
        refusal = QStringLiteral("没有此用户，请重新录入用户名！");
        break;
    case users::RecoveryStart::NotProtected:
        refusal = QStringLiteral("此用户没有申请密码保护功能，请重新录入用户名！");
        break;
    case users::RecoveryStart::Ok:
        Info.UserName = name;
        finishStep(2);
        return;
    }
    showInfo(this, refusal);
    ui->Edit1->setFocus();
}
