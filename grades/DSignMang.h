// The sign-up centre "招生报名管理": edit the sign-up data of a register's students, unit by unit.
#pragma once

#include "common/core/FormBase.h"
#include "common/filter/LFilter.h"
#include "grades/ExamProgress.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>

class DataSet;
class DataSetModel;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidgetItem;

namespace grades {

namespace Ui {
class TDSignMangF;
}

class ScoreGrid;

// The sign-up centre: the open register's students unit by unit in a class tree, their sign-up data edited in a
// grid that writes each row to ZSignTable, with the register commands on the toolbar.
class TDSignMangF : public FormBase<TDSignMangF, QDialog, Ui::TDSignMangF>, public CentreStatusBar {
    Q_OBJECT
public:
    explicit TDSignMangF(QWidget* parent = nullptr);
    ~TDSignMangF() override;

    int CurrentSignID = -2; // the open register (-2 none)
    QString SignName;
    QString TableName = QStringLiteral("ZSignTable");
    int EnterMode = 0; // 0 right, 1 down
    bool TreeLoading = true;

    // The commands that need an open register.
    void EnableRegisterCommands(bool enabled);
    void OpenSignClick();
    void NewSignClick();
    void OpenRegister(int signId);
    // The grid takes entries only when "修改数据" is down and there are rows; the status line counts them.
    void UpdateGridState();
    bool GridEditable() const;
    // Takes the text typed into a cell: GradNumber must be a whole number, a date one that typedDate reads (stored
    // yyyy-MM-dd; the day the cell shows, typed in any form, changes nothing). A refused text leaves the cell as it
    // was and the row's other changes pending; a message says why once the event in hand is over, since the check
    // runs inside the cell editor's commit. Empty stores no value. False when the text was refused.
    bool CheckFieldText(int row, const QString& field, const QString& text);
    // Sets the current cell's field to value and writes the row.
    void PickValueClick(const QString& value);
    // Offers the current cell's list (the one a double click offers) under the cell, as Alt+Down, Alt+Up or F4 in
    // its open editor does; false when the cell has none.
    bool OpenPickList();
    void DeleteStudentClick();
    void FilterClick();
    void CancelFilterClick();
    void PrintClick();
    void ExportClick();
    void SetExamNameClick();
    // The exam-number wizard over the open register; the rows are read again when numbers were generated.
    void ExamNumbersClick();
    // The batch entry over the rows the grid shows; the rows are read again when values were written.
    void BatchEntryClick();
    void HelpClick();
    // Reads the rows of the selected unit again with the same statement (after numbers were written elsewhere).
    void ReloadRows();
    // Writes the current row's changes to ZSignTable, a value left in a cell's editor among them; false (nothing
    // written) when that value's check refuses it.
    bool PostCurrentRow();

    // What the sign-up dialogs use.
    DataSet* SignRows() const { return set_; }
    DataSetModel* GridModel() const { return model_; }
    ScoreGrid* Grid() const;
    QMenu* PickMenu() const { return pickMenu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCommands();
    // The row posted as the window ends (closeEvent, reject); false when the window is to stay.
    bool PostBeforeEnding();
    void SetupGrid();
    void TreeChange(QTreeWidgetItem* node);
    void LoadRows(bool sorted);
    void WriteRow();
    void GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void GridDblClick();
    // The current cell's list: the column's, or for a wish the code values of the row's kind of school; empty when
    // the cell has none or the grid takes no entries.
    QStringList PickValues() const;
    // Offers the values at the point on the screen, each a pick for the current cell.
    void ShowPickMenu(const QStringList& values, const QPoint& where);
    void EditToggleClick(bool down);
    void SetCommand(const char* name, bool enabled);

    DataSet* set_ = nullptr;
    DataSetModel* model_ = nullptr;
    QMenu* pickMenu_ = nullptr;
    QAction* editToggle_ = nullptr;
    QList<QAction*> registerCommands_;
    QString unitCode_;
    QString nodeText_;
    FilterCondition filter_;
    QPoint lastRelease_;  // where the mouse was last released over the grid, on the screen
    bool opened_ = false; // rows were loaded
    bool activated_ = false;
};

extern TDSignMangF* DSignMangF;

} // namespace grades
