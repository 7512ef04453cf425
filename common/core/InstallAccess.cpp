#include "common/core/InstallAccess.h"

#include "platform/NewFiles.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace install_access {

namespace {
QString systemCause(const char* what, const QString& file) {
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errno)));
}

// What keeps the programs from the file, as far as what stands at its name tells.
QString causeText(const QString& file) {
    const QString standing = whatStandsThere(file);
    return standing.isEmpty() ? groupAdvice() : standing;
}

QString nameWithinInstall(const QString& file, const QString& installFolder) {
    const QString folder = QDir(installFolder).absolutePath() + '/';
    const QString absolute = QDir(QDir::currentPath()).absoluteFilePath(file);
    return absolute.startsWith(folder) ? absolute.mid(folder.size()) : absolute;
}

} // namespace

QString whatStandsThere(const QString& file) {
    struct stat status = {};
    if (::lstat(QFile::encodeName(file).constData(), &status) != 0)
        return QString();
    const QString mend = QStringLiteral("请系统管理员改正。");
    switch (own_files::kindOf(status.st_mode)) {
    case own_files::Kind::PlainFile:
        return status.st_nlink > 1 ? QStringLiteral("该文件另有一个名字（硬链接）。") + mend : QString();
    case own_files::Kind::Link:
        return QStringLiteral("该位置上是一个链接。") + mend;
    case own_files::Kind::Folder:
        return QStringLiteral("该位置上是一个文件夹。") + mend;
    case own_files::Kind::NamedPipe:
        return QStringLiteral("该位置上是一个命名管道。") + mend;
    case own_files::Kind::Socket:
    case own_files::Kind::Device:
    case own_files::Kind::Other:
        break;
    }
    return QStringLiteral("该位置上不是一个普通文件。") + mend;
}

QString withWhatStandsThere(const QString& text, const QString& file) {
    const QString standing = whatStandsThere(file);
    return standing.isEmpty() ? text : text + QStringLiteral("\r\r") + standing;
}

QString groupAdvice() {
    return QStringLiteral("请系统管理员把本用户加入本系统安装文件夹所属的用户组。");
}

QString cannotOpenText(const QString& file, const QString& installFolder) {
    return QStringLiteral("不能打开文件 %1！\r\r").arg(nameWithinInstall(file, installFolder)) + causeText(file);
}

namespace {

QString accessProblemNow(const QString& file, bool write) {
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

} // namespace

QString accessProblem(const QString& file, bool write) {
    // Another clerk's program may be making the file at this moment: it is looked at again until it has its rights or
    // the bound has passed, so that only a right that is really missing is a fault.
    QString problem;
    new_files::lookAgainWhileBeingMade(file, [&] { return (problem = accessProblemNow(file, write)).isEmpty(); });
    return problem;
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
