/*
 * Runs the backup window: the user picks a target file, and Button1Click copies the data database
 * to it as long work on a worker connection of its own. Button1 is enabled only while the target
 * field holds text, and it is disabled while a backup runs. On success the window reports this and
 * closes. A write refusal is shown as plain information; any other failure is shown with its error
 * text, and then Button1 is enabled again for another try.
 */
#include "common/dbtools/LBakDB.h"

#include "ui_LBakDB.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/LongWork.h"
#include "common/core/SharedRoutines.h"
#include "common/setup/DataBackup.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"

TLBakDBF* LBakDBF = nullptr;

namespace {
const char kBackingUp[] = "正在备份用户数据库，请稍候……";
}

TLBakDBF::TLBakDBF(QWidget* parent) : FormBase(this, &LBakDBF, parent) {
    connect(ui->Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->Button1->setEnabled(!text.isEmpty()); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TLBakDBF::SpeedButton1Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLBakDBF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TLBakDBF::Button3Click);
}

TLBakDBF::~TLBakDBF() = default;

void TLBakDBF::SpeedButton1Click() {
    TLDmlBase* dml = sharedDml();
    const QString file = chooseSaveFileIn(this, QString(), dml ? dml->BackupDir : QString(), QString(),
                                          "Access Database Files(*.mdb)", "mdb");
    if (!file.isEmpty())
        ui->Edit1->setText(file);
}

void TLBakDBF::Button1Click() {
    ui->Button1->setEnabled(false);
    bool ok = false;
    // This stays as the failure cause when there is no data module, so the failure message still
    // carries a reason.
    QString error = QStringLiteral("no data module");
    QString refusal;
    if (TLDmlBase* dml = sharedDml()) {
        HourglassCursor hourglass;
        const QString source = dml->dataDatabasePath();
        const QString target = ui->Edit1->text();
        const bool replaceExisting = !data_backup::markkeepRules();
        try {
            // The copy is read on a connection of the worker's own: a snapshot of what is committed.
            // A target the programs may not write is refused before the copy is made.
            runLongWork(this, QString::fromUtf8(kBackingUp), [&](Progress&) {
                WorkerConnection connection(source);
                ok = data_backup::backupDatabase(connection.database(), target, &error, replaceExisting);
            });
        } catch (const data_files::RefusedWrite& refused) {
            refusal = refused.text();
        }
    }
    if (ok) {
        showInfo(this, "已成功备份用户数据库！");
        accept();
        return;
    }
    // An empty refusal means no RefusedWrite was caught, so the failure shows the error that
    // backupDatabase set or the default text.
    if (refusal.isEmpty())
        showFailure(this, "备份失败！请重试。", error);
    else
        showInfo(this, refusal);
    // Button1 is enabled again only on failure, because success has already closed the window.
    ui->Button1->setEnabled(true);
}

// Markkeep's backup and restore windows have a help button without an action.
void TLBakDBF::Button3Click() {
    if (!data_backup::markkeepRules())
        RunHelpCommand(this);
}
