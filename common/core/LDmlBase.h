// The data-module base both programs extend: connections, shared queries, install folders, logged-in user.
#pragma once

#include "platform/Database.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IniFile;
class QWidget;
class SkinEngine;
namespace database_use {
class Mark;
}

// What both programs' data modules offer the units they share (users, login and recovery, code tables, help,
// filter, report engine, grid export): the two connections, the shared queries, the folders of the install
// folder and the logged-in user. Each program's TLDmlF extends it.
class TLDmlBase : public QObject {
    Q_OBJECT
public:
    // appDir: the install folder (the executable's folder when empty).
    explicit TLDmlBase(const QString& appDir = QString(), QObject* parent = nullptr);
    ~TLDmlBase() override;

    // Public fields.
    QString CurrentUserName;
    bool IsSuperUser = false;
    QString AppDir;
    QString SystemDir;
    QString DataDir;
    QString TempDir;
    QString ImageDir;
    QString TotalsDir;
    QString BackupDir;
    QString DBOutDir;
    QString ReportsDir;

    // Connections.
    QSqlDatabase ADOConnSys() const;
    QSqlDatabase ADOConnTeacher() const;
    QString sysConnectionName() const { return sysConn_; }
    QString dataConnectionName() const { return dataConn_; }

    // Shared queries.
    DbQuery qyUsers;
    DbQuery ADOQyTemp;
    DbQuery ADOQyCodes;
    DbQuery ADOQyCodeKind;
    SkinEngine* SeSkinEngine1 = nullptr;

    // Shows a notice while the start waits for another program, until the returned window goes. The start-up hands
    // it over before DataModuleCreate; without one the start waits without a word.
    using WaitNotice = std::function<std::unique_ptr<QWidget>(const QString& text)>;
    void setWaitNotice(WaitNotice show) { waitNotice_ = std::move(show); }

    // Runs the creation sequence. False when the settings are incomplete, a database cannot be opened, this account
    // cannot open DBInfo.Ini, a database, a file beside it or the data database's mark (install_access: the box names
    // the file), or another program's restore, data clear or upgrade did not end within the wait's limit
    // (byte_lock::kWaitLimitMs): the connections are closed, the error box has then been shown and the program must
    // end. A settings file (System.Ini, SysConfig.Ini) the account cannot read or save, or at whose name stands no file
    // of its own (a link, a pipe: read as empty), is named in a box, and the start goes on.
    bool DataModuleCreate();
    // Marks the user offline and closes the connections (also run by the destructor).
    void DataModuleDestroy();
    bool created() const { return created_; }

    void SetCurrentUserOnline(const QString& userName);
    void SetUserOffline(const QString& userName);
    // UserID of the user whose name matches regardless of letter case, or -1.
    int findUserId(const QString& userName) const;

    // The program's help file ("<program>.chm" beside it) when it exists, else empty.
    QString helpFile() const { return helpFile_; }
    // The data database's file, the one ADOConnTeacher() opens.
    QString dataDatabasePath() const { return DataDir + "Quilldata.mdb"; }

    static constexpr const char* kConnectError = "数据库属性配置不正确，系统不能连接到数据库！\r\r请与系统管理员联系！";
    // Shown while the start waits for a restore or a data clear in another program, and when it gives up waiting.
    static constexpr const char* kUseWaitNotice = "正在恢复或清空数据，请稍候……";
    static constexpr const char* kDataInUseError =
        "其他程序正在恢复或清空数据，系统不能连接到数据库！\r\r请等其完成以后，再启动本系统！";
    // Shown while the start waits for another program's upgrade of a database's schema, and when it gives up waiting.
    static constexpr const char* kUpgradeWaitNotice = "正在升级数据库，请稍候……";
    static constexpr const char* kUpgradeWaitError =
        "其他程序正在升级数据库，系统不能连接到数据库！\r\r请等其完成以后，再启动本系统！";

protected:
    // Folder of saved statistics tables: "Totals" in Rollkeep, "GradeTotals" in Markkeep.
    virtual QString totalsFolderName() const { return QStringLiteral("Totals"); }
    // Name of the program, for the help file.
    virtual QString programName() const = 0;
    // The files the install's setup laid out in the install folder (the programs, help, skin, templates), which no
    // writer replaces: registered with the install's databases at each start (data_files::setLaidOutFiles).
    virtual QStringList laidOutFiles() const { return {}; }
    // The program's own steps after both connections are open (schema work and the like). Another start's upgrade
    // that does not end within the wait's limit (db::UpgradeWaitTimedOut) ends the start; any other error is shown
    // and the start goes on.
    virtual void afterConnect() {}
    // What the schema work hands the wait for another start's upgrade: it shows kUpgradeWaitNotice until the schema
    // work is over.
    std::function<void()> upgradeWaitNotice();

private:
    void fillFolders();
    bool openConnections(QString* error);
    void showWaitNotice(const char* text);
    bool abandonCreate(const QString& text, const QString& cause);
    // The files the start needs this account to read and write: both databases with the files beside them, and the
    // settings files.
    QStringList databaseFiles() const;
    QStringList settingsFiles() const;
    // Closes the queries and both connections and lets the mark go.
    void closeConnections();

    QString sysConn_;
    QString dataConn_;
    // This program's mark on the data database while its connection may be open: a restore or a data clear in
    // another program is refused while it is held, and the connection is not opened while one runs.
    std::unique_ptr<database_use::Mark> dataUse_;
    WaitNotice waitNotice_;
    std::unique_ptr<QWidget> notice_; // shown while the start waits
    QString helpFile_;
    bool created_ = false;
    QString inaccessibleFile_; // the file whose access stopped the start, if any
};

// True when the settings of "DBInfo.Ini" name both the server and the database, as the programs need them to
// connect.
bool databaseInfoComplete(const IniFile& dbInfo);

// The install folder with a trailing '/': appDir, or the executable's folder when appDir is empty.
QString installFolder(const QString& appDir);

// The data module of the running program, as the shared units see it.
TLDmlBase* sharedDml();
void setSharedDml(TLDmlBase* dml);
