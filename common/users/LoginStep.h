// The login step of the start-up: shows the login dialog and returns whether the user logged in.
#pragma once

class QWidget;

// The login step of the start-up: shows the login dialog modally and returns whether the user logged in.
bool runLoginDialog(QWidget* parent);
