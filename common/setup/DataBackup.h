// Backup, restore check and replacement of data databases through SQLite's online backup.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Copies of the data database through SQLite's online backup: a copy is a consistent snapshot even while
// another program writes, and a replaced database changes in one transaction, whole or not at all.
namespace data_backup {

// Markkeep's backup and restore differ in two points: a backup never replaces an existing file (the backup
// then fails), and the restore check does not ask for the top node. Markkeep turns them on at start-up.
void setMarkkeepRules(bool on);
bool markkeepRules();

// Writes a copy of the open database to target, a file a clerk names (a plain database file, no journal beside it).
// The copy is made under a temporary name in the target's folder (made again when it is missing) and takes target's
// place only when complete; an existing target is replaced when replaceExisting, otherwise the copy fails. A target
// that is the database itself, or that the programs may not write (data_files::writeRefusal: one of the install's
// databases, a file in its data or system folder, a file its setup laid out) throws data_files::RefusedWrite, before
// the copy is made and again as it takes its name. False with *error.
bool backupDatabase(const QSqlDatabase& source, const QString& target, QString* error, bool replaceExisting = true);

// Writes a copy of the open database to copy, a file the program keeps for itself beside its databases (the database
// as it was before its upgrade), the same way; an existing file is never replaced. Only the install's databases and
// the files beside them are refused (false with *error in the words of the file choices).
bool keepDatabaseCopy(const QSqlDatabase& source, const QString& copy, QString* error);

// Writes a copy of the database file source to target the same way, for the program's own use (a restore's copy
// beside the data database), reading source as one snapshot (with whatever its own journal holds) and never
// changing it.
bool copyDatabaseFile(const QString& source, const QString& target, QString* error);

// Replaces the contents of the database file target by those of the database file source, in one
// transaction: on any failure target stays as it was. Other connections to target may stay open; they see
// the new contents once it is complete. False with *error.
bool replaceDatabase(const QString& target, const QString& source, QString* error);

// A table of a data database and its columns, in their order.
struct TableColumns {
    QString name;
    QStringList columns;
};

// The tables of an open database (SQLite's own left out) with their columns: what the restore check compares
// a file with. Read on the thread that owns the connection.
QList<TableColumns> tableColumns(const QSqlDatabase& database);

// The restore check. The file must be an intact database that holds data only: every table of current (letter
// case ignored) except those whose names begin with "CG" or "ZS" is a plain table there with the same columns
// in the same order; it has no trigger, no virtual table and no view the installed schema does not have; and,
// when needTopNode, its XClassStru has a level-1 row of kind -2. The file may hold further tables. It is opened
// read-only, with no code from its schema trusted, and the check gives up (false) once it has run longer than
// a file of that size needs.
bool isDataDatabase(const QString& path, const QList<TableColumns>& current, bool needTopNode = true);

// True when the database file at path was written to its end: no journal or log lies beside it (one means its writing
// was cut off), and it reads as an intact database with a schema (a file cut off before its first page is empty).
bool isCompleteDatabaseFile(const QString& path);

// Drops every view of the database file at path and creates the installed schema's views in their place, in
// one transaction: a checked file is given our own views before it is restored. False with *error.
bool useInstalledViews(const QString& path, QString* error);

// Tests: the restore check's time limit in milliseconds; 0 goes back to the limit by the file's size.
void setCheckTimeLimit(int milliseconds);

// Tests: called after each step of a replace that has more to copy; returning false abandons the replace, as
// a failure half-way would.
void setReplaceStepHook(std::function<bool()> hook);

// Tests: called on the copying thread before each step of a backup or of the copy kept before an upgrade, once the
// copy has begun and before its file takes the target's place. A backup copies in one step (tried again while the
// database is busy).
void setBackupStepHook(std::function<void()> hook);

} // namespace data_backup
