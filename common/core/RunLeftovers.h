// The start-up cleanup of what ended runs left behind: working tables, private folders and unfinished backups.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What runs of the programs that no longer exist (killed, or ended by a crash) left behind, removed once at each
// start of either program: the exam centre's working tables in the data database, the private temporary folders
// with their plain copies of protected files, the unfinished files of backups and restores and of the programs' own
// files, and the lock files that earlier versions kept beside the settings and the layouts.

// The beginning of the name of the restore window's copy of a chosen file, beside the data database.
inline const char kRestoreCopyPrefix[] = "Quilldata.restore.";

struct LeftoverPlaces {
    QSqlDatabase data; // the data database, holding the working tables
    QString dataDir;   // the data database's folder (restore copies)
    QString backupDir; // the backup folder (backups being written)
    // The folders of the files the programs write whole by their own name (System, Reports, Temp): the temporaries
    // of writes that a killed run left there go, and so do the lock files that earlier versions kept beside the
    // settings and the layouts ("System.Ini-lock", "Totals.rep-lock"), whose saves now lock the folder.
    QStringList ownFilesFolders;
};

// Removes what runs that no longer exist left in those places and in the system's temporary folder; what a running
// copy may still use stays. Never fails: what cannot be removed now is written to the error log and stays until a
// later start.
void RemoveDeadRunsLeftovers(const LeftoverPlaces& places);
