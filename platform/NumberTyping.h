// Numbers typed as a Chinese input method types them in its full-width mode (８５．５, －３): taken as ASCII ones.
#pragma once

class QAbstractSpinBox;
class QLineEdit;
class QString;
class QWidget;

// The text with its full-width digits, point, minus and plus in their ASCII forms (８５．５ is 85.5, －３ is -3), every
// other character as it is. Each form is one character, as its ASCII form is: positions in the text stay.
QString asciiNumberForms(QString text);

// Makes a line that takes a number take one typed or pasted in full-width forms as the ASCII number it is: its text
// holds the ASCII forms before its validator checks it. The line's validator is set first; one set afterwards takes
// the place of this.
void takeFullWidthNumbers(QLineEdit* line);
// The same for the typed text of a spin box.
void takeFullWidthNumbers(QAbstractSpinBox* box);
// takeFullWidthNumbers for every number box of a form (its spin boxes; not its date editors).
void takeFullWidthNumbersIn(QWidget* form);
