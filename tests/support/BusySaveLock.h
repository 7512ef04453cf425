#pragma once

#include "platform/SaveLock.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// A save of the programs that meets the lock of another's save of its folder (save_lock), held past the wait.
namespace test {

// Shortens the wait of the saves (save_lock::setWait) while it lives, so that a test meets a busy lock quickly.
class ScopedSaveWait {
public:
    explicit ScopedSaveWait(int milliseconds) { save_lock::setWait(milliseconds); }
    ~ScopedSaveWait() { save_lock::setWait(0); }
    ScopedSaveWait(const ScopedSaveWait&) = delete;
    ScopedSaveWait& operator=(const ScopedSaveWait&) = delete;
};

// Holds the lock of the saves of a folder while it lives, as another program's save (or a clerk's "flock") holds it:
// the folder opened a second time and locked exclusively through that descriptor. A flock belongs to an open of the
// file, so the process's own saves, which lock the folder through their own open, wait for it as for another program.
class FolderLockedElsewhere {
public:
    explicit FolderLockedElsewhere(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderLockedElsewhere() { release(); }
    FolderLockedElsewhere(const FolderLockedElsewhere&) = delete;
    FolderLockedElsewhere& operator=(const FolderLockedElsewhere&) = delete;

    bool isHeld() const { return held_; }
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

// What the clerk sees as each save of this thread begins to wait for another's lock while it lives: whether the
// hourglass is up, and the text of the status bar of window (when given), one entry a wait ("hourglass" and the text).
class SeenWhileSavesWait {
public:
    explicit SeenWhileSavesWait(QWidget* window = nullptr)
        : window_(window), shown_([this](bool waiting) {
              if (!waiting)
                  return;
              const QCursor* cursor = QApplication::overrideCursor();
              QString seen = cursor && cursor->shape() == Qt::WaitCursor ? "hourglass" : "no hourglass";
              if (window_)
                  if (auto* bar = window_->findChild<QStatusBar*>())
                      seen += ' ' + bar->currentMessage();
              seen_ << seen;
          }) {}

    QStringList seen() const { return seen_; }

private:
    QWidget* window_;
    QStringList seen_;
    save_lock::WaitShown shown_;
};

} // namespace test
