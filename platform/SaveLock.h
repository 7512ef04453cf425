// The lock that lets one program at a time save a shared file.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// Several programs save one file (System.Ini, a report's layout) while each keeps what it read earlier: a save takes
// this lock, reads the file as it is then, makes its own changes on it and writes it whole (own_files::writeWhole), so
// that no save is lost between another's read and write. The lock is an exclusive lock (flock) on the folder that
// holds the saved file, not on a file beside it: the install's working folders lie in the install folder, which only
// its owner may write, so no clerk can replace or lay a name at them, and nothing a clerk lays or leaves at any file's
// name (a link, another name of a file, a file without the group's rights) can split it. It belongs to the program's
// one open descriptor of the folder, so no other open or close in the process drops it (nor SQLite's or the lock
// units' locks, which are of other files), and it goes when the last save of the folder in the process ends, or the
// process ends, however it ends. Within the process, two saves of one file (on two threads) take turns, and saves of
// other files of the same folder, nested or on other threads, share the process's lock. A save holds it only while it
// reads and writes.
namespace save_lock {

// How long a save waits for another program's save of a file of the folder (or another thread's of the file) to end.
inline constexpr int kWaitMs = 10000;
// Sets that wait for the saves begun later (tests shorten it); 0 or less sets kWaitMs again.
void setWait(int milliseconds);

// Why take() did not give the lock.
enum class Refusal {
    None,   // it did (or the object holds nothing, as a default or a moved-from one)
    Busy,   // another save of a file of the folder (another program's, or anything else holding the folder's lock, or
            // another thread's of the same file) went on past the wait's limit: a save a moment later may succeed
    Failed, // the folder cannot be opened (missing, or this account may not read it) or locked
};

// What a save throws where it did not take its lock because another held it past the wait (Refusal::Busy): the
// program tells the clerk that another program is saving, so that he tries again, apart from a save refused for
// rights or a link. Its text says which folder was locked and how long the save waited, for the error log.
class Busy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lock of the saves of one file, held while the object lives.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool isHeld() const { return bool(held_); }
    // Why take() did not give it, and in words for the error log (the folder, and how long the save waited for it).
    Refusal refusal() const { return refusal_; }
    QString why() const { return why_; }

    struct Held;

private:
    friend Lock take(const QString& path);
    std::unique_ptr<Held> held_;
    Refusal refusal_ = Refusal::None;
    QString why_;
};

// The lock of the saves of the file at path; not held when its folder cannot be opened or locked, or another save held
// the lock past the wait's limit (refusal() tells which).
Lock take(const QString& path);

// While it lives, a save on the thread that made it that has to wait for another program's lock of its folder calls
// show(true) as its wait begins and show(false) as it ends, however it ends: what the window the clerk works in shows
// of the wait (the hourglass, a status text). The save waits on that thread, so show draws what it shows at once.
// Every one living on the thread is told, the one made last first.
class WaitShown {
public:
    explicit WaitShown(std::function<void(bool waiting)> show);
    ~WaitShown();
    WaitShown(const WaitShown&) = delete;
    WaitShown& operator=(const WaitShown&) = delete;

    void show(bool waiting) const { show_(waiting); }
    const WaitShown* before() const { return before_; }

private:
    std::function<void(bool)> show_;
    WaitShown* before_;
};

} // namespace save_lock
