// Self-registration "新用户注册": anybody adds a user, who can log in once an administrator has enabled it.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLNewUserf;
}

// Self-registration: anybody adds a user, who can log in once an administrator has enabled it.
class TLNewUserf : public FormBase<TLNewUserf, QDialog, Ui::TLNewUserf> {
    Q_OBJECT
public:
    explicit TLNewUserf(QWidget* parent = nullptr);
    ~TLNewUserf() override;

public slots:
    void Button1Click();
    void Button3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Enter key in the field of this tag.
    void enterInField(int tag);
};
