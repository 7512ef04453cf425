#include "common/setup/InstallSetup.h"

#include "common/core/LDmlBase.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace install_setup {

namespace {
QString resourceText(const QString& name) {
    QFile f(":/install/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("missing installed file " + name);
    return QString::fromUtf8(f.readAll());
}

// Builds a database file under a temporary name and moves it into place only when complete, so a failed
// setup never leaves a half-made database that the programs would then open.
bool buildDatabase(const QString& path, QString* error, const std::function<void(const QSqlDatabase&)>& fill) {
    const QString temp = path + ".new";
    QFile::remove(temp);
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
    QFile::remove(temp + "-wal");
    QFile::remove(temp + "-shm");
    if (ok && !QFile::rename(temp, path)) {
        if (error)
            *error = "cannot write " + path;
        ok = false;
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}

void copyInstalledFiles(const QString& installDir) {
    const QString root = ":/install/files";
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = installDir + source.mid(root.size());
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}
} // namespace

QStringList folderNames() {
    return {"System",      "Datas",     "Temp",  "Image",   "Skins",    "Totals",
            "GradeTotals", "DataBakup", "DBOut", "Reports", "SysExcel", "UserExcel"};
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
        db::runScript(database, resourceText("Quilldata.sql"));
        DbQuery command;
        EnsureExtraTables(&command, database);
        db::runScript(database, "BEGIN;\n" + resourceText("Quilldata-seed.sql") + "\nCOMMIT;");
    });
}

bool setup(const QString& installDir, const QString& adminPassword, QString* error) {
    QDir dir(installDir);
    for (const QString& name : folderNames())
        if (!dir.mkpath(name)) {
            if (error)
                *error = "cannot create " + dir.filePath(name);
            return false;
        }

    const QString dbInfo = dir.filePath("System/DBInfo.Ini");
    IniFile ini(dbInfo);
    if (!databaseInfoComplete(ini)) {
        ini.writeString("Database Info", "Server Name", "Quillmark");
        ini.writeString("Database Info", "Database Name", "Quilldata.mdb");
        if (!ini.save()) {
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
            db::runScript(database, resourceText("QKSystem.sql"));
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
    return true;
}

} // namespace install_setup
