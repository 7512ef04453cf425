#include "common/setup/InstallSetup.h"

#include "common/core/LDmlBase.h"
#include "common/setup/CardTemplates.h"
#include "common/setup/InstalledFiles.h"
#include "common/setup/SchemaUpgrade.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"
#include "platform/SideFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <sys/stat.h>

namespace install_setup {

namespace {

// Builds a database file under a temporary name of its own and moves it into place only when complete, so a
// failed setup never leaves a half-made database that the programs would then open. The file is for its owner
// and group only, and so are the journal and log SQLite keeps beside it.
bool buildDatabase(const QString& path, QString* error, const std::function<void(const QSqlDatabase&)>& fill) {
    QTemporaryFile reserved(path + ".XXXXXX");
    if (!reserved.open() || !makeOwnerAndGroupOnly(reserved.fileName())) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    reserved.close();
    const QString temp = reserved.fileName();
    const QString conn = "install-setup:" + path;
    bool ok = false;
    {
        QSqlDatabase database = db::createDatabase(conn, temp, error);
        if (database.isOpen()) {
            try {
                fill(database);
                db::runScript(database, "PRAGMA wal_checkpoint(TRUNCATE)");
                ok = true;
            } catch (const DbError& e) {
                if (error)
                    *error = e.message();
            }
        }
    }
    db::closeDatabase(conn);
    // What the connection's writes left beside the file under its temporary name.
    for (const QString& suffix : db::writeSideSuffixes())
        QFile::remove(temp + suffix);
    if (ok && !QFile::rename(temp, path)) {
        if (error)
            *error = "cannot write " + path;
        ok = false;
    }
    if (ok)
        reserved.setAutoRemove(false); // it has its final name now
    return ok;
}

// Makes a folder with its parents; the folder is for its owner and group only, also when it was there before.
bool makeFolder(const QString& path) {
    return makeFolderForOwnerAndGroup(path) && makeOwnerAndGroupOnly(path);
}

// The installed data schema: its tables, views and the objects the programs add at start.
void createDataSchema(const QSqlDatabase& database) {
    db::runScript(database, installedText("Quilldata.sql"));
    DbQuery command;
    EnsureExtraTables(&command, database);
    schema_upgrade::markCurrent(database, schema_upgrade::Schema::Data);
}

// The files the programs carry to lay out in the install folder (the skin), each as its resource and its path inside
// the install folder.
QList<std::pair<QString, QString>> installedFiles() {
    const QString root = ":/install/files";
    QList<std::pair<QString, QString>> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        files.append({source, source.mid(root.size() + 1)});
    }
    return files;
}

// The programs and their help files, which lie in the install folder itself.
QStringList programFiles(const QString& installDir) {
    QStringList files;
    for (const char* name : {"Rollkeep", "Markkeep", "QuillmarkSetup", "Rollkeep.chm", "Markkeep.chm"})
        files << QDir(installDir).filePath(QString::fromLatin1(name));
    return files;
}

// Takes the group's and the others' right to write from each of the programs and their help files that lies in the
// install folder (a link is left as it is): whatever umask they were built under, the group that is given the install
// ("chgrp -R") may not change what every clerk's program runs. False when one cannot be changed.
bool closeProgramsToTheGroup(const QString& installDir) {
    bool all = true;
    for (const QString& file : programFiles(installDir)) {
        const QByteArray name = QFile::encodeName(file);
        struct stat info = {};
        if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)))
            all = ::chmod(name.constData(), info.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == 0 && all;
    }
    return all;
}

// Gives every folder inside folder (links not followed) the rights of the install's folders; false when one cannot
// be given them.
bool makeFoldersInsideOwnerAndGroupOnly(const QString& folder) {
    bool all = true;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString inside = it.next();
        if (!it.fileInfo().isSymLink())
            all = makeOwnerAndGroupOnly(inside) && all;
    }
    return all;
}

void copyInstalledFiles(const QString& installDir) {
    for (const auto& [source, relative] : installedFiles()) {
        const QString target = QDir(installDir).filePath(relative);
        if (QFileInfo::exists(target))
            continue;
        makeFolder(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        makeOwnerAndGroupOnly(target);
    }
}
} // namespace

QStringList folderNames() {
    return QStringList{"System", "Datas"} + workingFolderNames();
}

QStringList workingFolderNames() {
    return {"Temp",      "Image", "Skins",   "Totals",   "GradeTotals",
            "DataBakup", "DBOut", "Reports", "SysExcel", "UserExcel"};
}

QStringList makeMissingWorkingFolders(const QString& installDir) {
    QStringList failed;
    for (const QString& name : workingFolderNames())
        if (!makeFolderForOwnerAndGroup(QDir(installDir).filePath(name)))
            failed << name;
    return failed;
}

QStringList laidOutFiles(const QString& installDir) {
    const QDir dir(installDir);
    QStringList files = programFiles(installDir);
    for (const auto& file : installedFiles())
        files << dir.filePath(file.second);
    for (const QString& name : card_templates::fileNames())
        files << dir.filePath("SysExcel/" + name);
    return files;
}

QString administratorName() {
    return QStringLiteral("admin");
}

QString dataDatabasePath(const QString& installDir) {
    return QDir(installDir).filePath("Datas/Quilldata.mdb");
}

bool needsAdministrator(const QString& installDir) {
    return !QFileInfo::exists(QDir(installDir).filePath("System/QKSystem.mdb"));
}

bool createDataDatabase(const QString& path, QString* error) {
    return buildDatabase(path, error, [](const QSqlDatabase& database) {
        createDataSchema(database);
        db::runScript(database, "BEGIN;\n" + installedText("Quilldata-seed.sql") + "\nCOMMIT;");
    });
}

bool setup(const QString& installDir, const QString& adminPassword, QString* error) {
    QDir dir(installDir);
    // What setup makes is for its owner and group only: the databases hold the students' records. The install folder
    // itself holds the programs and is its owner's alone to write (giveInstallFolderItsRights), made so or there
    // before, one rule for both, and so are the programs: nothing a clerk may write lies where the programs load code
    // or Qt's configuration from. Every folder inside it is the group's and set-group-id, so that what a clerk's
    // program makes in it takes the install's group, which the administrator gives the clerks by one "chgrp -R"; a
    // working folder that was deleted is made again here. An install laid out before is mended so by running setup over
    // it again.
    if (!makeFolderForOwnerAndGroup(installDir) || !giveInstallFolderItsRights(installDir) ||
        !closeProgramsToTheGroup(installDir)) {
        if (error)
            *error = "cannot give its rights to " + installDir;
        return false;
    }
    for (const QString& name : folderNames())
        if (!makeFolder(dir.filePath(name)) || !makeFoldersInsideOwnerAndGroupOnly(dir.filePath(name))) {
            if (error)
                *error = "cannot create " + dir.filePath(name);
            return false;
        }

    const QString dbInfo = dir.filePath("System/DBInfo.Ini");
    IniFile ini(dbInfo);
    if (!databaseInfoComplete(ini)) {
        ini.writeString("Database Info", "Server Name", "Quillmark");
        ini.writeString("Database Info", "Database Name", "Quilldata.mdb");
        if (!ini.save() || !makeOwnerAndGroupOnly(dbInfo)) {
            if (error)
                *error = "cannot write " + dbInfo;
            return false;
        }
    }

    const QString sysPath = dir.filePath("System/QKSystem.mdb");
    if (!QFileInfo::exists(sysPath)) {
        if (adminPassword.isEmpty()) {
            if (error)
                *error = "the administrator's password is empty";
            return false;
        }
        const bool ok = buildDatabase(sysPath, error, [&](const QSqlDatabase& database) {
            db::runScript(database, installedText("QKSystem.sql"));
            schema_upgrade::markCurrent(database, schema_upgrade::Schema::System);
            db::run(database,
                    "INSERT INTO LUsers (UserName, PassWord, CanLogin, SuperUser, SysUser, OnLine, AutoFindPassWord) "
                    "VALUES (:name, :password, 1, 1, 1, 0, 0)",
                    {{"name", administratorName()}, {"password", secrets::hash(adminPassword)}});
        });
        if (!ok)
            return false;
    }

    const QString dataPath = dataDatabasePath(installDir);
    if (!QFileInfo::exists(dataPath) && !createDataDatabase(dataPath, error))
        return false;

    copyInstalledFiles(dir.absolutePath());
    const QStringList failed = card_templates::writeMissing(dir.filePath("SysExcel"));
    if (!failed.isEmpty()) {
        if (error)
            *error = "cannot write " + dir.filePath("SysExcel/" + failed.join(", "));
        return false;
    }
    return true;
}

} // namespace install_setup
