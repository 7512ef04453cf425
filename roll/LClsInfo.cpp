/*
 * Specialises the unit property dialog for classes: it supplies the dialog's texts and reads the
 * number rules of UnitID as the starting rules. It writes the start date, the length of schooling
 * and the rules back through writeClassProperties.
 */
#include "roll/LClsInfo.h"

#include "common/core/SharedRoutines.h"

TLClsInfoF* LClsInfoF = nullptr;

TLClsInfoF::TLClsInfoF(QWidget* parent) : UnitPropertyDialog("LClsInfoF", parent), instance_(this, &LClsInfoF) {
    setTexts("班级属性", "设置班级开班日期和学制属性。",
             "配置班级学生学号的编码规则。在列表中单击右键，可以增加或删除编码规则。");
}

TLClsInfoF::~TLClsInfoF() = default;

void TLClsInfoF::Button3Click() {
    RunHelpCommand(this);
}

QList<NumberRule> TLClsInfoF::initialRules(const QSqlDatabase& connection) {
    return readNumberRules(connection, UnitID);
}

void TLClsInfoF::writeProperties(const QSqlDatabase& connection, const QDate& classStartDate, int lengthOfSchooling,
                                 const QList<NumberRule>& rules) {
    writeClassProperties(connection, UnitID, classStartDate, lengthOfSchooling, rules);
}
