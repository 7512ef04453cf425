#include "common/setup/InstallOwner.h"

#include "platform/Leftovers.h"
#include "platform/OwnFiles.h"

#include <QChar>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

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

// True when info is that of a folder the setup set entries aside into: its owner's (root's or the install's owner's,
// who runs the setup) and closed to the group and the others. It stays as the setup left it, whatever its name: a clerk
// may rename it inside the folder that holds it, but he cannot make a folder of root's or close one he made to himself
// and still leave it his.
bool isSetAside(const struct stat& info, uid_t owner) {
    return S_ISDIR(info.st_mode) && (info.st_uid == 0 || info.st_uid == owner) && (info.st_mode & 077) == 0;
}

// Gives the open folder fd (shown by its path within the install) and every folder inside it to the owner with mode.
// Where it holdsSetAside, a folder in it that isSetAside is left as it is, with everything in it.
void takeOpenFolder(int fd, const QByteArray& shown, uid_t owner, mode_t mode, bool holdsSetAside,
                    QStringList* notTaken) {
    const auto notTakenFor = [&](const QByteArray& path) {
        const QString reason = systemReason(errno);
        *notTaken << shownName(path) + ": " + reason;
    };
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        notTakenFor(shown);
        return;
    }
    if (info.st_uid != owner) {
        if (::fchown(fd, owner, gid_t(-1)) != 0 || ::fstat(fd, &info) != 0) {
            notTakenFor(shown);
            return;
        }
    }
    if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
        notTakenFor(shown);
        return;
    }
    const int listed = ::dup(fd);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        notTakenFor(shown);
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
        const QByteArray path = shown + '/' + name;
        if (inside < 0) {
            if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT) // no folder, a link, or gone meanwhile
                notTakenFor(path);
            continue;
        }
        struct stat folder = {};
        if (!holdsSetAside || ::fstat(inside, &folder) != 0 || !isSetAside(folder, owner))
            takeOpenFolder(inside, path, owner, mode, false, notTaken);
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
    std::vector<QByteArray> keptNames;
    for (const QString& name : kept)
        keptNames.push_back(QFile::encodeName(name));
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && std::find(keptNames.begin(), keptNames.end(), name) == keptNames.end())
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

// A name for a folder that no one can have taken beforehand: base and a random part, as mkdtemp makes one.
QByteArray randomName(const QString& base) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = QFile::encodeName(base) + '-';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// The folder one run of the setup sets entries aside into, inside the folder asideIn of the install, made when the
// first entry is moved, for this account alone: named for the moment, so that an administrator tells the runs apart,
// and a random part, so that no clerk, who may make folders in asideIn, takes the name beforehand.
class AsideFolder {
public:
    AsideFolder(int install, const QString& installDir, const QString& asideIn)
        : install_(install), path_(QFile::encodeName(QDir(installDir).filePath(asideIn))), asideIn_(asideIn) {}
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
        // Another name is tried only where the random part met a name already there.
        for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
            const QByteArray name = randomName(stamp);
            fd_ = openOwnFolder(parent, name, true);
            if (fd_ >= 0)
                path_ += '/' + name;
            else if (errno != EEXIST)
                break;
        }
        const int reason = errno;
        ::close(parent);
        errno = reason;
        return fd_;
    }
    // Its path (that of asideIn until it is made), as the system names it.
    const QByteArray& path() const { return path_; }

private:
    int install_;
    int fd_ = -1;
    QByteArray path_;
    QString asideIn_;
};

// Whether the unicode character code may be printed as it is, as "ls -b" decides in a UTF-8 locale.
bool isPrintable(char32_t code) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return utf8 ? ::iswprint_l(wint_t(code), utf8) != 0 : QChar::isPrint(code);
}

// The length of the UTF-8 character at bytes[at] with its code in *code, or 0 where no whole character of the
// standard form begins there (a byte of no character, a surrogate, a code past U+10FFFF or spelt longer than needed).
int utf8Character(const QByteArray& bytes, qsizetype at, char32_t* code) {
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0u; };
    const uint lead = byte(at);
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0)
        return 0;
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

} // namespace

QString shownName(const QByteArray& name) {
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        const uchar byte = uchar(name[at]);
        char32_t code = byte;
        const int length = byte < 0x80 ? 1 : utf8Character(name, at, &code);
        if (byte == '\\' || byte == ' ') {
            shown += QLatin1Char('\\');
            shown += QLatin1Char(char(byte));
        } else if (byte >= '\a' && byte <= '\r') { // the control characters C names by a letter, in their order
            shown += QLatin1Char('\\');
            shown += QLatin1Char("abtnvfr"[byte - '\a']);
        } else if (length > 0 && isPrintable(code)) {
            shown += QString::fromUtf8(name.constData() + at, length);
        } else { // each byte of a character that is not printed, or of no character
            for (int i = 0; i < std::max(length, 1); ++i)
                shown += QStringLiteral("\\%1").arg(uint(uchar(name[at + i])), 3, 8, QChar('0'));
        }
        at += std::max(length, 1);
    }
    return shown;
}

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

bool takeFolder(const QString& installDir, const QString& name, uid_t owner, mode_t mode, bool holdsSetAside,
                QStringList* notTaken, QString* error) {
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
        *notTaken << shownName(entry) + ": " + systemReason(reason);
        return true;
    }
    takeOpenFolder(folder, entry, owner, mode, holdsSetAside, notTaken);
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
    const QByteArray installPath = QFile::encodeName(QDir(installDir).path());
    for (const QByteArray& entry : entriesOf(install, kept)) {
        const QString name = shownName(entry);
        const auto fail = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("cannot take %1 out of the install folder: %2")
                             .arg(shownName(installPath + '/' + entry), why);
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
            const QString reason = systemReason(errno);
            fail(QStringLiteral("no folder to set it aside in %1: %2").arg(shownName(aside.path()), reason));
        } else if (::renameat(install, entry.constData(), aside.fd(), entry.constData()) != 0) {
            const QString reason = systemReason(errno);
            fail(QStringLiteral("it cannot be moved into %1: %2").arg(shownName(aside.path()), reason));
        } else {
            *takenOut << QStringLiteral("%1: moved into %2").arg(name, shownName(aside.path()));
        }
        if (!ok)
            break;
    }
    ::close(install);
    return ok;
}

} // namespace install_owner
