/*
 * Builds the reward dialog's setup once, on the first Setup call, and hands it with the selection
 * to AttributeGridDialog.
 */
#include "movements/DHortt.h"

#include "movements/MovementRecords.h"

const AttributeDialogSetup& TDHorttF::Setup() {
    static const AttributeDialogSetup setup =
        conductDialogSetup("DHorttF", "奖励", "HortationDate", "真的要执行奖励吗？", movement::hortationRecord());
    return setup;
}

TDHorttF::TDHorttF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Setup(), selection, parent) {}
