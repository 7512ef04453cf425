#include "movements/DStuPunish.h"

#include "movements/MovementRecords.h"

const AttributeDialogSpec& TDStuPunishF::Spec() {
    static const AttributeDialogSpec spec = [] {
        AttributeDialogSpec s;
        s.objectName = "DStuPunishF";
        s.caption = "学生处罚管理";
        s.word = "处罚";
        s.instruction = "设置好处罚属性，按确定对学生进行处罚。";
        s.studentsLabel = "处罚学生：";
        s.column1Title = "处罚属性";
        s.column2Title = "录入处罚属性值";
        s.rows = {{"处罚种类", "Kind"},
                  {"处罚单位", "ByUnit"},
                  {"处罚日期", "PunishDate", AttributeKind::Date},
                  {"备注", "Note"}};
        s.acceptEmpty = true;
        s.badDate = "你录入的日期型数据有误，请重新录入！";
        s.question = "真的要对所选学生执行处罚吗？";
        s.record = &movement::punishRecord();
        return s;
    }();
    return spec;
}

TDStuPunishF::TDStuPunishF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Spec(), selection, parent) {}
