/*
 * Holds the cancel command that the wizard's step windows share. On a confirmed question the
 * window closes with the record's step set to -1, which ends the wizard.
 */
#include "common/users/PasswordRecovery.h"

#include "platform/Dialogs.h"

TLGetPwdStepF::TLGetPwdStepF(QWidget* parent, QString cancelQuestion)
    : QDialog(parent), cancelQuestion_(std::move(cancelQuestion)) {}

void TLGetPwdStepF::Button3Click() {
    if (askYesNo(this, cancelQuestion_))
        finishStep(-1);
}

void TLGetPwdStepF::finishStep(int step) {
    Info.Step = step;
    accept();
}
