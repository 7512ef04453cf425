// A value left in a grid's open cell editor: the clerk's change, handed to the grid's data before the data is used.
#pragma once

#include <functional>

class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QObject;
class QWidget;

// What the clerk types into a cell, or pastes there as one value, waits in the cell's editor until he ends the edit.
// That value is his change as much as one he ended with Enter: it reaches the grid's data, through the cell's own
// checks, before any command of the window runs and before the window closes (CommandEdits does that for every
// window), and before a window's own work that reads the rows without a command (a node changed, rows read anew), and
// the window shows itself as changed (its save and undo commands alive) meanwhile.
namespace open_edits {

// The editor open on a grid, or null, and the grid knows it wherever the focus is. It is mostly open on the current
// cell (a move of the current cell closes it), but a list may open it on another column of the current row. A widget
// set on a cell for good (a persistent editor, an index widget) is none.
QWidget* editorOf(const QAbstractItemView* grid);
// The cell an editor of the grid is open on, or an invalid index.
QModelIndex cellOf(const QAbstractItemView* grid, const QWidget* editor);

// The line an editor takes its text in: the editor itself, or the line of a combo box, spin box or date editor.
QLineEdit* lineOf(QWidget* editor);

// Closes the editor of a cell without a move: as Enter does, its value handed to the model first (through the
// cell's delegate, which runs the cell's check), or with its value dropped.
void endEdit(QAbstractItemView* grid, const QModelIndex& cell, QWidget* editor, bool commit);

// Hands the value of the grid's open editor to its model through the cell's delegate, so that the cell's check runs
// on it as when the clerk leaves the cell, and closes the editor. An editor holding the text it opened with hands
// nothing over (the delegate judges it by its text, whatever keys passed), and nothing is checked. True when no editor
// was open or its value was taken; false when the cell's check refused it (its message comes once the event in hand has
// ended, as it does for a value ended with Enter) or the editor's validator does not accept its text (the editor stays
// open then, as it does on Enter). A window goes no further on false: nothing is saved, closed, asked, reloaded or
// changed.
bool commit(QAbstractItemView* grid);
// commit for every item view of the window (the window's own views, not those of the windows it opened).
bool commitAll(QWidget* window);

// Closes the open editors of the window's item views with their values dropped, as Escape does (the undo commands).
// True when one of them held a value of the clerk's (typedValue).
bool dropAll(QWidget* window);

// True when the grid's open editor holds a value the clerk typed, pasted or picked (not merely one opened with F2),
// other than the text it opened with: a key typed and deleted, or undone, leaves no change.
bool typedValue(const QAbstractItemView* grid);
// True when an item view of the window does.
bool typedValueIn(QWidget* window);

// Calls shown (while context lives) whenever an editor of the grid comes to hold a value of the clerk's, whenever it
// goes back to the text it opened with, and whenever one holding such a value closes: the window shows whether it
// has changes anew, a typed value counting as one.
void watchTyping(QAbstractItemView* grid, QObject* context, std::function<void()> shown);

// Said by a cell's check that refuses the value being handed over from an open editor by commit: the command that
// asked for it goes no further. Outside such a hand-over (a value ended with Enter) it does nothing.
void refuseHandedValue();

} // namespace open_edits
