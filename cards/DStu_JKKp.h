// The health-card generation "生成学生健康卡": health cards of chosen students of a class, as a workbook.
#pragma once

#include "cards/CardStudentsDialog.h"
#include "common/core/FormBase.h"

namespace Ui {
class TDStu_JKKpF;
}

// "生成学生健康卡": the health cards of chosen students of one class, filled into a copy of the health-card
// template.
class TDStu_JKKpF : public FormBase<TDStu_JKKpF, CardStudentsDialog, Ui::TDStu_JKKpF> {
    Q_OBJECT
public:
    explicit TDStu_JKKpF(QWidget* parent = nullptr);
    ~TDStu_JKKpF() override;

    using FormBase::ui;

    // Fills the cards into target; true once the workbook is saved.
    bool GenerateHealthCards(const QString& target);

public slots:
    void Button1Click();
};

extern TDStu_JKKpF* DStu_JKKpF;
