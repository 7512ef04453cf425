/*
 * A two-list picker for deleting rows. LoadRecords fills the left list from the caller's DataSet.
 * The arrow buttons and drag-and-drop move selected items between the lists. The delete button
 * sends the key of every item in the right list to admission::deleteRows in one call. After a
 * delete the caller's ReloadRows, when set, refreshes the set and the left list is rebuilt from
 * it. Captions carry the item counts, and delete is enabled only while the right list has items.
 */
#include "roll/DBatchDel.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/ItemLists.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSet.h"
#include "platform/Dialogs.h"
#include "roll/Admission.h"
#include "ui_DBatchDel.h"

#include <QStyle>

TDBatchDelF* DBatchDelF = nullptr;

namespace {
// Each item keeps its row's key in this role on column 0; Button2Click reads it back.
constexpr int kKeyRole = Qt::UserRole;

// The list's caption: its base caption, with the count while it has items.
void setCaption(QTreeWidget* list) {
    // Cutting at the first '[' drops a count added earlier, so counts never stack: "Names[12]"
    // becomes "Names", then "Names[3]" with three items, or plain "Names" with none.
    const QString base = list->headerItem()->text(0).section('[', 0, 0);
    const int n = list->topLevelItemCount();
    list->headerItem()->setText(0, n ? base + "[" + QString::number(n) + "]" : base);
}
} // namespace

TDBatchDelF::TDBatchDelF(QWidget* owner) : FormBase(this, &DBatchDelF, owner) {
    setObjectName("DBatchDelF");
    ui->ProBar->setVisible(false);
    for (QTreeWidget* list : {ui->SourceView, ui->DesView}) {
        list->setColumnWidth(0, 250);
        // Drops arrive at the viewport, not at the tree widget itself, so the filter goes there.
        list->viewport()->installEventFilter(this);
    }
    // Tag 1 marks the ">>" and "<<" buttons; the shared slots select the whole list before moving
    // when the sender carries it.
    ui->SpeedButton2->setProperty("Tag", 1);
    ui->SpeedButton4->setProperty("Tag", 1);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TDBatchDelF::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TDBatchDelF::SpeedButton1Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TDBatchDelF::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TDBatchDelF::SpeedButton3Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDBatchDelF::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
}

TDBatchDelF::~TDBatchDelF() = default;

void TDBatchDelF::LoadRecords(DataSet* rows, const QString& table, const QString& numberField, const QString& nameField,
                              const QString& keyField) {
    rows_ = rows;
    table_ = table;
    numberField_ = numberField;
    nameField_ = nameField;
    keyField_ = keyField;
    ui->SourceView->clear();
    const int no = rows->columnIndex(numberField), name = rows->columnIndex(nameField),
              key = rows->columnIndex(keyField);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem*> items;
    // The list is capped, but Label2 shows the full count: 3500 rows list 3000 items while the
    // label reads 3500.
    const int n = qMin(rows->rowCount(), kListedRows);
    items.reserve(n);
    for (int r = 0; r < n; ++r) {
        auto* item = new QTreeWidgetItem(QStringList{"[" + rows->text(r, no) + "]" + rows->text(r, name)});
        item->setIcon(0, icon);
        // The value is stored rather than the shown text, so the key can be read back as a number.
        item->setData(0, kKeyRole, rows->value(r, key));
        items << item;
    }
    ui->SourceView->addTopLevelItems(items);
    setCaption(ui->SourceView);
    ui->Label2->setText(QStringLiteral("当前学生数：") + QString::number(rows->rowCount()));
}

void TDBatchDelF::showCounts() {
    setCaption(ui->SourceView);
    setCaption(ui->DesView);
    ui->Button2->setEnabled(ui->DesView->topLevelItemCount() > 0);
}

void TDBatchDelF::MoveSelectedItems(QTreeWidget* from, QTreeWidget* to) {
    // With nothing selected there is no hourglass and the counts stay as they are.
    if (from->selectedItems().isEmpty())
        return;
    HourglassCursor hourglass;
    moveSelectedItems(from, to, true);
    showCounts();
}

void TDBatchDelF::SpeedButton1Click() {
    // sender() is null on a direct call; then only the current selection moves.
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->SourceView->selectAll();
    MoveSelectedItems(ui->SourceView, ui->DesView);
}

void TDBatchDelF::SpeedButton3Click() {
    if (sender() && sender()->property("Tag").toInt() == 1)
        ui->DesView->selectAll();
    MoveSelectedItems(ui->DesView, ui->SourceView);
}

void TDBatchDelF::Button2Click() {
    QList<qlonglong> keys;
    for (int i = 0; i < ui->DesView->topLevelItemCount(); ++i)
        keys << ui->DesView->topLevelItem(i)->data(0, kKeyRole).toLongLong();
    TLDmlBase* dml = sharedDml();
    bool ok = false;
    try {
        HourglassCursor hourglass;
        admission::deleteRows(dml ? dml->ADOConnTeacher() : QSqlDatabase(), table_, keyField_, keys);
        ok = true;
    } catch (const std::exception& e) {
        showFailure(this, QStringLiteral("批量删除失败，请重试！"), QString::fromUtf8(e.what()));
    }
    if (ok) {
        Deleted = true;
        showInfo(this, QStringLiteral("批量删除成功！"));
    }
    // Cleared in both outcomes. After a failure, the rebuild below from the unchanged rows_ puts
    // the chosen rows back into the left list.
    ui->DesView->clear();
    if (ok && ReloadRows)
        ReloadRows();
    // rows_ stays null until LoadRecords has been called.
    if (rows_)
        LoadRecords(rows_, table_, numberField_, nameField_, keyField_);
    showCounts();
}

bool TDBatchDelF::eventFilter(QObject* watched, QEvent* event) {
    for (QTreeWidget* list : {ui->SourceView, ui->DesView})
        if (watched == list->viewport()) {
            // Each viewport accepts only drops coming from the other list, and a drop moves that
            // list's selected items into this one.
            QTreeWidget* other = list == ui->SourceView ? ui->DesView : ui->SourceView;
            if (handleItemDrop(
                    event, [other](QObject* source, const QPoint&) { return source == other; },
                    [this, list, other](QObject*, const QPoint&) { MoveSelectedItems(other, list); }))
                return true;
        }
    return QDialog::eventFilter(watched, event);
}
