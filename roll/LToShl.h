// The enrolment window "学生入籍管理": place entrants in classes with numbers and enrol them onto the roll.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"
#include "roll/LSetClass.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TLInClassF;

namespace Ui {
class TLToShlF;
}

// The enrolment window "学生入籍管理": entrants of the admission list are placed in classes (each getting the
// class's next number), numbers are corrected in place, placements cancelled, and the chosen entrants of a class
// enrolled onto the roll with the state of the action "RJ".
class TLToShlF : public FormBase<TLToShlF, QDialog, Ui::TLToShlF> {
    Q_OBJECT
public:
    explicit TLToShlF(QWidget* owner = nullptr);
    ~TLToShlF() override;

    // The sort key: 0 number, 1 name, 2 sex, 3 native place, 4 birth date, 5 address, 6 score (highest first).
    int SortColumn = 6;
    // The rows of the selected node, as the list shows them and the report prints them.
    DataSet Rows;
    // The caption of the node that the unplaced entrants hang under.
    static const QString& UnplacedCaption(); // "未分班学生"
    static const QString& Placeholder();     // "没有学生数据。"

    QTreeWidget* TreeView1() const;
    QTreeWidget* ListView1() const;
    QMenu* PopupMenu1 = nullptr;
    QMenu* SendToMenu = nullptr;      // "发送到"
    TLInClassF* InClassLog = nullptr; // the log of the last enrolment

    // The ID an item carries, or 0 for the placeholder.
    static qlonglong itemId(const QTreeWidgetItem* item);
    // Removes items from the list, adding the placeholder when it becomes empty.
    void removeItems(const QList<QTreeWidgetItem*>& items);
    // What the automatic class assignment gets of the list: its count and a way to take placed entrants off it.
    TLSetClassF::StudentList unplacedStudents();
    // The status line for the selected node with the given count.
    void showCount(int count);
    int listedCount() const;

    void SendToClass(int classId);

public slots:
    void TreeView1Change();
    void FillStudentList();
    void SortList();
    void N9Click(QAction* item); // a sort order
    void ToolButton2Click();     // the next sort order
    void A1Click();              // select all
    void U1Click();              // invert the selection
    void C2Click();              // cancel placements
    void SendToMenuItemClick(QAction* item);
    void ListView1Edited(QTreeWidgetItem* item, int column);
    void ToolButton6Click(); // enrol
    void ToolButton8Click(); // print
    void ToolButton1Click(); // automatic class assignment
    void PopupMenu1Popup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A number still in the list's editor is stored before the window closes; one its check refuses keeps it open.
    void done(int result) override;

private:
    QSqlDatabase data() const;
    QList<QTreeWidgetItem*> selectedDataItems() const;
    QTreeWidgetItem* unplacedNode() const;

    QMenu* PopupMenu2 = nullptr; // the sort drop-down
    QMenu* SortSubmenu = nullptr;
    QAction* J1 = nullptr;
    QAction* C1 = nullptr;
    QAction* C2 = nullptr;
    QAction* N3 = nullptr;
    bool filling_ = false;
};

extern TLToShlF* LToShlF;
