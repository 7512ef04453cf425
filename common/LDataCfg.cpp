/*
 * A dialog with one stretching status panel that reads "准备。" and two tool buttons: one runs the
 * help command, the other closes the dialog.
 */
#include "common/LDataCfg.h"

#include "common/SharedRoutines.h"

#include "ui_LDataCfg.h"

#include <QLabel>

TLDataCfgF::TLDataCfgF(QWidget* parent) : QDialog(parent), ui(new Ui::TLDataCfgF) {
    ui->setupUi(this);
    auto* panel = new QLabel("准备。", ui->StatusBar1);
    panel->setObjectName("StatusPanel0");
    ui->StatusBar1->addWidget(panel, 1);
    connect(ui->ToolButton5, &QToolButton::clicked, this, &TLDataCfgF::ToolButton5Click);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TLDataCfgF::ToolButton7Click);
}

TLDataCfgF::~TLDataCfgF() {
    // The generated form is owned through a raw pointer and is freed only here.
    delete ui;
}

void TLDataCfgF::ToolButton5Click() {
    RunHelpCommand(this);
}

void TLDataCfgF::ToolButton7Click() {
    close();
}
