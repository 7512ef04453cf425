// Step 2 of the password-recovery wizard "取回密码向导": the document number and the answers to two questions.
#pragma once

#include "common/core/FormBase.h"
#include "common/users/PasswordRecovery.h"

namespace Ui {
class TLGetPwd2F;
}

// Step 2 of the password-recovery wizard: the document number and the answers to the two questions.
class TLGetPwd2F : public FormBase<TLGetPwd2F, TLGetPwdStepF, Ui::TLGetPwd2F> {
    Q_OBJECT
public:
    explicit TLGetPwd2F(QWidget* parent = nullptr);
    ~TLGetPwd2F() override;

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepTypedTexts();

    QString certificateName_;
};
