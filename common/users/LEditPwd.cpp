/*
 * Lets the logged-in user change their own password. The old, new and confirmation texts go to
 * users::changePassword together with the current user's name. Each of its three outcomes gets its
 * own message. A wrong old password puts focus on the old-password field, a mismatch puts it on
 * the new one, and success closes the dialog accepted.
 */
#include "common/users/LEditPwd.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/users/UserAccounts.h"
#include "common/users/UserForms.h"
#include "platform/Dialogs.h"
#include "ui_LEditPwd.h"

TLEditPwdF::TLEditPwdF(QWidget* parent) : FormBase(this, nullptr, parent) {
    // All three fields, old, new and confirmation, echo as stars.
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3})
        user_forms::setStarEcho(edit);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLEditPwdF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TLEditPwdF::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TLEditPwdF::Button3Click);
}

TLEditPwdF::~TLEditPwdF() = default;

void TLEditPwdF::Button1Click() {
    TLDmlBase* dml = sharedDml();
    switch (
        users::changePassword(*dml, dml->CurrentUserName, ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text())) {
    case users::PasswordChange::WrongOldPassword:
        showInfo(this, QStringLiteral("旧密码不正确，请重新输入！"));
        ui->Edit1->setFocus();
        break;
    case users::PasswordChange::Mismatch:
        showInfo(this, QStringLiteral("新密码和确认新密码不一致，请重新输入！"));
        ui->Edit2->setFocus();
        break;
    case users::PasswordChange::Ok:
        showInfo(this, QStringLiteral("密码修改成功！"));
        accept();
        break;
    }
}

void TLEditPwdF::Button3Click() {
    user_forms::runUserHelp(this);
}
