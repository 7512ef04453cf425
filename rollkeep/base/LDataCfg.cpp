#include "rollkeep/base/LDataCfg.h"

#include "common/core/SharedRoutines.h"

#include "ui_LDataCfg.h"

#include <QLabel>

TLDataCfgF* LDataCfgF = nullptr;

TLDataCfgF::TLDataCfgF(QWidget* parent) : FormBase(this, &LDataCfgF, parent) {
    // The tool buttons without an action (and the separator after them) take no room on the tool bar.
    const QList<QWidget*> inert{ui->ToolButton1, ui->ToolButton2, ui->ToolButton3, ui->ToolButton4};
    for (QWidget* w : inert)
        w->hide();
    auto* panel = new QLabel("准备。", ui->StatusBar1);
    panel->setObjectName("StatusPanel0");
    ui->StatusBar1->addWidget(panel, 1);
    connect(ui->ToolButton5, &QToolButton::clicked, this, &TLDataCfgF::ToolButton5Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TLDataCfgF::ToolButton7Click);
}

TLDataCfgF::~TLDataCfgF() = default;

void TLDataCfgF::ToolButton5Click() {
    RunHelpCommand(this);
}

void TLDataCfgF::ToolButton7Click() {
    close();
}
