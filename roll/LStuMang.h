// The roster window "学生学籍管理": browse, filter, edit and print the students of a class or school.
#pragma once

#include "common/core/FormBase.h"
#include "common/filter/LFilter.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QMessageBox>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class StudentGrid;

namespace Ui {
class TLStuMangF;
}

// Writes the changes of the roster's rows to XStudents: of every changed row only the fields that changed, all
// rows in one transaction. False when the database refused (nothing is written then, and the rows keep their
// changes). An empty change log writes nothing.
bool SaveStudentRows(DataSet& rows, const QSqlDatabase& data);

// The student roster "学生学籍管理": the class tree, the students under the selected node in an editing grid
// built from the data dictionary, and the commands on them. Edits stay in memory until the user saves.
class TLStuMangF : public FormBase<TLStuMangF, QDialog, Ui::TLStuMangF> {
    Q_OBJECT
public:
    explicit TLStuMangF(QWidget* parent = nullptr);
    ~TLStuMangF() override;

    // Members.
    QString MenuSchoolCode; // the school whose classes the class-change menus hold
    bool Changed = false;   // the rows hold unsaved changes, or a cell's editor a value typed into it
    QPoint MousePoint;      // where the mouse button was last released over the grid

    // The shared list (tree, grid, loading, sort, filter, print, columns) and its parts.
    StudentGrid* Students = nullptr;
    DataSet* ClientDataSet1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;   // the grid's menu
    QMenu* PopupMenu3 = nullptr;   // code values
    QMenu* PopupMenu4 = nullptr;   // target classes (drop-down of the class-change button)
    QMenu* ClassSubmenu = nullptr; // "调班到"
    QLabel* StatusPanel0 = nullptr;

    int EnterMode() const;
    bool PhotoMode() const;

    // The save routine: true on success.
    bool SaveData();

public slots:
    // Loads the students of the node selected (the save question came before the tree moved).
    void TreeView1Change(QTreeWidgetItem* current);
    void ToolButton1Click();  // Enter-mode buttons
    void B1Click();           // Enter-mode menu items
    void ToolButton4Click();  // save
    void ToolButton5Click();  // undo all
    void ToolButton6Click();  // undo the last change
    void ToolButton8Click();  // batch entry
    void ToolButton11Click(); // photo entry
    void ToolButton15Click(); // filter
    void ToolButton12Click(); // remove the filter
    void ToolButton17Click(); // next sort order
    void ToolButton19Click(); // column settings
    void ToolButton21Click(); // print
    void ToolButton25Click(); // primary change sheet
    void ToolButton13Click(); // secondary change sheet
    void ToolButton10Click(); // Excel
    void ToolButton20Click(); // photo mode
    void ToolButton23Click(); // help
    void ToolButton24Click(); // close
    void DBGrid1DblClick();
    void ClientDataSet1AfterPost();
    void ClientDataSet1AfterDelete();
    void ClassChangeClick(QAction* item);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // The Save command; true when the rows hold no unsaved change afterwards.
    bool saveCommand();
    // Before the rows are replaced: true to go on (saved, or the user lets the changes go); false when the user keeps
    // the edits (Escape), the save failed or a cell's check refused the value left in its editor.
    bool mayReplaceRows(const QString& question);
    // A 是/否 question about the unsaved edits; Escape answers Cancel.
    QMessageBox::StandardButton askKeepingEdits(const QString& question);
    void load(const std::optional<FilterCondition>& filter);
    // The class-change menus follow the school of the current node; they are filled when one of them opens.
    void buildClassMenus();
    void fillClassMenus();
    QAction* menuItem(const char* name) const;

    bool undoingRowChange_ = false;
    bool classMenusFilled_ = true; // the menus hold the classes of MenuSchoolCode
};

extern TLStuMangF* LStuMangF;
