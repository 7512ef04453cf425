#include "platform/SaveLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace save_lock {

namespace {

using Clock = std::chrono::steady_clock;

// A save holds the lock only while it reads and writes a small file: a waiting save tries again this often.
constexpr auto kPoll = std::chrono::milliseconds(1);
std::atomic<int> g_waitMs{kWaitMs};

// A folder by its device and inode: two names of one folder are one folder, whose lock this process takes once.
using FolderKey = std::pair<dev_t, ino_t>;

// The process's saves of the files of one folder.
struct Folder {
    int fd = -1;            // the process's one open descriptor of the folder, which holds the lock
    int users = 0;          // the saves that wait for or hold the lock of a file of the folder
    int holders = 0;        // the saves that hold it: the folder's lock is held while there is one
    bool taking = false;    // a save waits for another program's lock on the folder, for every save of the process
    std::set<QString> busy; // the files of the folder being saved
};

// Every folder of which the process saves a file now. It outlives every save (never destroyed), so that a lock that
// lives until the process ends finds it.
struct Saves {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<FolderKey, Folder> folders;
};

Saves& saves() {
    static Saves* const all = new Saves;
    return *all;
}

// What the thread's window shows of a save's wait for another program's lock (WaitShown), or none.
thread_local WaitShown* g_shown = nullptr;

// Tells the thread's WaitShown objects that a wait begins, and that it ends when the object goes.
class ShownWait {
public:
    ShownWait() : shown_(g_shown) { tell(true); }
    ~ShownWait() { tell(false); }
    ShownWait(const ShownWait&) = delete;
    ShownWait& operator=(const ShownWait&) = delete;

private:
    void tell(bool waiting) const {
        for (const WaitShown* shown = shown_; shown; shown = shown->before())
            shown->show(waiting);
    }

    WaitShown* shown_;
};

// Takes the lock on the folder open at fd, waiting for another program's until deadline: 0, EWOULDBLOCK when another
// held it until then, or the error of the lock.
int takeFolderLock(int fd, Clock::time_point deadline) {
    std::optional<ShownWait> shown;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (Clock::now() >= deadline)
            return EWOULDBLOCK;
        if (!shown)
            shown.emplace();
        std::this_thread::sleep_for(kPoll);
    }
}

QString folderName(const QFileInfo& file) {
    return QDir::toNativeSeparators(file.absolutePath());
}

qint64 waitedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Ends one save's use of a folder (under the mutex): the last one closes the descriptor.
void leave(Saves& all, std::map<FolderKey, Folder>::iterator folder) {
    if (--folder->second.users == 0) {
        ::close(folder->second.fd);
        all.folders.erase(folder);
    }
    all.changed.notify_all();
}

} // namespace

WaitShown::WaitShown(std::function<void(bool waiting)> show) : show_(std::move(show)), before_(g_shown) {
    g_shown = this;
}

WaitShown::~WaitShown() {
    g_shown = before_;
}

struct Lock::Held {
    FolderKey folder;
    QString name;
};

void setWait(int milliseconds) {
    g_waitMs = milliseconds > 0 ? milliseconds : kWaitMs;
}

Lock::Lock() = default;

Lock::~Lock() {
    if (!held_)
        return;
    Saves& all = saves();
    const std::lock_guard guard(all.mutex);
    const auto folder = all.folders.find(held_->folder);
    folder->second.busy.erase(held_->name);
    if (--folder->second.holders == 0)
        ::flock(folder->second.fd, LOCK_UN);
    leave(all, folder);
}

Lock::Lock(Lock&& other) noexcept
    : held_(std::move(other.held_)), refusal_(std::exchange(other.refusal_, Refusal::None)),
      why_(std::move(other.why_)) {}

Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        Lock old(std::move(*this));
        held_ = std::move(other.held_);
        refusal_ = std::exchange(other.refusal_, Refusal::None);
        why_ = std::move(other.why_);
    }
    return *this;
}

Lock take(const QString& path) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(g_waitMs.load());
    const QFileInfo file(QDir(QDir::currentPath()).filePath(path));
    const auto refused = [&](Refusal refusal, const QString& why) {
        Lock lock;
        lock.refusal_ = refusal;
        lock.why_ = why;
        return lock;
    };
    const auto failed = [&](const char* what, int error) {
        return refused(Refusal::Failed,
                       QStringLiteral("cannot %1 the folder %2 for the lock of its saves: %3")
                           .arg(QLatin1String(what), folderName(file), QString::fromLocal8Bit(std::strerror(error))));
    };
    const auto busy = [&] {
        return refused(Refusal::Busy, QStringLiteral("another program held the lock of the saves of the folder %1 (an "
                                                     "exclusive flock of the folder) while this save of %2 waited %3 "
                                                     "ms for it")
                                          .arg(folderName(file), file.fileName())
                                          .arg(waitedMs(start)));
    };
    const int fd = ::open(QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status = {};
    if (fd < 0)
        return failed("open", errno);
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failed("open", error);
    }
    const FolderKey key{status.st_dev, status.st_ino};
    const QString name = file.fileName();

    Saves& all = saves();
    std::unique_lock guard(all.mutex);
    const auto folder = all.folders.try_emplace(key).first;
    Folder& saving = folder->second;
    // One descriptor per folder: a lock taken through a second one would stand in the way of the process's own.
    if (saving.fd < 0)
        saving.fd = fd;
    else
        ::close(fd);
    ++saving.users;
    // Another thread's save of the same file first.
    if (!all.changed.wait_until(guard, deadline, [&] { return saving.busy.count(name) == 0; })) {
        leave(all, folder);
        return refused(Refusal::Busy,
                       QStringLiteral("another save of %1 in this program went on while this save waited %2 ms for it")
                           .arg(QDir::toNativeSeparators(file.absoluteFilePath()))
                           .arg(waitedMs(start)));
    }
    saving.busy.insert(name);
    while (saving.holders == 0) {
        if (saving.taking) {
            // Another thread of the process waits for the folder's lock: it takes it for both.
            all.changed.wait_until(guard, deadline, [&] { return saving.holders > 0 || !saving.taking; });
            if (saving.holders == 0 && saving.taking) {
                saving.busy.erase(name);
                leave(all, folder);
                return busy();
            }
            continue;
        }
        saving.taking = true;
        const int folderFd = saving.fd;
        guard.unlock();
        const int error = takeFolderLock(folderFd, deadline);
        guard.lock();
        saving.taking = false;
        if (error != 0) {
            saving.busy.erase(name);
            leave(all, folder);
            if (error == EWOULDBLOCK)
                return busy();
            return failed("lock", error);
        }
        break;
    }
    ++saving.holders;
    all.changed.notify_all();
    Lock lock;
    lock.held_ = std::make_unique<Lock::Held>(Lock::Held{key, name});
    return lock;
}

} // namespace save_lock
