#include "platform/SaveLock.h"

#include "platform/OwnFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>

namespace save_lock {

namespace {
// A save holds the lock only while it reads and writes a small file: a waiting save tries again this often.
constexpr int kPollMs = 1;
std::atomic<int> g_waitMs{kWaitMs};
} // namespace

void setWait(int milliseconds) {
    g_waitMs = milliseconds > 0 ? milliseconds : kWaitMs;
}

QString lockFileOf(const QString& path) {
    return path + QStringLiteral("-lock");
}

byte_lock::LockFile take(const QString& path) {
    // The lock file is opened by the programs' own name, in a folder others of the install's group may write: what
    // stands there instead (a link, another name of a file, one of the install's databases' among them) is replaced by
    // a lock file of the programs' own, never opened, since the close of a database's file would drop the locks SQLite
    // holds on it. A new lock file takes the saved file's group, as the saved file keeps its own.
    const QString lockPath = lockFileOf(path);
    const int limit = g_waitMs.load();
    QElapsedTimer waited;
    waited.start();
    byte_lock::LockFile file;
    for (;;) {
        if (!file.isOpen())
            file = byte_lock::LockFile(own_files::openReplacing(lockPath, O_RDWR, nullptr, path));
        if (!file.isOpen())
            return {};
        const byte_lock::Outcome outcome = file.set(F_WRLCK, 0);
        if (outcome == byte_lock::Outcome::Done) {
            // Another program may have replaced the lock file meanwhile: the lock is on the one at the name, or on
            // none.
            if (file.isAt(lockPath))
                return file;
            file = byte_lock::LockFile();
        } else if (outcome == byte_lock::Outcome::Failed) {
            return {};
        }
        if (waited.elapsed() >= limit)
            return {};
        if (outcome != byte_lock::Outcome::Done)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

} // namespace save_lock
