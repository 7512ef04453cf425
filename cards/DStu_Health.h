// The health-card window "学生健康卡管理": edit the measurements of the students, one row per student and term.
#pragma once

#include "cards/CardWindow.h"
#include "common/core/FormBase.h"

// The health-card data window "学生健康卡管理": the measurements of the students, one row per student and term.
class TDStu_HealthF : public TCardWindow {
    Q_OBJECT
public:
    explicit TDStu_HealthF(QWidget* parent = nullptr);

private:
    WindowInstance<TDStu_HealthF> instance_;
};

extern TDStu_HealthF* DStu_HealthF;
