/*
 * Builds the senior teacher evaluation's settings dialog from two groups of labelled edits. The
 * first group holds the three score lines and the archive line under MassCurMarkLine, and the
 * second holds five weights under MassRightLayRatio. finish() is called only once both groups
 * exist.
 */
#include "gradestats/DSelTeacherMassTotal.h"

TDSelTeacherMassTotalF* DSelTeacherMassTotalF = nullptr;

using Rule = SettingEdits::Rule;

TDSelTeacherMassTotalF::TDSelTeacherMassTotalF(const QSqlDatabase& data, const QString& sysConfigFile, QWidget* owner)
    : TEvaluationSettingsDialog(data, sysConfigFile, owner) {
    setObjectName("TDSelTeacherMassTotalF");
    // The global points at the newest instance. The destructor clears it only while it still
    // points here, so destroying an older dialog leaves a newer one reachable.
    DSelTeacherMassTotalF = this;
    setWindowTitle(QStringLiteral("任课教师综合评比成绩统计设置"));
    // The file is written in this order: the three lines, the archive line, then the weights.
    addEditGroup(QStringLiteral("设置优、及、差分数线"),
                 {{"Edit1", "优生成绩线", "MassCurMarkLine", "ExcellenceLine", Rule::ExcellenceLine},
                  {"Edit2", "合格成绩线", "MassCurMarkLine", "eligibilityLine", Rule::PassLine},
                  {"Edit3", "差生成绩线", "MassCurMarkLine", "differenceLine", Rule::LowLine},
                  {"Edit9", "送档线分数", "MassCurMarkLine", "SendArchivesLine", Rule::ArchiveLine}});
    // MassRightLayRatio differs from the junior dialog's RightLayRatio section, so the two
    // evaluations keep separate weights. Only the fifth weight takes Rule::LastWeight.
    addEditGroup(QStringLiteral("设置权重分中各率所占权重分比值(如:21.6)"),
                 {{"Edit4", "巩 固 率", "MassRightLayRatio", "cementValue", Rule::Weight},
                  {"Edit5", "平 均 分", "MassRightLayRatio", "averageValue", Rule::Weight},
                  {"Edit6", "优 生 率", "MassRightLayRatio", "ExcellenceValue", Rule::Weight},
                  {"Edit7", "合 格 率", "MassRightLayRatio", "eligibilityValue", Rule::Weight},
                  {"Edit8", "有 效 分", "MassRightLayRatio", "availabilityValue", Rule::LastWeight}});
    finish();
}

TDSelTeacherMassTotalF::~TDSelTeacherMassTotalF() {
    if (DSelTeacherMassTotalF == this)
        DSelTeacherMassTotalF = nullptr;
}
