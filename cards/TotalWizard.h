// What the three statistic wizards share: the unit page and the statistic's own settings page.
#pragma once

#include "common/stats/TotalsFrame.h"

#include <QDialog>

class QStackedWidget;
class UnitSelection;

// What the three statistic wizards share. Page 1 ("TabSheet1") is the unit selection with "下一步&>>", enabled
// while units are listed, and "取消(&C)"; page 2 ("TabSheet2") the statistic's own settings with "<&<上一步",
// "执行(&E)" and "取消(&C)". The pages and buttons are found by their names in the wizard's own layout.
class TotalWizard : public QDialog {
    Q_OBJECT
public:
    // The wizard's statistic runs in centre, which also owns the wizard.
    explicit TotalWizard(TTotalsFrame* centre) : QDialog(centre), centre_(centre) {}

    UnitSelection* units() const { return units_; }
    // 0 or 1.
    int currentPage() const;

public slots:
    void NextClick();
    void BackClick();
    virtual void ExecuteClick() = 0;

protected:
    // Call after setupUi: wires pages and buttons and loads the class tree.
    void setupWizard();
    // Runs the statistic in the statistics centre; the wizard closes once its tab is made and stays open when the
    // statistic failed.
    void runTotal(const QString& captionBase, const TTotalsFrame::TotalBuild& build);

private:
    TTotalsFrame* centre_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    UnitSelection* units_ = nullptr;
};
