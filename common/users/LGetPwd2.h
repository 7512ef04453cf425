#pragma once

#include "common/users/PasswordRecovery.h"

#include <memory>

namespace Ui {
class TLGetPwd2F;
}

// Step 2 of the password-recovery wizard: the document number and the answers to the two questions.
class TLGetPwd2F : public TLGetPwdStepF {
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

    std::unique_ptr<Ui::TLGetPwd2F> ui;
    QString certificateName_;
};
