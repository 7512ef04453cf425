// Files and folders made in the install with their rights from the first moment, and the wait for one being made.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <sys/types.h>

// The clerks' programs share the install's folders through its group, each clerk with a umask of his own. A file made
// with open() takes what that umask leaves (0640 under 0022) and gets the group's rights only from a later fchmod: a
// clerk's program that opens the file for writing in between is refused, and SQLite then falls back to reading the
// database only, for as long as its connection lives. So what the programs make in the install is made whole before it
// takes its name: an unnamed file (O_TMPFILE) in the folder gets its group and rights first and is then linked at its
// name, and a folder is made under a name of its own, given its rights and renamed into its place. What another
// program (an older version among them) makes the old way is waited for: a file beside a database that it has made but
// not yet given its rights is looked at again for up to a second.
namespace new_files {

// The rights of what the programs make in the install: a file is read and written by its owner and the group, a folder
// also entered, and set-group-id so that what is made in it takes its group; others have none.
inline constexpr mode_t kInstallFileMode = 0660;
inline constexpr mode_t kInstallFolderMode = 02770;

// Makes a new file at path that has mode (whatever the umask) and, unless group is -1, that group (where this account
// may give it) from the moment it can be found under that name, and opens it with flags' access and status flags (the
// O_CREAT, O_EXCL and O_TRUNC among them are implied). The descriptor, or -1 with errno: EEXIST when something stands
// at the name (nothing is then made). Where the file system makes no unnamed file, the file is made at its name and
// given its group and rights at once, as before.
int makeFile(const QByteArray& path, int flags, mode_t mode, gid_t group = gid_t(-1));

// Makes a new folder at path that has mode (set-group-id included, whatever the umask) from the moment it can be found
// under that name: made under a temporary name beside it, given its rights and renamed to path unless something
// stands there meanwhile. False with errno (EEXIST when something stands at the name; the temporary is gone then).
bool makeFolder(const QByteArray& path, mode_t mode);

// The group of the folder path lies in, which a file made there takes; -1 when it cannot be read.
gid_t folderGroup(const QByteArray& path);

// True when file is a file beside a database that its maker has made but not yet given its rights: an empty plain file
// in the database's group, with rights other than the database's. SQLite makes its journal, its log and the log's
// shared memory with what the maker's umask leaves and gives them the database's rights a moment later (an older
// version of the programs makes its lock files the same way).
bool beingMade(const QString& file);

// Pauses that grow, from a millisecond to a tenth of a second, for up to about a second in all: the time another
// program takes to give a file it has made its rights, or to end what keeps a connection from writing.
class GrowingPauses {
public:
    // Pauses for the next length (setMakingPause's function in tests); false, without a pause, once the bound has
    // passed.
    bool next();

private:
    std::chrono::milliseconds pause_{1};
    std::chrono::milliseconds waited_{0};
};

// Runs look until it answers true. While it does not and file is being made (beingMade), it is run again after growing
// pauses; the last run decides, also for a file whose maker gave it its rights between the look and the look at what
// stands there. look's own answer.
bool lookAgainWhileBeingMade(const QString& file, const std::function<bool()>& look);

// For tests: what stands for each of GrowingPauses' pauses, instead of sleeping for its length; an empty function
// sleeps again.
void setMakingPause(std::function<void(std::chrono::milliseconds)> pause);

} // namespace new_files
