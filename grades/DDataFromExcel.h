// The score import "从Excel导入数据": map a worksheet's columns, trial-import rows, write them as scores.
#pragma once

#include "common/core/FormBase.h"
#include "grades/ExcelScores.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFileSystemModel;
class QMenu;

namespace grades {

namespace Ui {
class TDDataFromExcelF;
}

class TLDataInMsgF;

// Reads scores from a spreadsheet into an examination's score table: page 1 chooses the workbook and shows its
// first rows, page 2 maps sheet columns to fields, reads a range of rows into a staging table (a trial import,
// whole or nothing) and writes the staged rows into the saved score table by StudentNo.
class TDDataFromExcelF : public FormBase<TDDataFromExcelF, QDialog, Ui::TDDataFromExcelF> {
    Q_OBJECT
public:
    explicit TDDataFromExcelF(QWidget* owner = nullptr);
    ~TDDataFromExcelF() override;

    QString ExcelFile;
    QStringList ExamIDs;
    QStringList GradeTableNames;
    QString ImportTable;

    // Shows the workbooks of a folder in the file list.
    void ShowFolder(const QString& folder);
    // Chooses a workbook, as double-clicking it in the file list does.
    void ChooseFile(const QString& path);
    void NextClick();
    void ExamChange(int index);
    void MapClick();
    void TrialImport();
    void ImportClick();
    void ClearClick();
    void DeleteClick();
    void DeleteMappings(bool all);

    QList<ColumnMapping> Mappings() const;
    const QList<StagingRow>& StagingRows() const { return staging_; }
    TLDataInMsgF* LogWindow() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void ShowPreview(const SheetTexts& texts);
    void ShowStaging();
    void UpdateButtons();
    void StagingEdited(int row, int column);
    bool ReadSheet(SheetTexts* texts);

    int examId_ = -2;
    QString examName_;
    QList<StagingField> fields_;
    QStringList gridFields_; // the fields the staging grid shows, in its column order
    QList<StagingRow> staging_;
    QFileSystemModel* folders_ = nullptr;
    QString startFolder_; // the folder the tree opens on, kept in view while its ancestors are read; empty after
    bool scrolling_ = false;
    // Scrolls the tree to its current folder while that is still the folder it opened on.
    void ScrollToStartFolder();
    QMenu* mappingMenu_ = nullptr;
    QPointer<QObject> log_;
    bool filling_ = false;
};

extern TDDataFromExcelF* DDataFromExcelF;

} // namespace grades
