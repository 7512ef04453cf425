// Empties the data database, keeping dictionary, codes, settings and, when asked, the class structure.
#pragma once

#include "platform/Database.h"

// Empties the data database in one transaction: drops every examination's score table (named in CExam, and
// only when it is a table of the database whose name begins with "CG"; a score table that no longer exists has
// nothing to drop) with its examination row, then empties the tables, keeping the dictionary, the codes, the
// state settings, the template subjects, the top node and, when keepStructure is set, the class structure with
// its number rules. exams is the examination query, command runs the statements; both on the data connection.
// Throws DbError; nothing is changed then.
void ClearDataTables(DbQuery& exams, DbQuery& command, bool keepStructure);
