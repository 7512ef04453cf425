// Markkeep's statistics centre "数据统计中心": build, save, open, print and export its thirteen kinds.
#pragma once

#include "common/stats/TotalsFrame.h"

#include <QList>
#include <QString>

class QMenu;

// Markkeep's statistics centre: the frame with the thirteen kinds of statistic of the kind chooser, the student
// states they count (kept in the system database from one opening to the next) and the sort menus of the result
// tabs.
class TDTotalsF : public TTotalsFrame {
    Q_OBJECT
public:
    explicit TDTotalsF(QWidget* owner = nullptr);
    ~TDTotalsF() override;

    QString StudentStateText; // the chosen states as stored: ",id,id,"
    QString StudentStateList; // the same as the statistics put it into State IN (...): "id,id"

    // Runs the statistic of a kind (the chooser's order); -1 and kinds without a builder run nothing.
    void RunKind(int kind);
    static bool HasBuilder(int kind);

    // Takes a state set chosen in the kind chooser.
    void SetStudentStates(const QString& text);

    // The sort menus of the popup: one item per visible column of the current grid.
    void BuildSortMenus();
    void SingleSortItemClick(int column);
    void CombinedSortItemClick(int column);
    QMenu* singleSortMenu() const { return singleSort_; }
    QMenu* combinedSortMenu() const { return combinedSort_; }

protected:
    void NewTotal() override;
    void TabShown() override { BuildSortMenus(); }

private:
    // The field of the first visible grid column titled title; empty when there is none.
    QString fieldOfTitle(const QString& title) const;

    QMenu* singleSort_ = nullptr;
    QMenu* combinedSort_ = nullptr;
};

extern TDTotalsF* DTotalsF;

// The sort order after a click on a combined-sort column: the field appended to the order unless it is already
// in it.
QString CombinedSortFields(const QString& current, const QString& field);
