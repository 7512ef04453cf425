#include "common/setup/SchemaUpgrade.h"

#include "common/setup/DataBackup.h"
#include "common/setup/InstalledFiles.h"
#include "common/setup/StartupSchema.h"
#include "platform/Database.h"
#include "platform/Leftovers.h"
#include "platform/SideFiles.h"
#include "platform/WriteTurn.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <functional>
#include <sqlite3.h>

namespace schema_upgrade {

namespace {

struct Step {
    const char* what; // for the log and the error shown when it fails
    std::function<void(const QSqlDatabase&, Schema)> run;
};

void giveInstalledCollations(const QSqlDatabase& database, Schema schema);
void giveStartupTablesCollations(const QSqlDatabase& database, Schema schema);

// Step n brings a database from version n-1 to version n.
const QList<Step>& steps() {
    static const QList<Step> list = {
        {"text columns compare without letter case", giveInstalledCollations},
        {"text columns of the tables made at start compare without letter case", giveStartupTablesCollations},
    };
    return list;
}

int userVersion(const QSqlDatabase& database) {
    return db::scalar(database, QStringLiteral("PRAGMA user_version")).toInt();
}

void setUserVersion(const QSqlDatabase& database, int version) {
    // A pragma takes no bound value; the version is our own number.
    db::run(database, QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QString installedScript(Schema schema) {
    return install_setup::installedText(schema == Schema::Data ? QStringLiteral("Quilldata.sql")
                                                               : QStringLiteral("QKSystem.sql"));
}

// The collation of each column of each table, by table and column name in lower case; BINARY where none is given.
using Collations = QHash<QString, QHash<QString, QString>>;

Collations collationsOf(const QSqlDatabase& database) {
    Collations result;
    sqlite3* handle = db::handle(database);
    for (const QString& table : db::tableNames(database, false)) {
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        const QByteArray tableName = table.toUtf8();
        for (const QString& column : db::columnNames(database, table)) {
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(handle, "main", tableName.constData(), column.toUtf8().constData(),
                                              nullptr, &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
                collation)
                result[table.toLower()][column.toLower()] = QString::fromUtf8(collation).toUpper();
        }
    }
    return result;
}

// The collations a database made now has, read from one built in memory: the installed schema and, with
// startupTables, the tables the programs make at start when they are missing.
Collations newDatabaseCollations(Schema schema, bool startupTables) {
    const QString conn = QStringLiteral("schema-upgrade:installed");
    Collations result;
    QString error;
    {
        QSqlDatabase reference = db::createDatabase(conn, QStringLiteral(":memory:"), &error);
        if (reference.isOpen()) {
            try {
                db::runScript(reference, installedScript(schema));
                if (startupTables) {
                    DbQuery command;
                    EnsureExtraTables(&command, reference);
                }
                result = collationsOf(reference);
            } catch (const DbError& e) {
                error = e.message();
            }
        }
    }
    db::closeDatabase(conn);
    if (result.isEmpty())
        throw DbError("cannot build the installed schema: " + error);
    return result;
}

// The statement that created a table, with " COLLATE <name>" added after each column definition that collations
// names. The definitions are found by their top-level commas, past quotes, brackets and comments, so that a comment
// between two columns (as the installed schema has) stays where it is.
QString withCollations(const QString& createSql, const QHash<QString, QString>& collations, int* bodyStart) {
    const int open = createSql.indexOf('(');
    if (open < 0)
        throw DbError("cannot read the definition of a table: " + createSql);
    *bodyStart = open;
    QString out = createSql.left(open + 1);
    int depth = 0;
    int segmentStart = open + 1;
    int codeEnd = segmentStart; // just past the last character of the definition that is not a comment
    auto finishSegment = [&](int end) {
        const QString segment = createSql.mid(segmentStart, end - segmentStart);
        const int cut = codeEnd - segmentStart;
        QString code = segment.left(cut);
        // The column's name is the definition's first word, perhaps quoted.
        static const QRegularExpression name(QStringLiteral(R"(^\s*(?:--[^\n]*\n\s*|/\*.*?\*/\s*)*["`\[]?(\w+))"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = name.match(code);
        if (match.hasMatch()) {
            const QString collation = collations.value(match.captured(1).toLower());
            if (!collation.isEmpty())
                code += QStringLiteral(" COLLATE ") + collation;
        }
        out += code + segment.mid(cut);
    };
    for (int i = open + 1; i < createSql.size(); ++i) {
        const QChar c = createSql.at(i);
        if (c == '-' && createSql.mid(i, 2) == QLatin1String("--")) {
            const int end = createSql.indexOf('\n', i);
            i = end < 0 ? createSql.size() - 1 : end;
            continue;
        }
        if (c == '/' && createSql.mid(i, 2) == QLatin1String("/*")) {
            const int end = createSql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? createSql.size() - 1 : end + 1;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            const int end = createSql.indexOf(close, i + 1);
            i = end < 0 ? createSql.size() - 1 : end;
            codeEnd = i + 1;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if ((c == ',' && depth == 0) || c == ')') {
            finishSegment(i);
            out += c;
            if (c == ')')
                return out + createSql.mid(i + 1);
            segmentStart = codeEnd = i + 1;
            continue;
        }
        if (!c.isSpace())
            codeEnd = i + 1;
    }
    throw DbError("cannot read the definition of a table: " + createSql);
}

// Rebuilds each table whose text columns lack the collation that installed gives them: the table is made anew from
// its own definition with the collations added, its rows copied with their IDs, and its indexes and the counter of
// its IDs kept. Views are dropped first and made again from their own statements at the end.
void giveCollations(const QSqlDatabase& database, const Collations& installed) {
    const Collations current = collationsOf(database);
    QStringList tables;
    QHash<QString, QHash<QString, QString>> missing; // per table, the collations to add by column
    for (auto table = current.cbegin(); table != current.cend(); ++table) {
        const auto wanted = installed.find(table.key());
        if (wanted == installed.cend())
            continue;
        for (auto column = table.value().cbegin(); column != table.value().cend(); ++column) {
            const QString collation = wanted.value().value(column.key());
            if (!collation.isEmpty() && column.value() == QLatin1String("BINARY") && collation != column.value())
                missing[table.key()][column.key()] = collation;
        }
        if (missing.contains(table.key()))
            tables << table.key();
    }
    if (tables.isEmpty())
        return;

    QList<QString> views;
    QSqlQuery viewRows = db::run(database, "SELECT name, sql FROM sqlite_master WHERE type='view' ORDER BY rowid");
    QStringList viewNames;
    while (viewRows.next()) {
        viewNames << viewRows.value(0).toString();
        views << viewRows.value(1).toString();
    }
    for (const QString& view : viewNames)
        db::run(database, "DROP VIEW " + db::quoteName(view));

    const bool hasSequence =
        db::scalar(database, "SELECT count(*) FROM sqlite_master WHERE name='sqlite_sequence'").toInt() > 0;
    for (const QString& key : tables) {
        QString table, created;
        {
            QSqlQuery found =
                db::run(database, "SELECT name, sql FROM sqlite_master WHERE type='table' AND lower(name)=:name",
                        {{"name", key}});
            if (!found.next())
                continue;
            table = found.value(0).toString();
            created = found.value(1).toString();
        }
        int bodyStart = 0;
        const QString sql = withCollations(created, missing.value(key), &bodyStart);
        QStringList indexes;
        {
            QSqlQuery rows =
                db::run(database,
                        "SELECT sql FROM sqlite_master WHERE type IN ('index','trigger') AND tbl_name=:name "
                        "AND sql IS NOT NULL",
                        {{"name", table}});
            while (rows.next())
                indexes << rows.value(0).toString();
        }
        QVariant sequence;
        if (hasSequence)
            sequence = db::scalar(database, "SELECT seq FROM sqlite_sequence WHERE name=:name", {{"name", table}});

        const QString rebuilt = db::quoteName("quillmark_upgrade_" + table);
        db::run(database, "CREATE TABLE " + rebuilt + ' ' + sql.mid(bodyStart));
        db::run(database, "INSERT INTO " + rebuilt + " SELECT * FROM " + db::quoteName(table));
        db::run(database, "DROP TABLE " + db::quoteName(table));
        db::run(database, "ALTER TABLE " + rebuilt + " RENAME TO " + db::quoteName(table));
        for (const QString& index : indexes)
            db::run(database, index);
        if (sequence.isValid() && !sequence.isNull()) {
            db::run(database, "DELETE FROM sqlite_sequence WHERE name=:name", {{"name", table}});
            db::run(database, "INSERT INTO sqlite_sequence (name, seq) VALUES (:name, :seq)",
                    {{"name", table}, {"seq", sequence}});
        }
    }
    for (const QString& view : views)
        db::run(database, view);
}

void giveInstalledCollations(const QSqlDatabase& database, Schema schema) {
    giveCollations(database, newDatabaseCollations(schema, false));
}

// The sign-up and health tables of the data database are made at start, not by the installed schema; those made
// before they were given collations are rebuilt with them.
void giveStartupTablesCollations(const QSqlDatabase& database, Schema schema) {
    if (schema == Schema::Data)
        giveCollations(database, newDatabaseCollations(schema, true));
}

// Keeps the database as it is now at copy, unless a whole copy is there already (made by a start whose upgrade then
// failed: the database as it was before any step); one cut off by a killed start is removed first. The copy is written
// under a temporary name beside it and takes its name only once complete, so that a start killed while copying never
// leaves half a copy under that name.
void keepCopy(const QSqlDatabase& database, const QString& copy) {
    if (data_backup::isCompleteDatabaseFile(copy))
        return;
    QStringList files{copy};
    for (const char* suffix : db::kJournalSuffixes)
        files << copy + suffix;
    for (const QString& file : files)
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw DbError(QStringLiteral("cannot remove the unfinished copy ") + file);
    // The copy never replaces one that is there.
    QString error;
    if (!data_backup::keepDatabaseCopy(database, copy, &error) && !data_backup::isCompleteDatabaseFile(copy))
        throw DbError(QStringLiteral("cannot copy %1 before its upgrade: %2").arg(database.databaseName(), error));
}

// Removes the unfinished copies that starts killed while copying left beside the database.
void removeDeadRunsCopies(const QString& path) {
    const QFileInfo database(path);
    leftovers::removeDeadRunsEntries(database.absolutePath(), database.fileName() + QStringLiteral(".v"));
}

} // namespace

int currentVersion(Schema) {
    return int(steps().size());
}

void markCurrent(const QSqlDatabase& database, Schema schema) {
    setUserVersion(database, currentVersion(schema));
}

int upgrade(const QSqlDatabase& database, Schema schema, const std::function<void()>& onWait) {
    const QString path = database.databaseName();
    removeDeadRunsCopies(path);
    if (userVersion(database) >= currentVersion(schema))
        return 0;
    // One start at a time: a start that waited while another upgraded finds the database up to date and neither copies
    // nor runs a step, and no start takes or removes a copy while another is at its steps.
    const db::UpgradeTurn turn(path, onWait);
    const int from = userVersion(database);
    if (from >= currentVersion(schema))
        return 0;
    keepCopy(database, QStringLiteral("%1.v%2.bak").arg(path).arg(from));
    int run = 0;
    for (int version = from + 1; version <= currentVersion(schema); ++version) {
        db::Transaction transaction(database);
        // Another program may have run the step while this one waited for the write lock.
        if (userVersion(database) >= version)
            continue;
        try {
            steps().at(version - 1).run(database, schema);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("upgrade of %1 to version %2 (%3) failed: %4")
                              .arg(path)
                              .arg(version)
                              .arg(QString::fromUtf8(steps().at(version - 1).what), e.message()));
        }
        setUserVersion(database, version);
        transaction.commit();
        ++run;
    }
    return run;
}

void upgradeInstall(const QSqlDatabase& system, const QSqlDatabase& data, const std::function<void()>& onWait) {
    upgrade(system, Schema::System, onWait);
    upgrade(data, Schema::Data, onWait);
}

} // namespace schema_upgrade
