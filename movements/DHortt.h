// The reward dialog "学生奖励管理": one reward record per chosen student.
#pragma once

#include "movements/AttributeGridDialog.h"

// The reward dialog "学生奖励管理": one XHortation record per chosen student with the same kind, awarding unit,
// date and note.
class TDHorttF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDHorttF(const MovementSelection& selection, QWidget* parent = nullptr);

    static const AttributeDialogSetup& Setup();
};
