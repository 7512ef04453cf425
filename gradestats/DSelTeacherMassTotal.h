// The senior teacher evaluation's settings "任课教师综合评比成绩统计设置": lines and weights.
#pragma once

#include "gradestats/SettingEdits.h"

// Settings of the senior teacher evaluation: the examination, the score lines, the archive-sending line and the
// weights of the five relative figures.
class TDSelTeacherMassTotalF : public TEvaluationSettingsDialog {
    Q_OBJECT
public:
    TDSelTeacherMassTotalF(const QSqlDatabase& data, const QString& sysConfigFile, QWidget* owner = nullptr);
    ~TDSelTeacherMassTotalF() override;
};

extern TDSelTeacherMassTotalF* DSelTeacherMassTotalF;
