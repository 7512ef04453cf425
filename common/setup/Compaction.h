// Compacts the data database through a scratch file while the wait window is up.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class TLDmlBase;

// Compacts the data module's data database through the scratch file "QLCompact.MDB" beside it: closes the data
// connection, compacts on a worker thread while the wait window (not yet shown) is up modally and keeps painting,
// and opens the connection again; the wait window stays up until the caller closes it. onFailure runs before the
// connection is opened again when the compaction did not replace the database. False when the connection could
// not be opened again (*error says why).
bool CompactDataDatabase(TLDmlBase& dml, QDialog& wait, const std::function<void()>& onFailure, QString* error);
