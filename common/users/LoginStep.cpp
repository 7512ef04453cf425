/*
 * Shows the login dialog modally and returns its LoginOK flag once it closes.
 */
#include "common/users/LoginStep.h"

#include "common/users/LLogin.h"

bool runLoginDialog(QWidget* parent) {
    TLLoginF dialog(parent);
    dialog.exec();
    return dialog.LoginOK;
}
