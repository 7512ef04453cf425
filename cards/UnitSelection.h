// Where the user chooses the units a statistic counts: the class tree, an add button and the chosen units.
#pragma once

#include "cards/TotalKinds.h"
#include "common/core/FormBase.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

class QMenu;
class QTreeWidget;

namespace Ui {
class UnitSelection;
}

// Where the user chooses the units a statistic counts (the unit dialog and the first page of every statistic
// wizard): the class tree with its current classes, an add button, and the list of chosen units. A unit is added
// by the button or by dragging its node from the tree onto the list; a unit already listed is refused.
class UnitSelection : public FormBase<UnitSelection, QWidget, Ui::UnitSelection> {
    Q_OBJECT
public:
    explicit UnitSelection(QWidget* parent = nullptr);
    ~UnitSelection() override;

    // Fills the class tree (current classes, no graduated ones) and expands its first node one level. Throws DbError.
    void load(const QSqlDatabase& data);

    // Adds the tree's selected node to the list, unless a listed unit has its code.
    void AddSelectedUnit();
    void deleteSelectedUnits();
    void deleteAllUnits();

    // The listed units, in list order.
    QList<TotalUnit> units() const;
    int count() const;

signals:
    // After every add or delete.
    void unitsChanged(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* PopupMenu1 = nullptr;
};
