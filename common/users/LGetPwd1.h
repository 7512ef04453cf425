// Step 1 of the password-recovery wizard "取回密码向导": the user name.
#pragma once

#include "common/core/FormBase.h"
#include "common/users/PasswordRecovery.h"

namespace Ui {
class TLGetPwd1F;
}

// Step 1 of the password-recovery wizard: the user name.
class TLGetPwd1F : public FormBase<TLGetPwd1F, TLGetPwdStepF, Ui::TLGetPwd1F> {
    Q_OBJECT
public:
    explicit TLGetPwd1F(QWidget* parent = nullptr);
    ~TLGetPwd1F() override;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};
