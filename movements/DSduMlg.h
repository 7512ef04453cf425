// The daily-management window "学生日常管理": reward, punish and move the chosen students of a class or school.
#pragma once

#include "common/core/FormBase.h"
#include "movements/MovementBatch.h"
#include "movements/StudentList.h"

#include <QDialog>
#include <QList>
#include <QString>

class DataSetModel;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class QTreeWidgetItem;

namespace Ui {
class TDSduMlgF;
}

// The daily-management window "学生日常管理": the class tree on the left, the students of the chosen unit on the
// right, and the commands that reward, punish and move the chosen students. After a reward or punishment the
// reward or punishment table shows in a panel under the list.
class TDSduMlgF : public FormBase<TDSduMlgF, QDialog, Ui::TDSduMlgF> {
    Q_OBJECT
public:
    explicit TDSduMlgF(QWidget* parent = nullptr);
    // One command of the tool bar and the context menu (the table is in the implementation).
    struct Command;
    ~TDSduMlgF() override;

    int SortColumn = kSortNumber;
    bool TreeReady = false;
    QString CurrentUnitCode;
    int CurrentNodeID = 0;
    QString StudentSQL;

    StudentListModel* students() const { return students_; }
    // The chosen entries of the list that carry a student, in list order.
    QList<movement::MovementStudent> selectedStudents() const;
    // What a movement dialog is given: the chosen students, the chosen node and its school.
    MovementSelection selection();
    QString statusText(int panel) const;
    // The grid of the record panel and its rows.
    DataSet& recordRows() { return recordRows_; }
    bool recordPanelShown() const;
    // The guards of a command (by its button's name): a chosen student, a node below the root, the configured
    // states of its action codes. False, after the message, when one fails.
    bool CommandAllowed(const char* button);

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void ReloadStudents();
    void ToolButton1Click();  // rewards
    void ToolButton2Click();  // punishments
    void ToolButton21Click(); // roll cancellation
    void ToolButton25Click(); // filter
    void ToolButton27Click(); // help
    void ToolButton28Click(); // close
    void ToolButton31Click(); // the next sort order
    void Soft1Click(int tag); // a sort order
    void N2Click(int tag);    // view style: 0 details, 1 large icons
    void PopupMenu1Popup();
    void Panel4Click();
    // The state commands (never shown): give the chosen students the state with this code ID and text.
    void ChangeState(int stateId, const QString& stateText);

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void buildCommands();
    void fillStateMenus();
    void HideRecordPanel();
    // Shows the reward or punishment table in the record panel.
    void showRecordPanel(const QString& table, const QString& title);
    // Status panel 0: the listed node's path and the number of students the list holds.
    void showStudentCount();
    void showContextMenu(QWidget* view, const QPoint& pos);
    template <class Dialog> void runConductDialog(const QString& table, const QString& title);
    // Opens a movement's dialog after the command's guards, then lists the node's students again.
    void openMovementDialog(const Command& command);

    QString nodePath_; // the captions from the root down to the node listed, joined by backslashes
    StudentListModel* students_ = nullptr;
    DataSet recordRows_;
    DataSetModel* recordModel_ = nullptr;
    QLabel* statusPanels_[2] = {nullptr, nullptr};
    QMenu* PopupMenu1 = nullptr; // context menu of the list and the record grid
    QMenu* PopupMenu2 = nullptr; // sort orders of the "排序" button
    QMenu* PopupMenu3 = nullptr; // states of the hidden "状态" button
    QMenu* N26 = nullptr;        // context submenu "排序方式"
    QMenu* N5 = nullptr;         // context submenu "学生状态", hidden
};

extern TDSduMlgF* DSduMlgF;
