/*
 * Runs the column settings dialog. LoadFieldList fills a checkable list from the data dictionary
 * query and stores each item's ID, field name and loaded check state, plus the loaded order of the
 * IDs. The user reorders items by dragging inside the list and sets the checks by hand or from the
 * popup menu. On OK, only the differences from what was loaded are written to XDataDict in one
 * transaction, and the dialog is then accepted.
 */
#include "rollkeep/base/LSetTitle.h"

#include "ui_LSetTitle.h"

#include "common/core/CommandGuard.h"
#include "common/core/GridColumns.h"
#include "common/core/Hourglass.h"
#include "common/core/SharedRoutines.h"
#include "rollkeep/base/LDml.h"

#include <QMenu>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>

TLSetTitleF* LSetTitleF = nullptr;

namespace {
// These are the per-item data roles: the dictionary row's ID, the field name used to match grid
// columns, and the check state as loaded, which lets writeChanges spot a changed mark.
constexpr int IdRole = Qt::UserRole;
constexpr int FieldNameRole = Qt::UserRole + 1;
constexpr int LoadedCheckRole = Qt::UserRole + 2;

// The first shown column of the grid (in the order the user sees them) whose field is name, or -1.
int gridColumnOf(const QTableView* grid, const QString& name) {
    for (int column : grid_columns::shownColumns(grid))
        if (grid_columns::fieldName(grid, column) == name)
            return column;
    return -1;
}
} // namespace

TLSetTitleF::TLSetTitleF(QWidget* parent) : FormBase(this, &LSetTitleF, parent) {
    ui->ListView1->setColumnWidth(0, 470);
    // Drags and drops on the list reach ListView1DragOver and ListView1DragDrop through this
    // filter and eventFilter.
    ui->ListView1->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    const char* captions[] = {"全部选择", "反向选择", "全部不选"};
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = PopupMenu1->addAction(QString::fromUtf8(captions[tag]));
        item->setObjectName(QString("N%1").arg(tag + 1));
        item->setData(tag);
        connect(item, &QAction::triggered, this, &TLSetTitleF::N3Click);
    }
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos)); });
    connect(ui->Button1, &QPushButton::clicked, this, &TLSetTitleF::Button1Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TLSetTitleF::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TLSetTitleF::Button5Click);
}

TLSetTitleF::~TLSetTitleF() = default;

// The query runs with ATableName as last set on the shared dictionary query. The list is cleared
// first, so without a data module it stays empty.
void TLSetTitleF::LoadFieldList(bool includePhoto) {
    ui->ListView1->clear();
    loadedOrder_.clear();
    lastTarget_ = nullptr;
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return;
    DbQuery& dictionary = dml->LQyDataDict_TblInfo;
    dictionary.open();
    QSqlQuery& q = dictionary.query();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    while (q.next()) {
        const QString name = q.value("FieldName").toString();
        if (q.value("SystemField").toInt() != 0 || (name == "Photo" && !includePhoto))
            continue;
        auto* item = new QTreeWidgetItem(ui->ListView1, {q.value("FieldName_c").toString()});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(0, q.value("FieldVisibled").toInt() != 0 ? Qt::Checked : Qt::Unchecked);
        // The loaded state is kept on each item, so OK writes FieldVisibled only for items whose
        // mark now differs from it.
        item->setData(0, LoadedCheckRole, item->checkState(0) == Qt::Checked);
        item->setIcon(0, icon);
        item->setData(0, IdRole, q.value("ID"));
        item->setData(0, FieldNameRole, name);
        loadedOrder_ << item->data(0, IdRole);
    }
    dictionary.close();
}

bool TLSetTitleF::ListView1DragOver(QObject* source, QTreeWidgetItem* item) {
    if (source != ui->ListView1)
        return false;
    // Moving over empty space keeps the previous target, which the drop then falls back to.
    if (item)
        lastTarget_ = item;
    return true;
}

void TLSetTitleF::ListView1DragDrop(QTreeWidgetItem* target) {
    QTreeWidget* list = ui->ListView1;
    if (!target)
        target = lastTarget_;
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            selected << list->topLevelItem(i);
    list->setUpdatesEnabled(false);
    for (QTreeWidgetItem* item : selected) {
        // The target's place is read again for each copy, so the moved items land together in their order.
        const int at = target ? list->indexOfTopLevelItem(target) : list->topLevelItemCount();
        list->insertTopLevelItem(at, item->clone());
    }
    // The originals are removed only after every clone is placed, so each target index still
    // counts them. For example, with A B C D and B and D selected, a drop on A gives B' A B C D,
    // then B' D' A B C D, and finally B' D' A C.
    qDeleteAll(selected);
    lastTarget_ = nullptr;
    list->setUpdatesEnabled(true);
}

bool TLSetTitleF::eventFilter(QObject* watched, QEvent* event) {
    // Events on the list's viewport go to handleItemDrop with callbacks that find the item under
    // the position. When it returns true the event is consumed; any other event goes to the base
    // class.
    if (watched == ui->ListView1->viewport() &&
        handleItemDrop(
            event,
            [this](QObject* source, const QPoint& at) { return ListView1DragOver(source, ui->ListView1->itemAt(at)); },
            [this](QObject*, const QPoint& at) { ListView1DragDrop(ui->ListView1->itemAt(at)); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TLSetTitleF::N3Click() {
    auto* item = qobject_cast<QAction*>(sender());
    if (!item)
        return;
    const int tag = item->data().toInt();
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = ui->ListView1->topLevelItem(i);
        // Tag 0 checks every item, tag 1 inverts each mark, and tag 2 or any other value unchecks
        // every item.
        const bool checked = tag == 0 || (tag == 1 && it->checkState(0) != Qt::Checked);
        it->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TLSetTitleF::writeChanges(const QSqlDatabase& connection) {
    const int count = ui->ListView1->topLevelItemCount();
    // Only what the user changed here is written: the order when items were moved, a check mark that was
    // changed, the width of a column resized in the grid. Another program's settings of the other rows, stored
    // since this list was read, stay.
    QVariantList order;
    for (int i = 0; i < count; ++i)
        order << ui->ListView1->topLevelItem(i)->data(0, IdRole);
    // The order is compared as a whole: moving items away and back again renumbers nothing, but
    // any real move rewrites FieldIndex, counted from 1, for every row.
    const bool moved = order != loadedOrder_;
    const QList<int> resized = Grid ? grid_columns::resizedColumns(Grid) : QList<int>();
    // The whole order is written together, so the list is never left half renumbered.
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        QStringList sets;
        QVariantMap values{{"ID", item->data(0, IdRole)}};
        if (moved) {
            sets << QStringLiteral("FieldIndex=:Index");
            values.insert("Index", i + 1);
        }
        const bool checked = item->checkState(0) == Qt::Checked;
        if (checked != item->data(0, LoadedCheckRole).toBool()) {
            sets << QStringLiteral("FieldVisibled=:Visible");
            values.insert("Visible", checked ? 1 : 0);
        }
        // A width is written only for a field shown in the grid whose column the user resized, and
        // it takes the grid's current width.
        const int column = gridColumnOf(Grid, item->data(0, FieldNameRole).toString());
        if (column >= 0 && resized.contains(column)) {
            sets << QStringLiteral("FieldColWidth=:Width");
            values.insert("Width", Grid->columnWidth(column));
        }
        // Rows with nothing changed get no statement; every statement that runs is bound to its
        // row's ID.
        if (!sets.isEmpty())
            db::run(connection, "UPDATE XDataDict SET " + sets.join(", ") + " WHERE ID=:ID", values);
    }
    transaction.commit();
}

void TLSetTitleF::Button1Click() {
    bool written = false;
    // written is set only at the end of the block, so if the block stops early the dialog stays
    // open and Applied stays false.
    runGuarded(this, [&] {
        HourglassCursor hourglass;
        const QSqlDatabase connection = rollkeep::LDmlF ? rollkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
        const int count = ui->ListView1->topLevelItemCount();
        // With an empty list nothing is written, yet the dialog still closes as applied.
        if (count > 0)
            writeChanges(connection);
        written = true;
    });
    if (!written)
        return;
    Applied = true;
    accept();
}

void TLSetTitleF::Button4Click() {
    reject();
}

void TLSetTitleF::Button5Click() {
    RunHelpCommand(this);
}
