// The password change "修改密码": the logged-in user changes the own password.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLEditPwdF;
}

// The logged-in user changes the own password.
class TLEditPwdF : public FormBase<TLEditPwdF, QDialog, Ui::TLEditPwdF> {
    Q_OBJECT
public:
    explicit TLEditPwdF(QWidget* parent = nullptr);
    ~TLEditPwdF() override;

public slots:
    void Button1Click();
    void Button3Click();
};
