#include "platform/WriteTurn.h"

#include <QElapsedTimer>
#include <chrono>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace db {

namespace {
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyPollMs = 1;

// While another connection holds a lock, a statement tries again every millisecond, up to the busy timeout. SQLite's
// own timeout sleeps longer and longer (a tenth of a second at last), and a program that writes transaction after
// transaction takes the lock again between two such sleeps every time: a waiting save would miss every gap. A thread
// runs one statement at a time, so the start of the wait is the thread's.
int busyWait(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        since = now;
    else if (now - since >= std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    return 1;
}

// The line of write transactions waiting for a database: a file beside it ("<database>-turn") whose first byte the
// transaction at the head of the line holds locked. Its lock belongs to the open file (not to the process), so two
// connections of one program stand in line like two programs, and it goes when the file is closed or the program
// ends. The file is made by the first transaction that has to wait.
class Turn {
public:
    explicit Turn(sqlite3* h) {
        const char* file = sqlite3_db_filename(h, "main");
        if (file && *file)
            path_ = QByteArray(file) + "-turn";
    }
    ~Turn() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // True when another transaction is at the head of the line.
    bool taken() {
        if (!open(false))
            return false;
        struct flock lock = firstByte(F_WRLCK);
        return ::fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    }
    // Goes to the head of the line when it is free. True then, and also when no line can be kept (the folder is
    // read-only): the transaction then only tries again and again.
    bool take() {
        if (!open(true))
            return true;
        struct flock lock = firstByte(F_WRLCK);
        return ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }

private:
    static struct flock firstByte(short type) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        return lock;
    }
    bool open(bool create) {
        if (fd_ < 0 && !path_.isEmpty()) {
            fd_ = ::open(path_.constData(), O_RDWR | O_CLOEXEC);
            if (fd_ < 0 && create) {
                fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
                if (fd_ >= 0)
                    ::fchmod(fd_, 0660);
            }
        }
        return fd_ >= 0;
    }

    QByteArray path_;
    int fd_ = -1;
};

// The connection's busy handler is off while beginWrite waits in its own way.
class BusyHandlerOff {
public:
    explicit BusyHandlerOff(sqlite3* h) : h_(h) { sqlite3_busy_handler(h_, nullptr, nullptr); }
    ~BusyHandlerOff() { sqlite3_busy_handler(h_, busyWait, nullptr); }
    BusyHandlerOff(const BusyHandlerOff&) = delete;
    BusyHandlerOff& operator=(const BusyHandlerOff&) = delete;

private:
    sqlite3* h_;
};
} // namespace

void waitWhenBusy(sqlite3* handle) {
    sqlite3_busy_handler(handle, busyWait, nullptr);
}

// SQLite keeps no order among the connections waiting for the write lock: whoever tries first after a commit gets
// it, and a program writing transaction after transaction tries first every time. So the transactions that wait
// stand in line (Turn): the one at its head tries every millisecond, and a transaction that begins while another
// waits joins the line behind it instead of taking the lock first. The one at the head waits up to the busy timeout
// for the lock, and as long again to reach the head.
QString beginWrite(sqlite3* h) {
    if (!h)
        return QStringLiteral("no database connection");
    Turn turn(h);
    BusyHandlerOff own(h);
    QElapsedTimer waited;
    waited.start();
    bool atHead = false;
    for (;;) {
        if (atHead || !turn.taken()) {
            const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return QString();
            // Only a lock held elsewhere is waited for: a snapshot made stale stays stale, however long one waits.
            if ((rc & 0xff) != SQLITE_BUSY || sqlite3_extended_errcode(h) == SQLITE_BUSY_SNAPSHOT)
                return QString::fromUtf8(sqlite3_errmsg(h));
        }
        if (!atHead && turn.take()) {
            atHead = true;
            waited.restart();
        }
        if (waited.elapsed() >= kBusyTimeoutMs)
            return QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY));
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    }
}

} // namespace db
