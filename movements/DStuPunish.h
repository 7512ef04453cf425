// The punishment dialog "学生处罚管理": one punishment record per chosen student.
#pragma once

#include "movements/AttributeGridDialog.h"

// The punishment dialog "学生处罚管理": one XPunish record per chosen student with the same kind, punishing unit,
// date and note.
class TDStuPunishF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDStuPunishF(const MovementSelection& selection, QWidget* parent = nullptr);

    static const AttributeDialogSetup& Setup();
};
