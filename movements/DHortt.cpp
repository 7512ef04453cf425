#include "movements/DHortt.h"

#include "movements/MovementRecords.h"

const AttributeDialogSpec& TDHorttF::Spec() {
    static const AttributeDialogSpec spec = [] {
        AttributeDialogSpec s;
        s.objectName = "DHorttF";
        s.caption = "学生奖励管理";
        s.word = "奖励";
        s.instruction = "设置好奖励属性，按确定对学生进行奖励。";
        s.studentsLabel = "奖励学生：";
        s.column1Title = "奖励属性";
        s.column2Title = "录入奖励属性值";
        s.rows = {{"奖励种类", "Kind"},
                  {"奖励单位", "ByUnit"},
                  {"奖励日期", "HortationDate", AttributeKind::Date},
                  {"备注", "Note"}};
        s.acceptEmpty = true;
        s.badDate = "你录入的日期型数据有误，请重新录入！";
        s.question = "真的要执行奖励吗？";
        s.record = &movement::hortationRecord();
        return s;
    }();
    return spec;
}

TDHorttF::TDHorttF(const MovementSelection& selection, QWidget* parent)
    : AttributeGridDialog(Spec(), selection, parent) {}
