/*
 * Builds and maintains the class-structure widgets from the XClassStru table. LoadClassTree turns
 * its rows into tree nodes, and each node carries a shared TClassTreeNodeInfo record in
 * kItemDataRole with its image index in kImageIndexRole; the Free and Clear helpers release those
 * records by clearing that role. The class menus filter the class rows by UnitCode prefix, school
 * by school. School lookups load the table into a ClassParentTable and walk ParentCode links up to
 * the first row whose CodeKind is -1. askBeforeNodeChange gives a tree a selection model that
 * holds back a node change until a question asked after the event is answered, and it re-emits the
 * tree widget's signals from that model.
 */
#include "common/core/ClassTree.h"

#include "common/core/AfterEvent.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "platform/Database.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <utility>

namespace {
// An empty pointer becomes an invalid QVariant, so isValid on the role tells whether an item
// carries a record; dropItemData depends on this.
QVariant infoVariant(ClassNodeInfoPtr info) {
    return info ? QVariant::fromValue(std::move(info)) : QVariant();
}

// canConvert guards against other data in the role: an invalid or foreign variant gives null
// rather than a default-built pointer.
ClassNodeInfoPtr infoOf(const QVariant& data) {
    return data.canConvert<ClassNodeInfoPtr>() ? data.value<ClassNodeInfoPtr>() : nullptr;
}

// Recurses through every child, so a whole subtree gives up its holds; the record itself is freed
// only when no other holder remains. Items without a record are not written to.
void dropItemData(QTreeWidgetItem* item) {
    if (item->data(0, kItemDataRole).isValid())
        item->setData(0, kItemDataRole, QVariant());
    for (int i = 0; i < item->childCount(); ++i)
        dropItemData(item->child(i));
}

void dropItemData(QTreeWidget* tree) {
    if (!tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dropItemData(tree->topLevelItem(i));
}

void dropItemData(QListWidget* list) {
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kItemDataRole).isValid())
            list->item(i)->setData(kItemDataRole, QVariant());
}

// Removes every item of a menu, with the submenus it owns.
void clearMenu(QMenu* menu) {
    // The submenus are collected before clear(), because clear() removes the actions but leaves
    // the submenu widgets. Only the submenus parented to this menu are deleted; one owned
    // elsewhere is left alone.
    QList<QMenu*> owned;
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->parent() == menu)
            owned << a->menu();
    menu->clear();
    qDeleteAll(owned);
}

// A stored date as the program shows it (yyyy-MM-dd); text that is no date is shown as it is.
QString dateText(const QVariant& value) {
    const QString text = value.toString();
    // Only the first ten characters are parsed, so a timestamp with a time after its date shows as
    // the date part alone.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? date.toString("yyyy-MM-dd") : text;
}
} // namespace

ClassNodeInfoPtr nodeInfo(const QTreeWidgetItem* item) {
    return item ? infoOf(item->data(0, kItemDataRole)) : nullptr;
}

ClassNodeInfoPtr nodeInfo(const QListWidgetItem* item) {
    return item ? infoOf(item->data(kItemDataRole)) : nullptr;
}

void setNodeInfo(QTreeWidgetItem* item, ClassNodeInfoPtr info) {
    item->setData(0, kItemDataRole, infoVariant(std::move(info)));
}

void setNodeInfo(QListWidgetItem* item, ClassNodeInfoPtr info) {
    item->setData(kItemDataRole, infoVariant(std::move(info)));
}

void setItemImage(QTreeWidgetItem* item, const QList<QIcon>& images, int index) {
    item->setIcon(0, imageAt(images, index));
    item->setData(0, kImageIndexRole, index);
}

void setItemImage(QListWidgetItem* item, const QList<QIcon>& images, int index) {
    item->setIcon(imageAt(images, index));
    item->setData(kImageIndexRole, index);
}

int itemImageIndex(const QTreeWidgetItem* item) {
    const QVariant index = item ? item->data(0, kImageIndexRole) : QVariant();
    // -1 means no index was ever stored, which keeps an item without an image apart from one
    // showing image 0.
    return index.isValid() ? index.toInt() : -1;
}

void LoadClassTree(const QSqlDatabase& connection, QTreeWidget* tree, int mode) {
    if (!tree || !connection.isOpen())
        return;
    HourglassCursor hourglass;
    // Mode 1 leaves out CodeKind 2 rows, and every other mode leaves out CodeKind 1 rows; both
    // keep the rest of the structure.
    const QString sql = mode == 1 ? "Select * from XClassStru where CodeKind<>2 order by UnitCode"
                                  : "Select * from XClassStru where CodeKind<>1 order by UnitCode";
    QSqlQuery q = db::run(connection, sql);
    // The first row is read before anything is cleared, so an empty result leaves the existing
    // tree and its records untouched.
    if (!q.next())
        return;

    FreeTreeNodeData(tree);
    tree->clear();
    const QList<QIcon> images = ClassTreeImageList();
    const QSqlRecord r = q.record();
    // The columns are looked up by name once, so the column order of Select * does not matter.
    const int cId = r.indexOf("ID"), cCode = r.indexOf("UnitCode"), cName = r.indexOf("UnitCode_c"),
              cLevel = r.indexOf("CodeLevel"), cKind = r.indexOf("CodeKind");
    // The last node added at each level; entry 0 stands for the parent of the level-1 nodes.
    QList<QTreeWidgetItem*> lastAtLevel{nullptr};
    do {
        const int level = q.value(cLevel).toInt();
        // Trace for levels 1,2,2,3,1: [null] → A is top-level, [null,A] → B under A, [null,A,B] →
        // C under A replaces B → D under C is appended → E is top-level and replaces A. With four
        // entries, a level-5 row is skipped.
        if (level < 1 || level > lastAtLevel.size())
            continue; // no parent for this row: a damaged level
        QTreeWidgetItem* parent = lastAtLevel[level - 1];
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, q.value(cName).toString());
        if (level == lastAtLevel.size())
            lastAtLevel.append(node);
        else
            lastAtLevel[level] = node;
        // ParentCode and OverDate stay at their defaults here; only the fields that were read are
        // set.
        auto info = std::make_shared<TClassTreeNodeInfo>();
        info->ID = q.value(cId).toInt();
        info->UnitCode = q.value(cCode).toString();
        info->CodeLevel = level;
        info->CodeKind = q.value(cKind).toInt();
        setItemImage(node, images, ClassTreeImageIndex(info->CodeKind));
        setNodeInfo(node, std::move(info));
    } while (q.next());
}

void FreeTreeNodeData(QTreeWidget* tree) {
    dropItemData(tree);
}

void FreeListItemData(QListWidget* list) {
    dropItemData(list);
}

// On a tree this does the same as FreeTreeNodeData.
void FreeListItemData(QTreeWidget* list) {
    dropItemData(list);
}

// The records are shared, so detaching them and freeing them are the same step: the other container keeps
// its own hold on each record.
void ClearListItemData(QListWidget* list) {
    dropItemData(list);
}

void ClearListItemData(QTreeWidget* list) {
    dropItemData(list);
}

void FreeStringListObjects(TObjectStringList* list) {
    if (!list)
        return;
    // reset() gives up this list's hold; a record shared with an item lives on there.
    for (StringWithObject& entry : *list)
        entry.object.reset();
}

void FillClassMenu(const ClassMenuRows& classes, const ClassMenuHandler& onClick, const QString& unitCode, QMenu* popup,
                   QMenu* item) {
    // An empty prefix returns before the target is cleared, so the menu keeps its old items.
    if (unitCode.isEmpty())
        return;
    // When both are given, the popup is filled and the submenu is ignored.
    QMenu* target = popup ? popup : item;
    if (!target)
        return;
    clearMenu(target);
    const QIcon classImage = imageAt(ClassTreeImageList(), 0);
    for (const ClassMenuRow& row : classes) {
        // The match is a case-insensitive prefix test on UnitCode, so a class belongs under every
        // code that begins its own.
        if (!row.unitCode.startsWith(unitCode, Qt::CaseInsensitive))
            continue;
        QAction* action = target->addAction(classImage, row.name);
        action->setToolTip(row.overDate);
        action->setStatusTip(row.overDate);
        action->setData(row.id);
        action->setProperty("ImageIndex", 0);
        // The action is the context object, so the connection goes when clearMenu deletes the
        // action, and the lambda never runs on a deleted action.
        if (onClick)
            QObject::connect(action, &QAction::triggered, action, [onClick, action] { onClick(action); });
    }
}

void BuildClassMenu(const QSqlDatabase& connection, QMenu* popup, bool allSchools, const QString& unitCode,
                    const ClassMenuHandler& onClick) {
    if (!popup || !connection.isOpen())
        return;
    ClassMenuRows classes;
    // Classes and schools come in the order they are stored (their IDs); the menu does not sort them.
    QSqlQuery q = db::run(connection, "Select ID,UnitCode, UnitCode_c, OverDate From XClassStru where CodeKind=1 "
                                      "order by ID");
    while (q.next())
        classes.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), dateText(q.value(3))});

    if (allSchools) {
        QList<QPair<QString, QString>> schools;
        QSqlQuery s = db::run(connection, "Select UnitCode, UnitCode_c From XClassStru where CodeKind=-1 order by ID");
        while (s.next())
            schools.append({s.value(0).toString(), s.value(1).toString()});
        // With one school, its classes go straight into the popup, which FillClassMenu clears
        // first. Otherwise each school gets a submenu, and with no school rows none is added.
        if (schools.size() == 1) {
            FillClassMenu(classes, onClick, schools.first().first, popup, nullptr);
        } else {
            const QIcon schoolImage = imageAt(ClassTreeImageList(), 1);
            for (const auto& [code, name] : schools) {
                QMenu* sub = popup->addMenu(schoolImage, name);
                sub->menuAction()->setProperty("ImageIndex", 1);
                FillClassMenu(classes, onClick, code, nullptr, sub);
            }
        }
    } else {
        FillClassMenu(classes, onClick, unitCode, popup, nullptr);
    }
    // The separator is appended in every branch.
    popup->addSeparator();
}

QString GetSchoolCodeOfClass(const QSqlDatabase& connection, int classId) {
    const QString code =
        db::scalar(connection, "Select UnitCode From XClassStru where ID=:ID", {{"ID", classId}}).toString();
    // An ID without a row, or with an empty UnitCode, gives "-1" before the whole table is read.
    if (code.isEmpty())
        return "-1";
    ClassParentTable table;
    QSqlQuery q = db::run(connection, "Select UnitCode, ParentCode, CodeKind From XClassStru order by ID");
    while (q.next()) {
        const QString unitCode = q.value(0).toString();
        // When a UnitCode repeats, the first row in ID order wins.
        if (!table.contains(unitCode))
            table.insert(unitCode, {q.value(1).toString(), q.value(2).toInt()});
    }
    return FindSchoolCodeByParent(table, code);
}

QHash<QString, QString> SchoolNamesByUnitCode(const QSqlDatabase& connection) {
    ClassParentTable parents;
    QHash<QString, QString> names; // of every unit, by UnitCode
    QSqlQuery q = db::run(connection, "Select UnitCode, ParentCode, CodeKind, UnitCode_c from XClassStru order by ID");
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (parents.contains(code))
            continue;
        parents.insert(code, {q.value(1).toString(), q.value(2).toInt()});
        names.insert(code, q.value(3).toString());
    }
    QHash<QString, QString> schools;
    // Each unit walks up on its own. A school maps to its own name, since the walk stops on a
    // CodeKind -1 row, and a unit whose walk gives "-1" is left out.
    for (auto unit = parents.cbegin(); unit != parents.cend(); ++unit)
        if (const QString school = FindSchoolCodeByParent(parents, unit.key()); school != "-1")
            schools.insert(unit.key(), names.value(school));
    return schools;
}

QString ClassWithSchool(const QString& school, const QString& className) {
    // For example, "A" and "B" give "A:B".
    return school.isEmpty() ? className : school + ':' + className;
}

QString FindSchoolCodeByParent(const ClassParentTable& table, const QString& code) {
    QSet<QString> visited;
    QString current = code;
    // visited stops a loop: with A → B → A the walk ends and gives "-1". An empty ParentCode also
    // ends the walk with "-1".
    while (!current.isEmpty() && !visited.contains(current)) {
        visited.insert(current);
        const auto row = table.constFind(current);
        if (row == table.constEnd())
            return "-1"; // a code without a row ends the walk
        if (row->codeKind == -1)
            return current;
        current = row->parentCode;
    }
    return "-1";
}

QTreeWidgetItem* FirstNodeOfClasses(QTreeWidget* tree, const QSet<int>& classIds) {
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem* chosen = nullptr;
    // The iterator goes in pre-order, and the loop stops at the first CodeKind 1 node whose ID is
    // in the set.
    for (QTreeWidgetItemIterator it(tree); *it && !chosen; ++it)
        if (const ClassNodeInfoPtr info = nodeInfo(*it); info && info->CodeKind == 1 && classIds.contains(info->ID))
            chosen = *it;
    if (!chosen)
        for (chosen = tree->topLevelItem(0); chosen->childCount() > 0;)
            chosen = chosen->child(0);
    // Only the ancestors are expanded, so the node can be seen; its current and selected state are
    // left alone.
    for (QTreeWidgetItem* above = chosen->parent(); above; above = above->parent())
        above->setExpanded(true);
    return chosen;
}

QSet<int> ClassIdsOf(const QSqlDatabase& connection, const QString& sql, const QVariantMap& params) {
    QSet<int> ids;
    QSqlQuery q = db::run(connection, sql, params);
    while (q.next())
        ids.insert(q.value(0).toInt());
    return ids;
}

namespace {

// The selection of a tree whose node changes only once its window agrees. A view changes its current node and then
// selects it: a refused change must stop both, or a click would leave the clicked node selected beside the current
// one (and a window that put the current node back would see the click select the new node anyway).
class AskingSelection : public QItemSelectionModel {
public:
    // Parented to the tree, so it is deleted with the tree.
    AskingSelection(QTreeWidget* tree, std::function<bool()> hasChanges, std::function<bool()> mayLeave)
        : QItemSelectionModel(tree->model(), tree), tree_(tree), hasChanges_(std::move(hasChanges)),
          mayLeave_(std::move(mayLeave)) {}

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // A request passes at once when it is for the current index, or when nothing is waiting
        // and there are no changes. While a question waits, every request is held, even one with
        // no changes.
        if (index == currentIndex() || (!waiting() && !hasChanges_())) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // The last node asked for is the one the answer moves to; the question comes once, after the event.
        const bool queued = waiting();
        asked_ = index;
        if (!queued)
            showAfterEvent(tree_->window(), [self = QPointer<AskingSelection>(this)] {
                if (self)
                    self->answer();
            });
    }

    // While waiting, the view's select after its setCurrentIndex is swallowed, so the clicked node
    // is not marked beside the current one.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        if (!waiting())
            QItemSelectionModel::select(selection, command);
    }

private:
    bool waiting() const { return asked_.isValid() || asking_; }

    void answer() {
        // asking_ keeps waiting() true while the question is open, so a request made then only
        // replaces the target and is not asked again.
        asking_ = true;
        bool leave = false;
        // leave stays false unless the guarded call sets it, so a failure in mayLeave keeps the
        // node where it is.
        runGuarded(tree_->window(), [&] { leave = !hasChanges_() || mayLeave_(); });
        asking_ = false;
        // asked_ is cleared before the move, so waiting() is false and the base calls and select
        // go through. A persistent index whose row was removed meanwhile turns invalid and nothing
        // moves.
        const QModelIndex target = std::exchange(asked_, QPersistentModelIndex());
        // ClearAndSelect selects the target alone, whatever flags the held request carried.
        if (leave && target.isValid())
            QItemSelectionModel::setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }

    QTreeWidget* tree_;
    std::function<bool()> hasChanges_;
    std::function<bool()> mayLeave_;
    QPersistentModelIndex asked_;
    bool asking_ = false;
};

// The item of a tree at a model index, found through public calls only.
QTreeWidgetItem* itemAt(QTreeWidget* tree, const QModelIndex& index) {
    if (!index.isValid())
        return nullptr;
    if (!index.parent().isValid())
        return tree->topLevelItem(index.row());
    QTreeWidgetItem* parent = itemAt(tree, index.parent());
    return parent ? parent->child(index.row()) : nullptr;
}

} // namespace

void askBeforeNodeChange(QTreeWidget* tree, std::function<bool()> hasChanges, std::function<bool()> mayLeave) {
    QItemSelectionModel* own = tree->selectionModel();
    auto* asking = new AskingSelection(tree, std::move(hasChanges), std::move(mayLeave));
    tree->setSelectionModel(asking);
    // The old model is deleted only after the view has the new one, so the view never holds a
    // deleted model.
    delete own;
    // A tree widget tells of its current item and selection through the selection model it made itself; these
    // signals come from the one that stands in its place now.
    QObject::connect(asking, &QItemSelectionModel::currentChanged, tree,
                     [tree](const QModelIndex& current, const QModelIndex& previous) {
                         // Both indexes are mapped back to items; an invalid previous index gives
                         // a null item.
                         emit tree->currentItemChanged(itemAt(tree, current), itemAt(tree, previous));
                     });
    QObject::connect(asking, &QItemSelectionModel::selectionChanged, tree,
                     [tree] { emit tree->itemSelectionChanged(); });
}
