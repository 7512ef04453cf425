// The files the programs open by their own name (settings, the log, filters, layouts, templates): never through a link.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <functional>

// The files the programs open by a name of their own (the settings files, the error log and its older copy, the
// filters, the report layouts, the lock files of the databases, the card templates, the cursors, the skin) lie in
// folders every clerk of the install's group may write, where one clerk may lay a link, or another name of a file, in
// the place of such a file: a program following it would read or write where only another clerk may, or open one of the
// install's databases and so drop the locks SQLite holds on it. So these files are opened here alone, by their name and
// never through what stands there instead:
// - a read opens a plain file, never a link at the name (wherever it leads), a device or a pipe; a file with another
//   name elsewhere too (a hard link) is read, unless it is one of the install's databases or the files beside them;
// - an append or a lock file opens only a plain file with one name; what else stands at the name is replaced by a new
//   file of the programs' own (openReplacing, the log) or refused (open, the databases' lock files);
// - a whole file is written under a temporary beside its name, in the folder of the name as written (not that of a
//   link's target), and renamed over that name: a link in its place is replaced, never what it leads to.
// Another program's save may rename a new file over the name while a read opens it: the read then opens the new file,
// trying again after short pauses while saves follow one another.
// A file made here is for the owner and group (0660, whatever the umask) and takes the group of the plain file it
// stands for (a saved file's, a locked file's; never that of a file a link at its name leads to) or, without one, its
// folder's, where the process may give it that group: clerks
// share the install through its group, also in a folder that does not hand its group down.
// A file a clerk chooses in a file dialog is not one of them: it is written through its links, with the checks of
// data_files.
namespace own_files {

// What stands at a file's name.
enum class Found {
    File,      // a plain file (with one name, but for a read): opened
    Absent,    // nothing
    NotOwn,    // a link, a file with another name too (but for a read), or no plain file: not opened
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

// The kind of what stands at a name, as a stat's st_mode tells it: one judgement for the words of the error log
// (notPlainFile) and those the clerk is shown (install_access::whatStandsThere).
enum class Kind { PlainFile, Link, Folder, NamedPipe, Socket, Device, Other };
Kind kindOf(unsigned mode);

// Why what stands at path, of the kind mode tells (a stat's st_mode), is not opened as a file of the programs' own, in
// the words of the error log ("<path> is a named pipe, not opened"): a link, a folder, a named pipe, a device, a
// socket; empty for a plain file.
QString notPlainFile(const QString& path, unsigned mode);

// Reads the file at path whole; a larger file than maxBytes is Unreadable. A file with another name too is read but
// for one of the install's databases or the files beside them (data_files::isDatabaseOrSideFile), NotOwn.
Contents read(const QString& path, qint64 maxBytes = kMaxReadBytes);

// A picture of the programs' own (the main window's background, the splash picture, a cursor) read as read() reads it:
// a null picture when there is none, or it is no file of its own or no picture. *why (for the error log) is set when
// something stands at the name that is not read (a link, a pipe, a file that cannot be read).
QPixmap readPicture(const QString& path, QString* why = nullptr);

// Adds bytes at the end of the file at path, made when it is not there; a file that is there keeps its rights. What
// stands at the name that is no file of its own is replaced first (openReplacing). False with *why (for the error log)
// when it cannot be replaced or the file cannot be written.
bool append(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Opens the plain file with one name at path with flags (O_RDWR, O_CREAT, ...): the file descriptor, or -1 with *why
// and errno (ELOOP for a link at the name, EISDIR for a folder, EMLINK for a file with another name too). A file made
// here takes the group of groupOf when a plain file stands there (not a link), else its folder's. For the lock files of
// the databases, which other programs may hold while another name stands at theirs: what stands there is never
// replaced.
int open(const QString& path, int flags, QString* why = nullptr, const QString& groupOf = QString());

// Opens the file at path with flags as open does, made when it is not there; what stands at the name that
// is no plain file with one name (a link, a file with another name too, a pipe) is first replaced by a new empty file
// of the programs' own, made under a temporary beside the name and renamed over it, and the name opened again, so that
// programs replacing it at once all open the one that stays. Never what stood there is opened or written. -1 with *why
// and errno when it cannot be replaced (a folder stands there) or opened. A new file takes its folder's group. For the
// error log.
int openReplacing(const QString& path, int flags, QString* why = nullptr);

// Writes bytes as the whole new content of the file at path: under a temporary beside its name (the name with a dot
// and the run's mark added, leftovers::markedTemplate), synced to disk, and renamed over the name, so that the file is
// at every moment the old content or the new one whole, and a link at the name is replaced. A plain file that was there
// gives the new one its rights (never any for others) and its group, where the process may give it that group, since
// clerks share the install through its group; a new file is for the owner and group (0660) with its folder's group.
// The folder is synced after the rename, so that the new file is the one found after a power cut. False with *why when
// the temporary cannot be written or renamed; the name is then as it was and the temporary is gone.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Removes what writes of the file at path (writeWhole) left beside it when their run ended before they finished, killed
// or by a crash: the temporaries marked with a run that no longer exists, of the current user. A running program's
// temporary stays (it may be writing now), and so does every other file beside it, such as a copy a person keeps under
// the file's name with something added. The number of files removed.
int removeUnfinishedWrites(const QString& path);

// Tests: called once a write's new content is written and synced under its temporary name, before it takes the
// file's place.
void setWriteStepHook(std::function<void()> hook);

// Syncs the folder of path, so that a name renamed into it stays after a power cut.
void syncFolder(const QString& path);

} // namespace own_files
