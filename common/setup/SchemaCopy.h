// Makes a table in a database as an attached database's schema defines it, with its indexes.
#pragma once

#include <QSqlDatabase>
#include <QString>

// Makes table in the main database of a connection as the attached database schema defines it, with its indexes.
// False, making nothing, when that schema has no such table (letter case ignored). Throws DbError when a statement
// fails.
bool CreateTableLike(const QSqlDatabase& database, const QString& schema, const QString& table);
