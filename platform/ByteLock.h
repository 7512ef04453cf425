// One-byte locks of a lock file that no other open or close in the process drops, and the wait for one held elsewhere.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <sys/types.h>

// The locks belong to the open file (open-file-description locks), not to the process: only closing the descriptor
// that took them drops them, never the close of another descriptor of the same file (a file list reading it, a copy),
// and the system drops them when the process ends, however it ends. Two descriptors opened apart stand in each
// other's way like two programs. The system never tells which process holds such a lock: where a holder must be
// named, it locks a byte of its own, a range's base plus its process id, and is found by where that byte lies.
namespace byte_lock {

// Process ids are below this (the system's largest pid_max): a range of holders' bytes is this long.
inline constexpr off_t kPidLimit = off_t(1) << 22;

// What a lock request came to: done, refused while another open file holds a lock in the way, or failed.
enum class Outcome { Done, Busy, Failed };

// A lock file opened for reading and writing, closed (dropping its locks) when the object goes.
class LockFile {
public:
    LockFile() = default;
    // Opens path; when create says so, makes it for the owner and group first when it is not there, with the group of
    // the file groupOf (the file it locks) or, without one, its folder's. Not open when it cannot be opened (errno says
    // why), and when path is no plain file with one name (own_files::open): a link there is not followed.
    LockFile(const QByteArray& path, bool create, const QString& groupOf = QString());
    ~LockFile();
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Sets a read or write lock (F_RDLCK, F_WRLCK) on one byte without waiting, or clears it (F_UNLCK); a lock this
    // open file already holds on the byte is replaced. errno says why when it failed.
    Outcome set(short type, off_t byte) const;
    // True when another open file holds a lock on the byte that stands in the way of a lock of the given type.
    bool taken(short type, off_t byte) const;
    // The ids of the processes whose byte of the range [base, base + kPidLimit) another open file holds locked.
    QList<qint64> holders(off_t base) const;

private:
    int fd_ = -1;
};

// How long a wait for a lock that another process holds lasts before it gives up.
inline constexpr int kWaitLimitMs = 60000;
// Sets that limit for the waits begun later (tests shorten it); 0 or less sets kWaitLimitMs again.
void setWaitLimit(int milliseconds);

// Runs attempt again while it answers Busy, up to the wait's limit, and answers what the last run answered (Busy when
// the limit passed). Between two runs it waits a few hundredths of a second, handling the application's events
// meanwhile (on its thread) so that the windows keep painting; onWait (when given) runs once when the wait begins, to
// tell the user.
Outcome retryWhileBusy(const std::function<Outcome()>& attempt, const std::function<void()>& onWait);

} // namespace byte_lock
