#pragma once

#include "platform/DataSet.h"

#include <QDialog>
#include <QPoint>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DataSetModel;
class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QTableView;
class StudentGrid;

namespace Ui {
class TLMultIptF;
}

// What a batch entry works on: the rows of a grid (each with its ID), the grid as the user sees it, and where the
// pick list of a column's value comes from.
struct BatchEntryTarget {
    DataSet* rows = nullptr;
    QTableView* grid = nullptr;
    DataSetModel* model = nullptr;
    QString nameField = QStringLiteral("Name"); // shown after the student number in the lists
    // The items of the pick list of a column (its title and field), "-" standing for a separator; nothing when
    // the column offers no list.
    std::function<std::optional<QStringList>(const QString& title, const QString& field)> pickList;
};

// The batch-entry wizard "批量录入向导": the chosen rows of a list get the same values in the chosen columns, as if
// typed there; the list's save writes them.
class TLMultIptF : public QDialog {
    Q_OBJECT
public:
    // The roster's batch entry (LMultIptF names it while it lives).
    TLMultIptF(StudentGrid& students, QWidget* owner);
    TLMultIptF(const BatchEntryTarget& target, QWidget* owner);
    ~TLMultIptF() override;

    // The value table: FID, F1 the column's caption, F2 the value, F3 the field.
    DataSet ClientDataSet1;
    static const QString& SkipValue(); // "[此列不录入]"

    // Appends the selected items of one list to the other, in order, and removes them from the first.
    void MoveItems(QTreeWidget* from, QTreeWidget* to);

public slots:
    void SpeedButton1Click(); // ">" and ">>"
    void SpeedButton3Click(); // "<" and "<<"
    void Button2Click();      // next
    void Button3Click();      // cancel
    void Button6Click();      // execute
    void Button7Click();      // cancel
    void DBGrid1DblClick();
    void PickValue(QAction* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A drop on a list, from the other one only.
    bool acceptsDrop(QObject* list, QObject* source) const;

    std::unique_ptr<Ui::TLMultIptF> ui;
    BatchEntryTarget target_;
    DataSetModel* values_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPoint lastMouseUp_;
    bool mouseUpNew_ = false;
    QPoint menuPoint_;
};

extern TLMultIptF* LMultIptF;
