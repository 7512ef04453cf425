// The class dialog "班级属性": start date, length of schooling and number rules of one class.
#pragma once

#include "roll/UnitPropertyDialog.h"

// The class dialog "班级属性": start date, length of schooling and number rules of one class.
class TLClsInfoF : public UnitPropertyDialog {
    Q_OBJECT
public:
    explicit TLClsInfoF(QWidget* parent = nullptr);
    ~TLClsInfoF() override;

public slots:
    void Button3Click() override;

protected:
    QList<NumberRule> initialRules(const QSqlDatabase& data) override;
    void writeProperties(const QSqlDatabase& data, const QDate& classStartDate, int lengthOfSchooling,
                         const QList<NumberRule>& rules) override;

private:
    WindowInstance<TLClsInfoF> instance_;
};

extern TLClsInfoF* LClsInfoF;
