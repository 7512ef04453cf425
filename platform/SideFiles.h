// The files kept beside a database file: SQLite's journal and log, the writers' line and the users' lock file.
#pragma once

#include <QString>
#include <QStringList>

namespace db {

// SQLite's own, while it writes the database: its rollback journal, its write-ahead log and the log's shared memory.
inline constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};
// The line of the database's waiting writers and the turn of its upgrades (platform/WriteTurn).
inline constexpr char kTurnSuffix[] = "-turn";
// The marks of the programs that have the database open, and the sole use of a change of its whole contents
// (platform/DatabaseUse).
inline constexpr char kUsersSuffix[] = "-users";

// What the writes of a database leave beside it, which goes with the database when it is removed: SQLite's files and
// the writers' line. The users' lock file stays: a program may hold its locks while the database is replaced.
inline QStringList writeSideSuffixes() {
    QStringList suffixes;
    for (const char* suffix : kJournalSuffixes)
        suffixes << QString::fromLatin1(suffix);
    return suffixes << QString::fromLatin1(kTurnSuffix);
}

// Every file beside a database: what its writes leave and the users' lock file.
inline QStringList sideSuffixes() {
    return writeSideSuffixes() << QString::fromLatin1(kUsersSuffix);
}

} // namespace db
