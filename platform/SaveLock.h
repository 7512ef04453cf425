// The lock that lets one program at a time save a shared file, its write, and the removal of what killed saves left.
#pragma once

#include "platform/ByteLock.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>

// Several programs save one file (System.Ini, a report's layout) while each keeps what it read earlier: a save takes
// this lock, reads the file as it is then, makes its own changes on it and writes it whole, so that no save is lost
// between another's read and write. The lock is the first byte of a file beside the saved one, its name with "-lock"
// added, which is left in place: the saved file is replaced whole by each save, so a lock on it would stay on the
// file it replaced. The lock belongs to the open lock file (ByteLock), so no other open or close in the process drops
// it, and it goes when the lock file is closed or the process ends. A save holds it only while it reads and writes.
namespace save_lock {

// How long a save waits for another program's save of the file to end.
inline constexpr int kWaitMs = 10000;
// Sets that wait for the saves begun later (tests shorten it); 0 or less sets kWaitMs again.
void setWait(int milliseconds);

// The lock of the saves of the file at path, held while the returned lock file is open; not open when the lock file
// cannot be made or opened, or another save held the lock past the wait's limit.
byte_lock::LockFile take(const QString& path);

// Writes bytes as the whole new content of the file at path, with rights but never any for others: they are written
// under a temporary name in the file's folder, the file's name with a dot and the run's mark added
// (leftovers::markedTemplate), synced to disk, and renamed over the file, so that the file is at every moment the old
// content or the new one whole. A link at path is followed through its chain: the file it leads to is replaced. False
// when the temporary cannot be written or renamed; the file is then as it was and the temporary is gone.
bool writeWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions rights);

// Removes what saves of the file at path (writeWhole) left beside it when their run ended before they finished, killed
// or by a crash: the temporaries marked with a run that no longer exists, of the current user. A running program's
// temporary stays (it may be saving now), and so does every other file beside it, such as a copy a person keeps under
// the file's name with something added. The number of files removed.
int removeUnfinishedSaves(const QString& path);

// Tests: called once a save's new content is written and synced under its temporary name, before it takes the file's
// place.
void setWriteStepHook(std::function<void()> hook);

} // namespace save_lock
