// The lock that lets one program at a time save a shared file.
#pragma once

#include <QString>
#include <memory>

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

    struct Held;

private:
    friend Lock take(const QString& path);
    std::unique_ptr<Held> held_;
};

// The lock of the saves of the file at path; not held when its folder cannot be opened, or another save held the lock
// past the wait's limit.
Lock take(const QString& path);

} // namespace save_lock
