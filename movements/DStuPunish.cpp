#include "movements/DStuPunish.h"

#include "movements/MovementRecords.h"

const AttributeDialogSpec& TDStuPunishF::Spec() {
    static const AttributeDialogSpec spec = conductDialogSpec("DStuPunishF", "处罚", "PunishDate",
                                                              "真的要对所选学生执行处罚吗？", movement::punishRecord());
    return spec;
}

TDStuPunishF::TDStuPunishF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Spec(), selection, parent) {}
