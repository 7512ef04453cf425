/*
 * Loads every action row from the state-set query into the list and every state from the states
 * query into a popup menu, both read from the teacher connection when the dialog is built.
 * Choosing a menu item writes that state's ID to the first selected action's row at once and shows
 * the state's code in its second column. Menu items are enabled only while an action is selected.
 * Finishing the dialog through done closes both queries on the data module.
 */
#include "rollkeep/base/LStateCfg.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/SharedRoutines.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"

#include "ui_LStateCfg.h"

#include <QMenu>
#include <QSqlQuery>

TLStateCfgF* LStateCfgF = nullptr;

namespace {
// Stores the state of an action. The choice is written even when the window shows it already, so the row holds
// what the window shows although another copy of the program may have changed it since the window opened.
void writeActionState(const QSqlDatabase& data, int actionId, int stateId) {
    QSqlQuery q =
        db::run(data, "Update XStateSet Set StateID=:StateID where ID=:ID", {{"StateID", stateId}, {"ID", actionId}});
    // Zero rows means the action's row is gone since the list was read; the throw also skips
    // updating the list's text in SetActionState.
    if (q.numRowsAffected() != 1)
        throw DbError(QString("the row with ID = %1 is no longer in table XStateSet").arg(actionId));
}
} // namespace

TLStateCfgF::TLStateCfgF(QWidget* parent) : FormBase(this, &LStateCfgF, parent) {
    ui->ListView1->setColumnWidth(0, 200);
    ui->ListView1->setColumnWidth(1, 400);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Enabling runs before the menu shows, so it matches the selection at the moment of the right
    // click.
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos));
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TLStateCfgF::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLStateCfgF::Button3Click);
    // Runs last because it adds the state actions to PopupMenu1, which must exist by then.
    FormCreate();
}

TLStateCfgF::~TLStateCfgF() = default;

void TLStateCfgF::FormCreate() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    // Without the data module the list and menu stay empty.
    if (!dml)
        return;
    HourglassCursor hourglass;
    const QList<QIcon> images = StateConfigImageList();
    runGuarded(this, [&] {
        const QSqlDatabase connection = dml->ADOConnTeacher();
        DataSet states, stateSet;
        states.fillFromQuery(connection, dml->LQyStates.sql());
        stateSet.fillFromQuery(connection, dml->LQyStateSet.sql());
        for (int row = 0; row < stateSet.rowCount(); ++row) {
            auto* item = new QTreeWidgetItem(ui->ListView1);
            item->setText(0, stateSet.value(row, "NameCh").toString());
            setItemImage(item, images, 0);
            // findRow gives -1 when StateID matches no state, for example a NULL or a deleted
            // state's ID; the column then shows a not-set-or-wrong notice.
            const int state = states.findRow({"ID"}, {stateSet.value(row, "StateID")});
            item->setText(1, state >= 0 ? states.value(state, "CodeValue").toString() : "未设置或错误的设置!");
            item->setIcon(1, imageAt(images, 1));
            // This ID is the row key SetActionState writes to.
            item->setData(0, kItemDataRole, stateSet.value(row, "ID"));
        }
        for (int row = 0; row < states.rowCount(); ++row) {
            QAction* action = PopupMenu1->addAction(imageAt(images, 1), states.value(row, "CodeValue").toString());
            // The state's ID, written as StateID when the action is triggered.
            action->setData(states.value(row, "ID"));
            connect(action, &QAction::triggered, this, [this, action] { SetActionState(action); });
        }
    });
}

void TLStateCfgF::PopupMenu1Popup() {
    const bool selected = !ui->ListView1->selectedItems().isEmpty();
    for (QAction* action : PopupMenu1->actions())
        action->setEnabled(selected);
}

void TLStateCfgF::SetActionState(QAction* item) {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (!item || selected.isEmpty())
        return;
    // With several rows selected, only the first is changed.
    QTreeWidgetItem* action = selected.first();
    runGuarded(this, [&] {
        writeActionState(rollkeep::LDmlF->ADOConnTeacher(), action->data(0, kItemDataRole).toInt(),
                         item->data().toInt());
        // Set only after the write succeeded, so the list never shows an unsaved state.
        action->setText(1, item->text());
    });
}

void TLStateCfgF::Button1Click() {
    close();
}

void TLStateCfgF::Button3Click() {
    RunHelpCommand(this);
}

void TLStateCfgF::FormClose() {
    if (rollkeep::TLDmlF* dml = rollkeep::LDmlF) {
        dml->LQyStateSet.close();
        dml->LQyStates.close();
    }
}

// Closing the queries here ties it to every result the dialog ends with, accepted or rejected.
void TLStateCfgF::done(int result) {
    FormClose();
    QDialog::done(result);
}
