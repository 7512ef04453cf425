// Step 3 of the password-recovery wizard "取回密码向导": a new password for the user who answered.
#pragma once

#include "common/core/FormBase.h"
#include "common/users/PasswordRecovery.h"

namespace Ui {
class TLGetPwd3F;
}

// Step 3 of the password-recovery wizard: a new password for the user who answered every question.
class TLGetPwd3F : public FormBase<TLGetPwd3F, TLGetPwdStepF, Ui::TLGetPwd3F> {
    Q_OBJECT
public:
    explicit TLGetPwd3F(QWidget* parent = nullptr);
    ~TLGetPwd3F() override;

public slots:
    void Button1Click();
    void Button2Click();
};
