/*
 * Transfer-in window: the user picks a transfer .mdb, then either merges it at once into the live
 * teacher connection (Button1) or passes it to RunImportJob (Button4), which shows the entry-check
 * dialog for each file. Both paths first refuse the install's own databases and then files that
 * transfers::isTransferFile does not recognise. The direct merge reports progress on Panel1, asks
 * its questions in message boxes and collects its notes in a TDProcessInfoF log shown at the end.
 * Almost every step dereferences the global rollkeep::LDmlF, so a Dml must exist while the window
 * is used.
 */
#include "transfers/DDBentry.h"

#include "common/core/CommandGuard.h"
#include "common/core/LongWork.h"
#include "common/dbtools/DProcessInfo.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "rollkeep/base/LDml.h"
#include "transfers/DDataBaseEntryCheck.h"
#include "transfers/TransferFile.h"
#include "transfers/TransferMerge.h"

#include "ui_DDBentry.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>

// Passed by address to FormBase in the constructor.
TDDBentryF* DDBentryF = nullptr;

namespace {

const char kNotTransferFile[] = "您所选择的数据库不是Quillmark数据库，不能恢复！";
const char kImportFailed[] = "数据转入失败！请重试。";

// Dereferences the global without a check; only the constructor tests it for null.
rollkeep::TLDmlF& dml() {
    return *rollkeep::LDmlF;
}

} // namespace

// The constructor checks for a Dml before reading DBOutDir and the local table names. The table
// names are read once here and reused by every IsTransferFile call. Edit1Change runs at the end,
// so Button1 starts disabled while Edit1 is empty.
TDDBentryF::TDDBentryF(QWidget* parent) : FormBase(this, &DDBentryF, parent) {
    setFixedSize(size());
    ui->Panel1->hide();
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, &TDDBentryF::SpeedButton1Click);
    connectGuarded(ui->Edit1, &QLineEdit::textChanged, this, &TDDBentryF::Edit1Change);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDDBentryF::Button1Click);
    connectGuarded(ui->Button2, &QPushButton::clicked, this, &TDDBentryF::Button2Click);
    connectGuarded(ui->Button4, &QPushButton::clicked, this, &TDDBentryF::Button4Click);
    if (rollkeep::LDmlF) {
        ui->Label2->setText(dml().DBOutDir);
        runGuarded(this, [this] { localTables_ = db::tableNames(dml().ADOConnTeacher()); });
    }
    Edit1Change();
}

TDDBentryF::~TDDBentryF() = default;

// Recognition needs the install's transfer password and the local table names gathered at
// construction.
bool TDDBentryF::IsTransferFile(const QString& file) const {
    return transfers::isTransferFile(file, transfers::transferPassword(dml().SystemDir), localTables_);
}

void TDDBentryF::SpeedButton1Click() {
    const QString file = chooseOpenFile(this, "打开", ui->Label2->text(), "Access Database Files (*.mdb)");
    // A cancelled dialog or a path that is not a file leaves FilePath and both fields as they
    // were.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    FilePath = file;
    ui->Label2->setText(QFileInfo(file).absolutePath() + '/');
    ui->Edit1->setText(QFileInfo(file).fileName());
}

void TDDBentryF::Edit1Change() {
    ui->Button1->setEnabled(!ui->Edit1->text().isEmpty());
}

// The install-database refusal comes before the transfer-file check, so the live databases get
// their own text. The log window is created before the merge so the lines the log hook adds can be
// read afterwards. Panel1 is hidden and the file closed on both success and failure.
void TDDBentryF::Button1Click() {
    const QString password = transfers::transferPassword(dml().SystemDir);
    if (refuseDatabaseFile(this, FilePath))
        return;
    if (!IsTransferFile(FilePath)) {
        showInfo(this, kNotTransferFile);
        return;
    }
    TDProcessInfoF log(this);
    ui->Panel1->show();
    ProtectedDatabase file;
    try {
        QString error;
        // An open failure is thrown with its error text, so it takes the same failure path as a
        // failing merge.
        if (!file.open("transfer-in-direct", FilePath, password, &error))
            throw DbError(error);
        transfers::MergeOptions options{ui->CheckBox1->isChecked(), ui->CheckBox2->isChecked(),
                                        ui->CheckBox3->isChecked()};
        transfers::TransferMerge merge(dml().ADOConnTeacher(), file.database(), options);
        transfers::MergeHooks hooks;
        // Returns true only when the user answers Yes.
        hooks.ask = [this](const QString& text) {
            return showMessageBox(this, "提示", text, MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
        hooks.log = [](const QString& text, int image) { AddProcessInfo(text, image); };
        hooks.progress = [this](const QString& name, int position, int count) {
            ui->Label4->setText("正在转入……【" + name + "】");
            ui->ProgressBar1->setMaximum(count);
            ui->ProgressBar1->setValue(position);
            // The merge runs here, between the questions it asks: keep the window painted.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        ui->Label4->setText("正在转入……");
        merge.mergeDirect(hooks);
    } catch (const std::exception& e) {
        file.close();
        ui->Panel1->hide();
        showFailure(this, kImportFailed, error_log::causeOf(e));
        return;
    }
    file.close();
    ui->Panel1->hide();
    // An empty log gets a plain message box; otherwise the log itself is shown, with the success
    // title and its Button1 made visible.
    if (log.lineTexts().isEmpty()) {
        showInfo(this, "已成功转入到用户数据库！");
    } else {
        log.setWindowTitle("已成功转入到用户数据库！");
        log.findChild<QPushButton*>("Button1")->setVisible(true);
        log.exec();
    }
    ui->Button2->setFocus();
}

void TDDBentryF::Button2Click() {
    close();
}

void TDDBentryF::Button4Click() {
    // Imports the single chosen file into the live data database, through the same checks and
    // check dialog as a multi-file job.
    RunImportJob(this, dml().dataDatabasePath(), {FilePath}, ui->CheckBox1->isChecked(), ui->CheckBox2->isChecked(),
                 ui->CheckBox3->isChecked());
}

bool RunImportJob(QWidget* owner, const QString& localDB, const QStringList& files, bool keepPhotos, bool cardData,
                  bool healthData) {
    // With no local database file the job does nothing and still reports success.
    if (!QFileInfo(localDB).isFile())
        return true;
    const QString password = transfers::transferPassword(dml().SystemDir);
    const QStringList localTables = db::tableNames(dml().ADOConnTeacher());
    bool ok = true;
    // The first refused or unrecognised file ends the job with false; files after it are not
    // looked at.
    for (const QString& file : files) {
        // The install's own databases are never a transfer file.
        if (refuseDatabaseFile(owner, file)) {
            ok = false;
            break;
        }
        bool recognised = false;
        // Recognition runs as long work under a progress message, and the result comes out through
        // the captured flag.
        runLongWork(owner, "检测数据库...",
                    [&](Progress&) { recognised = transfers::isTransferFile(file, password, localTables); });
        if (!recognised) {
            showInfo(owner, kNotTransferFile);
            ok = false;
            break;
        }
        ShowDataBaseEntryCheck(localDB, file, keepPhotos, cardData, healthData);
    }
    // Runs after the loop however it ended, freeing the check dialog that was kept across files.
    FreeDataBaseEntryCheck();
    return ok;
}
