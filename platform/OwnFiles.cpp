#include "platform/OwnFiles.h"

#include "platform/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace own_files {

namespace {

std::function<void()> g_writeStepHook;

// The rights of a file the programs make: the owner and group may read and write it.
constexpr mode_t kNewFileMode = 0660;

void setWhy(QString* why, const QString& text) {
    if (why)
        *why = text;
}

QString systemWords(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), qt_error_string(error));
}

// Why what status describes is no file of the programs' own, or nothing when it is one: a plain file with one name.
QString notOwn(const QString& path, const struct stat& status) {
    const QString name = QDir::toNativeSeparators(path);
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a link, not opened").arg(name);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("%1 is no plain file, not opened").arg(name);
    if (status.st_nlink != 1)
        return QStringLiteral("%1 has %2 names, not opened").arg(name).arg(qulonglong(status.st_nlink));
    return QString();
}

// The system's error that stands for why what status describes is no file of the programs' own.
int notOwnError(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        return ELOOP;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return S_ISREG(status.st_mode) ? EMLINK : ENXIO;
}

// Opens the file at path as the unit's readers and writers do. What stands at the name is looked at before it is
// opened, so that no other name of a file (one of the install's databases, whose locks the close of this descriptor
// would drop) is opened at all; the open follows no link and waits for no pipe, and what it opened must be what was
// looked at.
int openOwn(const QString& path, int flags, Found* found, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    const int plainFlags = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    struct stat before = {};
    if (::lstat(name.constData(), &before) != 0) {
        // Nothing at the name, or no folder where its folder should be: absent.
        const int error = errno;
        const bool absent = error == ENOENT || error == ENOTDIR;
        *found = absent ? Found::Absent : Found::Unreadable;
        setWhy(why, systemWords(path, error));
        if (error != ENOENT || !(flags & O_CREAT))
            return -1;
        const int fd = ::open(name.constData(), plainFlags | O_CREAT | O_EXCL, kNewFileMode);
        if (fd >= 0) {
            ::fchmod(fd, kNewFileMode); // whatever the umask took away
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
    QString refused = notOwn(path, before);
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
        return -1;
    }
    struct stat after = {};
    if (::fstat(fd, &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino ||
        !(refused = notOwn(path, after)).isEmpty()) {
        ::close(fd);
        *found = Found::NotOwn;
        setWhy(why, refused.isEmpty() ? QStringLiteral("%1 changed while it was opened").arg(path) : refused);
        errno = refused.isEmpty() ? ESTALE : notOwnError(after);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *found = Found::File;
    return fd;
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

bool isOwnFile(const QString& path) {
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && notOwn(path, status).isEmpty();
}

Contents read(const QString& path, qint64 maxBytes) {
    Contents contents;
    const int fd = openOwn(path, O_RDONLY, &contents.found, &contents.why);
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

QPixmap readPicture(const QString& path) {
    const Contents picture = read(path);
    QPixmap pixmap;
    if (picture.found == Found::File)
        pixmap.loadFromData(picture.bytes);
    return pixmap;
}

bool append(const QString& path, const QByteArray& bytes, QString* why) {
    Found found = Found::Absent;
    const int fd = openOwn(path, O_WRONLY | O_APPEND | O_CREAT, &found, why);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    if (!written)
        setWhy(why, systemWords(path, errno));
    ::close(fd);
    return written;
}

int open(const QString& path, int flags, QString* why) {
    Found found = Found::Absent;
    return openOwn(path, flags, &found, why);
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* why) {
    const QString absolute = QDir(QDir::currentPath()).filePath(path);
    // The old file's rights and group, when a plain file of its own stands at the name (not through a link).
    struct stat old = {};
    const bool keep = ::lstat(QFile::encodeName(absolute).constData(), &old) == 0 && notOwn(path, old).isEmpty();
    const mode_t mode = keep ? old.st_mode & 0770 : kNewFileMode;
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
    return true;
}

int removeUnfinishedWrites(const QString& path) {
    const QFileInfo saved(QDir(QDir::currentPath()).filePath(path));
    return leftovers::removeDeadRunsEntries(saved.absolutePath(), saved.fileName() + '.');
}

void setWriteStepHook(std::function<void()> hook) {
    g_writeStepHook = std::move(hook);
}

} // namespace own_files
