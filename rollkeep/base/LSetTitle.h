// The column settings "设置数据网络属性": which columns of a student grid show, in which order and widths.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QVariantList>

class QMenu;
class QTableView;
class QTreeWidgetItem;

namespace Ui {
class TLSetTitleF;
}

// The column settings dialog: which columns of a student grid are shown, in which order, and with which widths,
// kept in the data dictionary (XDataDict) of the table the data module's dictionary query is set to.
class TLSetTitleF : public FormBase<TLSetTitleF, QDialog, Ui::TLSetTitleF> {
    Q_OBJECT
public:
    explicit TLSetTitleF(QWidget* parent = nullptr);
    ~TLSetTitleF() override;

    QTableView* Grid = nullptr; // the grid whose current column widths are stored
    bool Applied = false;       // true after OK

    // Lists the dictionary rows offered (not system columns; the photo column only when asked for), in order.
    void LoadFieldList(bool includePhoto);

    // The drag within the list: accepted only from the list itself; a drop moves the selected items, in their
    // order, to just before the target (the item under the drop, else the last item dragged over, else the end).
    bool ListView1DragOver(QObject* source, QTreeWidgetItem* item);
    void ListView1DragDrop(QTreeWidgetItem* target);

public slots:
    void Button1Click(); // OK: write order, visibility and widths
    void Button4Click(); // cancel
    void Button5Click(); // help
    void N3Click();      // check all, invert, uncheck all, by the menu item's tag

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes what the user changed in the list and the grid, in one transaction.
    void writeChanges(const QSqlDatabase& connection);

    QMenu* PopupMenu1;
    QTreeWidgetItem* lastTarget_ = nullptr;
    QVariantList loadedOrder_; // the IDs of the items in the order they were read
};

extern TLSetTitleF* LSetTitleF;
