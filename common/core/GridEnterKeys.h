// The keys of an editing grid: Enter in two modes, Up and Down (each commits the cell typed, then moves on), paste.
#pragma once

#include <QObject>
#include <functional>

class QAbstractButton;
class QAbstractItemDelegate;
class QAbstractItemView;
class QAction;
class QMenu;
class QModelIndex;
class QTableView;
class QWidget;

// A cell of a grid, its column counted among the columns the user sees, in the order seen.
struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

// Where Enter goes from a cell of a grid of rows x columns. Mode 0 moves right: after the last column, or before a
// column that takes no entries, to wrapColumn of the next row (from the last row to the first). Mode 1 moves down:
// after the last row to the first row of the next column (of wrapColumn after the last column, or before a column
// that takes no entries). wrapColumn is the last column when there are fewer; enters(column) tells which columns
// take entries (all of them when it is empty).
GridCell cellAfterEnter(GridCell at, int rows, int columns, int mode, int wrapColumn = 1,
                        const std::function<bool(int column)>& enters = {});

// The Enter key of a grid: mode 0 moves right, mode 1 down, as cellAfterEnter says. Enter in a cell editor commits
// the value typed and closes the editor before the move, within the same key press, so that what is typed next goes
// to the next cell; Enter outside an editor moves at once. The grid's delegate must be set before (it is the one
// that tells when Enter ends an edit). Up and Down in a cell editor end its edit as Enter does, the value handed to
// the row through the cell's check, and move to the row above or below in the same column (at the first or last
// row the cell stays); no editor steps its value or its list with them.
class GridEnterKeys : public QObject {
    Q_OBJECT
public:
    explicit GridEnterKeys(QTableView* grid, int wrapColumn = 1);

    int mode() const;
    // Sets the mode and shows it on the mode controls.
    void setMode(int mode);
    // The mode is the one source gives at each move (a window whose grids share one mode); the controls are the
    // window's then.
    void followMode(std::function<int()> source) { modeSource_ = std::move(source); }
    // Which columns (logical indexes of the model) a move may stop in; by default every column shown.
    void setEnters(std::function<bool(int column)> enters) { enters_ = std::move(enters); }

    // The mode controls: two checkable buttons (given the tags 0 and 1) and, when menu is given, the two radio items
    // "回车右移(&R)" (R1) and "回车下移(&B)" (B1, data 1) added to it; the ones of the mode show checked. The window
    // connects them to its handlers, which call setMode with their tag.
    void addModeControls(QAbstractButton* right, QAbstractButton* down, QMenu* menu = nullptr);

    // Moves the grid's current cell as Enter does.
    void moveOn();

    // The edits of a grid that takes typed values: a key typed on a cell opens its editor with that key, F2 opens
    // it too. A click on the current cell opens none: Qt would wait out the double-click time before opening it and
    // drop the keys typed meanwhile. Ctrl+V pastes, in a cell editor or on the current cell, as pasteIntoGrid says.
    static void setEditable(QTableView* grid, bool editable);
    // Ctrl+V alone, for a grid whose cells are widgets of its own (lines, lists) set on them for good rather than
    // editors of its delegate: a paste goes into those widgets as pasteIntoGrid says.
    static void setPasteIntoCellWidgets(QTableView* grid);
    // The test of each value that a paste of several values puts into a cell of the grid, as the cell's editor holds
    // it, before it is committed: false keeps the editor from committing it, for check refused it (the cell keeps
    // what it had; check tells the user why, after the event) or put it into the cell itself. For a grid that checks a
    // pasted value otherwise than a typed one, as a paste leaves the current cell where it was and fills cells of the
    // rows below without entering them.
    static void setPasteCheck(QTableView* grid,
                              std::function<bool(const QModelIndex& cell, const QString& value)> check);

    // The editor open on the grid's current cell, or the widget set on it for good, or null.
    static QWidget* openEditor(const QAbstractItemView* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* grid_;
    int wrapColumn_;
    int mode_ = 0;
    std::function<int()> modeSource_;
    std::function<bool(int)> enters_;
    QAbstractButton* buttons_[2] = {nullptr, nullptr};
    QAction* items_[2] = {nullptr, nullptr};

    // Ends the open editor's edit as Enter does and moves step rows (Up and Down).
    void moveRow(int step);
    // Sets up Ctrl+V on a grid, once.
    static void setPasteKeys(QTableView* grid);
};

// Pastes text into a grid as typing would. The text is a block as a spreadsheet copies it: rows ended by "\n" or
// "\r\n" (the end of the last one makes no row), each row's values parted by tabs. The rows go into the current row
// and the rows below it, as many as there are (none beyond the last row), each row's values into the current column
// and the columns to its right, each through the cell's editor, so its input checks and the delegate's commit apply
// to each as to a typed value; a value refused (by the editor, or by the grid's paste check) stays out and the cell
// keeps what it had. One value goes into the open editor at its cursor, or into an editor opened on the current cell
// in place of the cell's value, which stays open for the user to end as a typed value. Several values are committed
// cell by cell (the first into the open editor at its cursor), the current cell staying where it was; cells that take
// no entries and values past the last column are left. In a grid whose cells are widgets set on them for good
// (setPasteIntoCellWidgets), each cell's widget is its editor, always open: its line takes the value in place of its
// text through the line's own checks (the grid's paste check is not asked), nothing is committed or closed and the
// focus stays where it is; a widget without a line takes nothing. Nothing happens where the grid takes no edits now.
// True when the grid took the paste.
bool pasteIntoGrid(QTableView* grid, const QString& text);
