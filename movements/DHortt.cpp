#include "movements/DHortt.h"

#include "movements/MovementRecords.h"

const AttributeDialogSpec& TDHorttF::Spec() {
    static const AttributeDialogSpec spec =
        conductDialogSpec("DHorttF", "奖励", "HortationDate", "真的要执行奖励吗？", movement::hortationRecord());
    return spec;
}

TDHorttF::TDHorttF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Spec(), selection, parent) {}
