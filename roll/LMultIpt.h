#pragma once

#include "platform/DataSet.h"

#include <QDialog>
#include <QPoint>
#include <memory>

class DataSetModel;
class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class StudentGrid;

namespace Ui {
class TLMultIptF;
}

// The batch-entry wizard "批量录入向导": the chosen students of a list get the same values in the chosen columns,
// in the list's rows, as if typed there; the list's save writes them.
class TLMultIptF : public QDialog {
    Q_OBJECT
public:
    TLMultIptF(StudentGrid& students, QWidget* owner);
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
    StudentGrid& students_;
    DataSetModel* values_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPoint lastMouseUp_;
    bool mouseUpNew_ = false;
    QPoint menuPoint_;
};

extern TLMultIptF* LMultIptF;
