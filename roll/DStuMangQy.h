// The basic-information query "学生基本情况查询": browse, filter, sort and print students, read-only.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QString>

class QLabel;
class QMenu;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class StudentGrid;

namespace Ui {
class TDStuMangQyF;
}

// The basic-information query "学生基本情况查询": the roster's tree and dictionary-built grid, read-only, with
// photo mode, filter, sort, column settings, print and the record viewer.
class TDStuMangQyF : public FormBase<TDStuMangQyF, QDialog, Ui::TDStuMangQyF> {
    Q_OBJECT
public:
    explicit TDStuMangQyF(QWidget* parent = nullptr);
    ~TDStuMangQyF() override;

    StudentGrid* Students = nullptr;
    DataSet* ClientDataSet1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    // The select of the last tree load.
    QString BaseCommandText;

public slots:
    void TreeView1Change(QTreeWidgetItem* current);
    void ToolButton1Click();  // Enter-mode buttons
    void R1Click();           // Enter-mode menu items
    void ToolButton4Click();  // class tree
    void ToolButton3Click();  // column settings
    void ToolButton5Click();  // next sort order
    void ToolButton6Click();  // filter
    void ToolButton7Click();  // record viewer
    void ToolButton9Click();  // print
    void ToolButton12Click(); // photo mode
    void ToolButton10Click(); // help
    void ToolButton11Click(); // close

protected:
    bool event(QEvent* event) override;
};

extern TDStuMangQyF* DStuMangQyF;
