#include "platform/DataFiles.h"

#include "platform/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

// The most links the system follows in one path; more, or links that lead round in a loop, lead nowhere.
constexpr int kMaxLinks = 40;

// What a symbolic link holds, as it is written; empty when it cannot be read.
QString linkTarget(const QString& link) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    return length > 0 && length < target.size() ? QFile::decodeName(target.left(length)) : QString();
}

// The real path a path stands for, found from names only (nothing is opened): each of its names is looked at in turn
// and every link on the way followed, those of its folders and each link of a chain at its end, as the system does when
// it opens the path. From the first name that does not exist on, the rest is taken as written, so that a file or
// folder yet to be made is judged where it would be made, at the end of the chain. Nothing when the links loop or
// are more than the system follows.
std::optional<QString> resolvedPath(const QString& path) {
    QStringList rest = QDir(QDir::currentPath()).filePath(path).split('/', Qt::SkipEmptyParts);
    QString real; // what is resolved so far; empty for the root
    bool missing = false;
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            real.truncate(qMax<qsizetype>(0, real.lastIndexOf('/')));
            continue;
        }
        const QString next = real + '/' + name;
        struct stat status = {};
        missing = missing || ::lstat(QFile::encodeName(next).constData(), &status) != 0;
        if (missing || !S_ISLNK(status.st_mode)) {
            real = next;
            continue;
        }
        const QString target = linkTarget(next);
        if (++links > kMaxLinks || target.isEmpty())
            return std::nullopt;
        if (target.startsWith('/'))
            real.clear();
        rest = target.split('/', Qt::SkipEmptyParts) + rest;
    }
    return real.isEmpty() ? QStringLiteral("/") : real;
}

} // namespace

QString realPath(const QString& path) {
    return resolvedPath(path).value_or(QFileInfo(path).absoluteFilePath());
}

namespace {

// An existing file as the system knows it: its device and inode, and how many names it has.
struct FileId {
    dev_t device;
    ino_t inode;
    nlink_t names;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

// The existing file at path, links followed, read without opening it.
std::optional<FileId> fileId(const QString& path) {
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileId{status.st_dev, status.st_ino, status.st_nlink};
}

// True when real (a path with its links followed) is one of the install's databases (unless sideOnly) or one of the
// files beside them, by its name or, for an existing file id, by the file itself.
bool matches(const QString& real, const std::optional<FileId>& id, bool sideOnly) {
    QStringList suffixes = db::sideSuffixes();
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

bool matches(const QString& path, bool sideOnly) {
    return matches(realPath(path), fileId(path), sideOnly);
}

// True when the existing file id is one of files under another name (a hard link).
bool sameFileAsOneOf(const std::optional<FileId>& id, const QStringList& files) {
    return id && std::any_of(files.begin(), files.end(), [&](const QString& file) { return fileId(file) == id; });
}

// True when real (a path with its links followed) lies in folder or in a folder inside it (one yet to be made too), or
// the existing file id is a file of folder under another name (a hard link elsewhere). Only names are read from the
// folder: none of its files is opened.
bool isInFolder(const QString& real, const std::optional<FileId>& id, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString parent = QFileInfo(real).absolutePath();
    if (parent == folder || parent.startsWith(folder + '/'))
        return true;
    if (!id || id->names < 2)
        return false;
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files << QDir(folder).filePath(name);
    return sameFileAsOneOf(id, files);
}

// The data and system folders and the files laid out, as registered now.
struct Registered {
    QString dataFolder;
    QString systemFolder;
    QStringList laidOut;
};
Registered registeredFolders() {
    QMutexLocker lock(&g_mutex);
    return {g_dataFolder, g_systemFolder, g_laidOut};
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

namespace {

// The refusal of a file at path, judged at real (path with its links followed as far as the judgement goes); hardLinks
// when an existing file that is one of the install's files under another name counts too.
QString refusalAt(const QString& path, const QString& real, bool hardLinks) {
    const std::optional<FileId> id = hardLinks ? fileId(path) : std::nullopt;
    if (matches(real, id, false))
        return refusalText(path);
    const auto [dataFolder, systemFolder, laidOut] = registeredFolders();
    if (isInFolder(real, id, dataFolder))
        return folderRefusal(dataFolder,
                             "文件夹 %1 是本系统存放用户数据库的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。");
    if (isInFolder(real, id, systemFolder))
        return folderRefusal(systemFolder,
                             "文件夹 %1 是本系统存放系统文件的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。");
    if (laidOut.contains(real) || sameFileAsOneOf(id, laidOut))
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

QString loopRefusal(const QString& path) {
    return QStringLiteral("文件 %1 的链接循环或过长，不能在这里保存文件！\r\r请另选一个文件。")
        .arg(QFileInfo(path).fileName());
}

} // namespace

QString writeRefusal(const QString& path) {
    const std::optional<QString> real = resolvedPath(path);
    return real ? refusalAt(path, *real, true) : loopRefusal(path);
}

QString placeRefusal(const QString& path) {
    const QFileInfo info(QDir(QDir::currentPath()).filePath(path));
    const std::optional<QString> folder = resolvedPath(info.absolutePath());
    return folder ? refusalAt(path, QDir(*folder).filePath(info.fileName()), false) : loopRefusal(path);
}

bool isInsideDataOrSystemFolder(const QString& path) {
    const Registered registered = registeredFolders();
    const QString real = realPath(path);
    const auto id = fileId(path);
    return isInFolder(real, id, registered.dataFolder) || isInFolder(real, id, registered.systemFolder);
}

bool isInsideInstall(const QString& path) {
    const QString systemFolder = registeredFolders().systemFolder;
    if (systemFolder.isEmpty())
        return false;
    const QString install = QFileInfo(systemFolder).absolutePath();
    const QString real = realPath(path);
    return real == install || real.startsWith(install.endsWith('/') ? install : install + '/');
}

QString withoutChoiceAdvice(const QString& refusal) {
    // Every refusal ends with its advice, set apart by an empty line.
    const qsizetype advice = refusal.lastIndexOf(QStringLiteral("\r\r请另选"));
    return advice < 0 ? refusal : refusal.left(advice);
}

namespace {

// True when the system refuses this account (its effective identity) the access mode to path for want of rights.
bool refusedForRights(const QString& path, int mode) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

} // namespace

QString withRightsCause(const QString& text, const QString& path) {
    // A file is written under a temporary beside its name and renamed over it: its folder must let this account make
    // a file, and a file there is replaced only where this account may write it.
    const QFileInfo file(QDir(QDir::currentPath()).absoluteFilePath(path));
    QString cause;
    if (QFileInfo(file.absolutePath()).isDir() && refusedForRights(file.absolutePath(), W_OK | X_OK))
        cause = QStringLiteral("本用户没有在文件夹 %1 中写入文件的权限。请另选一个文件夹。")
                    .arg(QFileInfo(file.absolutePath()).fileName());
    else if (file.exists() && refusedForRights(file.absoluteFilePath(), W_OK))
        cause = QStringLiteral("本用户没有改写文件 %1 的权限。请另选一个文件。").arg(file.fileName());
    return cause.isEmpty() ? text : text + QStringLiteral("\r\r") + cause;
}

void checkWriteTarget(const QString& path) {
    const QString refusal = writeRefusal(path);
    if (!refusal.isEmpty())
        throw RefusedWrite(refusal);
}

void checkPlace(const QString& path) {
    const QString refusal = placeRefusal(path);
    if (!refusal.isEmpty())
        throw RefusedWrite(refusal);
}

bool isFileNameCharacter(QChar c) {
    return !kNotInNames.contains(c) && c.category() != QChar::Other_Control && c != QChar(0);
}

} // namespace data_files
