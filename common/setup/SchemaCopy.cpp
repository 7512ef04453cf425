/*
 * Copies a table from an attached schema by running the CREATE statements stored for it there in
 * the main database.
 */
#include "common/setup/SchemaCopy.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QStringList>

bool CreateTableLike(const QSqlDatabase& database, const QString& schema, const QString& table) {
    // Sorting on type='index' runs the table's statement before its indexes; NULL sql marks
    // automatic constraint indexes, which the table's statement makes again.
    QSqlQuery q = db::run(database,
                          "SELECT type, sql FROM " + db::quoteName(schema) +
                              ".sqlite_master WHERE tbl_name=:t COLLATE NOCASE AND sql IS NOT NULL "
                              "AND type IN ('table','index') ORDER BY type='index'",
                          {{"t", table}});
    bool found = false;
    QStringList statements;
    while (q.next()) {
        // Only a table row counts as found: indexes alone still give false.
        found = found || q.value(0).toString() == "table";
        statements << q.value(1).toString();
    }
    if (!found)
        return false;
    // The stored statements name no schema, so they make the objects in the main database.
    for (const QString& sql : statements)
        db::run(database, sql);
    return true;
}
