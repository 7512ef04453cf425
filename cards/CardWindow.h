// The card-data window frame: class tree, the unit's students, and an editing grid per card table.
#pragma once

#include "common/core/FormBase.h"
#include "common/core/StatusHints.h"
#include "common/filter/LFilter.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class DataSetModel;
class QAction;
class QListWidgetItem;
class QMenu;
class QTableView;
class QToolButton;
class QTreeWidgetItem;
class TCardWindow;

namespace Ui {
class TCardWindow;
}

// One column of a card grid.
struct CardColumn {
    const char* field;
    const char* title;
    bool readOnly = false;   // shaded, not edited
    bool pick = false;       // a double-click offers the values of the code class named like the title
    int width = -1;          // pixels; -1 the grid's default
    bool alignRight = false; // measurements stand at the right of their cells
};

// One card table: its tab, the table the rows are written to and the view they are read from.
struct CardTab {
    const char* caption;
    const char* table;
    const char* view;
    QList<CardColumn> columns;
    int firstEditable = 2; // where Enter comes back to on a new row
};

// Shapes a grid on a card dataset after a tab's columns (titles, read-only columns shaded); editable: the
// other columns take typed values. Returns the grid's model.
DataSetModel* makeCardGrid(QTableView* grid, DataSet* rows, const CardTab& tab, bool editable);
// Shows the tab's columns only, whatever else the rows' view returns (after every fill).
void showCardColumns(QTableView* grid, DataSetModel* model, const CardTab& tab);

// What tells the student-card window and the health-card window apart.
struct CardWindowSetup {
    QString caption;
    QList<CardTab> tabs;
    DataSet* rows = nullptr; // the data module's card dataset the grids edit
    // The save question before the node (or tab) changes; empty: "【" + tab caption + "】表数据已更改，…".
    QString leaveQuestion;
    QString closeQuestion;
    QString filterFile;
    // The student list's context menu sends to a submenu item per tab; otherwise to the one item sendCaption.
    bool sendPerTab = true;
    QString sendCaption;
    // SetModified does nothing when the flag does not change (the delete and batch buttons keep their state).
    bool modifiedOnChangeOnly = false;
    // Opens the batch-entry wizard over the window.
    std::function<void(TCardWindow*)> batchEntry;
    // Opens the window that fills the card workbooks; without it the command stays off.
    std::function<void(TCardWindow*)> cardWorkbook;
};

// The card-data window: the class tree, the students of the selected unit, and a grid per card table editing the
// card rows of the unit's students. Rows come only from sending checked students to the active table; edits,
// deletions and sent rows stay in the dataset's change log until the save writes them, all in one transaction.
class TCardWindow : public FormBase<TCardWindow, QDialog, Ui::TCardWindow> {
    Q_OBJECT
public:
    TCardWindow(const CardWindowSetup& setup, QWidget* parent);
    ~TCardWindow() override;

    // Window state.
    QString CardTable;
    QString CardView;
    QString CardSQL; // the select of the card rows (named parameters in CardParams); a filter is not kept in it
    QVariantMap CardParams;
    QString CurrentUnitCode;
    int NodeKind = 0;
    QString StudentFields;
    bool Modified = false; // the rows hold unsaved changes, or a cell's editor a value typed into it
    int EnterMode = 0;

    DataSet& rows() const { return *setup_.rows; }
    // The students of the selected unit (ID, Name, Sex, StudentNo, ClassID and the rest of the list's columns).
    DataSet& students() { return students_; }
    QTableView* activeGrid() const;
    DataSetModel* activeModel() const;
    int activeTab() const;
    const CardWindowSetup& setup() const { return setup_; }
    QString statusText() const;

    void LoadStudents();
    void FillStudentList();
    // Reads the card rows of CardSQL (with a filter condition ANDed on) anew; the change log is dropped.
    void LoadCardRows(const std::optional<FilterCondition>& filter = std::nullopt);
    void SetModified(bool flag);
    void SetEnterMode(int mode);
    // Appends a card row per checked student; fromMenu: the context menu, which sends only on a class node.
    void SendStudents(bool fromMenu);
    // Writes the change log into the card table in one transaction, then merges it. False (nothing written, the
    // log as it was) when the database refuses a statement or a changed row is no longer in the table.
    bool SaveCardChanges();
    // The save command: true when there was nothing to save or the save succeeded (after the message otherwise). A
    // value left in a cell's editor is saved with the rest; false, with nothing saved, when its check refuses it.
    bool SaveCommand();
    void PickCodeValue(QAction* item);

public slots:
    // Shows the students and card rows of the node selected (the save question came before the tree moved).
    void TreeView1Change(QTreeWidgetItem* node);
    void PageChange(int index);
    void ListView1DblClick(QListWidgetItem* item);
    void ToolButton01Click(); // send
    void ToolButton03Click(); // delete
    void ToolButton04Click(); // batch entry
    void ToolButton05Click(); // undo
    void ToolButton06Click(); // undo all
    void ToolButton07Click(); // save
    void ToolButton08Click(); // filter
    void ToolButton10Click(); // font
    void ToolButton11Click(); // help
    void ToolButton12Click(); // close
    void GridDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void buildTab(const CardTab& tab);
    void shapeGrid(int tab);
    void buildContextMenu();
    void showContextMenu(const QPoint& pos);
    void setAllChecked(bool checked);
    // The save question before the rows are read anew (a value left in a cell's editor handed to the rows first);
    // true when the window may go on.
    bool confirmLeave();
    // Brings a tab's page to the front without the tab change's handling.
    void showPage(int index);
    // Makes a tab the active one and reads its rows.
    void openTab(int index);
    void restrictToUnit();
    void ShowAppHint(const QString& hint);
    void dataChanged();

    CardWindowSetup setup_;
    DataSet students_;
    QList<QTableView*> grids_;
    QList<DataSetModel*> models_;
    QMenu* PopupMenu1 = nullptr; // student list
    QMenu* N1 = nullptr;         // "发送到"
    QMenu* PopupMenu2 = nullptr; // code pick list
    QAction* sendItem_ = nullptr;
    bool treeReady_ = false;
    bool reverting_ = false;
    int currentTab_ = 0;
    int askingTab_ = -1; // the tab asked for while the save question is on its way
    QPoint lastMouseUp_;
    bool mouseUpNew_ = false;
    QPoint menuPoint_;
    QString nodeCaption_;
    QString lastSql_; // the select of the rows shown, filter included, read again after a save
    QVariantMap lastParams_;
    StatusTipForwarder statusTips_{this, [this](const QString& hint) { ShowAppHint(hint); }};
};
