// The two programs' titles, as their main windows and their messages name them, and the program a process runs.
#pragma once

#include <QString>

inline constexpr char kRollkeepTitle[] = "Quillmark学籍管理信息系统";
inline constexpr char kMarkkeepTitle[] = "Quillmark成绩管理系统";

// A process as the refusals name the holder of a lock: its program's title (the name of its executable for another
// program), then the account it runs under, so that a clerk knows whose it is, and its id:
// "Quillmark成绩管理系统（用户 clerka，进程 123）" (the account's number when it has no name, and no account when the
// process cannot be found).
QString holderName(qint64 pid);
