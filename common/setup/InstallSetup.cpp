#include "common/setup/InstallSetup.h"

#include "common/core/LDmlBase.h"
#include "common/setup/CardTemplates.h"
#include "common/setup/InstallOwner.h"
#include "common/setup/InstalledFiles.h"
#include "common/setup/SchemaUpgrade.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/DatabaseUse.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"
#include "platform/SideFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <memory>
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

// The programs and their help files, which lie in the install folder itself, each with the rights it is laid with:
// everyone may run a program, or read a help file, and only the install's owner may change either.
mode_t programMode(const QString& name) {
    return name.endsWith(".chm") ? 0644 : 0755;
}

// The skin (and any other installed file) is read by the group's programs alone, and the install's owner alone may
// change it, as he alone may the programs: every clerk's program applies it as its style sheet without asking him.
constexpr mode_t kInstalledFileMode = 0640;
// The folder that holds it: the owner's alone to write, so that no clerk lays another file where the skin is read;
// the group may read and enter it.
constexpr mode_t kOwnersFolderMode = S_ISGID | 0750;
// Every other folder of the install is the group's: what a clerk's program makes in it takes the install's group.
constexpr mode_t kGroupsFolderMode = S_ISGID | 0770;

// The folders of the install that hold what every program applies.
bool isOwnersFolder(const QString& name) {
    return name == QLatin1String("Skins");
}

QString samePlace(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The ids of the other processes that have the install's data database open, joined for a message.
QString otherProcesses(const database_use::SoleUse& sole) {
    QStringList ids;
    for (const qint64 pid : sole.others())
        ids << QString::number(pid);
    return ids.join(", ");
}

// The folder of the install that what the setup takes out of the install folder is set aside in.
const QString kAsideIn = QStringLiteral("DataBakup");

// The install's own folders, by their names in the install folder (where the installed files lie too).
QStringList ownFolderNames() {
    QStringList names = folderNames();
    for (const auto& file : installedFiles())
        names << file.second.section('/', 0, 0);
    names.removeDuplicates();
    return names;
}

// What the setup does with the programs of an install: the programs and help files it lays from the folder of its own
// (each that lies there), those of them that differ from the install's, and whether the install folder holds anything
// besides them and the install's own folders, which it takes out.
struct ProgramsWork {
    bool lays = false; // false: the setup has no folder of programs, or runs from the install folder itself
    QStringList laid;
    QStringList differing;
    bool takesOut = false;

    bool changesTheInstall() const { return !differing.isEmpty() || takesOut; }
    // The names the install folder keeps: only those of what the setup lays there, and the install's own folders.
    QStringList kept() const { return laid + ownFolderNames(); }
};

// Looks, changing nothing, at what laying programsFolder's programs into the install must do.
ProgramsWork programsWork(const QString& installDir, const QString& programsFolder) {
    ProgramsWork work;
    if (programsFolder.isEmpty() || samePlace(programsFolder) == samePlace(installDir))
        return work;
    work.lays = true;
    const QDir install(installDir), programs(programsFolder);
    for (const QString& name : programNames()) {
        if (!QFileInfo(programs.filePath(name)).isFile())
            continue;
        work.laid << name;
        if (!install_owner::isLaidCopy(programs.filePath(name), install.filePath(name), programMode(name)))
            work.differing << name;
    }
    work.takesOut = !install_owner::entriesBesides(installDir, work.kept()).isEmpty();
    return work;
}

// The sole use of the install's data database, for work that changes the programs: refused while a program, of this
// version or an earlier one, has the data open, for a program already running would go on beside programs of another
// version; while it is held, a program that starts waits. None (and true) where the install has no data yet. False
// with *error when it is refused.
bool takeSoleUse(const QString& installDir, std::unique_ptr<database_use::SoleUse>* sole, QString* error) {
    const QString data = dataDatabasePath(installDir);
    if (!QFileInfo::exists(data))
        return true;
    *sole = std::make_unique<database_use::SoleUse>(data);
    if ((*sole)->isHeld())
        return true;
    if (error)
        *error = (*sole)->others().isEmpty()
                     ? "cannot tell whether programs have the install's data open: " + (*sole)->error()
                     : QStringLiteral("programs still have the install's data open (process ids: %1): end every "
                                      "program of the install, then run the setup again; no program was laid")
                           .arg(otherProcesses(**sole));
    return false;
}

// Takes every entry that the install folder holds besides what work keeps there out of it (an earlier install folder
// was the group's to write: a clerk may have laid a qt.conf, a folder of plugins, a link or a second name of a file at
// a help file's name, all of which every clerk's program would read) and lays each of programsFolder's programs and
// help files over the install's where it differs (an install laid out by an earlier setup may hold a program its
// group could write, changed in place). The setup's own temporaries that a killed run left are removed; what else is
// taken out is set aside in DataBakup, or loses its name where it has another, each named in *takenOut. False with
// *error.
bool layPrograms(const QString& installDir, const QString& programsFolder, const ProgramsWork& work,
                 QStringList* takenOut, QString* error) {
    const QDir install(installDir), programs(programsFolder);
    for (const QString& name : programNames())
        install_owner::removeUnfinishedCopies(install.filePath(name));
    QStringList out;
    const bool tookOut = install_owner::takeOut(installDir, work.kept(), kAsideIn, &out, error);
    if (takenOut)
        *takenOut << out;
    if (!tookOut)
        return false;
    for (const QString& name : work.differing)
        if (!install_owner::layCopy(programs.filePath(name), install.filePath(name), programMode(name), error))
            return false;
    return true;
}

// Takes the group's and the others' right to write from each of the programs and their help files that lies in the
// install folder (a link is left as it is): the group that is given the install ("chgrp -R") may not change what every
// clerk's program runs, not even where the setup then stops. Where the setup lays programs, a file with another name
// as well is left as it is: this run lays over that name or takes it out, and the file's rights are those of its other
// name too (a database of the install's, which the group writes). False when one cannot be changed.
bool closeProgramsToTheGroup(const QString& installDir, bool lays) {
    bool all = true;
    for (const QString& name : programNames()) {
        const QByteArray path = QFile::encodeName(QDir(installDir).filePath(name));
        struct stat info = {};
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) &&
            (!lays || info.st_nlink == 1))
            all = ::chmod(path.constData(), info.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == 0 && all;
    }
    return all;
}

// Lays each installed file (the skin) where it differs from the setup's own: its folder is the install's owner's alone
// to write, and so is what is laid in it. False with *error.
bool layInstalledFiles(const QString& installDir, QString* error) {
    for (const auto& [source, relative] : installedFiles()) {
        const QString target = QDir(installDir).filePath(relative);
        if (install_owner::isLaidCopy(source, target, kInstalledFileMode))
            continue;
        install_owner::removeUnfinishedCopies(target);
        if (!install_owner::layCopy(source, target, kInstalledFileMode, error))
            return false;
    }
    return true;
}
} // namespace

QStringList folderNames() {
    return QStringList{"System", "Datas", "Skins"} + workingFolderNames();
}

QStringList workingFolderNames() {
    return {"Temp", "Image", "Totals", "GradeTotals", "DataBakup", "DBOut", "Reports", "SysExcel", "UserExcel"};
}

QStringList programNames() {
    return {"Rollkeep", "Markkeep", "QuillmarkSetup", "Rollkeep.chm", "Markkeep.chm"};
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
    QStringList files;
    for (const QString& name : programNames())
        files << dir.filePath(name);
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

bool setup(const QString& installDir, const QString& adminPassword, QString* error, const QString& programsFolder,
           QStringList* takenOut) {
    QDir dir(installDir);
    // What setup makes is for its owner and group only: the databases hold the students' records. The install folder
    // itself holds the programs and is its owner's alone to write (giveInstallFolderItsRights), made so or there
    // before, one rule for both, and so are the programs, laid from the setup's own: nothing a clerk may write lies
    // where the programs load code or Qt's configuration from, and nothing a clerk changed in an install laid out by an
    // earlier setup stays there. Every folder inside it is the install's owner's; the skin's is his alone to write, and
    // every other one is the group's and set-group-id, so that what a clerk's program makes in it takes the install's
    // group, which the administrator gives the clerks by one "chgrp -R"; a working folder that was deleted is made
    // again here. An install laid out before is mended so by running the new build's setup over it.
    const auto noRights = [&] {
        if (error)
            *error = "cannot give its rights to " + installDir;
        return false;
    };
    // What the programs need is known, and the sole use taken, before anything is changed: a setup refused while a
    // program has the data open leaves the install as it was, the temporaries of a killed run and every right too.
    const ProgramsWork programs = programsWork(installDir, programsFolder);
    std::unique_ptr<database_use::SoleUse> sole;
    if (programs.changesTheInstall() && !takeSoleUse(installDir, &sole, error))
        return false;
    if (!makeFolderForOwnerAndGroup(installDir) || !giveInstallFolderItsRights(installDir))
        return noRights();
    // The programs, Skins and every folder have their rights before anything is taken out of the install folder, so
    // that a setup that stops there leaves nothing the group may write where every clerk's program reads.
    struct stat install = {};
    if (!closeProgramsToTheGroup(installDir, programs.lays) ||
        ::stat(QFile::encodeName(installDir).constData(), &install) != 0)
        return noRights();
    QStringList notTaken;
    for (const QString& name : folderNames())
        if (!install_owner::takeFolder(installDir, name, install.st_uid,
                                       isOwnersFolder(name) ? kOwnersFolderMode : kGroupsFolderMode, name == kAsideIn,
                                       &notTaken, error))
            return false;
    // What was not there to take out when the setup looked, and was laid before the install folder was closed to
    // the group, is taken out as well.
    if (programs.lays && !layPrograms(installDir, programsFolder, programs, takenOut, error))
        return false;
    sole.reset();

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

    if (!layInstalledFiles(dir.absolutePath(), error))
        return false;
    const QStringList failed = card_templates::writeMissing(dir.filePath("SysExcel"));
    if (!failed.isEmpty()) {
        if (error)
            *error = "cannot write " + dir.filePath("SysExcel/" + failed.join(", "));
        return false;
    }
    // A folder a clerk made (a working folder made again by an earlier version's start, one inside a working folder)
    // stays his where this account may not give it away: he could shut the other clerks out of it.
    if (!notTaken.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot give these folders to the install's owner (run the setup as root): %1")
                         .arg(notTaken.join("; "));
        return false;
    }
    return true;
}

} // namespace install_setup
