#include "common/core/InstallAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace install_access {

namespace {
QString systemCause(const char* what, const QString& file) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

QString groupAdvice() {
    return QStringLiteral("请系统管理员把本用户加入本系统安装文件夹所属的用户组。");
}

QString cannotOpenText(const QString& file) {
    return QStringLiteral("不能打开文件 %1！\r\r").arg(QDir::toNativeSeparators(file)) + groupAdvice();
}

QString accessProblem(const QString& file, bool write) {
    if (::access(QFile::encodeName(file).constData(), write ? R_OK | W_OK : R_OK) == 0)
        return QString();
    if (errno != ENOENT)
        return systemCause("cannot open", file);
    if (!write)
        return QString();
    // Not there: made by the first program that needs it, in a folder that must let this account make it.
    // (A folder that is not there either is no matter of rights: opening the file says why.)
    if (::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK | X_OK) == 0 || errno == ENOENT)
        return QString();
    return systemCause("cannot make", file);
}

bool firstInaccessible(const QStringList& files, QString* file, QString* cause, bool write) {
    for (const QString& candidate : files) {
        const QString problem = accessProblem(candidate, write);
        if (problem.isEmpty())
            continue;
        *file = candidate;
        *cause = problem;
        return true;
    }
    return false;
}

} // namespace install_access
