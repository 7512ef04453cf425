#include "platform/SaveLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace save_lock {

namespace {
// A save holds the lock only while it reads and writes a small file: a waiting save tries again this often.
constexpr int kPollMs = 1;
std::atomic<int> g_waitMs{kWaitMs};
} // namespace

void setWait(int milliseconds) {
    g_waitMs = milliseconds > 0 ? milliseconds : kWaitMs;
}

byte_lock::LockFile take(const QString& path) {
    byte_lock::LockFile file(QFile::encodeName(path + QStringLiteral("-lock")), true);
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

int removeUnfinishedSaves(const QString& path) {
    const QFileInfo saved(path);
    // QSaveFile's temporary: the name and ".XXXXXX", the six characters letters or digits.
    const QRegularExpression temporary('^' + QRegularExpression::escape(saved.fileName()) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QDir folder = saved.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!temporary.match(entry.fileName()).hasMatch() || entry.isSymLink() || !entry.isFile() ||
            entry.ownerId() != ::getuid())
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace save_lock
