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

// The name a grid's export proposes: the title of the window that shows the grid (a character no file name takes made
// '_'; the grid's name when the window has no title) and today's date, "学生学籍管理-2026-12-15.xlsx".
QString proposedWorkbookName(const QTableView* grid);

// Where the clerk keeps the workbook of a grid's export: the save choice "保存Excel文件", starting in the folder he
// kept his last exported workbook in (his own, kept for his account alone in his settings, not in the install's shared
// ones) or else his home, with the name proposedWorkbookName gives; a name typed without a suffix gets ".xlsx". The
// name chosen comes back absolute and clean ("/home/a/只读/../成绩.xlsx" as "/home/a/成绩.xlsx"); empty when he
// cancels.
QString chooseExportWorkbook(QWidget* parent, const QTableView* grid);

// Hands a workbook the clerk keeps to the desktop's spreadsheet program (spreadsheet_program::open): every window that
// writes a workbook for the clerk opens it so. Where the desktop does not open it, which is known only once its opener
// has ended, the clerk is told where the workbook lies, in a box over owner (while it still exists).
void openExportedWorkbook(QWidget* owner, const QString& workbook);

// The export window: a progress bar while the grid is written into the workbook the clerk chose (FileName), which is
// then opened with the desktop's spreadsheet program (openExportedWorkbook). The workbook is built in a private folder
// of the run (keptPrivateFolder) and copied to its place under a temporary name beside it that takes the chosen name
// only when whole; nothing of it stays in the private folder. The window closes itself when the export has ended,
// before any box that tells how it ended. The grid keeps its current row.
class TDDataToExcelF : public FormBase<TDDataToExcelF, QDialog, Ui::TDDataToExcelF> {
    Q_OBJECT
public:
    explicit TDDataToExcelF(QWidget* owner);
    ~TDDataToExcelF() override;

    QTableView* Grid = nullptr; // set by the caller before showing
    bool Done = false;          // the export has ended, successfully or not
    // Where the workbook goes, chosen before showing (ExportGridToExcel); when empty, the export asks for it first
    // (chooseExportWorkbook) and keeps the answer here.
    QString FileName;

    // The export itself. False when it was refused, cancelled or failed (the clerk has then been told why, and where
    // it failed for want of rights, which rights; nothing for a cancel); true once the workbook lies whole at FileName,
    // its folder kept for the next save choice (chooseExportWorkbook), and has been handed to the desktop to open.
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

// The callers' sequence: asks whether to export, then where to keep the workbook (chooseExportWorkbook), then shows the
// export window over the grid and frees it.
void ExportGridToExcel(QWidget* owner, QTableView* grid);
