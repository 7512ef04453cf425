#include "platform/DataFiles.h"

#include "platform/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace data_files {
namespace {

QMutex g_mutex;
QStringList g_databases; // real paths
QString g_dataFolder;    // real path
QString g_systemFolder;  // real path
QStringList g_laidOut;   // real paths

// What the usual file systems keep out of a file's name, besides control characters.
const QString kNotInNames = QStringLiteral("\\/:*?\"<>|");

// The real path a path stands for, found from names only (nothing is opened): the file's own when it exists, else
// its folder's real path and its name, so that a file yet to be written is compared too.
QString realPath(const QString& path) {
    QFileInfo file(path);
    if (file.isSymLink())
        file.setFile(file.symLinkTarget());
    const QString existing = file.canonicalFilePath();
    if (!existing.isEmpty())
        return existing;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

QStringList sideSuffixes() {
    return db::writeSideSuffixes() << QString::fromLatin1(db::kUsersSuffix);
}

// The device and inode of an existing file, links followed, read without opening it.
std::optional<std::pair<dev_t, ino_t>> fileId(const QString& path) {
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::make_pair(status.st_dev, status.st_ino);
}

// True when path is one of the install's databases (unless sideOnly) or one of the files beside them, by its name or,
// for a file that exists, by the file itself.
bool matches(const QString& path, bool sideOnly) {
    const QString real = realPath(path);
    const auto id = fileId(path);
    QStringList suffixes = sideSuffixes();
    if (!sideOnly)
        suffixes.prepend(QString());
    QMutexLocker lock(&g_mutex);
    for (const QString& database : std::as_const(g_databases)) {
        for (const QString& suffix : std::as_const(suffixes)) {
            const QString file = database + suffix;
            if (real == file || (id && fileId(file) == id))
                return true;
        }
    }
    return false;
}

// True when the existing file at path, links followed, is one of files under another name (a hard link).
bool sameFileAsOneOf(const std::optional<std::pair<dev_t, ino_t>>& id, const QStringList& files) {
    return id && std::any_of(files.begin(), files.end(), [&](const QString& file) { return fileId(file) == id; });
}

// True when path, links followed, lies in folder, or is an existing file of folder under another name (a hard link
// elsewhere). Only names are read from the folder: none of its files is opened.
bool isInFolder(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (QFileInfo(realPath(path)).absolutePath() == folder)
        return true;
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || status.st_nlink < 2)
        return false;
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files << QDir(folder).filePath(name);
    return sameFileAsOneOf(std::make_pair(status.st_dev, status.st_ino), files);
}

QString folderRefusal(const QString& folder, const char* text) {
    return QString::fromUtf8(text).arg(QFileInfo(folder).fileName());
}

bool isFileName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return isFileNameCharacter(c); });
}

} // namespace

void setInstallDatabases(const QString& systemDatabase, const QString& dataDatabase) {
    QStringList real;
    for (const QString& database : {systemDatabase, dataDatabase})
        if (!database.isEmpty())
            real << realPath(database);
    const QString dataFolder = dataDatabase.isEmpty() ? QString() : QFileInfo(real.back()).absolutePath();
    const QString systemFolder = systemDatabase.isEmpty() ? QString() : QFileInfo(real.front()).absolutePath();
    QMutexLocker lock(&g_mutex);
    g_databases = real;
    g_dataFolder = dataFolder;
    g_systemFolder = systemFolder;
}

void setLaidOutFiles(const QStringList& files) {
    QStringList real;
    for (const QString& file : files)
        real << realPath(file);
    QMutexLocker lock(&g_mutex);
    g_laidOut = real;
}

bool isDatabaseOrSideFile(const QString& path) {
    return !path.isEmpty() && matches(path, false);
}

bool isSideFile(const QString& path) {
    return !path.isEmpty() && matches(path, true);
}

QString refusalText(const QString& path) {
    return QStringLiteral("文件 %1 是本系统正在使用的数据库文件，不能在这里打开或改写！\r\r请另选一个文件。")
        .arg(QFileInfo(path).fileName());
}

QString writeRefusal(const QString& path) {
    if (isDatabaseOrSideFile(path))
        return refusalText(path);
    QString dataFolder, systemFolder;
    QStringList laidOut;
    {
        QMutexLocker lock(&g_mutex);
        dataFolder = g_dataFolder;
        systemFolder = g_systemFolder;
        laidOut = g_laidOut;
    }
    if (isInFolder(path, dataFolder))
        return folderRefusal(dataFolder,
                             "文件夹 %1 是本系统存放用户数据库的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。");
    if (isInFolder(path, systemFolder))
        return folderRefusal(systemFolder,
                             "文件夹 %1 是本系统存放系统文件的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。");
    if (laidOut.contains(realPath(path)) || sameFileAsOneOf(fileId(path), laidOut))
        return QStringLiteral("文件 %1 是本系统安装的文件，不能在这里改写！\r\r请另选一个文件。")
            .arg(QFileInfo(path).fileName());
    const QString name = QFileInfo(path).fileName();
    if (isFileName(name))
        return QString();
    QStringList characters;
    for (const QChar c : kNotInNames)
        characters << QString(c);
    return QStringLiteral("文件名 %1 不正确！文件名不能包含下列任何字符：\r%2\r\r请另选一个文件名。")
        .arg(name, characters.join(' '));
}

void checkWriteTarget(const QString& path) {
    const QString refusal = writeRefusal(path);
    if (!refusal.isEmpty())
        throw RefusedWrite(refusal);
}

bool isFileNameCharacter(QChar c) {
    return !kNotInNames.contains(c) && c.category() != QChar::Other_Control && c != QChar(0);
}

} // namespace data_files
