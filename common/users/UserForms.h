// Helpers of the user windows, among them the ten user fields of registration and the user editor.
#pragma once

#include "common/users/UserAccounts.h"

class QDialog;
class QEvent;
class QLineEdit;
class QWidget;

// Helpers of the windows that show the ten user fields (the registration window and the user editor) and of the
// other user windows. The fields are found by their names: Edit1 user name, Edit2 password, Edit3 confirmation,
// ComboBox2 user kind, ComboBox1 document kind, Edit4 document number, Edit5 to Edit8 questions and answers.
namespace user_forms {

// True for a key press of Return or Enter.
bool isEnterKey(const QEvent* event);

// Password characters shown as "*".
void setStarEcho(QLineEdit* edit);

// Sets the fields up as a new window shows them: passwords as "*", no user or document kind chosen, Button2
// closing the window, and the save button (Button1) enabled exactly while the user name is not blank and a user
// kind is chosen, evaluated whenever the user name or the chosen kind changes.
void setUpUserFields(QDialog* form);

users::UserFields readUserFields(const QWidget* form);
// Empties every field, unselects the user kind and puts the focus on the user name.
void clearUserFields(QWidget* form);

// The first two checks of a save: password and confirmation match (otherwise mismatchText, focus on the
// password), and an incomplete protection is confirmed by the user (incompleteQuestion). existing: the stored
// user when editing one.
bool confirmUserFields(QWidget* form, const users::UserFields& fields, const users::UserRecord* existing,
                       const QString& mismatchText, const QString& incompleteQuestion);

// Markkeep's registration window and password change have help buttons without an action.
void setUserHelpActive(bool active);
// The help command of the registration window and of the password change.
void runUserHelp(QWidget* window);

} // namespace user_forms
