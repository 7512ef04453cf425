/*
 * Shares widget handling among the windows that edit users::UserFields. Each control is found at
 * run time by its object name (Edit1 to Edit8, ComboBox1, ComboBox2, Button1, Button2).
 * setUpUserFields wires the rule that enables saving. readUserFields turns the widgets into a
 * UserFields record for the account functions. confirmUserFields applies the password and
 * protection checks before a save. One file-wide flag decides whether help runs.
 */
#include "common/users/UserForms.h"

#include "common/core/SharedRoutines.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace user_forms {

namespace {
// Starts true. As a single global, it switches help for every window at once.
bool g_helpActive = true;

// A line edit is tried before a combo box of the same name. A missing widget gives an empty
// string, so a form without some fields still reads.
QString textOf(const QWidget* form, const char* name) {
    if (const auto* edit = form->findChild<QLineEdit*>(name))
        return edit->text();
    if (const auto* combo = form->findChild<QComboBox*>(name))
        return combo->currentText();
    return QString();
}

bool userFieldsReady(const QWidget* form) {
    const auto* kind = form->findChild<QComboBox*>("ComboBox2");
    // Saving is allowed once the name has non-blank text and a kind is chosen. ComboBox2 at index
    // -1 means none is chosen.
    return !textOf(form, "Edit1").trimmed().isEmpty() && kind && kind->currentIndex() >= 0;
}

// Lists the line edits that clearUserFields empties. The two combo boxes are reset separately.
const char* const kFieldNames[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};
} // namespace

bool isEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void setStarEcho(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    // Appends to the existing style sheet, so styling set earlier stays.
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void setUpUserFields(QDialog* form) {
    auto* name = form->findChild<QLineEdit*>("Edit1");
    auto* kind = form->findChild<QComboBox*>("ComboBox2");
    auto* save = form->findChild<QPushButton*>("Button1");
    setStarEcho(form->findChild<QLineEdit*>("Edit2"));
    setStarEcho(form->findChild<QLineEdit*>("Edit3"));
    // Expects Edit1 to Edit3, both combo boxes and both buttons to exist, since these pointers are
    // used unchecked. Both combo boxes start with nothing chosen, and save starts disabled.
    form->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(-1);
    kind->setCurrentIndex(-1);
    save->setEnabled(false);
    // The kind counts when the user chooses it, not when the program sets it.
    const auto rule = [form, save] { save->setEnabled(userFieldsReady(form)); };
    QObject::connect(name, &QLineEdit::textChanged, form, rule);
    QObject::connect(kind, &QComboBox::activated, form, rule);
    QObject::connect(form->findChild<QPushButton*>("Button2"), &QPushButton::clicked, form, &QDialog::reject);
}

// kind is the combo box index: 0 operator, 1 administrator, and -1 when none is chosen or the
// combo box is missing.
users::UserFields readUserFields(const QWidget* form) {
    users::UserFields f;
    f.userName = textOf(form, "Edit1");
    f.password = textOf(form, "Edit2");
    f.confirmation = textOf(form, "Edit3");
    if (const auto* kind = form->findChild<QComboBox*>("ComboBox2"))
        f.kind = kind->currentIndex();
    f.certificateName = textOf(form, "ComboBox1");
    f.certificateNo = textOf(form, "Edit4");
    f.question1 = textOf(form, "Edit5");
    f.answer1 = textOf(form, "Edit6");
    f.question2 = textOf(form, "Edit7");
    f.answer2 = textOf(form, "Edit8");
    return f;
}

void clearUserFields(QWidget* form) {
    for (const char* name : kFieldNames)
        if (auto* edit = form->findChild<QLineEdit*>(name))
            edit->clear();
    // setEditText blanks the typed document kind; the kind combo box is then reset to no choice.
    if (auto* document = form->findChild<QComboBox*>("ComboBox1"))
        document->setEditText(QString());
    if (auto* kind = form->findChild<QComboBox*>("ComboBox2"))
        kind->setCurrentIndex(-1);
    // Focus returns to the name field, ready for the next entry.
    if (auto* name = form->findChild<QLineEdit*>("Edit1"))
        name->setFocus();
}

bool confirmUserFields(QWidget* form, const users::UserFields& fields, const users::UserRecord* existing,
                       const QString& mismatchText, const QString& incompleteQuestion) {
    // A mismatch is reported and stops the save, with focus on the password. Incomplete protection
    // is only a question, and Yes lets the save go on.
    if (!users::passwordsMatch(fields)) {
        showInfo(form, mismatchText);
        if (auto* password = form->findChild<QLineEdit*>("Edit2"))
            password->setFocus();
        return false;
    }
    return users::protectionComplete(fields, existing) || askYesNo(form, incompleteQuestion);
}

void setUserHelpActive(bool active) {
    g_helpActive = active;
}

// Runs the shared help command only while help is switched on.
void runUserHelp(QWidget* window) {
    if (g_helpActive)
        RunHelpCommand(window);
}

} // namespace user_forms
