#include "platform/SaveLock.h"

#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Leftovers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace save_lock {

namespace {
// A save holds the lock only while it reads and writes a small file: a waiting save tries again this often.
constexpr int kPollMs = 1;
std::atomic<int> g_waitMs{kWaitMs};
std::function<void()> g_writeStepHook;
} // namespace

void setWait(int milliseconds) {
    g_waitMs = milliseconds > 0 ? milliseconds : kWaitMs;
}

byte_lock::LockFile take(const QString& path) {
    // The lock file is opened by the programs' own name, in a folder others of the install's group may write: a hard
    // link there to one of the install's databases or the files beside them is not opened, since its close would drop
    // the locks SQLite holds on that file (a symbolic link the lock file does not follow at all).
    const QString lockPath = path + QStringLiteral("-lock");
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

bool writeWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions rights) {
    const QString target = data_files::realPath(path);
    QTemporaryFile temporary(leftovers::markedTemplate(target + '.'));
    if (!openForOwnerAndGroup(temporary, QIODevice::ReadWrite, rights) || temporary.write(bytes) != bytes.size() ||
        !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return false;
    // The temporary may have no name in the folder until it is asked for (an unnamed file the system makes); from here
    // on a killed save leaves it under its marked name.
    const QString written = temporary.fileName();
    if (g_writeStepHook)
        g_writeStepHook();
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

int removeUnfinishedSaves(const QString& path) {
    const QFileInfo saved(data_files::realPath(path));
    return leftovers::removeDeadRunsEntries(saved.absolutePath(), saved.fileName() + '.');
}

void setWriteStepHook(std::function<void()> hook) {
    g_writeStepHook = std::move(hook);
}

} // namespace save_lock
