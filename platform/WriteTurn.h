// Waiting for a database's write lock: short retries, a line in which writes take turns, one upgrade at a time.
#pragma once

#include "platform/ByteLock.h"

#include <QString>
#include <functional>
#include <stdexcept>

struct sqlite3;

namespace db {

// Makes the connection's statements try again every millisecond while another connection holds a lock, up to the
// busy timeout (ten seconds). Set on every connection the programs open.
void waitWhenBusy(sqlite3* handle);

// Begins a write transaction (BEGIN IMMEDIATE) on a connection outside any transaction. While other connections or
// programs write, it waits its turn: a transaction that begins while another waits lets that one go first, so a
// program writing transaction after transaction cannot keep the lock from the others. It waits up to the busy timeout
// to reach the head of the line, and as long again there for the lock. Empty when begun; else the database's error
// text (the lock stayed taken that long, or another error).
QString beginWrite(sqlite3* handle);

// Runs a write that takes the database's write lock itself (a step of a copy into the database) in the line of the
// database's writers, as beginWrite begins its transaction: write is tried again while it answers SQLITE_BUSY, up to
// waitMs to reach the head of the line and as long again there. SQLite's code of the last try (SQLITE_BUSY when the
// wait ran out).
int writeInTurn(sqlite3* handle, const std::function<int()>& write, int waitMs);

// Thrown when another start's upgrade of a database did not end within the wait's limit.
class UpgradeWaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The turn of a database's schema upgrade while the object lives: one start at a time upgrades a database, and
// another that comes to upgrade it waits until the one holding the turn is done (or has ended, however it ended), up to
// the wait's limit (byte_lock::kWaitLimitMs). It tries again every few hundredths of a second, handling the process's
// events in between so that its windows keep painting; onWait (when given) runs once when the wait begins, to tell the
// user. Throws UpgradeWaitTimedOut when the limit passes. Where the line file beside the database cannot be opened or
// locked (a read-only folder) nothing is held and nothing waits.
class UpgradeTurn {
public:
    explicit UpgradeTurn(const QString& database, const std::function<void()>& onWait = {});
    ~UpgradeTurn();
    UpgradeTurn(const UpgradeTurn&) = delete;
    UpgradeTurn& operator=(const UpgradeTurn&) = delete;

private:
    byte_lock::LockFile file_;
};

} // namespace db
