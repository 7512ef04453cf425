// The login dialog "Quillmark登录", shown once at start-up, with its remembered user names.
#pragma once

#include "common/core/FormBase.h"

#include <QComboBox>
#include <QDialog>
#include <QStringList>

namespace Ui {
class TLLoginF;
}

// The user-name box of the login dialog: an editable drop-down with completion while typing, or a plain edit
// box without a list when fewer than two names are remembered.
class UserNameBox : public QComboBox {
    Q_OBJECT
public:
    explicit UserNameBox(QWidget* parent = nullptr);
    void setDropDown(bool dropDown);
    bool isDropDown() const { return dropDown_; }
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // As a plain edit box the text field fills the whole box.
    void fitPlainEdit();

    bool dropDown_ = true;
};

// The login dialog, shown once at start-up; LoginOK tells whether the program runs.
class TLLoginF : public FormBase<TLLoginF, QDialog, Ui::TLLoginF> {
    Q_OBJECT
public:
    explicit TLLoginF(QWidget* parent = nullptr);
    ~TLLoginF() override;

    bool LoginOK = false;

    // Shown modally until the user logs in or gives up. Unlike QDialog::exec(), this goes on while the dialog
    // hides itself for the registration window or the recovery wizard.
    int exec() override;

    void LoadUserNameHistory();
    void SaveUserNameHistory();

public slots:
    void Button1Click();
    void Button3Click();
    void Edit1Change();
    void Label7Click();
    void Label10Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Edit1KeyPress(QObject* edit);
    void focusNextAfterUserName();

    QStringList names_; // the remembered names in the user-name box's list
};

extern TLLoginF* LLoginF;
