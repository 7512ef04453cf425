// SQLite connections, statements, errors and transactions as the programs use them.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>

class QSqlError;
struct sqlite3;

// A database statement that failed. what() is the database's own error text (UTF-8).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

namespace db {

// The database's own text of an error, or Qt's when the database gave none.
QString errorText(const QSqlError& error);

// True when the file exists and begins like an SQLite database. The header is read through SQLite (fileStart), so
// the check is safe on a file that connections of this process have open.
bool isSqliteFile(const QString& path);

// The first bytes of a file (fewer when the file is shorter; empty when it cannot be read), read through a
// connection of SQLite's own that reads no page and takes no lock. SQLite shares one record of locks per file in
// the process and keeps a descriptor open while another connection holds a lock on that file: a descriptor of our
// own (a QFile) would drop every POSIX lock of the process on the file when closed, the locks of the open
// connections included, and another program would then take the database as unused and delete its log. SQLite
// shares that record only among the database files it opens: a file beside one of the install's databases (its log
// or shared memory, a lock file) is never opened here, and gives nothing.
QByteArray fileStart(const QString& path, int bytes);

// Bytes of a connection's main database file from offset on (fewer at the end of the file), read through SQLite's
// own descriptor of the file, for the same reason. Empty, with *ok false, when the file cannot be read.
QByteArray readDatabaseFile(sqlite3* handle, qint64 offset, int bytes, bool* ok = nullptr);

// Puts the programs' own open of files in place of the system's in SQLite, once for the process (every connection's
// open does it first; a raw sqlite3_open_v2 of a file in the install does it before). A file SQLite makes in the
// install (a database's journal, log, shared memory) then has the install's rights and its folder's group from the
// first moment, whatever the clerk's umask, and a file beside a database that another program has made but not yet
// given its rights is waited for (up to a second) instead of being opened for reading only. Elsewhere SQLite opens
// files as the system does.
void takeInstallRightsInSqlite();

// Opens an existing database file under the given connection name, with WAL journaling, a busy timeout and
// the program's SQL functions. One of the install's databases is opened only for writing: a connection that SQLite
// could open for reading only is opened again (up to a second) before anyone works with it. A missing file or one that
// is not a database is not opened (no empty file is ever created in its place): the result is then not open and *error
// says why.
QSqlDatabase openDatabase(const QString& connectionName, const QString& path, QString* error = nullptr);
// Creates a new, empty database file (the setup step and the program's own file builders only).
QSqlDatabase createDatabase(const QString& connectionName, const QString& path, QString* error = nullptr);
// Closes a connection and opens it again on the same file with the same settings (after the file was replaced).
// False with *error when the file is no database; the connection is then left closed.
bool reopenDatabase(const QString& connectionName, QString* error = nullptr);
// Closes and removes a connection.
void closeDatabase(const QString& connectionName);

sqlite3* handle(const QSqlDatabase& database);
// Registers the functions that stored conditions and formulas may use, and the Chinese collation, on one
// connection.
void registerFunctions(sqlite3* handle);

// Names of the tables and views, SQLite's own left out.
QStringList tableNames(const QSqlDatabase& database, bool withViews = true);
bool tableExists(const QSqlDatabase& database, const QString& name); // letter case ignored
QStringList columnNames(const QSqlDatabase& database, const QString& table);

// The value in the form every statement gets it, whichever path binds it (QtSql, the dataset layer, raw SQLite):
// a QDate as "yyyy-MM-dd" text, a QDateTime as "yyyy-MM-dd HH:mm:ss" text, an invalid date as NULL; any other
// value as it is.
QVariant boundValue(const QVariant& value);

// Quotes an identifier for SQL ("a""b").
QString quoteName(const QString& name);

// LIKE patterns that take a user's text literally. likeEscaped puts the escape character '\' before each of LIKE's
// wildcards ('%', '_') and before itself, so the text matches only itself; the pattern is then bound as a
// parameter and the LIKE ends with kLikeEscape, which names that escape character:
//
//     db::run(data, QString("... Where UnitCode Like :Pattern") + db::kLikeEscape,
//             {{"Pattern", db::likeEscaped(code) + '%'}});
inline constexpr char kLikeEscape[] = " escape '\\'";
QString likeEscaped(const QString& text);

// Runs one statement; named parameters (":Name") from params, or positional ones ("?") from list. Throws DbError.
QSqlQuery run(const QSqlDatabase& database, const QString& sql, const QVariantMap& params = {});
QSqlQuery runList(const QSqlDatabase& database, const QString& sql, const QVariantList& values);
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& database, const QString& sql, const QVariantMap& params = {});
// Runs a script of statements separated by ';' at line ends (comments "--" allowed). Throws DbError.
void runScript(const QSqlDatabase& database, const QString& script);

// A write transaction (BEGIN IMMEDIATE) that rolls back unless committed. Beginning waits its turn in the line of the
// database's writers (db::beginWrite) while another connection writes: up to ten seconds to reach the head of the
// line, and as long again there for the lock; then it throws. Begun inside another transaction of the same connection
// it is a savepoint of that one: its commit keeps its work for the outer transaction to commit, its rollback undoes
// only its own work.
class Transaction {
public:
    explicit Transaction(QSqlDatabase database);
    ~Transaction();
    void commit();

private:
    QSqlDatabase db_;
    bool nested_ = false;
    bool done_ = false;
};

} // namespace db

// A query kept on a connection with its SQL text and named parameters, the way the data module's shared
// queries are: set the text, set parameters, open to read rows, close.
class DbQuery {
public:
    DbQuery() = default;
    DbQuery(const QString& connectionName, const QString& sql = QString());

    void setConnection(const QString& connectionName) { connection_ = connectionName; }
    QSqlDatabase database() const;
    void setSql(const QString& sql);
    void setSqlLines(const QStringList& lines) { setSql(lines.join('\n')); }
    QString sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value); // name without ':'
    QVariant param(const QString& name) const { return params_.value(name); }

    // Runs the text as a select; rows are read through query(). Throws DbError.
    void open();
    // Runs the text as a command. Throws DbError.
    int execSql();
    void close();
    bool isActive() const { return active_; }
    QSqlQuery& query() { return query_; }

private:
    QVariantMap usedParams() const;

    QString connection_;
    QString sql_;
    QVariantMap params_;
    QSqlQuery query_;
    bool active_ = false;
};
