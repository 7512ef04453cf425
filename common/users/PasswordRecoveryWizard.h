// Runs the password-recovery wizard a step at a time: shows the window of the step its record names.
#pragma once

#include "common/users/PasswordRecovery.h"

// Shows the window of the record's current step modally with the given owner and copies the record back. Any
// other step value does nothing.
void RunPasswordRecoveryStep(QWidget* owner, TGetPassWordInfo& info);
