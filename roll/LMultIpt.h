#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class DataSetModel;
class QAction;
class QMenu;
class QTreeWidget;
class QTableView;
class QTreeWidgetItem;
class StudentGrid;

// What a batch-entry wizard fills: a list's rows and the grid that shows them, and how the list differs from the
// others.
struct BatchEntrySource {
    DataSet* rows = nullptr;
    QTableView* grid = nullptr;          // its columns are the ones offered, in the order shown
    const DataSetModel* model = nullptr; // the grid's model
    QStringList neverOffered;            // fields never offered, even when editable
    // The caption of a row's item in the lists.
    std::function<QString(int row)> caption;
    // The values offered for a column by the double-click menu; nothing: the column has no menu.
    std::function<std::optional<QStringList>(const QString& field, const QString& caption)> codeValues;
    // Writes the values into the rows with these IDs.
    std::function<void(const QList<qlonglong>& ids, const QVariantMap& values)> write;
    // After a move the item standing where the first moved one stood is selected.
    bool reselectAfterMove = false;
};

namespace Ui {
class TLMultIptF;
}

// The batch-entry wizard "批量录入向导": the chosen students of a list get the same values in the chosen columns,
// in the list's rows, as if typed there; the list's save writes them.
class TLMultIptF : public FormBase<TLMultIptF, QDialog, Ui::TLMultIptF> {
    Q_OBJECT
public:
    TLMultIptF(StudentGrid& students, QWidget* owner);
    ~TLMultIptF() override;

    // True once the values have been written.
    bool Executed = false;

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
    // A wizard over another list (the global names it only when global is true).
    TLMultIptF(const BatchEntrySource& source, QWidget* owner, bool global);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QTreeWidget* availableList() const;
    QTreeWidget* chosenList() const;

private:
    // A drop on a list, from the other one only.
    bool acceptsDrop(QObject* list, QObject* source) const;

    BatchEntrySource source_;
    DataSetModel* values_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPoint lastMouseUp_;
    bool mouseUpNew_ = false;
    QPoint menuPoint_;
};

extern TLMultIptF* LMultIptF;
