#include "platform/Database.h"

#include "platform/ChineseOrder.h"
#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/NewFiles.h"
#include "platform/WriteTurn.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>

namespace db {

QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    return t.isEmpty() ? e.text() : t;
}

namespace {

// Opens path with flags as SQLite asks; a file it makes (O_CREAT) is made whole, with its folder's group and the
// install's rights, before it has its name (new_files::makeFile).
int openOrMake(const char* path, int flags, int mode) {
    if (!(flags & O_CREAT))
        return ::open(path, flags, mode);
    const QByteArray name(path);
    for (int tries = 0;; ++tries) {
        if (!(flags & O_EXCL)) {
            const int fd = ::open(path, flags & ~O_CREAT);
            if (fd >= 0 || errno != ENOENT)
                return fd;
        }
        const int fd = new_files::makeFile(name, flags, new_files::kInstallFileMode, new_files::folderGroup(name));
        // Made by another program between the two: opened as one that was there.
        if (fd >= 0 || errno != EEXIST || (flags & O_EXCL) || tries == 100)
            return fd;
    }
}

// SQLite's open of every file, put in place of the system's. SQLite makes a database's journal, log and shared memory
// with what the umask leaves and gives them the database's rights only afterwards; another clerk's program opening
// one in between for writing is refused, and SQLite then reads the database only, for the whole life of its
// connection. In the install, a file SQLite makes has its rights from the first moment, and a file beside a database
// that another program (an older version) has made but not yet given its rights is looked at again (up to a second)
// before a refusal for rights is given to SQLite. Elsewhere the system's open, under the clerk's umask, as before.
int sqliteOpen(const char* path, int flags, int mode) {
    const QString name = QFile::decodeName(path);
    if (!data_files::isInsideInstall(name))
        return ::open(path, flags, mode);
    int fd = -1;
    new_files::lookAgainWhileBeingMade(name, [&] {
        fd = openOrMake(path, flags, mode);
        return fd >= 0 || errno != EACCES;
    });
    return fd;
}

// True when the connection may write its database. SQLite opens the database, or its log, for reading only when this
// account could not write it at that moment, and keeps it so: a write transaction begun without waiting tells, since
// SQLite refuses it as read-only before it looks for another connection's lock (which, held, tells that this one could
// take it).
bool canWrite(sqlite3* h) {
    if (sqlite3_db_readonly(h, "main") == 1)
        return false;
    sqlite3_busy_handler(h, nullptr, nullptr);
    const int begun = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun == SQLITE_OK)
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    waitWhenBusy(h);
    return (begun & 0xff) != SQLITE_READONLY;
}

// Opens a connection whose settings are made and readies it: the program's functions, WAL journaling, and proof that
// the file is a database; for one of the install's databases also proof that the connection may write it. Left closed
// on failure, with *error; *readOnly when SQLite could only read the database.
bool openOnce(QSqlDatabase& database, bool install, QString* error, bool* readOnly) {
    *readOnly = false;
    if (!database.open()) {
        *error = errorText(database.lastError());
        *readOnly = (database.lastError().nativeErrorCode().toInt() & 0xff) == SQLITE_READONLY;
        return false;
    }
    try {
        waitWhenBusy(handle(database));
        registerFunctions(handle(database));
        QSqlQuery q(database);
        if (!q.exec("PRAGMA journal_mode=WAL") || !q.exec("PRAGMA foreign_keys=OFF"))
            throw DbError(errorText(q.lastError()));
        // Reading the schema proves the file really is a database (a damaged file fails here).
        if (!q.exec("SELECT count(*) FROM sqlite_master"))
            throw DbError(errorText(q.lastError()));
        if (install && !canWrite(handle(database))) {
            *readOnly = true;
            throw DbError(QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
        }
        return true;
    } catch (const DbError& e) {
        *error = e.message();
        *readOnly = *readOnly || (sqlite3_extended_errcode(handle(database)) & 0xff) == SQLITE_READONLY;
        database.close();
        return false;
    }
}

// Opens a connection whose settings are made (openOnce). One of the install's databases that SQLite opened for reading
// only, as it does when another clerk's program was making the log beside it at that moment, is closed and opened
// again, after growing pauses, for up to about a second: no clerk works with a connection that cannot save.
void openPrepared(QSqlDatabase& database, QString* error) {
    takeInstallRightsInSqlite();
    const bool install = !database.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")) &&
                         data_files::isDatabaseOrSideFile(database.databaseName());
    QString why;
    bool readOnly = false;
    for (new_files::GrowingPauses pauses; !openOnce(database, install, &why, &readOnly);) {
        if (!install || !readOnly || !pauses.next()) {
            if (error)
                *error = why;
            return;
        }
    }
}

QSqlDatabase connect(const QString& connectionName, const QString& path, QString* error) {
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    database.setDatabaseName(path);
    openPrepared(database, error);
    return database;
}
} // namespace

bool isSqliteFile(const QString& path) {
    return fileStart(path, 16) == QByteArray("SQLite format 3\0", 16);
}

QByteArray readDatabaseFile(sqlite3* handle, qint64 offset, int bytes, bool* ok) {
    if (ok)
        *ok = false;
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (!handle || bytes < 0 || offset < 0 ||
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return QByteArray();
    const qint64 count = qMin<qint64>(bytes, qMax<qint64>(0, size - offset));
    QByteArray read(count, '\0');
    if (count > 0 && file->pMethods->xRead(file, read.data(), int(count), offset) != SQLITE_OK)
        return QByteArray();
    if (ok)
        *ok = true;
    return read;
}

QByteArray fileStart(const QString& path, int bytes) {
    // A file beside one of the install's databases (its log, its shared memory, a lock file) is no database: opened
    // as one, the close of the shared memory would drop the lock that this process's connections hold on it.
    if (!QFileInfo(path).isFile() || data_files::isSideFile(path))
        return QByteArray();
    // Read-only and without the create flag: a missing file is never made. Opening reads no page and takes no
    // lock, so it neither touches the log nor waits for a writer.
    sqlite3* handle = nullptr;
    QByteArray start;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        start = readDatabaseFile(handle, 0, bytes);
    sqlite3_close_v2(handle);
    return start;
}

void takeInstallRightsInSqlite() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        // The unix file systems' ways of SQLite share one table of system calls.
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&sqliteOpen));
    });
}

QSqlDatabase openDatabase(const QString& connectionName, const QString& path, QString* error) {
    QFileInfo fi(path);
    if (!fi.isFile()) {
        if (error)
            *error = QString("file not found: %1").arg(path);
        return QSqlDatabase();
    }
    if (!isSqliteFile(path)) {
        if (error)
            *error = QString("not a database: %1").arg(path);
        return QSqlDatabase();
    }
    return connect(connectionName, path, error);
}

QSqlDatabase createDatabase(const QString& connectionName, const QString& path, QString* error) {
    return connect(connectionName, path, error);
}

bool reopenDatabase(const QString& connectionName, QString* error) {
    if (!QSqlDatabase::contains(connectionName)) {
        if (error)
            *error = QString("no connection %1").arg(connectionName);
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database(connectionName, false);
    database.close();
    if (!isSqliteFile(database.databaseName())) {
        if (error)
            *error = QString("not a database: %1").arg(database.databaseName());
        return false;
    }
    openPrepared(database, error);
    return database.isOpen();
}

void closeDatabase(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

sqlite3* handle(const QSqlDatabase& database) {
    QVariant v = database.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

namespace {
QString textArg(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
}
void resultText(sqlite3_context* ctx, const QString& s) {
    QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}
bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void fnIif(sqlite3_context* ctx, int, sqlite3_value** a) {
    sqlite3_result_value(ctx, sqlite3_value_int64(a[0]) != 0 || sqlite3_value_double(a[0]) != 0 ? a[1] : a[2]);
}
void fnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, textArg(a[0]).size());
}
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(a[0]).left(qMax(0, sqlite3_value_int(a[1]))));
}
void fnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(a[0]).right(qMax(0, sqlite3_value_int(a[1]))));
}
void fnMid(sqlite3_context* ctx, int n, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    int start = qMax(1, sqlite3_value_int(a[1])) - 1;
    resultText(ctx, n > 2 ? textArg(a[0]).mid(start, qMax(0, sqlite3_value_int(a[2]))) : textArg(a[0]).mid(start));
}
void fnUcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(a[0]).toUpper());
}
void fnLcase(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(a[0]).toLower());
}
// Val: the number at the start of a text, 0 when there is none.
void fnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
    static const QRegularExpression re(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
    auto m = re.match(textArg(a[0]));
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0);
}
// Int: the largest whole number not above the value; a whole number beyond 64 bits stays a double, and a value
// that is not finite gives NULL.
void fnInt(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const double floored = std::floor(sqlite3_value_double(a[0]));
    if (!std::isfinite(floored))
        return sqlite3_result_null(ctx);
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (floored >= -kTwoTo63 && floored < kTwoTo63)
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(floored));
    sqlite3_result_double(ctx, floored);
}
void fnSgn(sqlite3_context* ctx, int, sqlite3_value** a) {
    double v = sqlite3_value_double(a[0]);
    sqlite3_result_int(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}
template <int Part> void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** a) {
    QString t = textArg(a[0]);
    QDate d = QDate::fromString(t.left(10), "yyyy-MM-dd");
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}
void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, boundValue(appclock::now()).toString());
}

// A stored date or moment read straight from its text ("yyyy-MM-dd", optionally followed by " HH:mm:ss" or
// "THH:mm:ss"), without building a QString: DateDiff runs once per row of a statistic.
struct Moment {
    qint64 day = 0;  // days since 1970-01-01
    int seconds = 0; // seconds into the day
};
bool digits(const unsigned char* t, int n, int* value) {
    *value = 0;
    for (int i = 0; i < n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        *value = *value * 10 + (t[i] - '0');
    }
    return true;
}
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
bool readMoment(sqlite3_value* v, Moment* m, int* year, int* month) {
    if (isNull(v))
        return false;
    const unsigned char* t = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    int y = 0, mo = 0, d = 0;
    if (!t || n < 10 || t[4] != '-' || t[7] != '-' || !digits(t, 4, &y) || !digits(t + 5, 2, &mo) ||
        !digits(t + 8, 2, &d) || !QDate::isValid(y, mo, d))
        return false;
    int h = 0, mi = 0, s = 0;
    if (n >= 19 && (t[10] == ' ' || t[10] == 'T') && t[13] == ':' && t[16] == ':' && digits(t + 11, 2, &h) &&
        digits(t + 14, 2, &mi) && digits(t + 17, 2, &s) && h < 24 && mi < 60 && s < 60)
        m->seconds = h * 3600 + mi * 60 + s;
    m->day = daysFromCivil(y, mo, d);
    *year = y;
    *month = mo;
    return true;
}
// DateDiff(interval, date1, date2): how many interval boundaries lie between the two dates, negative when date2
// is earlier. "yyyy" years, "q" quarters, "m" months (by the calendar: the days play no part), "d" and "y" days,
// "w" whole weeks, "ww" calendar weeks starting on Sunday, "h", "n" and "s" hours, minutes and seconds. A date
// that is null or no date gives NULL; an unknown interval is an error.
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** a) {
    static const char* const intervals[] = {"yyyy", "q", "m", "d", "y", "w", "ww", "h", "n", "s"};
    const char* given = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
    int kind = 0;
    while (kind < 10 && (!given || sqlite3_stricmp(given, intervals[kind]) != 0))
        ++kind;
    if (kind == 10)
        return sqlite3_result_error(ctx, "DateDiff: unknown interval", -1);
    Moment m1, m2;
    int y1 = 0, mo1 = 0, y2 = 0, mo2 = 0;
    if (!readMoment(a[1], &m1, &y1, &mo1) || !readMoment(a[2], &m2, &y2, &mo2))
        return sqlite3_result_null(ctx);
    const qint64 days = m2.day - m1.day;
    // Weeks counted from a Sunday: 1970-01-01 was a Thursday, four days after one.
    const auto weekOf = [](qint64 day) { return day + 4 >= 0 ? (day + 4) / 7 : -((6 - (day + 4)) / 7); };
    qint64 result = 0;
    switch (kind) {
    case 0:
        result = y2 - y1;
        break;
    case 1:
        result = (qint64(y2) * 4 + (mo2 - 1) / 3) - (qint64(y1) * 4 + (mo1 - 1) / 3);
        break;
    case 2:
        result = (qint64(y2) * 12 + mo2) - (qint64(y1) * 12 + mo1);
        break;
    case 3:
    case 4:
        result = days;
        break;
    case 5:
        result = days / 7;
        break;
    case 6:
        result = weekOf(m2.day) - weekOf(m1.day);
        break;
    case 7:
        result = days * 24 + m2.seconds / 3600 - m1.seconds / 3600;
        break;
    case 8:
        result = days * 1440 + m2.seconds / 60 - m1.seconds / 60;
        break;
    default:
        result = days * 86400 + m2.seconds - m1.seconds;
        break;
    }
    sqlite3_result_int64(ctx, result);
}
} // namespace

void registerFunctions(sqlite3* h) {
    if (!h)
        return;
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
        {"IIf", 3, fnIif},          {"Len", 1, fnLen},           {"Left", 2, fnLeft},         {"Right", 2, fnRight},
        {"Mid", 2, fnMid},          {"Mid", 3, fnMid},           {"UCase", 1, fnUcase},       {"LCase", 1, fnLcase},
        {"Val", 1, fnVal},          {"Int", 1, fnInt},           {"DateDiff", 3, fnDateDiff}, {"Sgn", 1, fnSgn},
        {"Year", 1, fnDatePart<0>}, {"Month", 1, fnDatePart<1>}, {"Day", 1, fnDatePart<2>},   {"Now", 0, fnNow},
    };
    for (const Fn& f : fns)
        sqlite3_create_function(h, f.name, f.args, SQLITE_UTF8 | (f.fn == fnNow ? 0 : SQLITE_DETERMINISTIC), nullptr,
                                f.fn, nullptr, nullptr);
    chinese_order::registerCollation(h);
}

QStringList tableNames(const QSqlDatabase& database, bool withViews) {
    QStringList names;
    QSqlQuery q(database);
    q.exec(QString("SELECT name FROM sqlite_master WHERE type IN (%1) AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY name")
               .arg(withViews ? "'table','view'" : "'table'"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool tableExists(const QSqlDatabase& database, const QString& name) {
    return tableNames(database).contains(name, Qt::CaseInsensitive);
}

QStringList columnNames(const QSqlDatabase& database, const QString& table) {
    QStringList names;
    QSqlRecord rec = database.record(table);
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

QVariant boundValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
    }
    default:
        return value;
    }
}

QString quoteName(const QString& name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString likeEscaped(const QString& text) {
    QString escaped = text;
    escaped.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return escaped;
}

namespace {
// Prepares a statement, lets bind() give its values and runs it. Throws DbError.
template <typename Bind>
QSqlQuery prepareAndRun(const QSqlDatabase& database, const QString& sql, bool forwardOnly, Bind bind) {
    QSqlQuery q(database);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()));
    bind(q);
    if (!q.exec())
        throw DbError(errorText(q.lastError()));
    return q;
}

QSqlQuery runNamed(const QSqlDatabase& database, const QString& sql, const QVariantMap& params, bool forwardOnly) {
    return prepareAndRun(database, sql, forwardOnly, [&params](QSqlQuery& q) {
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(':' + it.key(), boundValue(it.value()));
    });
}
} // namespace

QSqlQuery run(const QSqlDatabase& database, const QString& sql, const QVariantMap& params) {
    return runNamed(database, sql, params, true);
}

QSqlQuery runList(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
    return prepareAndRun(database, sql, true, [&values](QSqlQuery& q) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, boundValue(values[i]));
    });
}

QVariant scalar(const QSqlDatabase& database, const QString& sql, const QVariantMap& params) {
    QSqlQuery q = run(database, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

void runScript(const QSqlDatabase& database, const QString& script) {
    sqlite3* h = handle(database);
    if (!h)
        throw DbError("no database connection");
    QByteArray utf8 = script.toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(h, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString message = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw DbError(message);
    }
}

namespace {
const char kSavepoint[] = "nested_transaction";
}

// IMMEDIATE takes the write lock at the start, waiting its turn while other connections write. A deferred
// transaction would read first and then fail at its first write, since SQLite cannot wait for the lock once the
// transaction holds a snapshot that the other writer makes stale.
Transaction::Transaction(QSqlDatabase database) : db_(database) {
    sqlite3* h = handle(db_);
    nested_ = h && !sqlite3_get_autocommit(h);
    if (nested_)
        run(db_, QStringLiteral("SAVEPOINT ") + kSavepoint);
    else if (const QString failure = beginWrite(h); !failure.isEmpty())
        throw DbError(failure);
}

Transaction::~Transaction() {
    if (done_)
        return;
    if (nested_) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK TO ") + kSavepoint);
        q.exec(QStringLiteral("RELEASE ") + kSavepoint);
    } else {
        db_.rollback();
    }
}

void Transaction::commit() {
    if (nested_)
        run(db_, QStringLiteral("RELEASE ") + kSavepoint);
    else if (!db_.commit())
        throw DbError(errorText(db_.lastError()));
    done_ = true;
}

} // namespace db

DbQuery::DbQuery(const QString& connectionName, const QString& sql) : connection_(connectionName), sql_(sql) {}

QSqlDatabase DbQuery::database() const {
    return QSqlDatabase::database(connection_, false);
}

void DbQuery::setSql(const QString& sql) {
    close();
    sql_ = sql;
}

void DbQuery::setParam(const QString& name, const QVariant& value) {
    params_[name] = value;
}

// Only the parameters the text names are bound, so one query object can change its text freely.
QVariantMap DbQuery::usedParams() const {
    QVariantMap used;
    for (auto it = params_.begin(); it != params_.end(); ++it)
        if (sql_.contains(':' + it.key()))
            used.insert(it.key(), it.value());
    return used;
}

void DbQuery::open() {
    close();
    query_ = db::runNamed(database(), sql_, usedParams(), false);
    active_ = true;
}

int DbQuery::execSql() {
    close();
    return db::run(database(), sql_, usedParams()).numRowsAffected();
}

void DbQuery::close() {
    if (active_) {
        query_.finish();
        query_ = QSqlQuery();
    }
    active_ = false;
}
