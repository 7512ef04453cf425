// The admission list "学生入学管理": add, change, delete, filter, import and export the school's entrants.
#pragma once

#include "common/core/FormBase.h"
#include "common/filter/LFilter.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

class DataSetModel;
class QMenu;
class QTableView;

namespace Ui {
class TDToSchlF;
}

// The admission list "学生入学管理": every row of XToSchool in a fixed grid; adding, changing and deleting
// entrants write to the table at once; batch delete, batch entry, filtering and export to Excel.
class TDToSchlF : public FormBase<TDToSchlF, QDialog, Ui::TDToSchlF> {
    Q_OBJECT
public:
    explicit TDToSchlF(QWidget* owner = nullptr);
    ~TDToSchlF() override;

    // The list's own select; a filter is added to it, never to a filtered one.
    static const QString& BaseSQL(); // "Select * From XToSchool"
    // The grid's fields in column order.
    QStringList FieldNames;
    // True while the entry form adds entrants, false while it changes the current one.
    bool IsNewRecord = false;
    // The rows shown (the base select, or narrowed by a filter).
    DataSet Rows;
    DataSetModel* Model = nullptr;
    QTableView* DBGrid1() const;
    QMenu* PopupMenu1 = nullptr;

    // Loads the rows again with the current filter (or none).
    void reload();
    // The current row of the grid, or -1.
    int currentRow() const;

public slots:
    void ToolButton1Click();  // add
    void ToolButton3Click();  // change
    void ToolButton4Click();  // delete
    void ToolButton15Click(); // batch delete
    void ToolButton16Click(); // batch entry
    void ToolButton5Click();  // filter
    void ToolButton9Click();  // remove the filter
    void ToolButton14Click(); // export to Excel
    void ToolButton11Click(); // import from Excel
    void ToolButton12Click(); // import from other databases
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSqlDatabase data() const;
    void openEntryForm(bool adding);

    std::optional<FilterCondition> filter_;
};

extern TDToSchlF* DToSchlF;
