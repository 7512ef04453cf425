#include "platform/WriteTurn.h"

#include "platform/ByteLock.h"
#include "platform/SideFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <thread>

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

// The file beside a database that holds its line of writers, and its turn of upgrades ("<database>-turn"). Its locks
// belong to the open file (not to the process), so two connections of one program stand in line like two programs,
// and they go when the file is closed or the program ends.
constexpr off_t kLineByte = 0;
constexpr off_t kUpgradeByte = 1;

QByteArray lineFileOf(const QByteArray& database) {
    return database.isEmpty() ? QByteArray() : database + kTurnSuffix;
}

// The line of write transactions waiting for a database: the first byte of the line file, which the transaction at
// the head of the line holds locked. The file is made by the first transaction that has to wait.
class Turn {
public:
    explicit Turn(sqlite3* h) {
        const char* file = sqlite3_db_filename(h, "main");
        if (file)
            path_ = lineFileOf(QByteArray(file));
    }

    // True when another transaction is at the head of the line.
    bool taken() { return open(false) && file_.taken(F_WRLCK, kLineByte); }
    // Goes to the head of the line when it is free. True then, and also when no line can be kept (the folder is
    // read-only): the transaction then only tries again and again.
    bool take() { return !open(true) || file_.set(F_WRLCK, kLineByte) == byte_lock::Outcome::Done; }

private:
    bool open(bool create) {
        if (!file_.isOpen())
            file_ = byte_lock::LockFile(path_, create);
        return file_.isOpen();
    }

    QByteArray path_;
    byte_lock::LockFile file_;
};

// The connection's busy handler is off while a write waits in its own way.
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
// it, and a program writing transaction after transaction tries first every time. So the writes that wait stand in
// line (Turn): the one at its head tries every millisecond, and a write that begins while another waits joins the
// line behind it instead of taking the lock first. The one at the head waits up to waitMs for the lock, and as long
// again to reach the head. write answers SQLite's code; SQLITE_BUSY once the wait has run out.
int writeInTurn(sqlite3* h, const std::function<int()>& write, int waitMs) {
    Turn turn(h);
    BusyHandlerOff own(h);
    QElapsedTimer waited;
    waited.start();
    bool atHead = false;
    for (;;) {
        if (atHead || !turn.taken()) {
            const int rc = write();
            // Only a lock held elsewhere is waited for: a snapshot made stale stays stale, however long one waits.
            if ((rc & 0xff) != SQLITE_BUSY || rc == SQLITE_BUSY_SNAPSHOT)
                return rc;
        }
        if (!atHead && turn.take()) {
            atHead = true;
            waited.restart();
        }
        if (waited.elapsed() >= waitMs)
            return SQLITE_BUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    }
}

QString beginWrite(sqlite3* h) {
    if (!h)
        return QStringLiteral("no database connection");
    const auto begin = [h] {
        const int begun = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        return (begun & 0xff) == SQLITE_BUSY ? sqlite3_extended_errcode(h) : begun;
    };
    const int rc = writeInTurn(h, begin, kBusyTimeoutMs);
    if (rc == SQLITE_OK)
        return QString();
    return rc == SQLITE_BUSY ? QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)) : QString::fromUtf8(sqlite3_errmsg(h));
}

UpgradeTurn::UpgradeTurn(const QString& database, const std::function<void()>& onWait)
    : file_(lineFileOf(QFile::encodeName(database)), true) {
    if (!file_.isOpen())
        return;
    const auto take = [this] { return file_.set(F_WRLCK, kUpgradeByte); };
    switch (byte_lock::retryWhileBusy(take, onWait)) {
    case byte_lock::Outcome::Done:
        return;
    case byte_lock::Outcome::Busy:
        throw UpgradeWaitTimedOut(QStringLiteral("another start's upgrade of %1 held its turn past the wait's limit")
                                      .arg(database)
                                      .toStdString());
    case byte_lock::Outcome::Failed:
        file_ = byte_lock::LockFile(); // nothing held, nothing waited for
        return;
    }
}

UpgradeTurn::~UpgradeTurn() = default;

} // namespace db
