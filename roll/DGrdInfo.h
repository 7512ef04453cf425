// The grade dialog "年级属性": start date, length of schooling and number rules of a grade.
#pragma once

#include "roll/UnitPropertyDialog.h"

// The grade dialog "年级属性": start date, length of schooling and number rules of a grade, written to the grade
// and to every unit below it that has not graduated. A grade without rules of its own starts with the rules of
// its first class.
class TDGrdInfoF : public UnitPropertyDialog {
    Q_OBJECT
public:
    explicit TDGrdInfoF(QWidget* parent = nullptr);
    ~TDGrdInfoF() override;

protected:
    QList<NumberRule> initialRules(const QSqlDatabase& data) override;
    void writeProperties(const QSqlDatabase& data, const QDate& classStartDate, int lengthOfSchooling,
                         const QList<NumberRule>& rules) override;

private:
    WindowInstance<TDGrdInfoF> instance_;
};

extern TDGrdInfoF* DGrdInfoF;
