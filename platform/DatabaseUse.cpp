#include "platform/DatabaseUse.h"

#include "platform/SideFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace database_use {

namespace {

// Byte 0 of the lock file is the use itself: every mark holds a read lock on it, the sole use a write lock. Each
// marking process also holds a write lock on a byte of its own, kSlotBase + its id, so that the holders of marks
// can be found and named.
constexpr off_t kUseByte = 0;
constexpr off_t kSlotBase = 1;
// The byte of record n is kRecordBase + n: above every process id the system gives (at most 2^22), so that a
// record's user is never taken for a holder of a mark.
constexpr off_t kRecordBase = off_t(1) << 32;

// The lock file of one database as this process holds it.
struct Entry {
    int fd = -1;
    int marks = 0;
    int soles = 0;
    QHash<qint64, int> records; // the uses of each record held
};

QMutex g_mutex;
QHash<QString, Entry> g_entries; // by the database's absolute path

QString keyOf(const QString& database) {
    return QFileInfo(database).absoluteFilePath();
}

QString systemError(const QString& what) {
    return what + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// Sets or clears a lock on one byte of the lock file without waiting: false when another process's lock is in the way
// (errno EAGAIN or EACCES) or the call fails.
bool setLock(int fd, short type, off_t start) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// A mark waiting for the sole use tries again this often.
constexpr int kWaitPollMs = 50;
std::atomic<int> g_waitLimitMs{kMarkWaitLimitMs};

// Waits a while, handling the thread's events meanwhile when it has an event loop to run.
void pause(int milliseconds) {
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

off_t slotOfThisProcess() {
    return kSlotBase + off_t(QCoreApplication::applicationPid());
}

// The entry of a database, with its lock file open (made for the owner and group only when it is new); nullptr, with
// *error, when the file cannot be opened.
Entry* openedEntry(const QString& database, QString* error) {
    Entry& entry = g_entries[database];
    if (entry.fd >= 0)
        return &entry;
    const QByteArray path = QFile::encodeName(lockFileOf(database));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd >= 0)
        ::fchmod(fd, 0660); // whatever the umask took away
    else if (errno == EEXIST)
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(QStringLiteral("cannot open ") + lockFileOf(database));
        g_entries.remove(database);
        return nullptr;
    }
    entry.fd = fd;
    return &entry;
}

// Closes the lock file of an entry nothing holds any longer, which drops its locks.
void releaseIfUnused(const QString& key) {
    const auto it = g_entries.find(key);
    if (it == g_entries.end() || it->marks > 0 || it->soles > 0 || !it->records.isEmpty())
        return;
    if (it->fd >= 0)
        ::close(it->fd);
    g_entries.erase(it);
}

// The processes holding a write lock on a byte of [start, end) (end -1: no end), one found at a time: each
// answer names one holder and splits the range around its byte.
void findHolders(int fd, off_t start, off_t end, QList<qint64>* pids) {
    if (end >= 0 && end <= start)
        return;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = end < 0 ? 0 : end - start;
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return;
    if (!pids->contains(probe.l_pid))
        pids->append(probe.l_pid);
    const off_t lockStart = qMax(probe.l_start, start);
    const off_t lockEnd = probe.l_len == 0 ? -1 : probe.l_start + probe.l_len;
    findHolders(fd, start, lockStart, pids);
    if (lockEnd >= 0)
        findHolders(fd, lockEnd, end, pids);
}

} // namespace

void setMarkWaitLimit(int milliseconds) {
    g_waitLimitMs = milliseconds > 0 ? milliseconds : kMarkWaitLimitMs;
}

QString lockFileOf(const QString& database) {
    return database + QLatin1String(db::kUsersSuffix);
}

Mark::Mark(const QString& database, const std::function<void()>& onWait) : key_(keyOf(database)) {
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    for (Attempt attempt = tryMark(); attempt != Attempt::Marked; attempt = tryMark()) {
        if (attempt == Attempt::Failed)
            return;
        if (waited.elapsed() >= g_waitLimitMs.load()) {
            const QMutexLocker lock(&g_mutex);
            QList<qint64> holders;
            if (const auto it = g_entries.constFind(key_); it != g_entries.constEnd())
                findHolders(it->fd, kUseByte, kUseByte + 1, &holders);
            QStringList ids;
            for (const qint64 pid : holders)
                ids << QString::number(pid);
            error_ = QStringLiteral("the sole use of %1 was held for %2 ms (process %3)")
                         .arg(key_)
                         .arg(waited.elapsed())
                         .arg(ids.isEmpty() ? QStringLiteral("unknown") : ids.join(", "));
            timedOut_ = true;
            releaseIfUnused(key_);
            return;
        }
        if (!told && onWait) {
            told = true;
            onWait();
        }
        pause(kWaitPollMs);
    }
    held_ = true;
}

// The first mark of this process locks its byte and then the use (the process's own sole use already covers the use);
// later ones only count. Busy while another process holds the sole use: the lock file stays open, with this process's
// byte locked, for the next try.
Mark::Attempt Mark::tryMark() {
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key_, &error_);
    if (!entry)
        return Attempt::Failed;
    if (entry->marks == 0) {
        if (!setLock(entry->fd, F_WRLCK, slotOfThisProcess())) {
            error_ = systemError(QStringLiteral("cannot lock ") + lockFileOf(key_));
            releaseIfUnused(key_);
            return Attempt::Failed;
        }
        if (entry->soles == 0 && !setLock(entry->fd, F_RDLCK, kUseByte)) {
            if (errno == EAGAIN || errno == EACCES)
                return Attempt::Busy;
            error_ = systemError(QStringLiteral("cannot lock ") + lockFileOf(key_));
            releaseIfUnused(key_);
            return Attempt::Failed;
        }
    }
    ++entry->marks;
    return Attempt::Marked;
}

Mark::~Mark() {
    if (!held_)
        return;
    const QMutexLocker lock(&g_mutex);
    const auto it = g_entries.find(key_);
    if (it == g_entries.end() || --it->marks > 0)
        return;
    if (it->soles > 0)
        setLock(it->fd, F_UNLCK, slotOfThisProcess());
    else
        releaseIfUnused(key_);
}

SoleUse::SoleUse(const QString& database) : key_(keyOf(database)) {
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key_, &error_);
    if (!entry)
        return;
    if (entry->soles == 0 && !setLock(entry->fd, F_WRLCK, kUseByte)) {
        if (errno != EAGAIN && errno != EACCES)
            error_ = systemError(QStringLiteral("cannot lock ") + lockFileOf(key_));
        findHolders(entry->fd, kSlotBase, kRecordBase, &others_);
        releaseIfUnused(key_);
        return;
    }
    ++entry->soles;
    held_ = true;
}

SoleUse::~SoleUse() {
    if (!held_)
        return;
    const QMutexLocker lock(&g_mutex);
    const auto it = g_entries.find(key_);
    if (it == g_entries.end() || --it->soles > 0)
        return;
    // Back to this process's mark when it has one (turning the write lock into a read lock is one step, so no other
    // process takes the sole use in between), otherwise nothing.
    if (it->marks > 0)
        setLock(it->fd, F_RDLCK, kUseByte);
    else
        releaseIfUnused(key_);
}

RecordUse::RecordUse(const QString& database, qint64 record) : key_(keyOf(database)), record_(record) {
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key_, &error_);
    if (!entry)
        return;
    if (!entry->records.contains(record_)) {
        // The holder found when the lock is refused may let go in between: then the lock is tried again.
        const off_t byte = kRecordBase + off_t(record_);
        bool locked = false;
        for (int attempt = 0; attempt < 3 && !locked && holder_ == 0; ++attempt) {
            locked = setLock(entry->fd, F_WRLCK, byte);
            if (locked)
                continue;
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = byte;
            probe.l_len = 1;
            if ((errno != EAGAIN && errno != EACCES) || ::fcntl(entry->fd, F_GETLK, &probe) != 0) {
                error_ = systemError(QStringLiteral("cannot lock ") + lockFileOf(key_));
                break;
            }
            if (probe.l_type != F_UNLCK)
                holder_ = probe.l_pid;
        }
        if (!locked) {
            releaseIfUnused(key_);
            return;
        }
    }
    ++entry->records[record_];
    held_ = true;
}

RecordUse::~RecordUse() {
    if (!held_)
        return;
    const QMutexLocker lock(&g_mutex);
    const auto it = g_entries.find(key_);
    if (it == g_entries.end())
        return;
    const auto use = it->records.find(record_);
    if (use == it->records.end() || --*use > 0)
        return;
    it->records.erase(use);
    setLock(it->fd, F_UNLCK, kRecordBase + off_t(record_));
    releaseIfUnused(key_);
}

} // namespace database_use
