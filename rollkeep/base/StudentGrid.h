// What the student lists share: class tree, dictionary-built grid, loading, sorting, filter, printing.
#pragma once

#include "common/core/ClassTree.h"
#include "common/core/DictColumns.h"
#include "common/core/GridEnterKeys.h"
#include "common/filter/LFilter.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RowsLoader;
class StudentCellDelegate;

// The cells of a grid on a dataset, with some columns painted in a colour of their own (and, when asked, in the
// grid's title font); pick lists as PickListDelegate offers them.
class ColouredColumnsDelegate : public PickListDelegate {
    Q_OBJECT
public:
    explicit ColouredColumnsDelegate(QTableView* view);
    void setColumnColour(const QString& field, const QColor& colour, bool titleFont = false);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QTableView* view() const { return view_; }

private:
    struct Look {
        QColor colour;
        bool titleFont = false;
    };
    QTableView* view_;
    QHash<QString, Look> looks_; // by lower-case field name
};

// What tells the student lists apart: the roster and the basic query show the students on the roll, the
// graduates browser those of XOverStudents; all of them take their columns from the XStudents dictionary rows.
struct StudentGridSetup {
    QString table = QStringLiteral("XStudents"); // where the rows come from
    // The dictionary rows that shape the grid; fixedColumns, when given, stand in their place.
    QString dictionaryTable = QStringLiteral("XStudents");
    QList<DictColumn> fixedColumns;
    // The list's own restriction besides the selected node's subtree; a filter never reaches past it.
    QString ownCondition = QStringLiteral("StudentKind<>2 and StudentKind<>3");
    int treeMode = 1;        // LoadClassTree mode
    bool editable = false;   // the grid edits the rows (the roster)
    bool selectAll = false;  // every column of the table is loaded, not only the dictionary's
    QStringList titleFields; // columns drawn in the title colour (and font, with titleFont)
    QColor titleColour = QColor(228, 230, 204);
    bool titleFont = true;
    int enterWrapColumn = 1; // where Enter goes on after the last column (mode 0) or the last row (mode 1)
    QString filterFile;      // the filter file in the Temp folder
    QString reportFile;      // the report's layout file in the Reports folder
    QString reportCaption;
    bool statusOnFilter = true; // a filtered load shows its count too (else the count of the node's last load)
};

// The part that the student lists share: the class tree, the grid of the selected node's students shaped by the
// data dictionary, loading (the first screen at once, the rest on a worker thread), the sort orders, the Enter
// key, the filter, printing, the column settings and the column layout written back. The windows keep their tool
// bars and menus and call in here.
//
// The rows (ClientDataSet1 of the windows) and their current row are what the windows a list opens work on; the
// current row follows the grid and the grid follows it.
class StudentGrid : public QObject {
    Q_OBJECT
public:
    StudentGrid(const StudentGridSetup& setup, QTreeWidget* tree, QTableView* grid, QLabel* status,
                QObject* parent = nullptr);
    ~StudentGrid() override;

    DataSet& rows() { return rows_; }
    const DataSet& rows() const { return rows_; }
    DataSetModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    QTreeWidget* tree() const { return tree_; }
    const StudentGridSetup& setup() const { return setup_; }
    QSqlDatabase data() const;

    // The sort orders live in the drop-down of a tool button and in a submenu; both are filled with the columns.
    void setSortControls(QToolButton* button, QMenu* submenu);

    // Opening: the class tree (first node expanded), the columns, the order by StudentNo, then the first leaf
    // along the first children is selected and loaded. Throws DbError.
    void open();
    // True once opening has filled the tree; before, a change of the selected node loads nothing.
    bool ready() const { return ready_; }

    // The node whose students are shown, or null.
    QTreeWidgetItem* currentItem() const;
    ClassNodeInfoPtr currentNode() const;

    // Loads the students of the selected node with a filter condition (none: the node's own restriction alone).
    // The first screen is in when this returns; the rest follows (loaded() when all are in). Throws DbError.
    void load(const std::optional<FilterCondition>& filter = std::nullopt);
    // Loads again with the node and filter of the last load.
    void reload();
    // The select of the last load, with its named parameters, and its values.
    QString commandText() const { return commandText_; }
    QVariantMap commandValues() const { return commandValues_; }
    // True while the rows of the last load are still coming.
    bool loading() const;
    // Waits until every row of the last load is in.
    void finishLoading();
    // The first part of a load holds this many rows at most.
    void setFirstScreenRows(int rows) { firstScreenRows_ = rows; }
    // A load of no more than this many rows is read whole at once (0: every load comes in two parts).
    void setRowsReadAtOnce(int rows) { rowsReadAtOnce_ = rows; }

    // "[" + node + "] 有 [" + rows + "] 个学生。", as the status panel shows it.
    QString statusText() const;

    // Photo mode: the rows include the photo column, and the grid shows it.
    bool photoMode() const { return photoMode_; }
    void setPhotoMode(bool on);

    // Builds the grid's columns from the dictionary (after opening, after the column settings and when the photo
    // mode changes), and the sort orders with them. Throws DbError.
    void buildColumns();
    // The dictionary rows of the last build, in FieldIndex order.
    const QList<DictColumn>& dictionary() const { return dictionary_; }
    const DictColumn* dictColumn(const QString& field) const;

    // Sorts by the column whose title is the item's caption and checks the item's tag in both menus; nothing
    // when no column has that title. The sort, the filter, the print and the column settings first hand a value
    // left in a cell's editor to the rows (open_edits::commit); nothing more happens when its check refuses it.
    void sortBy(QAction* item);
    // The next sort order of the drop-down.
    void nextSort();
    QString sortField() const { return sortField_; }

    // The Enter key: mode 0 moves right (after the last column to the second column of the next row, after the
    // last row to the first), mode 1 moves down (after the last row to the first row of the next column).
    int enterMode() const { return enterKeys_->mode(); }
    // Sets the mode and shows it on the mode controls.
    void setEnterMode(int mode) { enterKeys_->setMode(mode); }
    // The mode controls of a list window: its two buttons (tags 0 and 1, the first down) and the two radio items
    // "回车右移(&R)" (R1, checked) and "回车下移(&B)" (B1) added to the grid's menu. The window connects them to its
    // handlers, which call setEnterMode with their tag.
    void addEnterModeControls(QAbstractButton* right, QAbstractButton* down, QMenu* menu) {
        enterKeys_->addModeControls(right, down, menu);
    }

    // The current row of the rows (-1: none); the grid shows it as its current row.
    int currentRow() const;
    void setCurrentRow(int row);
    // The rows of the grid's selection, in the order of the selection, each once.
    QList<int> selectedRows() const;

    // The filter builder over the grid's columns and the list's filter file: the condition, or nothing.
    std::optional<FilterCondition> askFilter(QWidget* owner);
    // Prints the rows through the report generator (the columns shown, in the order shown).
    void print(QWidget* owner);
    // Shows another table: its rows, columns and report caption replace the current ones, the order goes back to
    // the student number and a filter is dropped. Throws DbError.
    void changeTable(const QString& table, const QString& dictionaryTable, const QList<DictColumn>& fixedColumns,
                     const QString& reportCaption);

    // The column settings dialog; the columns are built again when it applied. photo: offer the photo column.
    void runColumnSettings(QWidget* owner, bool photo);
    // Writes the order (from 0) and widths of the shown columns into the dictionary rows, in one transaction.
    void writeColumnLayout();

signals:
    // Every row of a load is in.
    void loaded();
    // The current row changed (also after a load or a sort).
    void currentRowChanged(int row);

private:
    QList<DictColumn> dictionaryColumns() const;
    void allRowsIn();
    void rememberPosition();
    void restorePosition();
    void markDateColumns();
    QString selectList() const;
    QString subtreeCondition(bool plain) const;
    bool subtreeHoldsMostUnits(const QString& unitCode) const;
    // True when the grid's table holds at most limit rows, told without counting them (an empty table included).
    bool tableHoldsAtMost(int limit) const;

    StudentGridSetup setup_;
    QTreeWidget* tree_;
    QTableView* grid_;
    QLabel* status_;
    QToolButton* sortButton_ = nullptr;
    QMenu* sortSubmenu_ = nullptr;
    QMenu* sortMenu_ = nullptr; // the button's drop-down (PopupMenu2)
    DataSet rows_;
    DataSetModel* model_;
    StudentCellDelegate* delegate_;
    GridEnterKeys* enterKeys_;
    RowsLoader* loader_;
    QList<DictColumn> dictionary_;
    QStringList fieldList_; // the dictionary's columns of the table, quoted, for the select
    std::optional<FilterCondition> filter_;
    QString commandText_;
    QVariantMap commandValues_;
    QString nodeCaption_;
    QString sortField_ = QStringLiteral("StudentNo");
    int firstScreenRows_ = 200;
    // Reading this many rows whole takes a few milliseconds: sooner than a second connection and its thread start.
    int rowsReadAtOnce_ = 10000;
    bool photoMode_ = false;
    bool ready_ = false;
    int editTriggers_ = 0;
    // Where the user was before the rows were replaced: the current row's ID and column, and the selected cells
    // (by row ID, first and last column).
    struct SelectedCells {
        qlonglong id;
        int row; // where it was: where it is again as a rule, since the rows come back in the same order
        int left;
        int right;
    };
    int rowOfId(qlonglong id, int wasAt, QHash<qlonglong, int>& index) const;
    QVariant positionId_;
    int positionRow_ = -1;
    QString positionField_;
    QList<SelectedCells> selectedCells_;
};
