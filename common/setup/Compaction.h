#pragma once

#include <QString>
#include <functional>

class TLDmlBase;

// Compacts the data module's data database through the scratch file "QLCompact.MDB" beside it: closes the data
// connection, compacts, and opens the connection again. onFailure runs before the connection is opened again
// when the compaction did not replace the database. False when the connection could not be opened again
// (*error says why).
bool CompactDataDatabase(TLDmlBase& dml, const std::function<void()>& onFailure, QString* error);
