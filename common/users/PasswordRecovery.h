// The password-recovery wizard's state and what its three step windows share.
#pragma once

#include <QDialog>
#include <QString>

// The state of the password-recovery wizard, kept by the login dialog and copied into and out of each step's
// window.
struct TGetPassWordInfo {
    QString UserName;
    QString CertificateNo;
    QString Answer1;
    QString Answer2;
    int Step = 1; // the step to show next: 1, 2 or 3; -1 when the wizard has ended
};

// What the three step windows have in common: the record, the caption and the cancel button.
class TLGetPwdStepF : public QDialog {
    Q_OBJECT
public:
    TGetPassWordInfo Info;

public slots:
    // "取消(&C)": asks, and on Yes ends the wizard.
    void Button3Click();

protected:
    TLGetPwdStepF(QWidget* parent, QString cancelQuestion);
    // Closes the window with the record's step set to step.
    void finishStep(int step);

private:
    QString cancelQuestion_;
};
