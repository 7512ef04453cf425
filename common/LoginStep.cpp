#include "common/LoginStep.h"

#include "common/LLogin.h"

// Shows the login dialog modally and returns its LoginOK flag, whatever exec returned.
bool runLoginDialog(QWidget* parent) {
    TLLoginF dialog(parent);
    dialog.exec();
    return dialog.LoginOK;
}
