// The export window: a progress bar while a grid is written into a workbook, then opened in a spreadsheet.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QTableView;
namespace Ui {
class TDDataToExcelF;
}

// Writes grids into a new workbook, one sheet per grid named after the grid's objectName: row 1 the column titles in
// the grid's column order (hidden columns too), then one row per row of the grid's model, every cell stored as
// text with the text number format. The models are read on the calling (UI) thread a slice at a time between its
// other events, and the workbook is written on a worker thread meanwhile; the call returns when the file is
// complete, and progress(rowsWritten) is called on the calling thread every few milliseconds until then and once at
// the end. False with *error when a grid has no open data or the workbook cannot be written (nothing is left at
// path then).
bool writeGridsToWorkbook(const QList<QTableView*>& grids, const QString& path,
                          const std::function<void(int rowsWritten)>& progress, QString* error);

// Rows of the grids' models, all fetched (a query model hands out its rows in portions).
int gridRowCount(const QList<QTableView*>& grids);

// Hands a workbook written into the run's private folder (keptPrivateFolder) to the desktop's spreadsheet program. A
// later start removes that folder, so when no program opens the workbook the clerk is told so and then offered to keep
// it where he chooses: the save choice starts in his home folder with the workbook's name, and the workbook is copied
// there through the shared writing functions. A cancel keeps nothing and says nothing more. True when it was opened.
bool openOrOfferToKeep(QWidget* parent, const QString& workbook);

// The export window: a progress bar while the grid is written into a new workbook in a private folder of the run
// (keptPrivateFolder), which is then opened with the desktop's spreadsheet program (openOrOfferToKeep). It closes
// itself when the export has ended, before any box that tells how it ended. The grid keeps its current row.
class TDDataToExcelF : public FormBase<TDDataToExcelF, QDialog, Ui::TDDataToExcelF> {
    Q_OBJECT
public:
    explicit TDDataToExcelF(QWidget* owner);
    ~TDDataToExcelF() override;

    QTableView* Grid = nullptr; // set by the caller before showing
    bool Done = false;          // the export has ended, successfully or not
    QString FileName;           // the workbook written by the last export

    // The export itself. False when it was refused or failed, or the workbook was not opened; the user has then been
    // told why.
    bool ExportGrids(const QList<QTableView*>& grids);

public slots:
    void FormCreate();
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QString newWorkbookPath(const QList<QTableView*>& grids) const;
    // Hides the window and gives the window a result box goes over: its owner, or itself when it has none.
    QWidget* resultBoxOwner();

    bool activated_ = false;
};

extern TDDataToExcelF* DDataToExcelF;

// The callers' sequence: asks whether to export, then shows the export window over the grid and frees it.
void ExportGridToExcel(QWidget* owner, QTableView* grid);
