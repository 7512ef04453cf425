#include "platform/DatabaseUse.h"

#include "platform/ByteLock.h"
#include "platform/SideFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>

namespace database_use {

namespace {

using byte_lock::kPidLimit;
using byte_lock::Outcome;

// Byte 0 of the lock file is the use itself: every mark holds a read lock on it, the sole use a write lock. Every
// holder also locks a byte of its own, a range's base plus its process id, by which it is found and named: a marking
// process in the marks' range, the sole use's holder in a range of its own, the user of record n in that record's
// range. The byte of record n (kRecordBase + n), locked for writing, is the record's use itself.
constexpr off_t kUseByte = 0;
constexpr off_t kMarkBase = 1;
constexpr off_t kSoleBase = off_t(1) << 23;
constexpr off_t kRecordBase = off_t(1) << 32;
constexpr qint64 kRecordLimit = qint64(1) << 31;
constexpr off_t kRecordHolderBase = off_t(1) << 33;
static_assert(kMarkBase + kPidLimit <= kSoleBase && kSoleBase + kPidLimit <= kRecordBase &&
              kRecordBase + kRecordLimit <= kRecordHolderBase);

off_t recordHolders(qint64 record) {
    return kRecordHolderBase + off_t(record) * kPidLimit;
}

// This process's byte of a holders' range.
off_t ownByte(off_t base) {
    return base + off_t(QCoreApplication::applicationPid());
}

// The lock file of one database as this process holds it.
struct Entry {
    byte_lock::LockFile file;
    int marks = 0;
    int soles = 0;
    QHash<qint64, int> records; // the uses of each record held
};

QMutex g_mutex;
std::map<QString, Entry> g_entries; // by the database's absolute path

QString keyOf(const QString& database) {
    return QFileInfo(database).absoluteFilePath();
}

QString systemError(const QString& what, const QString& key) {
    return what + lockFileOf(key) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// The entry of a database, with its lock file open (made for the owner and group only when it is new, with the
// database's group); nullptr, with *error, when the file cannot be opened.
Entry* openedEntry(const QString& key, QString* error) {
    const auto it = g_entries.try_emplace(key).first;
    if (!it->second.file.isOpen())
        it->second.file = byte_lock::LockFile(QFile::encodeName(lockFileOf(key)), true, key);
    if (it->second.file.isOpen())
        return &it->second;
    *error = systemError(QStringLiteral("cannot open "), key);
    g_entries.erase(it);
    return nullptr;
}

// Closes the lock file of an entry nothing holds any longer, which drops its locks.
void releaseIfUnused(const QString& key) {
    const auto it = g_entries.find(key);
    if (it != g_entries.end() && it->second.marks == 0 && it->second.soles == 0 && it->second.records.isEmpty())
        g_entries.erase(it);
}

// Lets one use of a database go: release unlocks what the entry no longer holds, and the lock file is closed once
// nothing is held.
template <class Release> void letGo(const QString& key, Release release) {
    const QMutexLocker lock(&g_mutex);
    const auto it = g_entries.find(key);
    if (it == g_entries.end())
        return;
    release(it->second);
    releaseIfUnused(key);
}

// Lets go of the byte a first mark locked when the mark is not taken after all, so that no refusal names this process
// for it, and closes the lock file when nothing else is held.
void dropFirstMark(const QString& key, Entry& entry) {
    if (entry.marks == 0)
        entry.file.set(F_UNLCK, ownByte(kMarkBase));
    releaseIfUnused(key);
}

// One try of a mark. The first mark of this process locks its byte and then the use (the process's own sole use
// already covers the use); later ones only count. Busy while another process holds the sole use: the lock file stays
// open, with this process's byte locked, for the next try.
Outcome markOnce(const QString& key, QString* error) {
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key, error);
    if (!entry)
        return Outcome::Failed;
    if (entry->marks == 0) {
        Outcome outcome = entry->file.set(F_WRLCK, ownByte(kMarkBase));
        if (outcome == Outcome::Done && entry->soles == 0)
            outcome = entry->file.set(F_RDLCK, kUseByte);
        else if (outcome == Outcome::Busy) // this process's own byte: never another's
            outcome = Outcome::Failed;
        if (outcome == Outcome::Busy)
            return outcome;
        if (outcome == Outcome::Failed) {
            *error = systemError(QStringLiteral("cannot lock "), key);
            dropFirstMark(key, *entry);
            return outcome;
        }
    }
    ++entry->marks;
    return Outcome::Done;
}

QString joinedIds(const QList<qint64>& pids) {
    QStringList ids;
    for (const qint64 pid : pids)
        ids << QString::number(pid);
    return ids.join(", ");
}

} // namespace

QString lockFileOf(const QString& database) {
    return database + QLatin1String(db::kUsersSuffix);
}

Mark::Mark(const QString& database, const std::function<void()>& onWait) : key_(keyOf(database)) {
    const Outcome outcome = byte_lock::retryWhileBusy([this] { return markOnce(key_, &error_); }, onWait);
    held_ = outcome == Outcome::Done;
    if (outcome != Outcome::Busy)
        return;
    const QMutexLocker lock(&g_mutex);
    QList<qint64> holders;
    if (const auto it = g_entries.find(key_); it != g_entries.end()) {
        holders = it->second.file.holders(kSoleBase);
        dropFirstMark(key_, it->second);
    }
    error_ = QStringLiteral("the sole use of %1 was held past the wait's limit (process %2)")
                 .arg(key_, holders.isEmpty() ? QStringLiteral("unknown") : joinedIds(holders));
    timedOut_ = true;
}

Mark::~Mark() {
    if (!held_)
        return;
    letGo(key_, [](Entry& entry) {
        if (--entry.marks > 0)
            return;
        entry.file.set(F_UNLCK, ownByte(kMarkBase));
        if (entry.soles == 0)
            entry.file.set(F_UNLCK, kUseByte);
    });
}

// The first sole use of this process locks its byte and then the use, for writing (over this process's own read lock
// when it has a mark); later ones only count.
SoleUse::SoleUse(const QString& database) : key_(keyOf(database)) {
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key_, &error_);
    if (!entry)
        return;
    if (entry->soles == 0) {
        Outcome outcome = entry->file.set(F_WRLCK, ownByte(kSoleBase));
        if (outcome == Outcome::Done)
            outcome = entry->file.set(F_WRLCK, kUseByte);
        if (outcome != Outcome::Done) {
            if (outcome == Outcome::Failed)
                error_ = systemError(QStringLiteral("cannot lock "), key_);
            entry->file.set(F_UNLCK, ownByte(kSoleBase));
            others_ = entry->file.holders(kSoleBase);
            for (const qint64 pid : entry->file.holders(kMarkBase))
                if (!others_.contains(pid))
                    others_ << pid;
            releaseIfUnused(key_);
            return;
        }
    }
    ++entry->soles;
    held_ = true;
}

SoleUse::~SoleUse() {
    if (!held_)
        return;
    letGo(key_, [](Entry& entry) {
        if (--entry.soles > 0)
            return;
        // Back to this process's mark when it has one (turning the write lock into a read lock is one step, so no
        // other process takes the sole use in between), otherwise nothing.
        entry.file.set(entry.marks > 0 ? F_RDLCK : F_UNLCK, kUseByte);
        entry.file.set(F_UNLCK, ownByte(kSoleBase));
    });
}

RecordUse::RecordUse(const QString& database, qint64 record) : key_(keyOf(database)), record_(record) {
    if (record_ < 0 || record_ >= kRecordLimit) {
        error_ = QStringLiteral("record %1 of %2 cannot be marked: its number is out of range").arg(record_).arg(key_);
        return;
    }
    const QMutexLocker lock(&g_mutex);
    Entry* entry = openedEntry(key_, &error_);
    if (!entry)
        return;
    if (!entry->records.contains(record_)) {
        // The record's byte, then the holder's: the holder found when the lock is refused may let go in between, or
        // not have locked its byte yet; then the lock is tried again.
        const off_t byte = kRecordBase + off_t(record_);
        Outcome outcome = Outcome::Busy;
        for (int attempt = 0; attempt < 3 && outcome == Outcome::Busy && holder_ == 0; ++attempt) {
            outcome = entry->file.set(F_WRLCK, byte);
            if (outcome == Outcome::Busy)
                holder_ = entry->file.holders(recordHolders(record_)).value(0);
        }
        if (outcome == Outcome::Done) {
            outcome = entry->file.set(F_WRLCK, ownByte(recordHolders(record_)));
            if (outcome != Outcome::Done) {
                error_ = systemError(QStringLiteral("cannot lock "), key_);
                entry->file.set(F_UNLCK, byte);
            }
        } else if (outcome == Outcome::Failed) {
            error_ = systemError(QStringLiteral("cannot lock "), key_);
        }
        if (outcome != Outcome::Done) {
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
    letGo(key_, [record = record_](Entry& entry) {
        const auto use = entry.records.find(record);
        if (use == entry.records.end() || --*use > 0)
            return;
        entry.records.erase(use);
        entry.file.set(F_UNLCK, ownByte(recordHolders(record)));
        entry.file.set(F_UNLCK, kRecordBase + off_t(record));
    });
}

} // namespace database_use
