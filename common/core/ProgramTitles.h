// The two programs' titles, as their main windows and their messages name them.
#pragma once

inline constexpr char kRollkeepTitle[] = "Quillmark学籍管理信息系统";
inline constexpr char kMarkkeepTitle[] = "Quillmark成绩管理系统";
