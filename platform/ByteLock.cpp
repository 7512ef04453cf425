#include "platform/ByteLock.h"

#include "platform/OwnFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace byte_lock {

namespace {

// A wait for a lock held elsewhere tries again this often.
constexpr int kWaitPollMs = 50;
std::atomic<int> g_waitLimitMs{kWaitLimitMs};

struct flock lockOf(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// Waits a while, handling the events of the application's thread meanwhile when it is that thread.
void pause(int milliseconds) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The bytes of [start, end) that other open files hold with a write lock in the way, each as its offset from base,
// one found at a time: each answer names one lock and splits the range around it.
void findHolders(int fd, off_t base, off_t start, off_t end, QList<qint64>* found) {
    if (end <= start)
        return;
    struct flock probe = lockOf(F_WRLCK, start, end - start);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return;
    const off_t lockStart = qMax(probe.l_start, start);
    const off_t lockEnd = probe.l_len == 0 ? end : qMin(probe.l_start + probe.l_len, end);
    if (!found->contains(qint64(lockStart - base)))
        found->append(qint64(lockStart - base));
    findHolders(fd, base, start, lockStart, found);
    findHolders(fd, base, lockEnd, end, found);
}

} // namespace

LockFile::LockFile(const QByteArray& path, bool create, const QString& groupOf) {
    if (path.isEmpty())
        return;
    // A lock file is opened by the programs' own name: neither a link in its place nor another name of a file is
    // opened, since either may lead to a file whose locks another descriptor of this process holds (a database's,
    // SQLite's), and closing this one would drop them.
    fd_ = own_files::open(QFile::decodeName(path), O_RDWR | (create ? O_CREAT : 0), nullptr, groupOf);
}

LockFile::~LockFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Outcome LockFile::set(short type, off_t byte) const {
    struct flock lock = lockOf(type, byte, 1);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
        return Outcome::Done;
    return errno == EAGAIN || errno == EACCES ? Outcome::Busy : Outcome::Failed;
}

bool LockFile::taken(short type, off_t byte) const {
    struct flock lock = lockOf(type, byte, 1);
    return ::fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

QList<qint64> LockFile::holders(off_t base) const {
    QList<qint64> found;
    findHolders(fd_, base, base, base + kPidLimit, &found);
    return found;
}

void setWaitLimit(int milliseconds) {
    g_waitLimitMs = milliseconds > 0 ? milliseconds : kWaitLimitMs;
}

Outcome retryWhileBusy(const std::function<Outcome()>& attempt, const std::function<void()>& onWait) {
    QElapsedTimer waited;
    waited.start();
    const int limit = g_waitLimitMs.load();
    bool told = false;
    for (;;) {
        const Outcome outcome = attempt();
        if (outcome != Outcome::Busy || waited.elapsed() >= limit)
            return outcome;
        if (!told && onWait) {
            told = true;
            onWait();
        }
        pause(kWaitPollMs);
    }
}

} // namespace byte_lock
