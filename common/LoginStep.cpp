#include "common/LoginStep.h"

// TEMPORARY: accepts without asking, so the program can be started before the login dialog is in. Replace the
// body with the login dialog (TLLoginF, shown modally, LoginOK read before it is freed) when it lands.
bool runLoginDialog(QWidget* parent) {
    (void)parent;
    return true;
}
