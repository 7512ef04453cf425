#include "common/core/InstallAccess.h"

#include "platform/OwnFiles.h"
#include "platform/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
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

std::function<void(std::chrono::milliseconds)> g_makingPause;

// How long a look at a file that is being made waits for its maker to give it its rights, in all, and the longest of
// its pauses between looks.
constexpr std::chrono::milliseconds kMakingBound{1000};
constexpr std::chrono::milliseconds kLongestMakingPause{100};

// True when file is a file beside a database that its maker has made but not yet given its rights: an empty plain file
// in the database's group, with rights other than the database's. SQLite makes its journal, its log and the log's
// shared memory with what the maker's umask leaves and gives them the database's rights a moment later, and the
// programs' own lock files beside it take the group's rights the same way.
bool beingMade(const QString& file) {
    const QStringList suffixes = db::sideSuffixes();
    const auto suffix = std::find_if(suffixes.begin(), suffixes.end(),
                                     [&](const QString& candidate) { return file.endsWith(candidate); });
    if (suffix == suffixes.end())
        return false;
    struct stat side = {};
    struct stat database = {};
    return ::lstat(QFile::encodeName(file).constData(), &side) == 0 && S_ISREG(side.st_mode) && side.st_size == 0 &&
           ::stat(QFile::encodeName(file.chopped(suffix->size())).constData(), &database) == 0 &&
           side.st_gid == database.st_gid && (side.st_mode & 0777) != (database.st_mode & 0777);
}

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
    // Another clerk's program may be making the file at this moment: it is looked at again, after pauses that grow,
    // until it has its rights or the bound has passed, so that only a right that is really missing is a fault.
    std::chrono::milliseconds waited{0};
    for (std::chrono::milliseconds pause{1}; waited < kMakingBound;
         waited += pause, pause = std::min(pause * 2, kLongestMakingPause)) {
        if (accessProblemNow(file, write).isEmpty())
            return QString();
        if (!beingMade(file))
            break;
        if (g_makingPause)
            g_makingPause(pause);
        else
            std::this_thread::sleep_for(pause);
    }
    // The last look decides, also for a file whose maker gave it its rights between the look at it and the look at
    // its rights.
    return accessProblemNow(file, write);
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

void setMakingPause(std::function<void(std::chrono::milliseconds)> pause) {
    g_makingPause = std::move(pause);
}

} // namespace install_access
