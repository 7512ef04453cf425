// The import "从外部数据库导入数据": entrants read from an Access, Paradox or dBase table into the admission list.
#pragma once

#include "common/core/FormBase.h"
#include "platform/LegacyTables.h"
#include "roll/AdmissionImport.h"
#include "roll/ImportTrialGrid.h"

#include <QDialog>

class QFileSystemModel;

namespace Ui {
class TDDBFromOtherDBF;
}

// "从外部数据库导入数据": entrants read from a table of another database (an Access database, a Paradox table or a
// FoxPro/dBase table) into the admission list, through the same mapping, trial table and import as the worksheet
// import.
class TDDBFromOtherDBF : public FormBase<TDDBFromOtherDBF, QDialog, Ui::TDDBFromOtherDBF> {
    Q_OBJECT
public:
    explicit TDDBFromOtherDBF(QWidget* owner = nullptr);
    ~TDDBFromOtherDBF() override;

    // 1 Access, 2 Paradox, 3 FoxPro.
    int SourceKind = 1;
    QString FileName;
    QString DatabaseName; // Access: the file; Paradox and FoxPro: its folder
    QString TableName;    // Access: the table; Paradox and FoxPro: the file

    // As a double-click in the file list does.
    void chooseFile(const QString& path);
    // As a click in the Access table list does.
    void openSource(const QString& table);
    const admission_import::TrialTable& trial() const { return trial_->table; }

public slots:
    void RadioButton1Click(int kind);
    void Button1Click(); // add a mapping
    void Button5Click(); // next or previous page
    void Button2Click(); // trial import
    void Button4Click(); // import

private:
    void mappingsChanged();
    void trialChanged(bool hasRows);
    void showSource();
    legacy_tables::Kind kind() const;

    QFileSystemModel* files_ = nullptr;
    QList<admission_import::Field> fields_;
    admission_import::MappingTable mappings_{admission_import::Source::Database};
    legacy_tables::Table source_;
    bool sourceOpen_ = false;
    ImportTrialGrid* trial_ = nullptr;
};

extern TDDBFromOtherDBF* DDBFromOtherDBF;
