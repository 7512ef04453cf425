#include "common/core/LDmlBase.h"

#include "common/core/CommandGuard.h"
#include "common/core/InstallAccess.h"
#include "platform/DataFiles.h"
#include "platform/DatabaseUse.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/OwnFiles.h"
#include "platform/SideFiles.h"
#include "platform/Skin.h"
#include "platform/WriteTurn.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>
#include <optional>

namespace {
TLDmlBase* g_shared = nullptr;
QAtomicInt g_instances;

// Sets the OnLine flag of the user whose name matches regardless of letter case; no such user, no change.
void writeOnlineFlag(const TLDmlBase& dml, const QString& userName, int online) {
    const int id = dml.findUserId(userName);
    if (id >= 0)
        db::run(dml.ADOConnSys(), "UPDATE LUsers SET OnLine=:online WHERE UserID=:id",
                {{"online", online}, {"id", id}});
}

// The first of files at whose name no file of the programs' own stands (own_files: a link, a pipe, another name of a
// database's file), which is not opened, and why; false when there is none.
bool firstRefusedFile(const QStringList& files, QString* file, QString* cause) {
    for (const QString& candidate : files) {
        const own_files::Contents read = own_files::read(candidate);
        if (read.found != own_files::Found::NotOwn)
            continue;
        *file = candidate;
        *cause = read.why;
        return true;
    }
    return false;
}

} // namespace

TLDmlBase* sharedDml() {
    return g_shared;
}
void setSharedDml(TLDmlBase* dml) {
    g_shared = dml;
}

bool databaseInfoComplete(const IniFile& dbInfo) {
    return !dbInfo.readString("Database Info", "Server Name").isEmpty() &&
           !dbInfo.readString("Database Info", "Database Name").isEmpty();
}

QString installFolder(const QString& appDir) {
    QString folder = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

TLDmlBase::TLDmlBase(const QString& appDir, QObject* parent) : QObject(parent) {
    AppDir = installFolder(appDir);
    int n = g_instances.fetchAndAddRelaxed(1);
    sysConn_ = QString("ADOConnSys#%1").arg(n);
    dataConn_ = QString("ADOConnTeacher#%1").arg(n);
    qyUsers = DbQuery(sysConn_, "Select * From LUsers");
    ADOQyTemp = DbQuery(dataConn_);
    ADOQyCodes = DbQuery(dataConn_, "Select * \nFrom XCodeData\nwhere CodeTypeName =:ACodeTypeName and \n"
                                    "      CodeValue <> '#Keep Kind#'");
    ADOQyCodeKind = DbQuery(dataConn_, "Select * from XCodeData\nwhere CodeValue='#Keep Kind#'\norder by CodeKind");
    SeSkinEngine1 = new SkinEngine;
    if (!g_shared)
        g_shared = this;
}

TLDmlBase::~TLDmlBase() {
    DataModuleDestroy();
    delete SeSkinEngine1;
    if (g_shared == this)
        g_shared = nullptr;
}

QSqlDatabase TLDmlBase::ADOConnSys() const {
    return QSqlDatabase::database(sysConn_, false);
}
QSqlDatabase TLDmlBase::ADOConnTeacher() const {
    return QSqlDatabase::database(dataConn_, false);
}

void TLDmlBase::fillFolders() {
    SystemDir = AppDir + "System/";
    DataDir = AppDir + "Datas/";
    TempDir = AppDir + "Temp/";
    ImageDir = AppDir + "Image/";
    TotalsDir = AppDir + totalsFolderName() + '/';
    BackupDir = AppDir + "DataBakup/";
    DBOutDir = AppDir + "DBOut/";
    ReportsDir = AppDir + "Reports/";
}

QStringList TLDmlBase::databaseFiles() const {
    QStringList files;
    for (const QString& database : {SystemDir + "QKSystem.mdb", dataDatabasePath()}) {
        files << database;
        for (const QString& suffix : db::writeSideSuffixes())
            files << database + suffix;
        files << database_use::lockFileOf(database);
    }
    return files;
}

QStringList TLDmlBase::settingsFiles() const {
    QStringList files;
    for (const char* name : {"System.Ini", "SysConfig.Ini"})
        files << SystemDir + name;
    return files;
}

bool TLDmlBase::openConnections(QString* error) {
    // A file this account cannot open is named as such, not taken for an empty one or a broken database.
    const QString dbInfo = SystemDir + "DBInfo.Ini";
    *error = install_access::accessProblem(dbInfo, false);
    // A link or no plain file in its place is not read (own_files), and is named as such, not taken for an empty file.
    const own_files::Contents info = own_files::read(dbInfo);
    if (error->isEmpty() && info.found == own_files::Found::NotOwn)
        *error = info.why;
    if (!error->isEmpty()) {
        inaccessibleFile_ = dbInfo;
        return false;
    }
    if (!databaseInfoComplete(IniFile(dbInfo))) {
        *error = "incomplete " + dbInfo;
        return false;
    }
    if (install_access::firstInaccessible(databaseFiles(), &inaccessibleFile_, error))
        return false;
    if (!db::openDatabase(sysConn_, SystemDir + "QKSystem.mdb", error).isOpen())
        return false;
    // A restore or a data clear in another program holds the data database to itself for a while: the start waits
    // for it, saying so, and gives up when it does not end.
    dataUse_ = std::make_unique<database_use::Mark>(dataDatabasePath(), [this] { showWaitNotice(kUseWaitNotice); });
    notice_.reset();
    if (dataUse_->timedOut()) {
        *error = dataUse_->error();
        return false;
    }
    // Without its mark a restore or a data clear elsewhere would replace the rows under this program.
    if (!dataUse_->isHeld()) {
        inaccessibleFile_ = database_use::lockFileOf(dataDatabasePath());
        *error = "the data database cannot be marked: " + dataUse_->error();
        return false;
    }
    return db::openDatabase(dataConn_, dataDatabasePath(), error).isOpen();
}

bool TLDmlBase::DataModuleCreate() {
    fillFolders();
    // The install's databases, whose files only SQLite and the lock units open: file choices and readers refuse them.
    data_files::setInstallDatabases(SystemDir + "QKSystem.mdb", dataDatabasePath());
    data_files::setLaidOutFiles(laidOutFiles());
    QString chm = AppDir + programName() + ".chm";
    helpFile_ = QFileInfo::exists(chm) ? chm : QString();
    SeSkinEngine1->setSkinFile(AppDir + "Skins/xp_blue.mskn");
    QString error;
    inaccessibleFile_.clear();
    if (!openConnections(&error)) {
        const QString text = dataUse_ && dataUse_->timedOut() ? QString::fromUtf8(kDataInUseError)
                             : inaccessibleFile_.isEmpty()    ? QString::fromUtf8(kConnectError)
                                                           : install_access::cannotOpenText(inaccessibleFile_, AppDir);
        return abandonCreate(text, error);
    }
    created_ = true;
    // The settings are a convenience: a clerk whose program finds no file of its own at their name (a link, a pipe,
    // which are never opened: read as empty, and replaced by the next save), or whose account cannot read or save
    // them, is told which and who mends it, and the start goes on.
    QString settings;
    if (firstRefusedFile(settingsFiles(), &settings, &error) ||
        install_access::firstInaccessible(settingsFiles(), &settings, &error))
        showError(nullptr, install_access::cannotOpenText(settings, AppDir), error);
    // The schema work is not caught by a command of its own: an error reaches the standard error box and the
    // program goes on to the login. Only another start's upgrade that does not end ends this start, for the schema
    // would change under it.
    std::optional<QString> upgradeWaitedOut;
    runGuarded(nullptr, [this, &upgradeWaitedOut] {
        try {
            afterConnect();
        } catch (const db::UpgradeWaitTimedOut& e) {
            upgradeWaitedOut = QString::fromUtf8(e.what());
        }
    });
    notice_.reset();
    if (upgradeWaitedOut)
        return abandonCreate(QString::fromUtf8(kUpgradeWaitError), *upgradeWaitedOut);
    return true;
}

// Ends a creation that cannot go on. The connections and the mark go before the box is shown, so that nothing of the
// database is held while the box waits for the user.
bool TLDmlBase::abandonCreate(const QString& text, const QString& cause) {
    closeConnections();
    showError(nullptr, text, cause);
    return false;
}

void TLDmlBase::showWaitNotice(const char* text) {
    if (waitNotice_ && !notice_)
        notice_ = waitNotice_(QString::fromUtf8(text));
}

std::function<void()> TLDmlBase::upgradeWaitNotice() {
    return [this] { showWaitNotice(kUpgradeWaitNotice); };
}

void TLDmlBase::DataModuleDestroy() {
    if (!created_)
        return;
    try {
        SetUserOffline(CurrentUserName);
    } catch (const DbError& e) {
        // Closing goes on whatever the flag write did.
        error_log::write(this, QStringLiteral("the user could not be marked offline"), error_log::causeOf(e));
    }
    closeConnections();
}

void TLDmlBase::closeConnections() {
    qyUsers.close();
    ADOQyTemp.close();
    ADOQyCodes.close();
    ADOQyCodeKind.close();
    db::closeDatabase(sysConn_);
    db::closeDatabase(dataConn_);
    dataUse_.reset();
    created_ = false;
}

int TLDmlBase::findUserId(const QString& userName) const {
    QSqlQuery q = db::run(ADOConnSys(), "SELECT UserID, UserName FROM LUsers ORDER BY UserID");
    while (q.next())
        if (q.value(1).toString().compare(userName, Qt::CaseInsensitive) == 0)
            return q.value(0).toInt();
    return -1;
}

void TLDmlBase::SetCurrentUserOnline(const QString& userName) {
    CurrentUserName = userName;
    writeOnlineFlag(*this, userName, 1);
}

void TLDmlBase::SetUserOffline(const QString& userName) {
    if (ADOConnSys().isOpen())
        writeOnlineFlag(*this, userName, 0);
}
