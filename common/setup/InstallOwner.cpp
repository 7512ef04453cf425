#include "common/setup/InstallOwner.h"

#include "platform/Leftovers.h"
#include "platform/OwnFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install_owner {

namespace {

constexpr qint64 kChunk = 1 << 18;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// True when both open files hold the same bytes; read into two buffers kept for the whole comparison, since the
// programs are large.
bool sameBytes(QFile& one, QFile& other) {
    if (one.size() != other.size())
        return false;
    std::vector<char> mine(kChunk), theirs(kChunk);
    for (;;) {
        const qint64 read = one.read(mine.data(), kChunk);
        if (read < 0 || other.read(theirs.data(), kChunk) != read)
            return false;
        if (read == 0)
            return true;
        if (std::memcmp(mine.data(), theirs.data(), size_t(read)) != 0)
            return false;
    }
}

// The marked prefix of the temporaries laid beside target.
QString temporaryPrefix(const QString& target) {
    return QFileInfo(target).fileName() + '.';
}

// Gives the open folder fd (shown by its path within the install) and every folder inside it to the owner with mode.
void takeOpenFolder(int fd, const QString& shown, uid_t owner, mode_t mode, QStringList* notTaken) {
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        *notTaken << shown + ": " + systemReason(errno);
        return;
    }
    if (info.st_uid != owner) {
        if (::fchown(fd, owner, gid_t(-1)) != 0 || ::fstat(fd, &info) != 0) {
            *notTaken << shown + ": " + systemReason(errno);
            return;
        }
    }
    if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
        *notTaken << shown + ": " + systemReason(errno);
        return;
    }
    const int listed = ::dup(fd);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        *notTaken << shown + ": " + systemReason(errno);
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
            continue;
        // Opened by its name in the folder already open, never through a link: what a clerk replaces meanwhile is
        // either not opened or is the folder he put there.
        const int inside = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const QString path = shown + '/' + QFile::decodeName(name);
        if (inside < 0) {
            if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT) // no folder, a link, or gone meanwhile
                *notTaken << path + ": " + systemReason(errno);
            continue;
        }
        takeOpenFolder(inside, path, owner, mode, notTaken);
        ::close(inside);
    }
    ::closedir(entries);
}

// The names of the entries of the open folder fd that are not in kept, as they are on the disk (a name that is no text
// in the system's encoding included), sorted.
std::vector<QByteArray> entriesOf(int fd, const QStringList& kept) {
    std::vector<QByteArray> found;
    const int listed = ::dup(fd);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && !kept.contains(QFile::decodeName(name)))
            found.push_back(name);
    }
    ::closedir(entries);
    std::sort(found.begin(), found.end());
    return found;
}

// An open folder (O_NOFOLLOW) of this account at name inside the open folder parent, made for this account alone when
// it is missing; -1 with errno otherwise. What stands at the name and is not a folder, or is another's, is refused.
int openOwnFolder(int parent, const QByteArray& name, bool exclusive) {
    if (::mkdirat(parent, name.constData(), 0700) != 0 && (exclusive || errno != EEXIST))
        return -1;
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    if (folder >= 0 && (::fstat(folder, &info) != 0 || (exclusive && info.st_uid != ::geteuid()))) {
        ::close(folder);
        errno = EPERM;
        return -1;
    }
    return folder;
}

// The folder one run of the setup sets entries aside into, inside the folder asideIn of the install, made when the
// first entry is moved: named for the moment, with a number added when another run made that name already.
class AsideFolder {
public:
    AsideFolder(int install, const QString& installDir, const QString& asideIn)
        : install_(install), path_(QDir(installDir).filePath(asideIn)), asideIn_(asideIn) {}
    AsideFolder(const AsideFolder&) = delete;
    AsideFolder& operator=(const AsideFolder&) = delete;
    ~AsideFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // The open folder, made on first use; -1 with errno when it cannot be.
    int fd() {
        if (fd_ >= 0)
            return fd_;
        const int parent = openOwnFolder(install_, QFile::encodeName(asideIn_), false);
        if (parent < 0)
            return -1;
        const QString stamp = "set-aside-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss");
        for (int n = 1; fd_ < 0 && n < 100; ++n) {
            const QString name = n == 1 ? stamp : stamp + '-' + QString::number(n);
            fd_ = openOwnFolder(parent, QFile::encodeName(name), true);
            if (fd_ >= 0)
                path_ = QDir(path_).filePath(name);
            else if (errno != EEXIST)
                break;
        }
        const int reason = errno;
        ::close(parent);
        errno = reason;
        return fd_;
    }
    const QString& path() const { return path_; }

private:
    int install_;
    int fd_ = -1;
    QString path_;
    QString asideIn_;
};

} // namespace

bool isLaidCopy(const QString& source, const QString& target, mode_t mode) {
    struct stat info = {};
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_uid != ::geteuid() || (info.st_mode & 07777) != mode)
        return false;
    // A file of the build carries its time of change to its copy (layCopy); a file built into the programs has none.
    struct stat made = {};
    if (::stat(QFile::encodeName(source).constData(), &made) == 0 &&
        (made.st_mtim.tv_sec != info.st_mtim.tv_sec || made.st_mtim.tv_nsec != info.st_mtim.tv_nsec))
        return false;
    QFile built(source), laid(target);
    return built.open(QIODevice::ReadOnly) && laid.open(QIODevice::ReadOnly) && sameBytes(built, laid);
}

bool layCopy(const QString& source, const QString& target, mode_t mode, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot lay %1 at %2: %3").arg(source, target, why);
        return false;
    };
    QFile built(source);
    if (!built.open(QIODevice::ReadOnly))
        return fail(built.errorString());
    // Made for this account alone until it is whole; removed again when anything fails.
    QTemporaryFile copy(leftovers::markedTemplate(target + '.'));
    if (!copy.open())
        return fail(copy.errorString());
    std::vector<char> bytes(kChunk);
    for (qint64 read; (read = built.read(bytes.data(), kChunk)) != 0;)
        if (read < 0 || copy.write(bytes.data(), read) != read)
            return fail(read < 0 ? built.errorString() : copy.errorString());
    if (!copy.flush() || ::fchmod(copy.handle(), mode) != 0)
        return fail(systemReason(errno));
    // The copy keeps the time the source was last changed, as "cp -p" keeps it, so that a look at the size and that
    // time (scripts/run's) tells a program laid from the build from one the build has since changed.
    struct stat made = {};
    if (::stat(QFile::encodeName(source).constData(), &made) == 0) {
        const timespec times[2] = {made.st_atim, made.st_mtim};
        if (::futimens(copy.handle(), times) != 0)
            return fail(systemReason(errno));
    }
    if (::fsync(copy.handle()) != 0)
        return fail(systemReason(errno));
    copy.close();
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(systemReason(errno));
    copy.setAutoRemove(false); // it has its final name now
    own_files::syncFolder(target);
    return true;
}

void removeUnfinishedCopies(const QString& target) {
    leftovers::removeDeadRunsEntries(QFileInfo(target).absolutePath(), temporaryPrefix(target));
}

bool takeFolder(const QString& installDir, const QString& name, uid_t owner, mode_t mode, QStringList* notTaken,
                QString* error) {
    const QString path = QDir(installDir).filePath(name);
    const auto fail = [&](int reason) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, systemReason(reason));
        return false;
    };
    const int install = ::open(QFile::encodeName(installDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (install < 0)
        return fail(errno);
    const QByteArray entry = QFile::encodeName(name);
    // Made for its owner alone: the rights it is given come below, once it is his.
    if (::mkdirat(install, entry.constData(), 0700) != 0 && errno != EEXIST) {
        const int reason = errno;
        ::close(install);
        return fail(reason);
    }
    const int folder =
        ::openat(install, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int reason = errno;
    ::close(install);
    if (folder < 0 && (reason == ENOTDIR || reason == ELOOP)) // a file or a link stands at its name
        return fail(ENOTDIR);
    if (folder < 0) {
        *notTaken << name + ": " + systemReason(reason);
        return true;
    }
    takeOpenFolder(folder, name, owner, mode, notTaken);
    ::close(folder);
    return true;
}

QStringList entriesBesides(const QString& installDir, const QStringList& kept) {
    QStringList found;
    const int install = ::open(QFile::encodeName(installDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (install < 0)
        return found;
    for (const QByteArray& name : entriesOf(install, kept))
        found << QFile::decodeName(name);
    ::close(install);
    return found;
}

bool takeOut(const QString& installDir, const QStringList& kept, const QString& asideIn, QStringList* takenOut,
             QString* error) {
    const int install = ::open(QFile::encodeName(installDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (install < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(installDir, systemReason(errno));
        return false;
    }
    AsideFolder aside(install, installDir, asideIn);
    bool ok = true;
    for (const QByteArray& entry : entriesOf(install, kept)) {
        const QString name = QFile::decodeName(entry);
        const auto fail = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("cannot take %1 out of the install folder: %2")
                             .arg(QDir(installDir).filePath(name), why);
            ok = false;
        };
        struct stat info = {};
        if (::fstatat(install, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(systemReason(errno));
        } else if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) {
            if (::unlinkat(install, entry.constData(), 0) != 0)
                fail(systemReason(errno));
            else
                *takenOut << QStringLiteral("%1: removed, a second name of a file that keeps its other name").arg(name);
        } else if (aside.fd() < 0) {
            fail(QStringLiteral("no folder to set it aside in %1: %2").arg(aside.path(), systemReason(errno)));
        } else if (::renameat(install, entry.constData(), aside.fd(), entry.constData()) != 0) {
            fail(QStringLiteral("it cannot be moved into %1: %2").arg(aside.path(), systemReason(errno)));
        } else {
            *takenOut << QStringLiteral("%1: moved into %2").arg(name, aside.path());
        }
        if (!ok)
            break;
    }
    ::close(install);
    return ok;
}

} // namespace install_owner
