/*
 * Builds the punishment dialog from one setup, made on first use from the punish record, the
 * PunishDate column and a confirmation question, and shared by every instance.
 */
#include "movements/DStuPunish.h"

#include "movements/MovementRecords.h"

const AttributeDialogSetup& TDStuPunishF::Setup() {
    static const AttributeDialogSetup setup = conductDialogSetup(
        "DStuPunishF", "处罚", "PunishDate", "真的要对所选学生执行处罚吗？", movement::punishRecord());
    return setup;
}

TDStuPunishF::TDStuPunishF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Setup(), selection, parent) {}
