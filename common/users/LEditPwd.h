#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLEditPwdF;
}

// The logged-in user changes the own password.
class TLEditPwdF : public QDialog {
    Q_OBJECT
public:
    explicit TLEditPwdF(QWidget* parent = nullptr);
    ~TLEditPwdF() override;

public slots:
    void Button1Click();
    void Button3Click();

private:
    std::unique_ptr<Ui::TLEditPwdF> ui;
};
