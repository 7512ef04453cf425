// The import "从Excel导入数据": entrants read from a worksheet into the admission list.
#pragma once

#include "common/core/FormBase.h"
#include "roll/AdmissionImport.h"
#include "roll/ImportTrialGrid.h"

#include <QDialog>

class QFileSystemModel;

namespace Ui {
class TDDBFromExcelF;
}

// "从Excel导入数据": entrants read from a worksheet into the admission list. The user chooses a workbook (.xls or
// .xlsx), maps worksheet columns to the list's fields, reads a range of rows into an editable trial table, corrects
// and thins it, and imports it.
class TDDBFromExcelF : public FormBase<TDDBFromExcelF, QDialog, Ui::TDDBFromExcelF> {
    Q_OBJECT
public:
    explicit TDDBFromExcelF(QWidget* owner = nullptr);
    ~TDDBFromExcelF() override;

    // The chosen workbook (empty until one is chosen) and its file name without folder.
    QString FileName;
    QString ShortFileName;
    // Chooses a workbook as a double-click in the file list does.
    void chooseFile(const QString& path);
    const admission_import::TrialTable& trial() const { return trial_->table; }
    const admission_import::MappingTable& mappings() const { return mappings_; }

public slots:
    void Button3Click(); // next or previous page
    void Button1Click(); // add a mapping
    void Button2Click(); // trial import
    void Button6Click(); // delete the current trial row
    void Button5Click(); // empty the trial table
    void Button7Click(); // import

private:
    void ListView1SelectItem();
    void mappingsChanged();
    void trialChanged(bool hasRows);

    QFileSystemModel* files_ = nullptr;
    QList<admission_import::Field> fields_;
    admission_import::MappingTable mappings_{admission_import::Source::Worksheet};
    ImportTrialGrid* trial_ = nullptr;
};

extern TDDBFromExcelF* DDBFromExcelF;
