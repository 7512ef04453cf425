// Waiting for a database's write lock: short retries, and a line in which waiting write transactions take turns.
#pragma once

#include <QString>

struct sqlite3;

namespace db {

// Makes the connection's statements try again every millisecond while another connection holds a lock, up to the
// busy timeout (ten seconds). Set on every connection the programs open.
void waitWhenBusy(sqlite3* handle);

// Begins a write transaction (BEGIN IMMEDIATE) on a connection outside any transaction. While other connections or
// programs write, it waits its turn: a transaction that begins while another waits lets that one go first, so a
// program writing transaction after transaction cannot keep the lock from the others. Empty when begun; else the
// database's error text (the lock stayed taken for the busy timeout, or another error).
QString beginWrite(sqlite3* handle);

} // namespace db
