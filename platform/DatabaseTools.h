// Temporary file names, owner-and-group rights of files and folders, and compaction of a database file.
#pragma once

#include <QFileDevice>
#include <QSqlDatabase>
#include <QString>
#include <memory>

// Database file tools: temporary names, compaction, protected databases, and the rights of the files written.
//
// A protected database is an authenticated, encrypted file: the plain SQLite database encrypted with
// AES-256-GCM under a key derived from its password by PBKDF2 (salt and iteration count in the file's
// header, which the tag also covers). It is never opened in place: ProtectedDatabase decrypts it into a
// private temporary plain copy. A plain SQLite file counts as a database without a password: it goes with an
// empty password only, and a protected file only with its own.
//
// None of the routines shows a message; the callers do.

// A fresh name, "~SM" followed by a random number, in a private folder (mode 0700) that the program makes in the
// system's temporary folder and removes when it ends; no file of that name exists when it returns.
QString MakeTempFileName();

// Removes a database file that no connection has open, with its journal and log beside it.
void removeDatabaseFiles(const QString& path);

// Removes the private folders (with the plain copies in them) that runs which no longer exist left in the system's
// temporary folder; those of running copies stay. The number of folders removed.
int RemoveDeadRunsPrivateFolders();

// What the programs make inside the install folder (data_files::isInsideInstall) is for its owner and group only:
// files may be read and written by them (0660), folders also entered (0770), and others have no rights. The install
// belongs to one group whose members are the clerks' accounts, each with a group of its own: so every folder is also
// set-group-id, and what is made inside it (a file, SQLite's side files, a folder, which takes the bit too) is the
// folder's group, not its maker's own. Those rights are given where each file and folder is made, whatever the clerk's
// umask; what the programs make outside the install (a file saved in the clerk's home, a folder made there) keeps what
// his umask gives it.
QFileDevice::Permissions ownerAndGroupFileMode();
// Gives a file or a folder those rights (a folder set-group-id); false when they cannot be set.
bool makeOwnerAndGroupOnly(const QString& path);
// Makes one folder (inside the install) that has those rights from the moment it can be found under its name, so that
// another clerk's program writing into it at once is not refused; false with errno (EEXIST when something stands at
// the name).
bool makeOwnerAndGroupFolder(const QString& path);
// Gives the install folder itself, which is there and holds the programs, its rights (02755): its owner alone may make,
// rename or remove what lies in it, so that no clerk lays beside the programs what Qt would load into every clerk's
// program (a qt.conf, a folder of plugins: the programs' folder is one of Qt's plugin paths); everyone may read and
// enter it, so that an account outside the install's group still starts and is told which file it cannot open; and it
// is set-group-id, so that a folder made in it takes its group. The working folders inside it are the group's (above);
// one that was deleted is made again by the administrator, who runs the setup over the install. False when that
// cannot be done.
bool giveInstallFolderItsRights(const QString& folder);
// Makes a folder with the parents it lacks; each folder it makes inside the install gets those rights whatever the
// umask, and one that was there keeps its own. False when the folder is not there afterwards or one it made cannot be
// given the rights, and without making it when it would lie inside the install's data or system folder
// (data_files::writeRefusal).
bool makeFolderForOwnerAndGroup(const QString& path);
// Makes the folder a file is about to be written into, as makeFolderForOwnerAndGroup, when it is missing: every writer
// into the install folder calls it (or writeFileForOwnerAndGroup) before it writes, since the folder (one a clerk made
// in a working folder, or a working folder the administrator removed) may have been deleted under the running program.
bool makeFolderForFile(const QString& filePath);
// Opens a file the programs write (a QFile, a QSaveFile or a QTemporaryFile) with mode and gives it rights: inside the
// install those above whatever the umask; outside it the file keeps what the system gives it (the clerk's umask, the
// rights of the file a QSaveFile replaces; a QTemporaryFile stays the owner's until placeFinishedFile places it). Other
// rights the caller names (the owner's alone, for a private file) are given wherever the file lies; never any for
// others. A file that was there and is opened to be added to (Append) keeps its rights: it may be another user's of the
// group. False when the file cannot be opened or given the rights (its errorString() says why); a plain QFile made here
// that cannot be given them is removed again.
bool openForOwnerAndGroup(QFileDevice& file, QIODevice::OpenMode mode = QIODevice::WriteOnly,
                          QFileDevice::Permissions rights = ownerAndGroupFileMode());
// A private folder (0700) of this run in the system's temporary folder, marked as MakeTempFileName's is, where no other
// account can lay or change a name (where an export builds its workbook); made once and again when it was removed, also
// by the clerk clearing the system's temporary folder. Unlike MakeTempFileName's it stays when the program ends: a
// later start removes it once the run is gone (RemoveDeadRunsPrivateFolders). Empty when it cannot be made.
QString keptPrivateFolder();
// The shared writing functions below write every file a clerk names or the program names for its work (a layout or a
// table a clerk saves, a result log, a backup, an export): each checks the final target first and throws
// data_files::RefusedWrite, before anything is written, when the programs may not write it (data_files::writeRefusal:
// the install's databases, its data and system folders, the files its setup laid out). The programs' own files, opened
// by their own name (the settings, the filters, the layouts saved on close), and their databases do not go through
// them: see own_files.
//
// Writes bytes as the whole content of a file, for its owner and group only: its folder is made again first
// (makeFolderForFile), and the file takes the bytes only once all of them are written, so that a failed write leaves
// an existing file as it was. False with *cause (the system's own words, for the error log) when it cannot.
bool writeFileForOwnerAndGroup(const QString& path, const QByteArray& bytes, QString* cause = nullptr);
// How many bytes longer than its target's the name is under which those functions write a file until it is whole.
inline constexpr int kWritingNameExtraBytes = 7;
// Copies the file source into target the same way (a new file that takes target's name only when whole, replacing
// one that is there).
bool copyFileForOwnerAndGroup(const QString& source, const QString& target, QString* cause = nullptr);
// Gives a file finished under a temporary name in target's folder the name target in one step, with the rights of a
// file made there (inside the install for its owner and group only; outside it those of the file it replaces, or what
// the clerk's umask gives a new file): a file that is there is replaced when replaceExisting, otherwise it stays and
// the placing fails. The finished file stays where it is when the placing fails or is refused; the caller removes it.
bool placeFinishedFile(const QString& finished, const QString& target, bool replaceExisting = true,
                       QString* cause = nullptr);
// The same without the check, for the program's own files in the install's folders alone: a database's copy before its
// upgrade, a restore's copy beside the data database.
bool renameFinishedFile(const QString& finished, const QString& target, bool replaceExisting = true,
                        QString* cause = nullptr);

// Compacts a plain database while other connections and programs may have it open and save into it. A compacted copy
// is written to scratch (removed first when it is left over from an earlier run, and afterwards in every case) and
// checked; then it becomes the content of database in one write, so other connections stay valid. That write waits
// its turn in the line of the database's writers (db::writeInTurn), up to the tools' lock wait to reach the head of
// the line and as long again for the lock. When another connection has saved since the copy was made, the write
// stops before it has written anything (it would undo that save) and a new copy is made, three copies at most. Once
// the copy is in, the log is emptied where no reader still needs it, giving the freed pages back. True only when the
// database now holds a compacted copy; otherwise (no SQLite database, the copy incomplete, the lock not had within
// the wait, a save between each copy and its write) the database is left as it was.
bool CompactDatabase(const QString& database, const QString& scratch);

// Compacts a database with its password (empty for a plain one); the compacted copy keeps the password and
// replaces the file atomically. True when it did.
bool CompactDatabaseWithPassword(const QString& database, const QString& password);

// Sets, changes or removes a database's password: an empty oldPassword names a plain database, an empty
// newPassword leaves a plain one. The file is replaced atomically. False when the old password does not open
// the file or another connection holds a plain database open.
bool ChangeDatabasePassword(const QString& database, const QString& oldPassword, const QString& newPassword);

// Creates an empty database protected by password (plain when it is empty) at target. An existing target is
// replaced only when overwrite is 1; otherwise the result is False and the target stays as it was.
bool CreateEmptyDatabase(const QString& target, const QString& password, quint8 overwrite);

// True when the file begins like a protected database.
bool isProtectedDatabaseFile(const QString& path);

// How long the tools wait for another connection's lock before they give up (milliseconds).
void setDatabaseToolsLockWait(int milliseconds);

// A protected database opened for work: its plain copy lies in a private temporary folder (mode 0700, the
// copy 0600) that is removed when the database is closed, or at a later start when the program was killed. Changes
// reach the protected file only by save(). A plain database (empty password) is opened in place.
class ProtectedDatabase {
public:
    ProtectedDatabase();
    ~ProtectedDatabase();
    ProtectedDatabase(const ProtectedDatabase&) = delete;
    ProtectedDatabase& operator=(const ProtectedDatabase&) = delete;

    // Opens path with password under connectionName. False with *error when the password does not open it,
    // the file is damaged or not a database.
    bool open(const QString& connectionName, const QString& path, const QString& password, QString* error = nullptr);
    QSqlDatabase database() const;
    bool isOpen() const;
    // Writes the plain copy's present content back into the protected file (encrypted anew, replacing the
    // file atomically). Nothing to do for a plain database.
    bool save(QString* error = nullptr);
    // Closes the connection and removes the plain copy; unsaved changes are dropped.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
