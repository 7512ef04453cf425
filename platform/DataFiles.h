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

// The install's databases as the data module opens them; the data database's folder is the data folder. Empty
// paths register none.
void setInstallDatabases(const QString& systemDatabase, const QString& dataDatabase);

// True when path names one of the install's databases or a file beside one (SQLite's journal, log and its shared
// memory, the writers' line, the users' lock file), whether or not that file exists now; a symbolic link is followed,
// and an existing file that is one of them under another name (a hard link) is one of them too.
bool isDatabaseOrSideFile(const QString& path);
// True when path names a file beside one of the install's databases: not even SQLite may open it as a database.
bool isSideFile(const QString& path);

// What a clerk is told when the file chosen is one of them.
QString refusalText(const QString& path);

// Why the programs may not write a file at path, in the words a clerk is shown, or nothing when they may: path must
// not be one of the install's databases or a file beside one (refusalText), must not lie in the data folder, which
// holds the data database alone (no backup, export or other file of a clerk's goes there), and its name must be a file
// name (not empty, no wildcard or other character that the usual file systems keep out of names). Links are followed.
QString writeRefusal(const QString& path);

// A write that writeRefusal refuses; what() is its text (UTF-8).
class RefusedWrite : public std::runtime_error {
public:
    explicit RefusedWrite(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// What every writer of a file that a clerk names calls on its final target (any suffix added) right before it writes:
// throws RefusedWrite when writeRefusal refuses path.
void checkWriteTarget(const QString& path);

// True when c may stand in a file's name (see writeRefusal).
bool isFileNameCharacter(QChar c);

} // namespace data_files
