// The basic-data statistic wizard "学生基本情况数据统计": units, then the columns to group students by.
#pragma once

#include "cards/TotalWizard.h"
#include "common/core/FormBase.h"

class QMenu;
class QTreeWidget;
struct StudBaseField;

namespace Ui {
class TLTStudBaseF;
}

// The basic-data statistic wizard "学生基本情况数据统计": units, then the columns of the student table to group
// the students by.
class TLTStudBaseF : public FormBase<TLTStudBaseF, TotalWizard, Ui::TLTStudBaseF> {
    Q_OBJECT
public:
    // The statistic runs in centre, which also owns the wizard.
    explicit TLTStudBaseF(TTotalsFrame* centre);
    ~TLTStudBaseF() override;

    // The checked columns, in list order.
    QList<StudBaseField> checkedFields() const;

public slots:
    void ExecuteClick() override;
    void CheckAll();
    void InvertChecks();
    void UncheckAll();

private:
    void fillColumns();

    QMenu* PopupMenu2 = nullptr;
};
