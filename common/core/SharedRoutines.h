// Small shared routines: sort-order controls, fitting grid columns, list drops, window placement, tool bars, help.
#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>

class QAction;
class QEvent;
class QObject;
class QListWidget;
class QMenu;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

// Sort-order controls: the orders are the items of a tool button's dropdown menu and the children of a menu;
// an item's tag is its QAction::data() as an integer.
void SelectNextDropdownItem(QToolButton* button);
void MakeDropdownRadioGroup(QToolButton* button);
void MakeMenuRadioGroup(QMenu* menu);
void CheckMenuItemsByTag(QToolButton* button, QMenu* menu, int tag);

// True when some item of the list has exactly this caption (letter case counts).
bool ListViewHasCaption(const QString& caption, const QListWidget* list);
bool ListViewHasCaption(const QString& caption, const QTreeWidget* list);

// Widens every column to its title and its widest value, plus 10 pixels. maxRows limits the rows measured
// (-1: all of them).
void AutoFitGridColumns(QTableView* grid, int maxRows = -1);
// Widens the shown columns that are too narrow for their title or their widest value (of the first maxRows rows)
// as AutoFitGridColumns would; wider columns keep their width. For grids whose widths are set in pixels, so that
// a student number or a long title is not cut in a font wider than the one the widths were chosen for.
void WidenGridColumnsToFit(QTableView* grid, int maxRows = 1000);

// Drags and drops on the viewport of a list whose items the window moves itself: a drag over it is accepted where
// accepts(source, position) says so, a drop so accepted runs drop(source, position); a drop is answered as a copy,
// so that the source view does not remove the dragged items on its own. True when the event was a drag or a drop
// (what the caller's event filter returns).
bool handleItemDrop(QEvent* event, const std::function<bool(QObject* source, const QPoint& at)>& accepts,
                    const std::function<void(QObject* source, const QPoint& at)>& drop);

// Places a top-level window over the screen's available area (the screen less the desktop's panels), its
// frame included. The frame is known only once the window manager has framed the shown window, so the window's
// size is fitted again whenever its frame turns out different from the one it was last fitted to, as long as the
// window is neither maximised, minimised nor full-screen.
void FillAvailableScreen(QWidget* window);

// Lets the tool buttons of a row of them (a window's tool bar made of buttons in a layout) give up the blank Qt keeps
// beside their texts when the window is narrower than the row, so that a window placed over a screen 1280 pixels
// wide shows the row's last button whole. With room enough they keep their look; texts and icons are never cut.
void LetToolButtonsShrink(QWidget* bar);

// Writes the window's placement into the INI file, in the section named after the window's objectName. Throws
// save_lock::Busy where another program's save of a file of its folder held the lock past the wait (saveOnClosing asks
// the clerk then); a file this account cannot write is named at every login, and its placement is not kept.
void SaveFormPlacement(QWidget* form, const QString& iniPath);

// Passes one call to the help viewer; the viewer is loaded once, on the first call.
void ShowHtmlHelp(QWidget* window, const QString& helpFile, int command, const QVariant& data = QVariant());

// The help command of every help button and of the main window's help menu: the program's help file at its
// default page, or nothing when the program has no help file.
void RunHelpCommand(QWidget* window);
