// The size of a line editor: what is typed or pasted stops at it, a long paste cut there; a text set into it stays
// whole.
#pragma once

class QLineEdit;
class QValidator;
class QWidget;

// Limits what the user types or pastes into line (keys, a paste, insert()) to characters, as typing its characters one
// by one would: a key that would make the text longer than characters, and longer than it was just before, is
// refused, as a validator refuses it; a paste (a drop, an input method's text) keeps its first characters as far as the
// size goes, and the clerk sees where it was cut. A text set into the line (setText, a combo box's item) is taken
// whole, however long: a stored value longer than the size stays as it is when its editor is opened and left, may be
// shortened, and may be mended within its length. Unlike QLineEdit::setMaxLength, which cuts every text set into the
// line to the size. A validator the line has keeps its checks, on the text the size left; none may be set on the line
// afterwards. A second call sets a new size in place of the first. Nothing is limited when characters is 0 or less.
void limitTyping(QLineEdit* line, int characters);

// Limits what the user types or pastes into line to bytes of GB2312 (a column that holds so many bytes in that code
// page), as limitTyping limits characters: what an edit puts in is cut to the bytes left, on a character boundary, so
// typing stops at the width and a longer paste goes in as far as it fits. A text set into the line is taken whole.
// Sets the line's validator.
void limitTypingToBytes(QLineEdit* line, int bytes);

// Gives every line of form whose layout (its .ui) sets the most characters it takes that size as its typing limit, in
// place of the cut: for a form that shows stored values. Called once the form's validators are set.
void limitTypingAsLaidOut(QWidget* form);

// The validator whose checks a typing limit keeps: the one under the limit set by limitTyping, or validator itself when
// it is no such limit. Null for a limit over no checks.
const QValidator* checksUnderTypingLimit(const QValidator* validator);
