// The student-card window "学籍卡片管理": edit the résumé, family, yearly remarks and attendance of students.
#pragma once

#include "cards/CardWindow.h"
#include "common/core/FormBase.h"

// The student-card data window "学籍卡片管理": résumé, family members, yearly remarks and attendance of the
// students, one tab per card table.
class TDKpglF : public TCardWindow {
    Q_OBJECT
public:
    explicit TDKpglF(QWidget* parent = nullptr);

private:
    WindowInstance<TDKpglF> instance_;
};

extern TDKpglF* DKpglF;
