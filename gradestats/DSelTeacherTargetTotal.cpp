/*
 * Builds the junior teacher evaluation's settings dialog: three score lines under CurMarkLine and
 * five weights under RightLayRatio. Unlike the senior dialog, it has no archive line, and finish()
 * follows both groups.
 */
#include "gradestats/DSelTeacherTargetTotal.h"

TDSelTeacherTargetTotalF* DSelTeacherTargetTotalF = nullptr;

using Rule = SettingEdits::Rule;

TDSelTeacherTargetTotalF::TDSelTeacherTargetTotalF(const QSqlDatabase& data, const QString& sysConfigFile,
                                                   QWidget* owner)
    : TEvaluationSettingsDialog(data, sysConfigFile, owner) {
    setObjectName("TDSelTeacherTargetTotalF");
    // The destructor clears this global only while it still points here, so an older dialog's
    // destruction never clears a newer one.
    DSelTeacherTargetTotalF = this;
    setWindowTitle(QStringLiteral("任课教师综合评比成绩统计设置"));
    addEditGroup(QStringLiteral("设置优、及、差分数线"),
                 {{"Edit1", "优生成绩线", "CurMarkLine", "ExcellenceLine", Rule::ExcellenceLine},
                  {"Edit2", "合格成绩线", "CurMarkLine", "eligibilityLine", Rule::PassLine},
                  {"Edit3", "差生成绩线", "CurMarkLine", "differenceLine", Rule::LowLine}});
    // Each weight is stored under RightLayRatio with its own key. The last takes Rule::LastWeight
    // and the others Rule::Weight.
    addEditGroup(QStringLiteral("设置权重分中各率所占权重分比值(如:21.6)"),
                 {{"Edit4", "巩 固 率", "RightLayRatio", "cementValue", Rule::Weight},
                  {"Edit5", "直 升 率", "RightLayRatio", "FrankValue", Rule::Weight},
                  {"Edit6", "优 生 率", "RightLayRatio", "ExcellenceValue", Rule::Weight},
                  {"Edit7", "合 格 率", "RightLayRatio", "eligibilityValue", Rule::Weight},
                  {"Edit8", "非后进率", "RightLayRatio", "differenceValue", Rule::LastWeight}});
    finish();
}

TDSelTeacherTargetTotalF::~TDSelTeacherTargetTotalF() {
    if (DSelTeacherTargetTotalF == this)
        DSelTeacherTargetTotalF = nullptr;
}
