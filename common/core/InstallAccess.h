// The install's files this account cannot open, and the words that tell the clerk the administrator must mend it.
#pragma once

#include <QString>
#include <QStringList>

// The clerks share one install through its group (every folder set-group-id, every file read-write for the group):
// an account outside that group, or a file left in one clerk's own group, stops a program from opening a file it
// needs. The programs then say so, naming the file, and never go on as if the file were merely empty or absent.
namespace install_access {

// What stands at a file's name where the programs open no file of the install (a link, a folder, a named pipe, another
// file that is no plain file such as a device or a socket, or a file with another name too) and who mends it
// ("该位置上是一个链接。请系统管理员改正。"); empty when nothing or a plain file with one name stands there. It opens
// nothing.
QString whatStandsThere(const QString& file);
// The message text about a file of the programs' own that was not read since no file of its own stood at its name
// (own_files::Found::NotOwn), with a second line saying what stands there and who mends it (whatStandsThere).
QString withWhatStandsThere(const QString& text, const QString& file);
// What the administrator must do: "请系统管理员把本用户加入本系统安装文件夹所属的用户组。"
QString groupAdvice();
// The message for a file of the install that cannot be opened: "不能打开文件 <its name within installFolder>！" (the
// whole path is for the error log) and what keeps the programs from it, as far as what stands at its name tells (it
// opens nothing): a link, a folder, no plain file or a file with another name too stands there, which the
// administrator must mend ("该位置上是一个链接。请系统管理员改正。"), or else the account lacks the rights to it
// (groupAdvice).
QString cannotOpenText(const QString& file, const QString& installFolder);

// Why this account cannot use a file of the install as the programs do, for the error log ("cannot open <file>:
// Permission denied"), or empty when it can: read it, and write it when write is set; a file that is not there must be
// one that its folder lets this account make (when write is set; a missing file that is only read reads as empty, and
// one whose folder is missing too is no matter of rights). It asks the system and opens nothing, so no lock the process
// holds on the file is dropped. A file beside a database that another program is making at that moment (empty, in the
// database's group, without the database's rights yet) is looked at again after short pauses, for up to a second, and
// is a fault only when it has not got its rights by then.
QString accessProblem(const QString& file, bool write = true);

// The first of files that accessProblem finds fault with, and its cause; false when there is none.
bool firstInaccessible(const QStringList& files, QString* file, QString* cause, bool write = true);

} // namespace install_access
