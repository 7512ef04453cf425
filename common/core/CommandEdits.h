// Open cell editors' values reach their rows before a command, a close or the focus leaving; window keys act from them.
#pragma once

class QAction;
class QKeySequence;
class QObject;
class QWidget;

// A value the clerk left in a cell's editor is his change: the rows a command reads are the rows he sees. One watch on
// the whole application hands it over before the command, so that no window or command has to remember it.
namespace open_edits {

// Installs, once, the application's watch on commands: before a button, tool button or tab is pressed (by the mouse,
// or a button by Return, Enter or Space while it has the focus), before a shortcut runs (an action's keys, a button's
// Alt+letter, a menu bar's), before a menu opens (its items are commands), and before a window closes, the open
// editors of the window the command belongs to hand their values to their rows through the cells' checks
// (commitAll). A value a check refuses stops the command: the press, shortcut or close does not happen, and a menu
// closes again. An editor that loses the focus to another widget (a click on a tree, a list or a push button that
// takes the focus on its press) hands its value over the same way, and a value refused then stops what the focus
// went for: the press that moved it, a context menu and a menu it opens do not happen, and the focus goes back to
// the grid. A popup opened from an editor (a pick list's list, which takes the focus as it opens) is part of it. The
// keys of an editor (Enter, Tab, arrows), the buttons and menus of an editor itself, and a click inside the grid being
// edited are no commands. A cancel is the one command before which the values are dropped, unchecked, rather than
// handed over: a "取消" button or a button box's reject button (clicked, or by its keys), and the close of a window
// that has a cancel to press (its ×), so that a clerk who gives up is never told his value is wrong. A press on a
// cancel drops them only when it ends in a click: until it is let go the editors stay open with their values (one the
// press took the focus from included), and let go off the button it cancels nothing and drops nothing, the focus
// back in that editor. Both programs' start-up installs it.
void handOverBeforeCommands();

// Marks a button or action whose command drops the values of open editors itself (an undo): they are not handed over
// before it.
void dropsOpenEdits(QObject* command);

// Gives a command keys of its window: they act whatever inside the window holds the focus, a cell editor included,
// whose own use of the same keys (a line's Ctrl+U) gives way to the command while it is enabled. The value typed there
// is handed over first, or dropped by an undo command (dropsOpenEdits), as the command's button does. The undo key
// (Ctrl+Z) is the one exception: while a cell editor is open it stays with it, taking back what was typed in its line
// or nothing, so that a window's undo by those keys never takes back another row's change unseen; its button and menu
// item still take back the editor's value as the last change.
void addWindowKeys(QWidget* window, QAction* command, const QKeySequence& keys);

} // namespace open_edits
