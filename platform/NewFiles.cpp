#include "platform/NewFiles.h"

#include "platform/Leftovers.h"
#include "platform/SideFiles.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace new_files {

namespace {

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Gives an open file that group (where this account may) and then mode: a change of group may take rights away.
void giveRights(int fd, mode_t mode, gid_t group) {
    struct stat made = {};
    if (group != gid_t(-1) && ::fstat(fd, &made) == 0 && made.st_gid != group)
        ::fchown(fd, uid_t(-1), group);
    ::fchmod(fd, mode);
}

// Where no unnamed file can be made: the file is made at its name and given its rights at once.
int makeAtName(const QByteArray& path, int flags, mode_t mode, gid_t group) {
    const int fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0)
        giveRights(fd, mode, group);
    return fd;
}

std::function<void(std::chrono::milliseconds)> g_makingPause;

// How long a look at a file that is being made waits for its maker to give it its rights, in all, and the longest of
// its pauses between looks.
constexpr std::chrono::milliseconds kMakingBound{1000};
constexpr std::chrono::milliseconds kLongestMakingPause{100};

} // namespace

int makeFile(const QByteArray& path, int flags, mode_t mode, gid_t group) {
    const int access = (flags & O_ACCMODE) == O_WRONLY ? O_WRONLY : O_RDWR;
    const int status = flags & ~(O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_DIRECTORY | O_NOCTTY);
    const int fd = ::open(folderOf(path).constData(), O_TMPFILE | access | status, mode);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? makeAtName(path, flags, mode, group) : -1;
    giveRights(fd, mode, group);
    // The unnamed file takes its name whole; a link fails when anything stands at the name, a link included.
    char made[32];
    std::snprintf(made, sizeof made, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, made, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        return makeAtName(path, flags, mode, group);
    errno = error;
    return -1;
}

bool makeFolder(const QByteArray& path, mode_t mode) {
    QByteArray temporary = QFile::encodeName(leftovers::markedTemplate(QFile::decodeName(path) + '.'));
    if (!::mkdtemp(temporary.data()))
        return false;
    if (::chmod(temporary.constData(), mode) != 0) {
        const int error = errno;
        ::rmdir(temporary.constData());
        errno = error;
        return false;
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    ::rmdir(temporary.constData());
    // A file system that cannot rename without replacing: the folder is made at its name and given its rights at once.
    if (error == EINVAL || error == ENOSYS)
        return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), mode) == 0;
    errno = error;
    return false;
}

gid_t folderGroup(const QByteArray& path) {
    struct stat folder = {};
    return ::stat(folderOf(path).constData(), &folder) == 0 ? folder.st_gid : gid_t(-1);
}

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

bool GrowingPauses::next() {
    if (waited_ >= kMakingBound)
        return false;
    if (g_makingPause)
        g_makingPause(pause_);
    else
        std::this_thread::sleep_for(pause_);
    waited_ += pause_;
    pause_ = std::min(pause_ * 2, kLongestMakingPause);
    return true;
}

bool lookAgainWhileBeingMade(const QString& file, const std::function<bool()>& look) {
    for (GrowingPauses pauses;;) {
        if (look())
            return true;
        if (!beingMade(file) || !pauses.next())
            return look();
    }
}

void setMakingPause(std::function<void(std::chrono::milliseconds)> pause) {
    g_makingPause = std::move(pause);
}

} // namespace new_files
