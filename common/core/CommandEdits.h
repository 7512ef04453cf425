// Values left in open cell editors, handed to their rows before any command of their window runs or the window closes.
#pragma once

class QObject;

// A value the clerk left in a cell's editor is his change: the rows a command reads are the rows he sees. One watch on
// the whole application hands it over before the command, so that no window or command has to remember it.
namespace open_edits {

// Installs, once, the application's watch on commands: before a button or tool button is pressed (by the mouse, or by
// Return, Enter or Space while it has the focus), before a shortcut runs (an action's keys, a button's Alt+letter, a
// menu bar's), before a menu opens (its items are commands), and before a window closes, the open editors of the
// window the command belongs to hand their values to their rows through the cells' checks (commitAll). A value a
// check refuses stops the command: the press, shortcut or close does not happen, and a menu closes again. The keys of
// an editor (Enter, Tab, arrows) and the buttons and menus of an editor itself are no commands. Both programs'
// start-up installs it.
void handOverBeforeCommands();

// Marks a button or action whose command drops the values of open editors itself (an undo): they are not handed over
// before it.
void dropsOpenEdits(QObject* command);

} // namespace open_edits
