// The batch-entry wizard "批量录入向导": choose rows of a list, then write one value per column into them.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class DataSetModel;
class QAction;
class QMenu;
class QTableView;
class QTreeWidget;

// One row of a batch-entry wizard's value table: what the user sees, the value typed or picked, and the key its
// target needs to write it.
struct BatchEntryValue {
    QString caption; // F1
    QString key;     // F3, not shown
    QString value;   // F2
};

// What a batch-entry wizard works on: a list's rows, what it offers and how the values are written.
struct BatchEntryTarget {
    DataSet* rows = nullptr; // the list; its controls are disabled while the wizard is open
    // The caption of a row's item in the student lists.
    std::function<QString(int row)> caption;
    // The value table's rows, in order (their values are not used).
    std::function<QList<BatchEntryValue>()> columns;
    // The values offered by the double-click menu of a row; nothing: the row has no menu.
    std::function<std::optional<QStringList>(const BatchEntryValue& row)> codeValues;
    // The message for values that cannot be written, or empty when all can.
    std::function<QString(const QList<BatchEntryValue>& values)> check;
    // Writes the values into the rows with these IDs (the rows' "ID" field).
    std::function<void(const QList<qlonglong>& ids, const QList<BatchEntryValue>& values)> write;
    // After a move the item standing where the first moved one stood is selected.
    bool reselectAfterMove = false;
};

// A batch-entry wizard over a grid's list: its shown, editable columns are offered (captions their titles, keys
// their fields), a date column takes dates and a number column whole numbers, and the values go to write by field.
struct BatchEntrySource {
    DataSet* rows = nullptr;
    QTableView* grid = nullptr;          // its columns are the ones offered, in the order shown
    const DataSetModel* model = nullptr; // the grid's model
    QStringList neverOffered;            // fields never offered, even when editable
    // The caption of a row's item in the lists.
    std::function<QString(int row)> caption;
    // The values offered for a column by the double-click menu; nothing: the column has no menu.
    std::function<std::optional<QStringList>(const QString& field, const QString& caption)> codeValues;
    // Writes the values (an empty one as null) into the rows with these IDs.
    std::function<void(const QList<qlonglong>& ids, const QVariantMap& values)> write;
    // After a move the item standing where the first moved one stood is selected.
    bool reselectAfterMove = false;
};
// The wizard's target over a grid's list.
BatchEntryTarget GridBatchTarget(const BatchEntrySource& source);

namespace Ui {
class BatchEntryWizard;
}

// The batch-entry wizard "批量录入向导": page 1 chooses rows of a list by moving them from the left list to the right
// one (buttons or drag and drop), page 2 takes one value per offered column ("[此列不录入]" leaves a column alone);
// executing checks the values, asks, and has the target write them into the chosen rows.
class BatchEntryWizard : public FormBase<BatchEntryWizard, QDialog, Ui::BatchEntryWizard> {
    Q_OBJECT
public:
    ~BatchEntryWizard() override;

    // True once the values have been written.
    bool Executed = false;

    // The value table: FID, F1 the caption, F2 the value, F3 the key.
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
    BatchEntryWizard(const BatchEntryTarget& target, QWidget* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QTreeWidget* availableList() const;
    QTreeWidget* chosenList() const;

private:
    // Students chosen or a value set, which a cancel drops.
    bool entriesMade() const;
    // A drop on a list, from the other one only.
    bool acceptsDrop(QObject* list, QObject* source) const;

    BatchEntryTarget target_;
    DataSetModel* values_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPoint lastMouseUp_;
    bool mouseUpNew_ = false;
    QPoint menuPoint_;
};
