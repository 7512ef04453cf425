// The install's databases and the files beside them, which nothing but SQLite and the lock units may open.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// A second descriptor of a database or of its shared memory, opened and closed anywhere in the process, drops the
// locks SQLite holds on that file for the process's connections; the log and the lock files belong to SQLite and the
// lock units alone. So a file a clerk chooses, or a reader is handed, is first checked against the install's
// databases here, and so is every file the programs write where a clerk says.
namespace data_files {

// The install's databases as the data module opens them; the data database's folder is the data folder, the system
// database's the system folder. Empty paths register none.
void setInstallDatabases(const QString& systemDatabase, const QString& dataDatabase);

// The files the install's setup laid out (the programs, their help, the skin, the card templates), which no writer
// replaces. Registered at each start with the databases.
void setLaidOutFiles(const QStringList& files);

// The file or folder path stands for, found from names only (nothing is opened): every link on the way followed, those
// of its folders and each link of a chain at its end, as the system does when it opens the path; from the first name
// that does not exist on, the rest is taken as written, so that a file yet to be made is found where it would be made.
// The absolute path as written when the links loop or are more than the system follows.
QString realPath(const QString& path);

// True when path names one of the install's databases or a file beside one (SQLite's journal, log and its shared
// memory, the writers' line, the users' lock file), whether or not that file exists now; symbolic links are followed,
// each link of a chain and those of its folders, to the name at the end of the chain, and an existing file that is one
// of them under another name (a hard link) is one of them too.
bool isDatabaseOrSideFile(const QString& path);
// True when path names a file beside one of the install's databases: not even SQLite may open it as a database.
bool isSideFile(const QString& path);

// What a clerk is told when the file chosen is one of them.
QString refusalText(const QString& path);

// Why the programs may not write a file at path, in the words a clerk is shown, or nothing when they may: path must
// not be one of the install's databases or a file beside one (refusalText), must not lie in the data folder, which
// holds the data database alone (no backup, export or other file of a clerk's goes there), nor in the system folder,
// whose settings files and their locks the programs save themselves, must not be a file the setup laid out, and its
// name must be a file name (not empty, no wildcard or other character that the usual file systems keep out of names).
// Links are followed as the system follows them, the whole chain to its end, so that a chain ending at a name that does
// not exist yet is judged there; links that loop, or are more than the system follows, are refused. The two folders
// take in the folders inside them, those yet to be made too. An existing file that is one of those files under
// another name (a hard link) is refused too. The programs' own saves of their settings and databases are not checked
// here.
QString writeRefusal(const QString& path);
// Why the programs may not write a file of their own (a filter, a layout) at path, in the words of writeRefusal, or
// nothing when they may. The file is written under a temporary beside its name and renamed over that name
// (own_files::writeWhole), so only its place is judged: the links of its folders are followed, a link at its name is
// not (the write replaces that link, never what it leads to), and no other name of the file there counts.
QString placeRefusal(const QString& path);
// The refusal of a file the program names for itself (a filter, a layout saved on close): the clerk chose nothing, so
// refusal (a text of writeRefusal or refusalText) is given without its closing advice to choose another file, folder
// or name.
QString withoutChoiceAdvice(const QString& refusal);

// A write at path that failed, told with its cause where it is this account's rights: text, an empty line, and what the
// rights keep from it and what the clerk does ("本用户没有在文件夹 学年 中写入文件的权限。请另选一个文件夹。", or for
// a file there that this account may not replace "本用户没有改写文件 成绩.xlsx 的权限。请另选一个文件。"); text alone
// where the rights allow the write. It asks the system with this process's effective identity and opens nothing.
QString withRightsCause(const QString& text, const QString& path);

// True when a file or folder at path, links followed as writeRefusal follows them, lies inside the install's data or
// system folder: no folder is made there (DatabaseTools' makeFolderForOwnerAndGroup), as no file is written there.
bool isInsideDataOrSystemFolder(const QString& path);

// True when path, its links followed as realPath follows them, is the install folder (the folder that holds the system
// folder) or lies inside it, a file or folder yet to be made there too; false while no system database is registered.
// What the programs make there takes the install's rights (DatabaseTools); what they make elsewhere, the clerk's umask.
bool isInsideInstall(const QString& path);

// A write that writeRefusal refuses; what() is its text (UTF-8).
class RefusedWrite : public std::runtime_error {
public:
    explicit RefusedWrite(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// What the shared writing functions (platform/DatabaseTools, the workbook writers) call on the final target of a file a
// clerk names or the program names for its work (any suffix added) right before they write: throws RefusedWrite when
// writeRefusal refuses path. A writer that builds a file at length calls it before it begins too.
void checkWriteTarget(const QString& path);
// The same for the place of a file the program names for itself (placeRefusal).
void checkPlace(const QString& path);

// True when c may stand in a file's name (see writeRefusal).
bool isFileNameCharacter(QChar c);

} // namespace data_files
