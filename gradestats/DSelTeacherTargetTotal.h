// The junior teacher evaluation's settings "任课教师综合评比成绩统计设置": lines and weights.
#pragma once

#include "gradestats/SettingEdits.h"

// Settings of the junior teacher evaluation: the examination, the three score lines and the weights of the five
// rates.
class TDSelTeacherTargetTotalF : public TEvaluationSettingsDialog {
    Q_OBJECT
public:
    TDSelTeacherTargetTotalF(const QSqlDatabase& data, const QString& sysConfigFile, QWidget* owner = nullptr);
    ~TDSelTeacherTargetTotalF() override;
};

extern TDSelTeacherTargetTotalF* DSelTeacherTargetTotalF;
