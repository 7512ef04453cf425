#pragma once

#include "common/users/PasswordRecovery.h"

#include <memory>

namespace Ui {
class TLGetPwd1F;
}

// Step 1 of the password-recovery wizard: the user name.
class TLGetPwd1F : public TLGetPwdStepF {
    Q_OBJECT
public:
    explicit TLGetPwd1F(QWidget* parent = nullptr);
    ~TLGetPwd1F() override;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TLGetPwd1F> ui;
};
