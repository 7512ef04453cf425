/*
 * Sets up the health-card window as a TCardWindow with one tab over XHealth and VHealth, working
 * on the shared rows CDS_JKGL. Unlike the student-card setup, it also asks before leaving, sets
 * sendPerTab off with its own send caption, and sets modifiedOnChangeOnly. Its batch entry hook
 * opens the health batch entry and its card workbook hook opens the health-card generation dialog,
 * each modally on the window.
 */
#include "cards/DStu_Health.h"

#include "cards/DJKGLPL.h"
#include "cards/DStu_JKKp.h"
#include "rollkeep/base/LDml.h"

TDStu_HealthF* DStu_HealthF = nullptr;

namespace {

CardWindowSetup healthSetup() {
    CardWindowSetup setup;
    setup.caption = QStringLiteral("学生健康卡管理");
    // Rows are measured per student and term, so name and number come first and the academic year
    // and term follow.
    setup.tabs = {{"健康情况",
                   "XHealth",
                   "VHealth",
                   {{"StuName", "姓名", true},
                    {"StudentNo", "学号", true},
                    {"AcademicYear", "学年", false, true},
                    {"Term", "学期", false, true},
                    {"SG_Stature", "身高(cm)", false, false, -1, true},
                    {"TZ_Avoirdupois", "体重(kg)", false, false, -1, true},
                    {"SL_Eye_Left", "视力(左)", false, false, -1, true},
                    {"SL_Eye_Right", "视力(右)", false, false, -1, true},
                    {"XW_Circumference", "胸围", false, false, -1, true},
                    {"FHL_Vital_capacity", "肺活量", false, false, -1, true},
                    {"LC_Age_Tooth", "龄齿", false, false, -1, true},
                    {"H_Note", "患病情况"}}}};
    setup.rows = &rollkeep::LDmlF->CDS_JKGL;
    setup.leaveQuestion = QStringLiteral("学生健康表数据已更改，您要保存当前数据吗？");
    setup.closeQuestion = QStringLiteral("学生健康卡数据已更改，您要保存数据吗？");
    setup.filterFile = QStringLiteral("Students_JKGL.Flt");
    setup.sendPerTab = false;
    setup.sendCaption = QStringLiteral("发送到健康情况");
    setup.modifiedOnChangeOnly = true;
    setup.batchEntry = [](TCardWindow* window) {
        TDJKGLPLF wizard(window);
        wizard.exec();
    };
    setup.cardWorkbook = [](TCardWindow* window) {
        TDStu_JKKpF cards(window);
        cards.exec();
    };
    return setup;
}

} // namespace

// healthSetup() runs before the TCardWindow base is built; instance_ is then given this window and
// the address of DStu_HealthF.
TDStu_HealthF::TDStu_HealthF(QWidget* parent) : TCardWindow(healthSetup(), parent), instance_(this, &DStu_HealthF) {
    setObjectName("DStu_HealthF");
}
