// The card query "学生卡片查询": browse, sort, filter and print the card rows of a unit's students, read-only.
#pragma once

#include "cards/CardWindow.h"
#include "common/core/FormBase.h"
#include "common/core/StatusHints.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

class DataSetModel;
class QAction;
class QMenu;
class QTableView;
class QTreeWidgetItem;

namespace Ui {
class TDKpglQyF;
}

// The card query window "学生卡片查询": the card rows of the students of a unit, read-only, one tab per card
// table, with sorting, a filter and printing.
class TDKpglQyF : public FormBase<TDKpglQyF, QDialog, Ui::TDKpglQyF> {
    Q_OBJECT
public:
    explicit TDKpglQyF(QWidget* parent = nullptr);
    ~TDKpglQyF() override;

    QString ViewName;
    QString UnitCode;
    QString BaseSQL; // the rows of the unit's subtree; its named parameters in BaseParams
    QVariantMap BaseParams;
    int EnterMode = 0;
    QTableView* SortGrid = nullptr;
    bool TreeReady = false;

    using FormBase::ui;
    QMenu* PopupMenu1 = nullptr; // the tables: N1 to N4
    QMenu* PopupMenu2 = nullptr; // the sort orders of ToolButton5
    QMenu* PopupMenu3 = nullptr; // the grids' menu
    QMenu* I1 = nullptr;         // its sort submenu
    QAction* R1 = nullptr;
    QAction* B1 = nullptr;
    QAction* L1 = nullptr;
    QAction* P1 = nullptr;
    QList<QAction*> tableItems; // N1 to N4

    QTableView* grid(int tab) const { return grids_.value(tab); }
    QString statusText() const;

    void ReloadCardData();
    void BuildSortMenus(QTableView* grid);
    void SetEnterMode(int mode);

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void PageChange(int index);
    void N1Click(QAction* item);
    void SortMenuItemClick(QAction* item);
    void ToolButton3Click();
    void ToolButton6Click(); // filter
    void ToolButton8Click(); // print
    void ToolButton9Click(); // help
    void ToolButton10Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void rebuildBaseSQL();
    void AppOnHint(const QString& hint);

    QList<QTableView*> grids_;
    QList<DataSetModel*> models_;
    StatusTipForwarder statusTips_{this, [this](const QString& hint) { AppOnHint(hint); }};
};

extern TDKpglQyF* DKpglQyF;
