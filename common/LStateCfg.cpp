/*
 * Shows each state setting with the student state it points to, and offers one context menu entry
 * per student state to change it. FormCreate fills two data sets from the shared data module's
 * queries: the states and the settings. Each list item keeps its setting's ID; SetActionState
 * finds the row by that ID, stores the chosen state's ID as StateID and writes the row back. The
 * global LStateCfgF names the open window while it lives, and every close path closes both module
 * queries.
 */
#include "common/LStateCfg.h"

#include "common/ClassTree.h"
#include "common/CommandGuard.h"
#include "common/FormImages.h"
#include "common/Hourglass.h"
#include "common/LDml.h"
#include "common/SharedRoutines.h"

#include "ui_LStateCfg.h"

#include <QMenu>

TLStateCfgF* LStateCfgF = nullptr;

TLStateCfgF::TLStateCfgF(QWidget* parent) : QDialog(parent), ui(new Ui::TLStateCfgF) {
    ui->setupUi(this);
    LStateCfgF = this;
    ui->ListView1->setColumnWidth(0, 200);
    ui->ListView1->setColumnWidth(1, 400);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(pos));
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TLStateCfgF::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TLStateCfgF::Button3Click);
    // FormCreate runs after the menu exists because it adds one action per state to it.
    FormCreate();
}

TLStateCfgF::~TLStateCfgF() {
    // The global is cleared only when it still names this window, so a newer window's pointer is
    // left untouched.
    if (LStateCfgF == this)
        LStateCfgF = nullptr;
    delete ui;
}

void TLStateCfgF::FormCreate() {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return;
    HourglassCursor hourglass;
    const QList<QIcon> images = StateConfigImageList();
    runGuarded(this, [&] {
        const QSqlDatabase data = dml->ADOConnTeacher();
        states_.fillFromQuery(data, dml->LQyStates.sql());
        stateSet_.fillFromQuery(data, dml->LQyStateSet.sql());
        for (int row = 0; row < stateSet_.rowCount(); ++row) {
            auto* item = new QTreeWidgetItem(ui->ListView1);
            item->setText(0, stateSet_.value(row, "NameCh").toString());
            setItemImage(item, images, 0);
            // The setting's StateID is looked up among the states' IDs; when nothing matches, the
            // warning text is shown in place of a state.
            const int state = states_.findRow({"ID"}, {stateSet_.value(row, "StateID")});
            item->setText(1, state >= 0 ? states_.value(state, "CodeValue").toString() : "未设置或错误的设置!");
            item->setIcon(1, imageAt(images, 1));
            item->setData(0, kItemDataRole, stateSet_.value(row, "ID"));
        }
        for (int row = 0; row < states_.rowCount(); ++row) {
            QAction* action = PopupMenu1->addAction(imageAt(images, 1), states_.value(row, "CodeValue").toString());
            // The state's ID rides on the action, and SetActionState writes it as the new StateID.
            action->setData(states_.value(row, "ID"));
            connect(action, &QAction::triggered, this, [this, action] { SetActionState(action); });
        }
    });
}

void TLStateCfgF::PopupMenu1Popup() {
    const bool selected = !ui->ListView1->selectedItems().isEmpty();
    // Every state entry is disabled while no setting is selected.
    for (QAction* action : PopupMenu1->actions())
        action->setEnabled(selected);
}

void TLStateCfgF::SetActionState(QAction* item) {
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (!item || selected.isEmpty())
        return;
    QTreeWidgetItem* action = selected.first();
    runGuarded(this, [&] {
        // The search starts from the first row. A setting that is no longer in the data set leaves
        // both the data and the caption unchanged.
        stateSet_.first();
        if (!stateSet_.locate("ID", action->data(0, kItemDataRole)))
            return;
        stateSet_.setFieldValue("StateID", item->data());
        applyOrCancel(stateSet_, rollkeep::LDmlF->ADOConnTeacher(), "XStateSet", "ID");
        // The caption changes only after applyOrCancel returns, so a write that throws leaves the
        // old state shown.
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

// Accept, reject and closing the window all pass through done, so FormClose runs on every way out.
void TLStateCfgF::done(int result) {
    FormClose();
    QDialog::done(result);
}
