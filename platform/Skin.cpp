#include "platform/Skin.h"

#include "platform/ErrorLog.h"
#include "platform/OwnFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace skin {

namespace {

// More than any style sheet holds.
constexpr qint64 kMaxSheetBytes = 4 * 1024 * 1024;

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString systemWords(const QString& path, int error) {
    return QStringLiteral("%1: %2").arg(shown(path), qt_error_string(error));
}

// The rights as "ls -l" shows them: rw-rw-r--.
QString rightsText(mode_t mode) {
    QString text;
    for (int shift = 6; shift >= 0; shift -= 3) {
        text += (mode >> shift) & 4 ? 'r' : '-';
        text += (mode >> shift) & 2 ? 'w' : '-';
        text += (mode >> shift) & 1 ? 'x' : '-';
    }
    return text;
}

// Why what status describes may have been written by another account than the install folder's owner's: another
// owner than his or root's, or the write of the group or of the others. Empty when only he (or root) may write it.
QString writableByOthers(const QString& path, const struct stat& status, uid_t owner) {
    if (status.st_uid != owner && status.st_uid != 0)
        return QStringLiteral("%1 belongs to user %2, not to the install folder's owner (user %3)")
            .arg(shown(path))
            .arg(status.st_uid)
            .arg(owner);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 may be written by others than its owner (%2)")
            .arg(shown(path), rightsText(status.st_mode));
    return QString();
}

// What stands at name inside the folder at, opened without following a link and without waiting: a folder when folder
// is set, else a plain file, only the install folder's owner's to write. The descriptor, or none with why it was not
// opened (empty when nothing stands there).
struct Opened {
    Descriptor fd;
    QString why;
};
Opened openOwners(int at, const QString& path, bool folder, uid_t owner) {
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    struct stat before = {};
    if (::fstatat(at, name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return {Descriptor(), errno == ENOENT ? QString() : systemWords(path, errno)};
    if (folder && !S_ISDIR(before.st_mode))
        return {Descriptor(), S_ISLNK(before.st_mode) ? own_files::notPlainFile(path, before.st_mode)
                                                      : QStringLiteral("%1 is no folder, not opened").arg(shown(path))};
    if (!folder && !S_ISREG(before.st_mode))
        return {Descriptor(), own_files::notPlainFile(path, before.st_mode)};
    QString refused = writableByOthers(path, before, owner);
    if (!refused.isEmpty())
        return {Descriptor(), refused};
    Descriptor fd(
        ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    if (fd.get() < 0)
        return {Descriptor(), systemWords(path, errno)};
    struct stat after = {};
    if (::fstat(fd.get(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino)
        return {Descriptor(), QStringLiteral("%1 changed while it was opened").arg(shown(path))};
    refused = writableByOthers(path, after, owner);
    if (!refused.isEmpty())
        return {Descriptor(), refused};
    return {std::move(fd), QString()};
}

// Why the picture at target, which the style sheet names, may not be applied: empty when it is one of the program's
// resources, or lies inside the skin's folder (open at folderFd, path folder) as a plain file only the owner may write,
// or is not there (no clerk can lay one there). *applied is the name the applied sheet gives it.
QString pictureRefusal(const QString& target, int folderFd, const QString& folder, uid_t owner, QString* applied) {
    *applied = target;
    if (target.startsWith(':') || target.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return QString();
    const QString within =
        QDir::cleanPath(QDir::isAbsolutePath(target) ? QDir(folder).relativeFilePath(target) : target);
    if (within.isEmpty() || within == "." || within == ".." || within.startsWith("../") || within.startsWith('/'))
        return QStringLiteral("the picture %1 lies outside %2").arg(target, shown(folder));
    *applied = folder + '/' + within;
    const QStringList names = within.split('/');
    Descriptor held;
    int at = folderFd;
    QString place = folder;
    for (qsizetype i = 0; i < names.size(); ++i) {
        place += '/' + names[i];
        const bool last = i == names.size() - 1;
        Opened opened = openOwners(at, place, !last, owner);
        if (opened.fd.get() < 0)
            return opened.why; // nothing there is no refusal: no clerk can lay anything in the owner's folder
        held = std::move(opened.fd);
        at = held.get();
    }
    return QString();
}

// The style sheet with every picture it names (url(), in a string too: a widget's own style sheet set through a
// property) checked by pictureRefusal, relative names made whole; a null string with *why when one is refused.
QString withPicturesChecked(const QString& sheet, int folderFd, const QString& folder, uid_t owner, QString* why) {
    QString applied;
    QChar quote; // the quote of the string the scan is in, or none
    for (qsizetype i = 0; i < sheet.size();) {
        const QChar c = sheet[i];
        if (quote.isNull() && sheet.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sheet.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype next = end < 0 ? sheet.size() : end + 2;
            applied += sheet.mid(i, next - i);
            i = next;
            continue;
        }
        // An escape may spell a picture's name, or url itself, so that no scan here finds it.
        if (c == '\\') {
            *why = QStringLiteral("the skin holds a backslash, which may hide the name of a picture");
            return QString();
        }
        if (c == '"' || c == '\'') {
            quote = quote.isNull() ? c : quote == c ? QChar() : quote;
        } else if (sheet.mid(i, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0) {
            const qsizetype close = sheet.indexOf(')', i + 4);
            if (close < 0) {
                *why = QStringLiteral("the skin holds a url( without its end");
                return QString();
            }
            QString target = sheet.mid(i + 4, close - i - 4).trimmed();
            if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') &&
                target.back() == target.front())
                target = target.mid(1, target.size() - 2);
            QString name;
            *why = pictureRefusal(target, folderFd, folder, owner, &name);
            if (!why->isEmpty())
                return QString();
            // Named in quotes that the string around it does not use; a name holding a quote is not applied.
            const QChar mark = quote == '"' ? QChar('\'') : QChar('"');
            if (name.contains('"') || name.contains('\'')) {
                *why = QStringLiteral("the picture %1 holds a quote").arg(name);
                return QString();
            }
            applied += QStringLiteral("url(%1%2%1)").arg(QString(mark), name);
            i = close + 1;
            continue;
        }
        applied += c;
        ++i;
    }
    return applied;
}

} // namespace

Sheet read(const QString& path) {
    const QFileInfo file(QDir(QDir::currentPath()).absoluteFilePath(path));
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QString install = QFileInfo(folder).absolutePath();
    Sheet sheet;
    const Descriptor installFd(::open(QFile::encodeName(install).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat installStatus = {};
    if (installFd.get() < 0 || ::fstat(installFd.get(), &installStatus) != 0)
        return sheet; // no install folder: nothing stands there
    const uid_t owner = installStatus.st_uid;
    Opened skins = openOwners(installFd.get(), folder, true, owner);
    if (skins.fd.get() < 0) {
        sheet.found = !skins.why.isEmpty();
        sheet.refusal = skins.why;
        return sheet;
    }
    Opened opened = openOwners(skins.fd.get(), file.absoluteFilePath(), false, owner);
    sheet.found = opened.fd.get() >= 0 || !opened.why.isEmpty();
    if (opened.fd.get() < 0) {
        sheet.refusal = opened.why;
        return sheet;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(opened.fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            sheet.refusal = systemWords(path, errno);
            return sheet;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxSheetBytes) {
            sheet.refusal = QStringLiteral("%1 is too large").arg(shown(path));
            return sheet;
        }
        bytes.append(buffer, n);
    }
    QString why;
    const QString applied = withPicturesChecked(QString::fromUtf8(bytes), skins.fd.get(), folder, owner, &why);
    sheet.refusal = why;
    sheet.applies = why.isEmpty();
    sheet.styleSheet = applied;
    return sheet;
}

} // namespace skin

void SkinEngine::setSkinFile(const QString& path) {
    file_ = path;
    active_ = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const skin::Sheet sheet = skin::read(path);
    if (!sheet.refusal.isEmpty())
        error_log::write(nullptr, QStringLiteral("the skin %1 is not applied").arg(QDir::toNativeSeparators(path)),
                         sheet.refusal);
    if (!sheet.applies)
        return;
    app->setStyleSheet(sheet.styleSheet);
    active_ = true;
}
