// What the install's owner alone writes: the programs and skin the setup lays, every folder his, and nothing else.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The install folder holds what every clerk's program runs or applies without asking him: the programs, their help
// files and the skin. The setup lays its own copies of them over what is there, never keeping a file a clerk of the
// install's group may have changed, and gives every folder of the install to the install's owner, so that no clerk
// can shut the others out of a folder he made. Nothing but what the setup lays there and the install's own folders
// stays in the install folder, where Qt looks for its configuration and plugins at every clerk's start. Nothing here
// follows a link.
namespace install_owner {

// True when target is already what layCopy would make of source: a plain file with one name, of this account, with
// exactly mode, holding source's bytes, and with source's time of change where source is a file of the system.
bool isLaidCopy(const QString& source, const QString& target, mode_t mode);

// Lays a copy of source at target: written whole under a temporary name beside target (marked with this run, so that a
// later setup removes what a killed one left), given mode, synced, and renamed over whatever stands at target, so that
// target is at every moment the old file or the new one whole, and this account's. The folder is synced afterwards.
// False with *error when it cannot; target is then as it was.
bool layCopy(const QString& source, const QString& target, mode_t mode, QString* error);

// Removes the temporaries that laying a copy at target left beside it in a run that no longer exists.
void removeUnfinishedCopies(const QString& target);

// Gives the folder name of the install folder installDir (made for its owner alone when it is missing), and every
// folder inside it, to owner with mode, keeping their group and every file in them. A link is never followed: one
// inside is left as it is. Where the folder holdsSetAside (takeOut's asideIn), a folder in it that is root's or owner's
// and closed to the group and the others, as takeOut makes one, is left as it is with everything in it: what was set
// aside stays its owner's alone. The folders it could not take, by their path within the install (as shownName shows
// it), each with the system's reason (an account that is neither root nor a folder's owner cannot give it away). False
// with *error when the folder itself cannot be made or opened (something that is no folder stands at its name).
bool takeFolder(const QString& installDir, const QString& name, uid_t owner, mode_t mode, bool holdsSetAside,
                QStringList* notTaken, QString* error);

// The entries directly in installDir whose names are not in kept, sorted: whatever it is (a file, a link, a folder, a
// second name of a file elsewhere) and whoever owns it.
QStringList entriesBesides(const QString& installDir, const QStringList& kept);

// Takes every entry of installDir whose name is not in kept out of it, never losing what it holds: a file that has
// another name (a hard link) loses this one, which leaves what it holds under the other and the other with one name
// fewer; anything else is moved as it is into one folder made for this run, for this account alone, inside the
// install's folder asideIn ("set-aside-<date>-<time>-XXXXXX", the last part random, so that no clerk takes the name
// beforehand), where no program looks for code or configuration. Each is named in *takenOut (as shownName shows it),
// with where it went. False with *error at the first that cannot be taken out (those before it are out).
bool takeOut(const QString& installDir, const QStringList& kept, const QString& asideIn, QStringList* takenOut,
             QString* error);

// A name or path as "ls -b" prints it, so that it reads on one line and can be typed back: "\\" and "\ " for a
// backslash and a space, C's escapes ("\n", "\t", ...) for the control characters that have one, "\ooo" in octal for
// each byte of any other character that is not printable and of what is no UTF-8 character; a printable character
// (Chinese) as it is.
QString shownName(const QByteArray& name);

} // namespace install_owner
