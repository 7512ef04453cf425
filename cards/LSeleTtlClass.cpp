/*
 * Loads the units from the teacher connection when LDmlF exists, and enables Execute while at
 * least one unit is listed. Execute copies the listed units into two parallel lists and sets
 * Executed before accepting. Closing by any other route leaves Executed false.
 */
#include "cards/LSeleTtlClass.h"

#include "cards/UnitSelection.h"
#include "common/core/CommandGuard.h"
#include "rollkeep/base/LDml.h"

#include "ui_LSeleTtlClass.h"

TLSeleTtlClassF::TLSeleTtlClassF(QWidget* owner) : FormBase(this, nullptr, owner) {
    if (rollkeep::LDmlF)
        ui->UnitSelection1->load(rollkeep::LDmlF->ADOConnTeacher());
    ui->BitBtn1->setEnabled(false);
    connect(ui->UnitSelection1, &UnitSelection::unitsChanged, ui->BitBtn1,
            [this](int n) { ui->BitBtn1->setEnabled(n > 0); });
    connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TLSeleTtlClassF::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TLSeleTtlClassF::~TLSeleTtlClassF() = default;

UnitSelection* TLSeleTtlClassF::units() const {
    return ui->UnitSelection1;
}

void TLSeleTtlClassF::BitBtn1Click() {
    // Clearing first makes both lists mirror the units at the moment of Execute, so UnitCodes[i]
    // always pairs with UnitNames[i].
    UnitCodes.clear();
    UnitNames.clear();
    for (const TotalUnit& unit : ui->UnitSelection1->units()) {
        UnitCodes << unit.code;
        UnitNames << unit.name;
    }
    Executed = true;
    accept();
}
