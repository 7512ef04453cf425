// The graduates browser "毕业学生管理": browse, filter, sort and print the graduates of the graduated classes.
#pragma once

#include "common/core/FormBase.h"
#include "common/filter/LFilter.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <optional>

class QLabel;
class QMenu;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class StudentGrid;

namespace Ui {
class TLOverStuDF;
}

// The graduates browser "毕业学生管理": the class tree with the graduated classes, the graduates under the selected
// node (read-only), sorting, filters that add up, printing, column settings and the photo grid.
class TLOverStuDF : public FormBase<TLOverStuDF, QDialog, Ui::TLOverStuDF> {
    Q_OBJECT
public:
    explicit TLOverStuDF(QWidget* parent = nullptr);
    ~TLOverStuDF() override;

    StudentGrid* Students = nullptr;
    DataSet* ClientDataSet1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLabel* StatusPanel0 = nullptr;

    // The filters applied since the node was selected, each in brackets; none right after a node change.
    const std::optional<FilterCondition>& appliedFilter() const { return applied_; }

    // The image of a tree node: 0 the root, 1 a category, 4 a school, 2 anything else (a graduated class).
    static int TreeView1GetImageIndex(const QTreeWidgetItem* node);

public slots:
    void TreeView1Change(QTreeWidgetItem* current);
    void ToolButton1Click();  // Enter-mode buttons
    void B1Click();           // Enter-mode menu items
    void ToolButton11Click(); // photo grid
    void ToolButton15Click(); // filter
    void ToolButton17Click(); // next sort order
    void ToolButton19Click(); // column settings
    void ToolButton21Click(); // print
    void ToolButton23Click(); // help
    void ToolButton24Click(); // close

protected:
    void done(int result) override;

private:
    void showTreeImages();

    std::optional<FilterCondition> applied_;
};

extern TLOverStuDF* LOverStuDF;
