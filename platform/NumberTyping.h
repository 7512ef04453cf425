// Numbers and dates typed in full-width forms (８５．５, －３), as a Chinese input method types them: taken as ASCII.
#pragma once

class QApplication;
class QKeyEvent;
class QLineEdit;
class QString;

// The text with its full-width digits, point, minus, plus and slash in their ASCII forms (８５．５ is 85.5, －３ is -3,
// ２０２６／５／１ is 2026/5/1), every other character as it is. Each form is one character, as its ASCII form is:
// positions in the text stay. The checks that read a number or a date from a text no number field held (an item's
// caption edited in place, a cell of a grid of texts) read it from this.
QString asciiNumberForms(QString text);

// Makes every number and date field of the application take full-width forms as the ASCII characters they stand for:
// each spin box, each date editor, each line whose validator checks a number (QIntValidator, QDoubleValidator, a
// pattern that takes no letter; under a typing limit too) and each line made a number field below. A key typed into
// one reaches it, and every filter on it, as the ASCII key; a text pasted by the keys or put in by an input method goes
// in as ASCII, one step of the line's undo history as it would be in ASCII; a text dropped or pasted otherwise is
// turned into ASCII before its validator checks it (QLineEdit keeps the text a validator changed, and forgets its undo
// history then). Every other line keeps what is typed into it exactly. The application object installs this once.
void takeFullWidthNumbersInEveryField(QApplication* application);

// Makes a line that takes a number or a date but has no validator that checks one (its keys are checked by a filter,
// or it takes any text and its check comes later) a number field that takes full-width forms, as the one above makes
// the others. Called once the line's validator, if any, is set; a validator set afterwards takes its place.
void takeFullWidthNumbers(QLineEdit* line);

// True when the key types a character into a line: a printable one, not with Ctrl (a shortcut such as the paste's,
// which does its own work). The key filters of number lines judge only such keys.
bool typesCharacter(const QKeyEvent& key);
