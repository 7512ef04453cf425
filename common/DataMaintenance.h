#pragma once

#include "platform/Database.h"

#include <functional>

class TLDmlBase;

// Empties the data database in one transaction: drops every examination's score table (named in CExam, and
// only when it is a table of the database whose name begins with "CG") with its examination row, then empties
// the tables, keeping the dictionary, the codes, the state settings, the template subjects, the top node and,
// when keepStructure is set, the class structure with its number rules. exams is the examination query, command
// runs the statements; both on the data connection. Throws DbError; nothing is changed then.
void ClearDataTables(DbQuery& exams, DbQuery& command, bool keepStructure);

// Compacts the data module's data database through the scratch file "QLCompact.MDB" beside it: closes the data
// connection, compacts, and opens the connection again. onFailure runs before the connection is opened again
// when the compaction did not replace the database. False when the connection could not be opened again
// (*error says why).
bool CompactDataDatabase(TLDmlBase& dml, const std::function<void()>& onFailure, QString* error);
