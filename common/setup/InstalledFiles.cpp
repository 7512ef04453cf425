/*
 * Reads the setup's built-in files from the Qt resources under ":/install/", and derives the data
 * schema's views by running the installed data script and the start-up tables in an in-memory
 * SQLite database and listing the views it then holds; the list is built once and kept.
 */
#include "common/setup/InstalledFiles.h"

#include "common/setup/StartupSchema.h"
#include "platform/Database.h"

#include <QFile>
#include <QSqlQuery>

namespace install_setup {

QString installedText(const QString& name) {
    QFile f(":/install/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("missing installed file " + name);
    return QString::fromUtf8(f.readAll());
}

const QList<std::pair<QString, QString>>& installedViews() {
    // Built on first use; a failure throws DbError and the next call tries again.
    static const QList<std::pair<QString, QString>> views = [] {
        const QString conn = QStringLiteral("install-setup:installed-views");
        QList<std::pair<QString, QString>> found;
        QString error;
        bool ok = false;
        {
            // ":memory:" makes a database that disappears with its connection, so building the
            // list leaves nothing on disk.
            QSqlDatabase database = db::createDatabase(conn, ":memory:", &error);
            try {
                if (database.isOpen()) {
                    db::runScript(database, installedText("Quilldata.sql"));
                    DbQuery command;
                    EnsureExtraTables(&command, database);
                    QSqlQuery q =
                        db::run(database, "SELECT name, sql FROM sqlite_master WHERE type='view' ORDER BY rowid");
                    while (q.next())
                        found.append({q.value(0).toString(), q.value(1).toString()});
                    ok = true;
                }
            } catch (const DbError& e) {
                error = e.message();
            }
        }
        // Removed only after the block holding the QSqlDatabase has ended, so no handle to the
        // connection is still alive.
        db::closeDatabase(conn);
        // ok also stays false when the connection did not open, and then carries createDatabase's
        // error.
        if (!ok)
            throw DbError("cannot build the installed schema: " + error);
        return found;
    }();
    return views;
}

} // namespace install_setup
