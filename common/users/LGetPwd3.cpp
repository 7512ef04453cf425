#include "common/users/LGetPwd3.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "common/users/UserForms.h"
#include "platform/Dialogs.h"
#include "ui_LGetPwd3.h"

TLGetPwd3F::TLGetPwd3F(QWidget* parent)
    : FormBase(this, nullptr, parent,
               QStringLiteral("您已经回答了全部问题，但还没有设置新的密码，真的要退出向导吗？")) {
    // The new password is a secret like every other password: shown as "*", never in clear.
    user_forms::setStarEcho(ui->Edit2);
    user_forms::setStarEcho(ui->Edit3);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLGetPwd3F::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TLGetPwd3F::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLGetPwd3F::Button3Click);
}

TLGetPwd3F::~TLGetPwd3F() = default;

void TLGetPwd3F::Button1Click() {
    if (ui->Edit2->text() != ui->Edit3->text()) {
        showInfo(this, QStringLiteral("新密码和确认密码不一致，请重新录入！"));
        ui->Edit2->setFocus();
        return;
    }
    // The answers of step 2 are checked again before the password is written; should they no longer hold, the
    // wizard goes back to step 2.
    if (!users::setRecoveredPassword(*sharedDml(), Info.UserName, Info.CertificateNo, Info.Answer1, Info.Answer2,
                                     ui->Edit2->text())) {
        finishStep(2);
        return;
    }
    showInfo(this, QStringLiteral("新的密码设置成功，请您好好保存您的密码！"));
    finishStep(-1);
}

void TLGetPwd3F::Button2Click() {
    finishStep(2);
}
