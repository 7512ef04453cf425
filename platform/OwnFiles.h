// The files the programs open by their own name (settings, the log, filters, layouts, templates): never through a link.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <functional>

// The files the programs open by a name of their own (the settings files, the error log and its older copy, the
// filters, the report layouts and their lock files, the card templates, the cursors, the skin) lie in folders every
// clerk of the install's group may write, where one clerk may lay a link, or another name of a file, in the place of
// such a file: a program following it would read or write where only another clerk may, or open one of the
// install's databases and so drop the locks SQLite holds on it. So these files are opened here alone, by their name and
// never through what stands there instead:
// - a read or an append opens only a plain file with one name, neither a link at the name (wherever it leads) nor a
//   file with another name elsewhere (a hard link), nor a device or pipe; such a file is not opened at all;
// - a whole file is written under a temporary beside its name, in the folder of the name as written (not that of a
//   link's target), and renamed over that name: a link in its place is replaced, never what it leads to.
// A file a clerk chooses in a file dialog is not one of them: it is written through its links, with the checks of
// data_files.
namespace own_files {

// What stands at a file's name.
enum class Found {
    File,      // a plain file with one name: read
    Absent,    // nothing
    NotOwn,    // a link, a file with another name too, or no plain file: not opened
    Unreadable // a plain file that cannot be read (rights, a read error, too large)
};

// A file read whole, with why it was not (for the error log) when it was not.
struct Contents {
    Found found = Found::Absent;
    QByteArray bytes;
    QString why;
};

// The most a read takes unless told otherwise: more than any of the programs' own files holds.
inline constexpr qint64 kMaxReadBytes = 64 * 1024 * 1024;

// True when a file of the programs' own stands at path: a plain file with one name, not a link.
bool isOwnFile(const QString& path);

// Reads the file at path whole; a larger file than maxBytes is Unreadable.
Contents read(const QString& path, qint64 maxBytes = kMaxReadBytes);

// A picture of the programs' own (the main window's background, a cursor) read as read() reads it: a null picture when
// there is none, or it is no file of its own or no picture.
QPixmap readPicture(const QString& path);

// Adds bytes at the end of the file at path, made for the owner and group (0660, whatever the umask) when it is not
// there; a file that is there keeps its rights. False with *why (for the error log) when what stands there is no file
// of its own or it cannot be written.
bool append(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Opens the file at path with flags (O_RDWR, O_CREAT, ...) as read and append do: the file descriptor, or -1 with
// *why and errno (ELOOP for a link at the name, EISDIR for a folder, EMLINK for a file with another name too). A file
// made here is 0660 whatever the umask. For the lock files.
int open(const QString& path, int flags, QString* why = nullptr);

// Writes bytes as the whole new content of the file at path: under a temporary beside its name (the name with a dot
// and the run's mark added, leftovers::markedTemplate), synced to disk, and renamed over the name, so that the file is
// at every moment the old content or the new one whole, and a link at the name is replaced. A plain file that was there
// gives the new one its rights (never any for others) and its group, where the process may give it that group, since
// clerks share the install through its group; a new file is for the owner and group (0660). False with *why when the
// temporary cannot be written or renamed; the name is then as it was and the temporary is gone.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Removes what writes of the file at path (writeWhole) left beside it when their run ended before they finished, killed
// or by a crash: the temporaries marked with a run that no longer exists, of the current user. A running program's
// temporary stays (it may be writing now), and so does every other file beside it, such as a copy a person keeps under
// the file's name with something added. The number of files removed.
int removeUnfinishedWrites(const QString& path);

// Tests: called once a write's new content is written and synced under its temporary name, before it takes the
// file's place.
void setWriteStepHook(std::function<void()> hook);

} // namespace own_files
