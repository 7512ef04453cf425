// What a run of the programs that no longer exists left behind: names marked with the process id, and their removal.
#pragma once

#include <QString>

// What a run of the programs leaves behind while it works (private temporary folders, files being written) carries
// the run's process id in its name, so that a later start can tell what belongs to a run that no longer exists
// (killed, or ended by a crash) and remove it. Every copy of the programs that shares an install folder runs on one
// machine (the databases are shared through SQLite's write-ahead log, which works on one machine only), so a process
// id names one of them.
namespace leftovers {

// True while a process with this id exists, one that another user runs included. A process id taken again by
// another program counts as running: nothing is removed that a running copy might still use.
bool processRuns(qint64 pid);

// A name template for QTemporaryFile or QTemporaryDir marked with this run: base + "~quillmark-<process id>-XXXXXX".
// The programs' own word in the mark keeps it apart from any name a person gives a copy ("System.Ini.old~2024-backup").
QString markedTemplate(const QString& base);

// Removes the entries directly in folder, files and folders (with everything in them) alike, whose names begin
// with prefix and end in the mark of a run that no longer runs (the side files of its writes, db::writeSideSuffixes,
// after the mark included). Only the current user's entries are touched. The mark that earlier versions gave, without
// the programs' word ("~<process id>-XXXXXX"), counts only right after prefix or after a dot, as those versions placed
// it: a person's copy with something else before it stays. The number of entries removed.
int removeDeadRunsEntries(const QString& folder, const QString& prefix);

} // namespace leftovers
