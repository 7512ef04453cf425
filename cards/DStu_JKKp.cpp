/*
 * Generates the health cards of chosen students into a copy of the health-card template. The
 * constructor wires Button1 and hands the widgets to setUp, with Button1 as the only generate
 * button. A click passes the default name 健康卡 and GenerateHealthCards to generateInto, and the
 * generation runs health_cards::generate under runGeneration.
 */
#include "cards/DStu_JKKp.h"

#include "cards/HealthCards.h"
#include "common/core/CommandGuard.h"
#include "common/setup/CardTemplates.h"
#include "rollkeep/base/LDml.h"

#include "ui_DStu_JKKp.h"

TDStu_JKKpF* DStu_JKKpF = nullptr;

TDStu_JKKpF::TDStu_JKKpF(QWidget* parent) : FormBase(this, &DStu_JKKpF, parent) {
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDStu_JKKpF::Button1Click);
    setUp({ui->TreeView1,
           ui->ListView1,
           ui->ListView2,
           ui->Label2,
           ui->Label3,
           QStringLiteral("要生成健康卡的学生："),
           ui->SpeedButton1,
           ui->SpeedButton2,
           ui->SpeedButton3,
           ui->SpeedButton4,
           {ui->Button1},
           ui->Button2,
           ui->Gauge,
           ui->Label4,
           ui->Gauge1});
}

TDStu_JKKpF::~TDStu_JKKpF() = default;

void TDStu_JKKpF::Button1Click() {
    generateInto(QStringLiteral("健康卡"), [this](const QString& target) { return GenerateHealthCards(target); });
}

bool TDStu_JKKpF::GenerateHealthCards(const QString& target) {
    // The job adds ClassCaption to the template's job for the target; ClassCaption is read when
    // the generation runs.
    health_cards::Job job{jobFor(card_templates::healthCardFileName(), target), ClassCaption};
    return runGeneration(
        [&](const card_workbook::Progress& progress) {
            return health_cards::generate(rollkeep::LDmlF->ADOConnTeacher(), job, progress);
        },
        target);
}
