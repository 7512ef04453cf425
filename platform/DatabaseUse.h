// Which processes use a database: the mark of each program that has it open, and the sole use of a wholesale change.
#pragma once

#include <QList>
#include <QString>
#include <memory>

// A program that has a database open marks it, through a lock on a small file beside it ("<database>-users") that the
// system drops when the process ends, however it ends. A change of the database's whole contents (a restore, a data
// clear) takes the sole use first: it is refused while another process holds a mark, and while it is held a process
// that comes to mark the database waits until it ends, so no other program reads or saves rows the change replaces.
// A process never stands in its own way: its own marks, however many, leave its sole use free. The marks of one
// process on one database share one descriptor of the lock file, which the process never opens twice (the system
// drops a process's locks on a file when any of its descriptors of that file is closed).
namespace database_use {

// The process's mark on a database while the object lives. Waits while another process holds the sole use.
class Mark {
public:
    explicit Mark(const QString& database);
    ~Mark();
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    // False when the lock file could not be opened or locked (error() says why): the process then uses the database
    // unmarked, as a program that knows no marks would.
    bool isHeld() const { return held_; }
    QString error() const { return error_; }

private:
    QString key_;
    bool held_ = false;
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
    // When not held: the ids of the other processes that hold a mark (those that could be found), and the reason
    // when the lock file could not be opened or asked at all.
    QList<qint64> others() const { return others_; }
    QString error() const { return error_; }

private:
    QString key_;
    bool held_ = false;
    QList<qint64> others_;
    QString error_;
};

// The lock file of a database.
QString lockFileOf(const QString& database);

} // namespace database_use
