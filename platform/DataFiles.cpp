#include "platform/DataFiles.h"

#include "platform/SideFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace data_files {
namespace {

QMutex g_mutex;
QStringList g_databases; // real paths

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

// The install's database that path is, or that it lies beside (with its suffix), or nothing.
bool matches(const QString& path, bool sideOnly) {
    const QString real = realPath(path);
    QMutexLocker lock(&g_mutex);
    for (const QString& database : std::as_const(g_databases)) {
        if (!real.startsWith(database))
            continue;
        const QString rest = real.mid(database.size());
        if ((rest.isEmpty() && !sideOnly) || sideSuffixes().contains(rest))
            return true;
    }
    return false;
}

} // namespace

void setInstallDatabases(const QStringList& databases) {
    QStringList real;
    for (const QString& database : databases)
        real << realPath(database);
    QMutexLocker lock(&g_mutex);
    g_databases = real;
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

} // namespace data_files
