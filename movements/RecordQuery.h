// The frame of the reward and movement queries: class tree, read-only grid of records, sort, filter, print.
#pragma once

#include "common/core/StatusHints.h"
#include "rollkeep/base/StudentGrid.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidget;

// The controls of a record query window, as its layout holds them.
struct RecordQueryControls {
    QDialog* window = nullptr;
    QTreeWidget* tree = nullptr;       // TreeView1
    QSplitter* splitter = nullptr;     // the tree's splitter
    QTableView* grid = nullptr;        // DBGrid1
    QStatusBar* statusBar = nullptr;   // StatusBar1
    QToolButton* enterRight = nullptr; // "回车右移"
    QToolButton* enterDown = nullptr;  // "回车下移"
    QToolButton* showTree = nullptr;   // "显示班级树"
    QToolButton* tables = nullptr;     // the choice of table, a drop-down of PopupMenu1
    QToolButton* sort = nullptr;       // "排序对像", a drop-down of PopupMenu2
    QToolButton* filter = nullptr;     // "过滤"
    QToolButton* print = nullptr;      // "打印"
    QToolButton* help = nullptr;       // "帮助"
    QToolButton* exit = nullptr;       // "退出"
};

// A table a record query offers: the item of its choice menu and where its rows and columns come from.
struct RecordQueryTable {
    RecordQueryTable() = default;
    RecordQueryTable(QString item, QString text, QString tableName, QList<DictColumn> columns = {})
        : itemName(std::move(item)), caption(std::move(text)), table(std::move(tableName)),
          fixedColumns(std::move(columns)) {}

    QString itemName; // the item's objectName (N1, N2, ...)
    QString caption;  // the item's caption
    QString table;
    QList<DictColumn> fixedColumns; // empty: the columns of the table's dictionary rows
    bool separatorAfter = false;    // a separator follows its item
};

// The frame of the reward and movement queries: the class tree, the read-only grid of the selected unit's records
// of one table, the Enter key, the sort orders, the filter, printing, help and the status bar whose first panel
// counts the rows and whose second shows the hint of the control under the mouse. The rows are every record of the
// chosen table whose class lies in the selected unit's subtree, in student-number order.
class RecordQueryFrame : public QObject {
    Q_OBJECT
public:
    RecordQueryFrame(const RecordQueryControls& controls, const QList<RecordQueryTable>& tables,
                     const StudentGridSetup& setup);

    StudentGrid* Students = nullptr;
    QMenu* PopupMenu1 = nullptr; // the choice of table
    QMenu* PopupMenu3 = nullptr; // the grid's menu
    QAction* L1 = nullptr;       // its "数据过滤(&L)"
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // Called when the user chooses a table, before its rows are shown.
    std::function<void(int tag)> onTableChosen;
    // The report caption of a table's print.
    std::function<QString(int tag)> reportCaption;

    // Opening: the tree, the first class selected and its records of the first table shown. Throws DbError.
    void open();
    // Shows the table of the tag and checks its item. Throws DbError.
    void chooseTable(int tag);
    int tableTag() const { return tag_; }
    const QList<RecordQueryTable>& tables() const { return tables_; }
    // The filter builder over the grid's columns; an executed condition stands after the unit's restriction.
    void runFilter();
    // Panel 0 with the rows now shown, panel 1 with the hint.
    void showHint(const QString& hint);

private:
    void nodeChanged();
    RecordQueryControls c_;
    QList<RecordQueryTable> tables_;
    int tag_ = 0;
    std::unique_ptr<StatusTipForwarder> statusTips_;
};
