#include "platform/OwnFiles.h"

#include "platform/DataFiles.h"
#include "platform/Leftovers.h"
#include "platform/NewFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace own_files {

namespace {

std::function<void()> g_writeStepHook;

// An open that meets another program's save renaming a new file over the name tries again: at once a few times, then
// after pauses that grow, so that under a heavy load the saving programs get the time to end their renames; the bound
// stops a name that changes without end.
class Retry {
public:
    // False once the bound has passed; else waits as long as the tries so far call for.
    bool again() {
        if (++tries_ <= kImmediateTries)
            return true;
        if (waited_ >= kBound)
            return false;
        std::this_thread::sleep_for(pause_);
        waited_ += pause_;
        pause_ = std::min(pause_ * 2, kLongestPause);
        return true;
    }

private:
    static constexpr int kImmediateTries = 8;
    static constexpr std::chrono::microseconds kLongestPause{50000};
    static constexpr std::chrono::microseconds kBound{1000000};
    int tries_ = 0;
    std::chrono::microseconds pause_{100};
    std::chrono::microseconds waited_{0};
};

// How what stands at a name is taken: a read takes a file with another name too (unless it is one of the install's
// databases or the files beside them), a write or a lock only a plain file with one name.
enum class Use { Read, Write };

void setWhy(QString* why, const QString& text) {
    if (why)
        *why = text;
}

QString systemWords(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(error));
}

// Why what status describes is no file of the programs' own for use, or nothing when it is one.
QString notOwn(const QString& path, const struct stat& status, Use use) {
    if (!S_ISREG(status.st_mode))
        return notPlainFile(path, status.st_mode);
    if (status.st_nlink == 1 || (use == Use::Read && status.st_nlink > 1 && !data_files::isDatabaseOrSideFile(path)))
        return QString();
    return QStringLiteral("%1 has %2 names, not opened")
        .arg(QDir::toNativeSeparators(path))
        .arg(qulonglong(status.st_nlink));
}

// The system's error that stands for why what status describes is no file of the programs' own.
int notOwnError(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        return ELOOP;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return S_ISREG(status.st_mode) ? EMLINK : ENXIO;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The group a file the programs make at path takes: that of groupOf when a plain file stands there, else that of the
// folder of path; -1 when neither can be read. A link at groupOf gives nothing: the file it leads to may be any
// clerk's, in his own group.
gid_t groupFor(const QString& path, const QString& groupOf) {
    struct stat source = {};
    if (!groupOf.isEmpty() && ::lstat(QFile::encodeName(groupOf).constData(), &source) == 0 && S_ISREG(source.st_mode))
        return source.st_gid;
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &source) == 0 ? source.st_gid
                                                                                               : gid_t(-1);
}

// Gives a file the programs make that group (groupFor), where the process may give it; in a set-group-id folder it has
// the folder's already.
void takeGroup(int fd, const QString& path, const QString& groupOf) {
    const gid_t group = groupFor(path, groupOf);
    struct stat made = {};
    if (group != gid_t(-1) && ::fstat(fd, &made) == 0 && made.st_gid != group && ::fchown(fd, uid_t(-1), group) == 0)
        ::fchmod(fd, made.st_mode & 07777); // the change of group may have taken rights away
}

// Opens the file at path as the unit's readers and writers do. What stands at the name is looked at before it is
// opened, so that no other name of a file (one of the install's databases, whose locks the close of this descriptor
// would drop) is opened at all; the open follows no link and waits for no pipe, and what it opened must be what was
// looked at. Another program's save that renamed a new file over the name in between is no fault: the new file is
// opened.
int openOwn(const QString& path, int flags, Use use, const QString& groupOf, Found* found, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    const int plainFlags = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (Retry retry;;) {
        struct stat before = {};
        if (::lstat(name.constData(), &before) != 0) {
            // Nothing at the name, or no folder where its folder should be: absent.
            const int error = errno;
            const bool absent = error == ENOENT || error == ENOTDIR;
            *found = absent ? Found::Absent : Found::Unreadable;
            setWhy(why, systemWords(path, error));
            if (error != ENOENT || !(flags & O_CREAT))
                return -1;
            // Made with its group and rights whole before it has its name: another clerk's program opening it at
            // once finds it as it stays.
            const int fd = new_files::makeFile(name, plainFlags, new_files::kInstallFileMode, groupFor(path, groupOf));
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                *found = Found::File;
                return fd;
            }
            // Another program made it in between: it is looked at as one that was there.
            if (errno != EEXIST || ::lstat(name.constData(), &before) != 0) {
                setWhy(why, systemWords(path, errno));
                *found = Found::Unreadable;
                return -1;
            }
        }
        // A file looked at as another's save renamed a new one over it has no name left: the name is looked at again.
        if (before.st_nlink == 0 && retry.again())
            continue;
        QString refused = notOwn(path, before, use);
        if (!refused.isEmpty()) {
            *found = Found::NotOwn;
            setWhy(why, refused);
            errno = notOwnError(before);
            return -1;
        }
        const int fd = ::open(name.constData(), plainFlags);
        if (fd < 0) {
            const int error = errno;
            *found = error == ELOOP                        ? Found::NotOwn
                     : error == ENOENT || error == ENOTDIR ? Found::Absent
                                                           : Found::Unreadable;
            setWhy(why, systemWords(path, error));
            // A link or a missing name may stand where a save has just renamed its file: looked at again.
            if ((error == ELOOP || error == ENOENT) && retry.again())
                continue;
            return -1;
        }
        struct stat after = {};
        const bool looked = ::fstat(fd, &after) == 0;
        if (looked && sameFile(before, after) && after.st_nlink > 0 && (refused = notOwn(path, after, use)).isEmpty()) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            *found = Found::File;
            return fd;
        }
        ::close(fd);
        // Another file renamed over the name in between (the one opened then has no name left, or another file was
        // opened): the name is looked at again.
        if (looked && (!sameFile(before, after) || after.st_nlink == 0) && retry.again())
            continue;
        *found = Found::NotOwn;
        setWhy(why, refused.isEmpty() ? QStringLiteral("%1 changed while it was opened").arg(path) : refused);
        errno = refused.isEmpty() ? ESTALE : notOwnError(after);
        return -1;
    }
}

// Puts a new empty file at path, for the owner and group and with its folder's group, in place of what stands there:
// made under a temporary beside the name and renamed over it, so that nothing that stood there is opened or written.
// False with *why when it cannot (a folder stands there, or the folder may not be written).
bool replaceWithNewFile(const QString& path, QString* why) {
    const QString absolute = QDir(QDir::currentPath()).filePath(path);
    QTemporaryFile temporary(leftovers::markedTemplate(absolute + '.'));
    if (!temporary.open()) {
        setWhy(why, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), temporary.errorString()));
        return false;
    }
    ::fchmod(temporary.handle(), new_files::kInstallFileMode);
    takeGroup(temporary.handle(), path, QString());
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(absolute).constData()) !=
        0) {
        setWhy(why, systemWords(path, errno));
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

// Writes all of bytes to fd; false when a write fails.
bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

Kind kindOf(unsigned mode) {
    return S_ISREG(mode)                    ? Kind::PlainFile
           : S_ISLNK(mode)                  ? Kind::Link
           : S_ISDIR(mode)                  ? Kind::Folder
           : S_ISFIFO(mode)                 ? Kind::NamedPipe
           : S_ISSOCK(mode)                 ? Kind::Socket
           : S_ISCHR(mode) || S_ISBLK(mode) ? Kind::Device
                                            : Kind::Other;
}

QString notPlainFile(const QString& path, unsigned mode) {
    // The log's words for each kind, in the order of Kind.
    static constexpr const char* kWords[] = {nullptr,    "a link",   "a folder",     "a named pipe",
                                             "a socket", "a device", "no plain file"};
    static_assert(std::size(kWords) == size_t(Kind::Other) + 1);
    const char* kind = kWords[size_t(kindOf(mode))];
    return kind ? QStringLiteral("%1 is %2, not opened").arg(QDir::toNativeSeparators(path), QLatin1String(kind))
                : QString();
}

bool isOwnFile(const QString& path) {
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && notOwn(path, status, Use::Write).isEmpty();
}

Contents read(const QString& path, qint64 maxBytes) {
    Contents contents;
    const int fd = openOwn(path, O_RDONLY, Use::Read, QString(), &contents.found, &contents.why);
    if (fd < 0)
        return contents;
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && status.st_size > maxBytes) {
        ::close(fd);
        return {Found::Unreadable, {}, QStringLiteral("%1 is too large").arg(QDir::toNativeSeparators(path))};
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return {Found::Unreadable, {}, systemWords(path, error)};
        }
        if (n == 0)
            break;
        if (bytes.size() + n > maxBytes) {
            ::close(fd);
            return {Found::Unreadable, {}, QStringLiteral("%1 is too large").arg(QDir::toNativeSeparators(path))};
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    contents.bytes = bytes;
    return contents;
}

QPixmap readPicture(const QString& path, QString* why) {
    const Contents picture = read(path);
    QPixmap pixmap;
    if (picture.found == Found::File)
        pixmap.loadFromData(picture.bytes);
    else if (picture.found != Found::Absent)
        setWhy(why, picture.why);
    return pixmap;
}

bool append(const QString& path, const QByteArray& bytes, QString* why) {
    const int fd = openReplacing(path, O_WRONLY | O_APPEND, why);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    if (!written)
        setWhy(why, systemWords(path, errno));
    ::close(fd);
    return written;
}

int open(const QString& path, int flags, QString* why, const QString& groupOf) {
    Found found = Found::Absent;
    return openOwn(path, flags, Use::Write, groupOf, &found, why);
}

int openReplacing(const QString& path, int flags, QString* why) {
    for (Retry retry;;) {
        Found found = Found::Absent;
        const int fd = openOwn(path, flags | O_CREAT, Use::Write, QString(), &found, why);
        if (fd >= 0 || found != Found::NotOwn || !retry.again())
            return fd;
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        const int error = errno;
        if (!replaceWithNewFile(path, why)) {
            errno = error;
            return -1;
        }
    }
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* why) {
    const QString absolute = QDir(QDir::currentPath()).filePath(path);
    // The old file's rights and group, when a plain file of its own stands at the name (not through a link).
    struct stat old = {};
    const bool keep =
        ::lstat(QFile::encodeName(absolute).constData(), &old) == 0 && notOwn(path, old, Use::Write).isEmpty();
    const mode_t mode = keep ? old.st_mode & 0770 : new_files::kInstallFileMode;
    QTemporaryFile temporary(leftovers::markedTemplate(absolute + '.'));
    if (!temporary.open()) {
        setWhy(why, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), temporary.errorString()));
        return false;
    }
    const int fd = temporary.handle();
    // The group first: a change of owner or group may take away rights the mode then sets.
    if (keep && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // not a member of the file's group: the new file keeps the folder's
    }
    if (!keep)
        takeGroup(fd, absolute, QString());
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        setWhy(why, systemWords(path, errno));
        return false;
    }
    // The temporary may have no name in the folder until it is asked for (an unnamed file the system makes); from here
    // on a killed write leaves it under its marked name.
    const QString written = temporary.fileName();
    if (g_writeStepHook)
        g_writeStepHook();
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(absolute).constData()) != 0) {
        setWhy(why, systemWords(path, errno));
        return false;
    }
    temporary.setAutoRemove(false);
    syncFolder(absolute);
    return true;
}

int removeUnfinishedWrites(const QString& path) {
    const QFileInfo saved(QDir(QDir::currentPath()).filePath(path));
    return leftovers::removeDeadRunsEntries(saved.absolutePath(), saved.fileName() + '.');
}

void setWriteStepHook(std::function<void()> hook) {
    g_writeStepHook = std::move(hook);
}

void syncFolder(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace own_files
