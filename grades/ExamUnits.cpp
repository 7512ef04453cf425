/*
 * Two list widgets for choosing an examination's participants. UnitListWidget takes units from a
 * class tree, by AddSelectedUnit or by a drop from the tree given to setSourceTree. It refuses a
 * unit whose UnitCode is already listed and emits unitsChanged after each add or removal.
 * StateCheckList fills itself from the student-state codes in Load and reports tick changes
 * through checksChanged.
 */
#include "grades/ExamUnits.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "markkeep/base/GradeRoutines.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMenu>
#include <QTreeWidget>

namespace grades {

UnitListWidget::UnitListWidget(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // With a widget shortcut context, Delete acts only while this list has focus, so the key stays
    // free for other widgets of the window.
    auto* deleteSelected = new QAction(QStringLiteral("删除选中班级(&D)"), this);
    deleteSelected->setObjectName("N1");
    deleteSelected->setShortcut(QKeySequence::Delete);
    deleteSelected->setShortcutContext(Qt::WidgetShortcut);
    auto* deleteAll = new QAction(QStringLiteral("删除所有班级(&A)"), this);
    deleteAll->setObjectName("N2");
    addActions({deleteSelected, deleteAll});
    connect(deleteSelected, &QAction::triggered, this, &UnitListWidget::DeleteSelected);
    connect(deleteAll, &QAction::triggered, this, &UnitListWidget::DeleteAll);
}

void UnitListWidget::setSourceTree(QTreeWidget* tree) {
    tree_ = tree;
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
}

bool UnitListWidget::AddUnitNode(const QTreeWidgetItem* node) {
    const ClassNodeInfoPtr info = nodeInfo(node);
    if (!info)
        return false;
    for (int i = 0; i < count(); ++i) {
        // Duplicates are judged by UnitCode alone, not by the node's text, so two tree nodes with
        // the same code count as one unit.
        if (const ClassNodeInfoPtr listed = nodeInfo(item(i)); listed && listed->UnitCode == info->UnitCode) {
            showInfo(this, QStringLiteral("不能加入已在列表中的班级单位！"));
            return false;
        }
    }
    auto* added = new QListWidgetItem(node->icon(0), node->text(0), this);
    setNodeInfo(added, info);
    emit unitsChanged();
    return true;
}

bool UnitListWidget::AddSelectedUnit() {
    // False when no tree is set, when the tree has been destroyed (the QPointer then reads null),
    // or when the tree has no current item.
    return tree_ && tree_->currentItem() && AddUnitNode(tree_->currentItem());
}

QStringList UnitListWidget::unitCodes() const {
    QStringList codes;
    for (int i = 0; i < count(); ++i)
        if (const ClassNodeInfoPtr info = nodeInfo(item(i)))
            codes << info->UnitCode;
    return codes;
}

void UnitListWidget::DeleteSelected() {
    const QList<QListWidgetItem*> chosen = selectedItems();
    if (chosen.isEmpty())
        return;
    // Deleting a QListWidgetItem removes it from its list. An empty selection returns early, so no
    // unitsChanged is emitted for it.
    qDeleteAll(chosen);
    emit unitsChanged();
}

void UnitListWidget::DeleteAll() {
    clear();
    emit unitsChanged();
}

void UnitListWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag whose source is the set tree is accepted; drags from other widgets or other
    // programs are ignored.
    if (tree_ && event->source() == tree_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void UnitListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (tree_ && event->source() == tree_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void UnitListWidget::dropEvent(QDropEvent* event) {
    if (!tree_ || event->source() != tree_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop adds the tree's current item rather than decoding the drag data, so it relies on
    // the dragged node being current in the tree.
    runGuarded(this, [this] { AddSelectedUnit(); });
}

StateCheckList::StateCheckList(QWidget* parent) : QListWidget(parent) {
    setContextMenuPolicy(Qt::ActionsContextMenu);
    const char* captions[] = {"全    选(&A)", "全    清(&D)", "反向选择(&N)"};
    for (int mode = 0; mode < 3; ++mode) {
        auto* action = new QAction(QString::fromUtf8(captions[mode]), this);
        // The lambda's captured mode is what SetChecks receives: 0, 1 or 2, in caption order.
        action->setData(mode);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { SetChecks(mode); });
    }
    connect(this, &QListWidget::itemChanged, this, &StateCheckList::checksChanged);
}

void StateCheckList::Load(const QSqlDatabase& connection) {
    clear();
    QSqlQuery q = db::run(connection,
                          "Select ID, CodeValue From XCodeData where CodeTypeName = :T and "
                          "CodeValue <> '#Keep Kind#'",
                          {{"T", QStringLiteral("学生状态")}});
    while (q.next()) {
        auto* item = new QListWidgetItem(q.value(1).toString(), this);
        item->setData(Qt::UserRole, q.value(0).toInt());
        // Setting flags and check state on an item already in the list emits itemChanged, so
        // checksChanged also fires while filling. The final emit still reports a list that the
        // query left empty.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    emit checksChanged();
}

QList<int> StateCheckList::checkedIds() const {
    QList<int> ids;
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            ids << item(i)->data(Qt::UserRole).toInt();
    return ids;
}

void StateCheckList::SetChecks(int mode) {
    markkeep::SetListViewChecks(this, mode);
}

} // namespace grades
