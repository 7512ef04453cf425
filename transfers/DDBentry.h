// The transfer-in window "数据转入": merge a student transfer file, directly or through the check dialog.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class TDDBentryF;
}

// The transfer-in window: merges a transfer file directly, asking about each changed student, or hands it to the
// check dialog.
class TDDBentryF : public FormBase<TDDBentryF, QDialog, Ui::TDDBentryF> {
    Q_OBJECT
public:
    explicit TDDBentryF(QWidget* parent = nullptr);
    ~TDDBentryF() override;

    using FormBase::ui;

    bool IsTransferFile(const QString& file) const;
    // The chosen file's full path.
    QString FilePath;

public slots:
    void SpeedButton1Click();
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Button4Click();

private:
    QStringList localTables_;
};

extern TDDBentryF* DDBentryF;

// The check-mode import of the files, in order: each file that is a transfer file is shown in the check dialog.
// False when a file is not a transfer file (the import then stops there, after saying so).
bool RunImportJob(QWidget* owner, const QString& localDB, const QStringList& files, bool keepPhotos, bool cardData,
                  bool healthData);
