#include "platform/SaveLock.h"

#include "platform/DataFiles.h"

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
    // The lock file is opened by the programs' own name, in a folder others of the install's group may write: one of
    // the install's databases or the files beside them is not opened there under another name, since its close would
    // drop the locks SQLite holds on that file (nor is a link followed, byte_lock::LockFile).
    const QString lockPath = lockFileOf(path);
    if (data_files::isDatabaseOrSideFile(lockPath))
        return {};
    byte_lock::LockFile file(QFile::encodeName(lockPath), true);
    if (!file.isOpen())
        return {};
    const int limit = g_waitMs.load();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const byte_lock::Outcome outcome = file.set(F_WRLCK, 0);
        if (outcome == byte_lock::Outcome::Done)
            return file;
        if (outcome == byte_lock::Outcome::Failed || waited.elapsed() >= limit)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

} // namespace save_lock
