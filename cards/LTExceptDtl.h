// The movement statistic wizard "学生异动情况统计": units, then the date range.
#pragma once

#include "cards/TotalWizard.h"
#include "common/core/FormBase.h"

namespace Ui {
class TLTExceptDtlF;
}

// The movement statistic wizard "学生异动情况统计": units, then the date range.
class TLTExceptDtlF : public FormBase<TLTExceptDtlF, TotalWizard, Ui::TLTExceptDtlF> {
    Q_OBJECT
public:
    // The statistic runs in centre, which also owns the wizard.
    explicit TLTExceptDtlF(TTotalsFrame* centre);
    ~TLTExceptDtlF() override;

public slots:
    void ExecuteClick() override;
};
