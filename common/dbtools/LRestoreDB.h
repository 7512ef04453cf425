// The restore window "数据恢复": checks a chosen backup file and puts it in place of the data database.
#pragma once

#include "common/core/FormBase.h"
#include "common/setup/DataBackup.h"

#include <QDialog>

namespace Ui {
class TLRestoreDBF;
}

// The restore window: checks that a file the user chooses is a data database of this system and puts its
// contents in place of the current data database.
class TLRestoreDBF : public FormBase<TLRestoreDBF, QDialog, Ui::TLRestoreDBF> {
    Q_OBJECT
public:
    explicit TLRestoreDBF(QWidget* parent = nullptr);
    ~TLRestoreDBF() override;

    // The restore check of a file against the current data database's tables.
    bool IsDataDatabase(const QString& path) const;

public slots:
    void SpeedButton1Click(); // choose the file
    void Button1Click();      // restore
    void Button3Click();      // help

private:
    QList<data_backup::TableColumns> tables_; // the current data database's tables, read when the window is created
};

extern TLRestoreDBF* LRestoreDBF;
