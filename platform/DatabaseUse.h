// Which processes use a database: each program's mark, the sole use of a wholesale change, the use of one record.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// A program that has a database open marks it, through a lock on a small file beside it ("<database>-users") that the
// system drops when the process ends, however it ends, and that nothing else the process opens or closes drops (a file
// list or a copy reading the lock file leaves it in place: platform/ByteLock). A change of the database's whole
// contents (a restore, a data clear) takes the sole use first: it is refused while another process holds a mark, and
// while it is held a process that comes to mark the database waits until it ends (up to byte_lock::kWaitLimitMs), so
// no other program reads or saves rows the change replaces.
// A process never stands in its own way: its own marks, however many, leave its sole use free. The marks, sole use
// and records of one process on one database share one descriptor of the lock file, which the process never opens
// twice (two descriptors would stand in each other's way like two processes). Every holder is found by a byte of its
// own, so a refusal can name it.
//
// One record of a database that a program edits as a whole for a while (an examination's scores) is used by one
// process at a time: a write lock on a byte of its own in the same lock file, far above the marks' bytes, which the
// system drops with the process too.
namespace database_use {

// The process's mark on a database while the object lives. While another process holds the sole use it waits, up to
// the wait's limit, trying again every few hundredths of a second and handling the process's events in between, so that
// its windows keep painting; onWait (when given) runs once when the wait begins, to tell the user.
class Mark {
public:
    explicit Mark(const QString& database, const std::function<void()>& onWait = {});
    ~Mark();
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    // False when the lock file could not be opened or locked (error() says why): the programs then do not start, for
    // unmarked their rows could be replaced under them (common/core/LDmlBase).
    bool isHeld() const { return held_; }
    QString error() const { return error_; }
    // True when another process's sole use did not end within the limit (error() names it): the mark is not held,
    // and the database must not be used, for its whole contents are being replaced.
    bool timedOut() const { return timedOut_; }

private:
    QString key_;
    bool held_ = false;
    bool timedOut_ = false;
    QString error_;
};

// The sole use of a database while the object lives, when isHeld().
class SoleUse {
public:
    explicit SoleUse(const QString& database);
    ~SoleUse();
    SoleUse(const SoleUse&) = delete;
    SoleUse& operator=(const SoleUse&) = delete;

    bool isHeld() const { return held_; }
    // When not held: the ids of the other processes that hold a mark or the sole use, or wait to mark it (those that
    // could be found), and the reason when the lock file could not be opened or locked at all.
    QList<qint64> others() const { return others_; }
    QString error() const { return error_; }

private:
    QString key_;
    bool held_ = false;
    QList<qint64> others_;
    QString error_;
};

// The use of one record of a database (by its number, from 0 up to but not including 2^31) by this process while the
// object lives, when isHeld(). Never waits: while another process uses the record it is not held, and holder() names
// that process. The uses of one record within this process share one lock.
class RecordUse {
public:
    RecordUse(const QString& database, qint64 record);
    ~RecordUse();
    RecordUse(const RecordUse&) = delete;
    RecordUse& operator=(const RecordUse&) = delete;

    bool isHeld() const { return held_; }
    // When not held: the reason when the lock file could not be opened or locked; otherwise another process uses the
    // record, and holder() is its id (0 when it could not be found).
    qint64 holder() const { return holder_; }
    QString error() const { return error_; }

private:
    QString key_;
    qint64 record_;
    bool held_ = false;
    qint64 holder_ = 0;
    QString error_;
};

// The lock file of a database.
QString lockFileOf(const QString& database);

} // namespace database_use
