// The age-section statistic wizard "学生年龄分段统计": units, student states and age sections.
#pragma once

#include "cards/TotalKinds.h"
#include "cards/TotalWizard.h"
#include "common/core/FormBase.h"

class QMenu;

namespace Ui {
class TLTAgeSectionF;
}

// The age-section statistic wizard "学生年龄分段统计": units, then the student states counted and the age
// sections. Each section is a list item with its bounds; no two items carry the same caption.
class TLTAgeSectionF : public FormBase<TLTAgeSectionF, TotalWizard, Ui::TLTAgeSectionF> {
    Q_OBJECT
public:
    // The statistic runs in centre, which also owns the wizard.
    explicit TLTAgeSectionF(TTotalsFrame* centre);
    ~TLTAgeSectionF() override;

    // The listed sections, in list order, and the IDs of the checked states.
    QList<AgeColumn> sections() const;
    QList<int> checkedStates() const;

public slots:
    void ExecuteClick() override;
    void AddRangeClick();  // "直接加入年龄段(&Z)": one section from the smaller to the larger number
    void AddPointsClick(); // "分点加入年龄段(&D)": one section per year
    void DeleteSelectedSections();
    void DeleteAllSections();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillStates();
    // Both numbers, the smaller first; false (and the message) when either is no whole number.
    bool readBounds(int* low, int* high);
    // Adds the section unless an item has its caption; false when one has.
    bool addSection(const TAgeSection& section, const QString& caption);
    void updateAddButtons();

    QMenu* PopupMenu2 = nullptr;
};
