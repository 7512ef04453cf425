// Lays out the install folder both programs share: folders, "DBInfo.Ini", databases, administrator, files.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Lays out the install folder that both programs share: its folders, "DBInfo.Ini", both databases with
// their tables and installed rows, the built-in administrator and the installed files (skin, layouts,
// templates). Whatever already exists is left as it is: an existing database is never overwritten.
namespace install_setup {

// The folders of the install folder.
QStringList folderNames();
// Those of them that hold no database: the folders the programs keep their working files in (Temp, Reports, Totals,
// DBOut, ...). The setup makes those that are missing again, and so does a start whose account may write the install
// folder (its owner's alone).
QStringList workingFolderNames();
// Makes the working folders that are missing, for the owner and group only (one that is there keeps its rights). The
// names of those that cannot be made.
QStringList makeMissingWorkingFolders(const QString& installDir);

// The files setup lays out in the install folder, and the programs built into it, which no writer of the programs
// replaces (data_files::setLaidOutFiles): the programs, their help files, the installed files (the skin) and the card
// templates.
QStringList laidOutFiles(const QString& installDir);

// The data database of the install folder, as setup lays it out.
QString dataDatabasePath(const QString& installDir);

// True when the system database is missing, i.e. setup still has to ask for the administrator's password.
bool needsAdministrator(const QString& installDir);

// The built-in administrator's login name.
QString administratorName();

// Lays out the folder. adminPassword is used only when the system database is created. False with *error.
bool setup(const QString& installDir, const QString& adminPassword, QString* error);

// Creates a new data database from the installed schema (tables, the start-up objects and the installed
// rows) at path; used by setup and by anything that needs a fresh, empty data database.
bool createDataDatabase(const QString& path, QString* error);

} // namespace install_setup
