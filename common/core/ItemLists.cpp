/*
 * Moves the selected top-level rows of one tree widget to the end of another by taking every row
 * out at once, sorting them by selected row number, and adding each group back in one call.
 */
#include "common/core/ItemLists.h"

#include <QSet>
#include <QTreeWidget>

int moveSelectedItems(QTreeWidget* from, QTreeWidget* to, bool reselect) {
    QSet<int> selected;
    for (const QModelIndex& index : from->selectionModel()->selectedRows())
        selected.insert(index.row());
    if (selected.isEmpty())
        return 0;
    int first = from->topLevelItemCount();
    for (int row : selected)
        first = qMin(first, row);
    const QList<QTreeWidgetItem*> items = from->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> kept, moved;
    for (int i = 0; i < items.size(); ++i)
        (selected.contains(i) ? moved : kept) << items[i];
    // Otherwise the moved items would arrive already selected in the target list.
    for (QTreeWidgetItem* item : moved)
        item->setSelected(false);
    from->addTopLevelItems(kept);
    to->addTopLevelItems(moved);
    if (reselect && !kept.isEmpty()) {
        // For example, with row 2 first selected and two rows kept, qMin(2, 1) picks row 1, the
        // last kept row.
        QTreeWidgetItem* next = from->topLevelItem(qMin(first, int(kept.size()) - 1));
        from->setCurrentItem(next);
        next->setSelected(true);
    }
    return int(moved.size());
}
