#pragma once

#include "cards/TotalWizard.h"

#include <memory>

namespace Ui {
class TLTExceptDtlF;
}

// The movement statistic wizard "学生异动情况统计": units, then the date range.
class TLTExceptDtlF : public TotalWizard {
    Q_OBJECT
public:
    explicit TLTExceptDtlF(QWidget* owner = nullptr);
    ~TLTExceptDtlF() override;

public slots:
    void ExecuteClick() override;

private:
    std::unique_ptr<Ui::TLTExceptDtlF> ui;
};
