// The lock that lets one program at a time save a shared file.
#pragma once

#include "platform/ByteLock.h"

#include <QString>

// Several programs save one file (System.Ini, a report's layout) while each keeps what it read earlier: a save takes
// this lock, reads the file as it is then, makes its own changes on it and writes it whole (own_files::writeWhole), so
// that no save is lost between another's read and write. The lock is the first byte of a file beside the saved one,
// its name with "-lock" added, which is left in place: the saved file is replaced whole by each save, so a lock on it
// would stay on the file it replaced. The lock belongs to the open lock file (ByteLock), so no other open or close in
// the process drops it, and it goes when the lock file is closed or the process ends. A save holds it only while it
// reads and writes.
namespace save_lock {

// How long a save waits for another program's save of the file to end.
inline constexpr int kWaitMs = 10000;
// Sets that wait for the saves begun later (tests shorten it); 0 or less sets kWaitMs again.
void setWait(int milliseconds);

// The lock of the saves of the file at path, held while the returned lock file is open; not open when the lock file
// cannot be made or opened (a folder stands at its name), or another save held the lock past the wait's limit. What
// else stands at the lock file's name (a link, another name of a file) is replaced by a lock file of its own
// (own_files::openReplacing), made with the group of the file at path.
byte_lock::LockFile take(const QString& path);
// The lock file of the saves of the file at path.
QString lockFileOf(const QString& path);

} // namespace save_lock
