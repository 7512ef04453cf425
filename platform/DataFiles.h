// The install's databases and the files beside them, which nothing but SQLite and the lock units may open.
#pragma once

#include <QString>
#include <QStringList>

// A second descriptor of a database or of its shared memory, opened and closed anywhere in the process, drops the
// locks SQLite holds on that file for the process's connections; the log and the lock files belong to SQLite and the
// lock units alone. So a file a clerk chooses, or a reader is handed, is first checked against the install's
// databases here.
namespace data_files {

// The install's databases (the system and the data database) as the data module opens them.
void setInstallDatabases(const QStringList& databases);

// True when path names one of the install's databases or a file beside one (SQLite's journal, log and its shared
// memory, the writers' line, the users' lock file), whether or not that file exists now; a symbolic link is followed.
bool isDatabaseOrSideFile(const QString& path);
// True when path names a file beside one of the install's databases: not even SQLite may open it as a database.
bool isSideFile(const QString& path);

// What a clerk is told when the file chosen is one of them.
QString refusalText(const QString& path);

} // namespace data_files
