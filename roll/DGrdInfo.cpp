/*
 * Supplies the grade-specific parts of the unit property dialog: the number rules it starts with
 * and where the edited properties are written.
 */
#include "roll/DGrdInfo.h"

TDGrdInfoF* DGrdInfoF = nullptr;

TDGrdInfoF::TDGrdInfoF(QWidget* parent) : UnitPropertyDialog("DGrdInfoF", parent), instance_(this, &DGrdInfoF) {
    setTexts("年级属性", "设置年级内班级的开班日期、学制及班级规则属性。",
             "配置本年级学生学号的编码规则。在列表中单击右键，可以增加或删除编码规则。");
}

TDGrdInfoF::~TDGrdInfoF() = default;

// The grade's own rules come first; if it has none, the first shown child unit's rules are used,
// and with no children the list stays empty.
QList<NumberRule> TDGrdInfoF::initialRules(const QSqlDatabase& connection) {
    QList<NumberRule> rules = readNumberRules(connection, UnitID);
    if (rules.isEmpty()) {
        const QList<UnitRow> children = readShownChildren(connection, UnitCode);
        if (!children.isEmpty())
            rules = readNumberRules(connection, children.first().id);
    }
    return rules;
}

void TDGrdInfoF::writeProperties(const QSqlDatabase& connection, const QDate& classStartDate, int lengthOfSchooling,
                                 const QList<NumberRule>& rules) {
    writeGradeProperties(connection, UnitCode, classStartDate, lengthOfSchooling, rules);
}
