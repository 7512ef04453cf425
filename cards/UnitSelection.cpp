/*
 * Keeps the list of units a statistic counts. Units come from the class tree, through the add
 * button or through a drop from that tree, and each unit code is listed at most once. They are
 * removed through the list's context menu. Each list item carries its unit code in a role of its
 * own, which units() reads back in list order; every add or delete emits unitsChanged with the new
 * count.
 */
#include "cards/UnitSelection.h"

#include "common/core/ClassTree.h"
#include "platform/Dialogs.h"

#include "ui_UnitSelection.h"

#include <QDropEvent>
#include <QMenu>
#include <QStyle>

namespace {
// The code of the unit a list item stands for.
constexpr int kUnitCodeRole = Qt::UserRole + 10;
const char* const kAlreadyListed = "不能加入已在列表中的班级单位！";
} // namespace

UnitSelection::UnitSelection(QWidget* parent) : FormBase(this, nullptr, parent) {
    ui->AddButton->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui->ListView1->setColumnWidth(0, 170);
    // Drag and drop events for a tree widget arrive at its viewport, so the filter sits there; see
    // eventFilter.
    ui->ListView1->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* deleteSelected = PopupMenu1->addAction("删除选中班级(&D)", this, &UnitSelection::deleteSelectedUnits);
    deleteSelected->setObjectName("MenuDeleteSelected");
    PopupMenu1->addAction("删除所有班级(&A)", this, &UnitSelection::deleteAllUnits)->setObjectName("MenuDeleteAll");
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this, deleteSelected](const QPoint& at) {
        // Delete selected is enabled afresh each time the menu opens, judged by the selection at
        // that moment; delete all stays enabled.
        deleteSelected->setEnabled(!ui->ListView1->selectedItems().isEmpty());
        PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(at));
    });
    connect(ui->AddButton, &QToolButton::clicked, this, &UnitSelection::AddSelectedUnit);
}

UnitSelection::~UnitSelection() = default;

void UnitSelection::load(const QSqlDatabase& connection) {
    LoadClassTree(connection, ui->TreeView1, 1);
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

void UnitSelection::AddSelectedUnit() {
    const QList<QTreeWidgetItem*> selected = ui->TreeView1->selectedItems();
    QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.first();
    // When no tree node is selected, or the node gives no unit information, nothing is added and
    // no signal is sent.
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info)
        return;
    // Duplicates are found by exact equality of codes with every listed item. A unit lying below
    // one already listed has a different code and is still accepted.
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        if (ui->ListView1->topLevelItem(i)->data(0, kUnitCodeRole).toString() == info->UnitCode) {
            showInfo(this, QString::fromUtf8(kAlreadyListed));
            return;
        }
    }
    // The new item goes to the end of the list, so units() returns units in the order they were
    // added.
    auto* item = new QTreeWidgetItem(ui->ListView1);
    item->setText(0, node->text(0));
    item->setIcon(0, node->icon(0));
    item->setData(0, kImageIndexRole, itemImageIndex(node));
    item->setData(0, kUnitCodeRole, info->UnitCode);
    emit unitsChanged(count());
}

void UnitSelection::deleteSelectedUnits() {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a QTreeWidgetItem also removes it from its widget, so no separate take is needed.
    qDeleteAll(selected);
    emit unitsChanged(count());
}

void UnitSelection::deleteAllUnits() {
    // An empty list still emits unitsChanged, with a count of 0.
    ui->ListView1->clear();
    emit unitsChanged(count());
}

QList<TotalUnit> UnitSelection::units() const {
    QList<TotalUnit> units;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        units.append({item->data(0, kUnitCodeRole).toString(), item->text(0)});
    }
    return units;
}

int UnitSelection::count() const {
    return ui->ListView1->topLevelItemCount();
}

// The list takes drops from the class tree only; a drop adds the dragged (selected) node.
bool UnitSelection::eventFilter(QObject* watched, QEvent* event) {
    // Only the list's viewport is handled here; events of any other watched object go to the base
    // filter.
    if (watched != ui->ListView1->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->source() == ui->TreeView1)
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Drag events are consumed either way, so the list's own drag handling never decides what
        // is accepted.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == ui->TreeView1) {
            drop->acceptProposedAction();
            // The drop adds whatever node is currently selected in the tree; the drop's mime data
            // is not read.
            AddSelectedUnit();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
