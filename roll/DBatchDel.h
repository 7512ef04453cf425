// The batch delete "批量删除": rows of a table picked from one list into another and deleted together.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <functional>

class DataSet;
class QTreeWidget;

namespace Ui {
class TDBatchDelF;
}

// The batch delete "批量删除": rows of a table picked from one list into another and deleted together.
class TDBatchDelF : public FormBase<TDBatchDelF, QDialog, Ui::TDBatchDelF> {
    Q_OBJECT
public:
    explicit TDBatchDelF(QWidget* owner = nullptr);
    ~TDBatchDelF() override;

    // The first list holds at most this many rows.
    static constexpr int kListedRows = 3000;
    // Lists the rows of the caller's set (at most kListedRows): "[" + number + "]" + name, with the key.
    void LoadRecords(DataSet* rows, const QString& table, const QString& numberField, const QString& nameField,
                     const QString& keyField);
    // Loads the caller's rows again after a delete; set by the caller (else the deleted rows leave the set).
    std::function<void()> ReloadRows;
    // True once a delete has succeeded.
    bool Deleted = false;

    void MoveSelectedItems(QTreeWidget* from, QTreeWidget* to);

public slots:
    void SpeedButton1Click(); // ">" and ">>"
    void SpeedButton3Click(); // "<" and "<<"
    void Button2Click();      // delete the chosen rows

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCounts();

    DataSet* rows_ = nullptr;
    QString table_, numberField_, nameField_, keyField_;
};

extern TDBatchDelF* DBatchDelF;
