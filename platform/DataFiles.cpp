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
    const QString folder = dataDatabase.isEmpty() ? QString() : QFileInfo(real.back()).absolutePath();
    QMutexLocker lock(&g_mutex);
    g_databases = real;
    g_dataFolder = folder;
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
    const QString folder = QFileInfo(realPath(path)).absolutePath();
    {
        QMutexLocker lock(&g_mutex);
        if (!g_dataFolder.isEmpty() && folder == g_dataFolder)
            return QStringLiteral(
                       "文件夹 %1 是本系统存放用户数据库的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。")
                .arg(QFileInfo(folder).fileName());
    }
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
