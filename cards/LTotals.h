// Rollkeep's statistics centre "数据统计中心": build, save, open, print and export its seven kinds of statistic.
#pragma once

#include "cards/TotalKinds.h"
#include "common/stats/TotalsFrame.h"

// Rollkeep's statistics centre: the frame with the seven kinds of statistic of the kind chooser. The statistic
// wizards it opens run their statistic in it.
class TLTotalsF : public TTotalsFrame {
    Q_OBJECT
public:
    explicit TLTotalsF(QWidget* owner = nullptr);
    ~TLTotalsF() override;

    // Runs the statistic of a kind (the chooser's order); -1 and unknown kinds run nothing.
    void RunKind(int kind);

    // The statistics of the kinds. Those without a wizard of their own ask for the units in the unit dialog first.
    void RunStudBaseTotal();
    void BuildStateTotal();
    void RunAgeSectionTotal();
    void RunExceptDtlTotal();
    void BuildRatioTotal();
    void BuildHortationTotal();
    void BuildPunishTotal();

protected:
    void NewTotal() override;

private:
    // The unit dialog with the statistic's name as caption; false when the user did not execute it.
    bool chooseUnits(const QString& title, QList<TotalUnit>* units);
    void buildCategoryTotal(const CategoryTotal& kind);
    template <class Wizard> void runWizard();
};

extern TLTotalsF* LTotalsF;
