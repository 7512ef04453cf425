#pragma once

#include "common/users/PasswordRecovery.h"

#include <memory>

namespace Ui {
class TLGetPwd3F;
}

// Step 3 of the password-recovery wizard: a new password for the user who answered every question.
class TLGetPwd3F : public TLGetPwdStepF {
    Q_OBJECT
public:
    explicit TLGetPwd3F(QWidget* parent = nullptr);
    ~TLGetPwd3F() override;

public slots:
    void Button1Click();
    void Button2Click();

private:
    std::unique_ptr<Ui::TLGetPwd3F> ui;
};
