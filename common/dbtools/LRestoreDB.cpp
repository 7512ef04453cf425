#include "common/dbtools/LRestoreDB.h"

#include "ui_LRestoreDB.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LDmlBase.h"
#include "common/core/LongWork.h"
#include "common/core/RunLeftovers.h"
#include "common/core/SharedRoutines.h"
#include "common/core/SoleDataUse.h"
#include "common/setup/DataBackup.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Leftovers.h"

#include <QTemporaryFile>

TLRestoreDBF* LRestoreDBF = nullptr;

namespace {
const char kRestoring[] = "正在恢复用户数据库，请稍候……";
}

TLRestoreDBF::TLRestoreDBF(QWidget* parent) : FormBase(this, &LRestoreDBF, parent) {
    if (TLDmlBase* dml = sharedDml())
        tables_ = data_backup::tableColumns(dml->ADOConnTeacher());
    connect(ui->Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->Button1->setEnabled(!text.isEmpty()); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TLRestoreDBF::SpeedButton1Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLRestoreDBF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TLRestoreDBF::Button3Click);
}

TLRestoreDBF::~TLRestoreDBF() = default;

bool TLRestoreDBF::IsDataDatabase(const QString& path) const {
    return data_backup::isDataDatabase(path, tables_, !data_backup::markkeepRules());
}

void TLRestoreDBF::SpeedButton1Click() {
    TLDmlBase* dml = sharedDml();
    const QString file =
        chooseOpenFile(this, QString(), dml ? dml->BackupDir : QString(), "Access Database Files(*.mdb)");
    if (!file.isEmpty())
        ui->Edit1->setText(file);
}

void TLRestoreDBF::Button1Click() {
    TLDmlBase* dml = sharedDml();
    if (!dml)
        return;
    // The install's own databases are never a file to restore from: not the data database itself, nor the system one.
    if (refuseDatabaseFile(this, ui->Edit1->text()))
        return;
    // Nothing else may have the data database open while its contents are replaced, nor open it until the restore
    // is done: another program would go on showing and saving the rows that are gone. Held until the connection is
    // open again, not while the outcome is shown.
    std::unique_ptr<database_use::SoleUse> sole = takeSoleDataUse(this, *dml, QStringLiteral("恢复"));
    if (!sole)
        return;
    // The chosen file is checked and restored from a copy of its own beside the data database, so that
    // nothing can change it between the check and the restore. The copy's name carries the run's mark: one that
    // a killed run left behind is removed at a later start.
    QTemporaryFile copy(leftovers::markedTemplate(dml->DataDir + kRestoreCopyPrefix));
    const bool created = copy.open();
    QString cause = created ? QStringLiteral("the file holds no data database of this system") : copy.errorString();
    copy.close();
    const QString chosen = ui->Edit1->text();
    const QString copied = copy.fileName();
    bool accepted = false;
    if (created) {
        HourglassCursor hourglass;
        runLongWork(this, QString::fromUtf8(kRestoring), [&](Progress&) {
            accepted = data_backup::copyDatabaseFile(chosen, copied, &cause) && IsDataDatabase(copied) &&
                       data_backup::useInstalledViews(copied, &cause);
        });
    }
    if (!accepted) {
        sole.reset();
        showFailure(this, "您所选择的数据库不是Quillmark数据库，不能恢复！", cause);
        return;
    }
    HourglassCursor hourglass;
    ui->Button1->setEnabled(false);
    const QString connection = dml->dataConnectionName();
    const QString database = dml->dataDatabasePath();
    dml->ADOConnTeacher().close();
    bool replaced = false;
    QString replaceError, reopenError;
    runLongWork(this, QString::fromUtf8(kRestoring),
                [&](Progress&) { replaced = data_backup::replaceDatabase(database, copied, &replaceError); });
    const bool reopened = db::reopenDatabase(connection, &reopenError);
    sole.reset();
    if (replaced && reopened)
        showInfo(this, "已成功恢复用户数据库！");
    else
        showFailure(this, "数据库恢复失败！请重试。", QStringList{replaceError, reopenError}.join(' ').trimmed());
    accept();
}

// Markkeep's backup and restore windows have a help button without an action.
void TLRestoreDBF::Button3Click() {
    if (!data_backup::markkeepRules())
        RunHelpCommand(this);
}
