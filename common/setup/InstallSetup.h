// Lays out the install folder both programs share: folders, "DBInfo.Ini", databases, administrator, files.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// Lays out the install folder that both programs share: its folders, "DBInfo.Ini", both databases with
// their tables and installed rows, the built-in administrator, the programs and the installed files (skin, layouts,
// templates). The data that exists is left as it is: an existing database is never overwritten. What every clerk's
// program runs or applies (the programs, their help files, the skin) is laid anew from the setup's own wherever it
// differs, since the group may have changed it in an install laid out by an earlier setup.
namespace install_setup {

// The folders of the install folder.
QStringList folderNames();
// Those of them that hold no database and that the programs write into: the folders they keep their working files in
// (Temp, Reports, Totals, DBOut, ...). The setup makes those that are missing again, and so does a start whose account
// may write the install folder (its owner's alone). Not "Skins", which holds the skin every program applies and is the
// install's owner's alone to write, made by the setup only.
QStringList workingFolderNames();
// Makes the working folders that are missing, for the owner and group only (one that is there keeps its rights). The
// names of those that cannot be made.
QStringList makeMissingWorkingFolders(const QString& installDir);

// The programs and their help files, by their names in the install folder.
QStringList programNames();

// The files setup lays out in the install folder, which no writer of the programs replaces
// (data_files::setLaidOutFiles): the programs, their help files, the installed files (the skin) and the card
// templates.
QStringList laidOutFiles(const QString& installDir);

// The data database of the install folder, as setup lays it out.
QString dataDatabasePath(const QString& installDir);

// True when the system database is missing, i.e. setup still has to ask for the administrator's password.
bool needsAdministrator(const QString& installDir);

// The built-in administrator's login name.
QString administratorName();

// Lays out the folder. adminPassword is used only when the system database is created. programsFolder is the folder
// whose programs and help files are laid into the install (the setup program's own): each of programNames() that is a
// file there is laid whole over the install's where it differs, and every entry of the install folder that is neither
// one of those nor one of folderNames() is taken out of it, whatever it is (set aside in a folder of the owner's alone
// inside "DataBakup", or, a second name of a file, removed), each named in *takenOut; neither is done when
// programsFolder is empty or the install folder itself. Where either is to be done while a program has the install's
// data open, the setup is refused, changing nothing, with *error saying to end every program first. The programs, the
// install folder and its folders have their rights before anything is taken out. Every folder of the install is given
// to the install folder's owner, but what was set aside; those that cannot be are named in *error. False with *error.
bool setup(const QString& installDir, const QString& adminPassword, QString* error,
           const QString& programsFolder = QString(), QStringList* takenOut = nullptr);

// Creates a new data database from the installed schema (tables, the start-up objects and the installed
// rows) at path; used by setup and by anything that needs a fresh, empty data database.
bool createDataDatabase(const QString& path, QString* error);

} // namespace install_setup
