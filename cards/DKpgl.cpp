/*
 * Sets up the student-card window by filling a CardWindowSetup and handing it to TCardWindow. The
 * setup has four tabs, each a card table, its view and its columns, and the window works on the
 * data module's shared rows CDSetKpMg. The batch entry hook and the card workbook hook each open
 * their dialog modally on the window.
 */
#include "cards/DKpgl.h"

#include "cards/DKpglPL.h"
#include "cards/DStuKp.h"
#include "rollkeep/base/LDml.h"

TDKpglF* DKpglF = nullptr;

namespace {

CardWindowSetup cardSetup() {
    CardWindowSetup setup;
    setup.caption = QStringLiteral("学籍卡片管理");
    // Name and student number lead each of the first three tabs and follow the class column in the
    // attendance tab.
    const CardColumn name{"StuName", "姓名", true}, number{"StudentNo", "学号", true};
    setup.tabs = {
        {"个人简历",
         "XResume",
         "VResume",
         {name, number, {"DateFromTo", "何年何月至何年何月"}, {"InSchool", "在何校学习"}}},
        {"家庭成员",
         "XFamilial",
         "VFamilial",
         {name,
          number,
          {"Relation", "家庭成员关系", false, true},
          {"Name", "成员姓名"},
          {"Age", "年龄"},
          {"PoliticsInfo", "政治面貌", false, true},
          {"JobInfot", "工作单位、职务、地址"},
          {"Tel", "联系电话"}}},
        {"学年评语",
         "XRemark",
         "VRemark",
         {name,
          number,
          {"AcademicYear", "学年", false, true},
          {"Term", "学期", false, true},
          {"Remark", "评语"},
          {"RPAndDate", "奖惩及日期"},
          {"CaseWork", "担任何社会工作"},
          {"BanZhuRen", "班主任"}}},
        {"考勤统计",
         "XKaoQing",
         "VKaoQing",
         {{"GradeClass", "班级", true},
          name,
          number,
          {"AcademicYear", "学年", false, true},
          {"Term", "学期", false, true},
          {"RrivateAffairLeave", "事假(天)"},
          {"SickLeave", "病假(天)"},
          {"CutSchool", "旷课(次)"},
          {"BeLateFor", "迟到(次)"},
          {"LeaveEarly", "早退(次)"}},
         3},
    };
    setup.rows = &rollkeep::LDmlF->CDSetKpMg;
    setup.closeQuestion = QStringLiteral("数据已更改，您要保存数据吗？");
    setup.filterFile = QStringLiteral("StudtnesKPMLG.Flt");
    // The wizard lives on the stack, so exec() returns only once it is closed, and it is destroyed
    // right after.
    setup.batchEntry = [](TCardWindow* window) {
        TDKpglPLF wizard(window);
        wizard.exec();
    };
    setup.cardWorkbook = [](TCardWindow* window) {
        TDStuKpF cards(window);
        cards.exec();
    };
    return setup;
}

} // namespace

// cardSetup() runs before the TCardWindow base is built; instance_ is then given this window and
// the address of the global pointer DKpglF.
TDKpglF::TDKpglF(QWidget* parent) : TCardWindow(cardSetup(), parent), instance_(this, &DKpglF) {
    setObjectName("DKpglF");
}
