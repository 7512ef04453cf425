#include "common/setup/DataBackup.h"

#include "common/setup/InstalledFiles.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Leftovers.h"
#include "platform/SideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <atomic>
#include <cctype>
#include <chrono>
#include <sqlite3.h>

namespace data_backup {

namespace {
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyRetries = 200; // times kRetrySleepMs: as long as the connections' busy timeout
constexpr int kRetrySleepMs = 50;
constexpr int kPagesPerStep = 16;

std::function<bool()> g_stepHook;
std::function<void()> g_backupStepHook;
bool g_markkeepRules = false;
std::atomic<int> g_checkTimeLimitMs{0};

// Sets *error, when asked for, and gives false for the caller to return.
bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// A raw connection of its own, closed when it goes.
class RawConnection {
public:
    ~RawConnection() {
        if (handle_)
            sqlite3_close_v2(handle_);
    }
    bool open(const QString& path, int flags, QString* error) {
        db::takeInstallRightsInSqlite();
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle_, flags, nullptr) != SQLITE_OK)
            return fail(error,
                        handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_)) : QStringLiteral("cannot open ") + path);
        sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
        return true;
    }
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

// Copies every page of source into dest as one write transaction of dest. pagesPerStep -1 copies in one step,
// which also reads the source as one snapshot; otherwise the step hook is asked between steps. beforeStep, when
// given, is called before each step.
bool copyPages(sqlite3* dest, sqlite3* source, int pagesPerStep, QString* error,
               const std::function<void()>& beforeStep = {}) {
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(dest)));
    int rc = SQLITE_OK;
    int retries = 0;
    bool abandoned = false;
    for (;;) {
        if (beforeStep)
            beforeStep();
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_OK) {
            if (pagesPerStep > 0 && g_stepHook && !g_stepHook()) {
                abandoned = true;
                break;
            }
            continue;
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++retries <= kBusyRetries) {
            sqlite3_sleep(kRetrySleepMs);
            continue;
        }
        break;
    }
    // Finishing before the last step rolls the destination's transaction back.
    const int finish = sqlite3_backup_finish(backup);
    if (abandoned)
        return fail(error, QStringLiteral("copy abandoned"));
    if (rc != SQLITE_DONE || finish != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finish)));
    return true;
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// A statement on a raw connection, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* handle, const char* sql) { sqlite3_prepare_v2(handle, sql, -1, &stmt_, nullptr); }
    ~Statement() { finish(); }
    // Binds a text, after a reset when the statement ran before.
    void bind(int index, const QString& text) {
        sqlite3_reset(stmt_);
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // The next row; false at the end or on an error (done() tells them apart).
    bool next() {
        rc_ = stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
        return rc_ == SQLITE_ROW;
    }
    bool done() const { return rc_ == SQLITE_DONE; }
    QByteArray bytes(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? QByteArray(text, sqlite3_column_bytes(stmt_, column)) : QByteArray();
    }
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    void finish() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// What one row of a database's schema makes. SQLite runs a row's statement when its text begins with "cr",
// whatever the row's type and name say, so the statement itself is read: its kind and the object's name.
struct SchemaStatement {
    enum Kind { None, Table, VirtualTable, View, Index, Trigger, Other };
    Kind kind = None; // None: SQLite runs no statement for the row; Other: one that makes nothing we allow
    QString name;
};

// Splits SQL text into words, quoted names (quotes removed) and single characters, skipping spaces and
// comments as SQLite's tokenizer does.
class SqlTokens {
public:
    explicit SqlTokens(const QByteArray& sql) : s_(sql) {}

    // False at the end of the text or on an unterminated quote.
    bool next(QByteArray* token) {
        skipSpace();
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '"' || c == '\'' || c == '`' || c == '[')
            return quoted(c == '[' ? ']' : c, token);
        if (isWordChar(c)) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && isWordChar(s_[pos_]))
                ++pos_;
            *token = s_.mid(start, pos_ - start);
            return true;
        }
        *token = QByteArray(1, c);
        ++pos_;
        return true;
    }
    bool nextIs(const char* word) {
        QByteArray token;
        return next(&token) && token.compare(word, Qt::CaseInsensitive) == 0;
    }

private:
    static bool isWordChar(char c) { return uchar(c) >= 0x80 || std::isalnum(uchar(c)) || c == '_' || c == '$'; }
    void skipSpace() {
        while (pos_ < s_.size()) {
            if (std::isspace(uchar(s_[pos_]))) {
                ++pos_;
            } else if (s_.mid(pos_, 2) == "--") {
                const qsizetype end = s_.indexOf('\n', pos_);
                pos_ = end < 0 ? s_.size() : end + 1;
            } else if (s_.mid(pos_, 2) == "/*") {
                const qsizetype end = s_.indexOf("*/", pos_ + 2);
                pos_ = end < 0 ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    bool quoted(char close, QByteArray* token) {
        token->clear();
        for (++pos_; pos_ < s_.size(); ++pos_) {
            if (s_[pos_] != close) {
                token->append(s_[pos_]);
            } else if (close != ']' && pos_ + 1 < s_.size() && s_[pos_ + 1] == close) {
                token->append(close); // a doubled quote stands for one
                ++pos_;
            } else {
                ++pos_;
                return true;
            }
        }
        return false;
    }

    QByteArray s_;
    qsizetype pos_ = 0;
};

SchemaStatement readSchemaStatement(const QByteArray& sql) {
    SchemaStatement result;
    if (sql.size() < 2 || std::tolower(uchar(sql[0])) != 'c' || std::tolower(uchar(sql[1])) != 'r')
        return result;
    result.kind = SchemaStatement::Other;
    SqlTokens tokens(sql);
    QByteArray word;
    if (!tokens.nextIs("create"))
        return result;
    bool isVirtual = false;
    SchemaStatement::Kind kind = SchemaStatement::Other;
    while (kind == SchemaStatement::Other && tokens.next(&word)) {
        const QByteArray w = word.toLower();
        if (w == "unique")
            continue;
        if (w == "virtual")
            isVirtual = true;
        else if (w == "table")
            kind = isVirtual ? SchemaStatement::VirtualTable : SchemaStatement::Table;
        else if (w == "view" && !isVirtual)
            kind = SchemaStatement::View;
        else if (w == "index" && !isVirtual)
            kind = SchemaStatement::Index;
        else if (w == "trigger" && !isVirtual)
            kind = SchemaStatement::Trigger;
        else
            return result; // a temporary object, or no statement SQLite knows
    }
    if (kind == SchemaStatement::Other || !tokens.next(&word))
        return result;
    if (word.compare("if", Qt::CaseInsensitive) == 0) {
        if (!tokens.nextIs("not") || !tokens.nextIs("exists") || !tokens.next(&word))
            return result;
    }
    // A name written with its schema's: the object's own name comes after the point.
    QByteArray after;
    SqlTokens rest = tokens;
    if (rest.next(&after) && after == "." && rest.next(&after)) {
        tokens = rest;
        word = after;
    }
    result.kind = kind;
    result.name = QString::fromUtf8(word);
    return result;
}

using Deadline = std::chrono::steady_clock::time_point;
constexpr int kProgressSteps = 100; // virtual machine steps between two looks at the clock

int pastDeadline(void* deadline) {
    return std::chrono::steady_clock::now() > *static_cast<const Deadline*>(deadline) ? 1 : 0;
}

// The time the check may take: a few seconds, and one more per 16 MiB of file, many times what reading a
// database of that size takes.
qint64 checkTimeLimitMs(qint64 fileSize) {
    return 3000 + fileSize / (16 * 1024 * 1024) * 1000;
}

// The file holds data only: no trigger and no virtual table, no view the installed schema does not have, each
// row's statement makes what the row says, and every table of current (but the score and sign-up tables) is a
// plain table with the same columns.
bool holdsDataOnly(sqlite3* h, const QList<TableColumns>& current) {
    QSet<QString> ourViews;
    for (const auto& view : install_setup::installedViews())
        ourViews.insert(view.first.toLower());
    Statement rows(h, "SELECT type, sql FROM sqlite_master");
    while (rows.next()) {
        const SchemaStatement s = readSchemaStatement(rows.bytes(1));
        const QString type = rows.text(0).toLower();
        switch (s.kind) {
        case SchemaStatement::None:
            break; // an index SQLite made for a key: nothing runs
        case SchemaStatement::Table:
            if (type != "table")
                return false;
            break;
        case SchemaStatement::Index:
            if (type != "index")
                return false;
            break;
        case SchemaStatement::View:
            if (type != "view" || !ourViews.contains(s.name.toLower()))
                return false;
            break;
        default:
            return false;
        }
        if (type == "trigger")
            return false;
    }
    if (!rows.done())
        return false;
    rows.finish();

    Statement columns(h, "SELECT name FROM pragma_table_xinfo(?1)");
    for (const TableColumns& table : current) {
        if (table.name.startsWith("CG") || table.name.startsWith("ZS"))
            continue; // score tables and sign-up tables may differ
        // A table at all (views are not, and their columns are never worked out here), then its columns.
        if (sqlite3_table_column_metadata(h, "main", table.name.toUtf8().constData(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        columns.bind(1, table.name);
        QStringList found;
        while (columns.next())
            found << columns.text(0);
        if (!columns.done() || found.size() != table.columns.size())
            return false;
        for (int i = 0; i < found.size(); ++i)
            if (found[i].compare(table.columns[i], Qt::CaseInsensitive) != 0)
                return false;
    }
    return true;
}

// An intact database at all: a damaged file would carry its damage into the data database.
bool isIntact(sqlite3* h) {
    Statement check(h, "PRAGMA quick_check");
    return check.next() && check.text(0) == "ok";
}

bool hasTopNode(sqlite3* h) {
    Statement top(h, "Select * From XClassStru Where CodeLevel=1 and CodeKind=-2");
    return top.next();
}

// Whose file a copy is: a clerk's (a backup), whose target is checked as it takes its name, or the program's own in
// the install's folders (the copy of a database before its upgrade, a restore's copy beside the data database).
enum class CopyFor { Clerk, Program };

// Writes every page of source into a new database file at target, through a temporary file in the target's
// folder that replaces target only when complete. The copy is for its owner and group only. The target's folder is
// made again when it was deleted. The temporary file's name carries the run's mark, so that one a killed run left
// behind is removed at a later start. beforeStep as for copyPages.
bool copyIntoNewFile(sqlite3* source, const QString& target, QString* error, bool replaceExisting, CopyFor copyFor,
                     const std::function<void()>& beforeStep = {}) {
    const QFileInfo info(target);
    makeFolderForFile(target); // when it cannot be made, the temporary file says why
    QTemporaryFile temp(leftovers::markedTemplate(info.absolutePath() + '/' + info.fileName() + '.'));
    if (!openForOwnerAndGroup(temp, QIODevice::ReadWrite))
        return fail(error, temp.errorString());
    temp.close();
    bool copied = false;
    {
        RawConnection copy;
        copied = copy.open(temp.fileName(), SQLITE_OPEN_READWRITE, error) &&
                 copyPages(copy.handle(), source, -1, error, beforeStep);
        // A plain database file: no journal file of its own beside it.
        if (copied && sqlite3_exec(copy.handle(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            copied = fail(error, QString::fromUtf8(sqlite3_errmsg(copy.handle())));
    }
    // A copy that failed (a full disk) goes with what its transaction left beside it, once its connection is closed.
    if (!copied) {
        removeDatabaseFiles(temp.fileName());
        return false;
    }
    // Without replacing, the complete copy takes the target's name only when no file has it.
    const bool placed = copyFor == CopyFor::Clerk ? placeFinishedFile(temp.fileName(), target, replaceExisting, error)
                                                  : renameFinishedFile(temp.fileName(), target, replaceExisting, error);
    if (!placed)
        return false;
    temp.setAutoRemove(false);
    return true;
}

// The open database's handle; none, with *error, when it is not open.
sqlite3* openHandle(const QSqlDatabase& source, QString* error) {
    sqlite3* live = source.isOpen() ? db::handle(source) : nullptr;
    if (!live)
        fail(error, QStringLiteral("the database is not open"));
    return live;
}
} // namespace

void setMarkkeepRules(bool on) {
    g_markkeepRules = on;
}

bool markkeepRules() {
    return g_markkeepRules;
}

bool backupDatabase(const QSqlDatabase& source, const QString& target, QString* error, bool replaceExisting) {
    // Refused before the copy is made, and again as it takes its name.
    data_files::checkWriteTarget(target);
    if (sameFile(target, source.databaseName()))
        throw data_files::RefusedWrite(data_files::refusalText(target));
    sqlite3* live = openHandle(source, error);
    return live && copyIntoNewFile(live, target, error, replaceExisting, CopyFor::Clerk, g_backupStepHook);
}

bool keepDatabaseCopy(const QSqlDatabase& source, const QString& copy, QString* error) {
    // Never one of the install's databases or a file beside one, whatever the copy is for.
    if (sameFile(copy, source.databaseName()) || data_files::isDatabaseOrSideFile(copy))
        return fail(error, data_files::refusalText(copy));
    sqlite3* live = openHandle(source, error);
    return live && copyIntoNewFile(live, copy, error, false, CopyFor::Program, g_backupStepHook);
}

bool copyDatabaseFile(const QString& source, const QString& target, QString* error) {
    if (!db::isSqliteFile(source))
        return fail(error, QStringLiteral("not a database: ") + source);
    RawConnection from;
    return from.open(source, SQLITE_OPEN_READONLY, error) &&
           copyIntoNewFile(from.handle(), target, error, true, CopyFor::Program);
}

bool replaceDatabase(const QString& target, const QString& source, QString* error) {
    RawConnection from;
    RawConnection into;
    return from.open(source, SQLITE_OPEN_READONLY, error) && into.open(target, SQLITE_OPEN_READWRITE, error) &&
           copyPages(into.handle(), from.handle(), kPagesPerStep, error);
}

QList<TableColumns> tableColumns(const QSqlDatabase& database) {
    QList<TableColumns> tables;
    QSqlQuery columns(database);
    columns.prepare("SELECT name FROM pragma_table_xinfo(:table)");
    for (const QString& name : db::tableNames(database, false)) {
        TableColumns table{name, {}};
        columns.bindValue(":table", name);
        if (columns.exec())
            while (columns.next())
                table.columns << columns.value(0).toString();
        tables << table;
    }
    return tables;
}

bool isDataDatabase(const QString& path, const QList<TableColumns>& current, bool needTopNode) {
    if (!db::isSqliteFile(path))
        return false;
    const int limitMs = g_checkTimeLimitMs.load();
    Deadline deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(limitMs > 0 ? limitMs : checkTimeLimitMs(QFileInfo(path).size()));
    RawConnection file;
    if (!file.open(path, SQLITE_OPEN_READONLY, nullptr))
        return false;
    sqlite3* h = file.handle();
    // Nothing the file's schema holds may run with more than plain SQL's rights, and the check gives up at
    // its deadline, whatever the file makes it do.
    sqlite3_progress_handler(h, kProgressSteps, pastDeadline, &deadline);
    if (sqlite3_exec(h, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    db::registerFunctions(h);
    try {
        return holdsDataOnly(h, current) && isIntact(h) && (!needTopNode || hasTopNode(h));
    } catch (const DbError&) {
        return false; // the installed schema could not be read
    }
}

bool isCompleteDatabaseFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    for (const char* suffix : db::kJournalSuffixes)
        if (QFileInfo::exists(path + suffix))
            return false;
    RawConnection file;
    if (!file.open(path, SQLITE_OPEN_READONLY, nullptr))
        return false;
    Statement tables(file.handle(), "SELECT count(*) FROM sqlite_master");
    return isIntact(file.handle()) && tables.next() && tables.text(0).toInt() > 0;
}

bool useInstalledViews(const QString& path, QString* error) {
    RawConnection file;
    if (!file.open(path, SQLITE_OPEN_READWRITE, error))
        return false;
    sqlite3* h = file.handle();
    auto exec = [h](const QByteArray& sql) { return sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr); };
    try {
        const QList<std::pair<QString, QString>>& ours = install_setup::installedViews();
        if (exec("BEGIN IMMEDIATE") != SQLITE_OK)
            return fail(error, QString::fromUtf8(sqlite3_errmsg(h)));
        QStringList views;
        Statement rows(h, "SELECT sql FROM sqlite_master");
        while (rows.next())
            if (const SchemaStatement s = readSchemaStatement(rows.bytes(0)); s.kind == SchemaStatement::View)
                views << s.name;
        bool ok = rows.done();
        rows.finish();
        for (const QString& view : views)
            ok = ok && exec("DROP VIEW " + db::quoteName(view).toUtf8()) == SQLITE_OK;
        for (const auto& view : ours)
            ok = ok && exec(view.second.toUtf8()) == SQLITE_OK;
        if (ok && exec("COMMIT") == SQLITE_OK)
            return true;
        const QString why = QString::fromUtf8(sqlite3_errmsg(h));
        exec("ROLLBACK");
        return fail(error, why);
    } catch (const DbError& e) {
        exec("ROLLBACK");
        return fail(error, e.message());
    }
}

void setCheckTimeLimit(int milliseconds) {
    g_checkTimeLimitMs = milliseconds;
}

void setReplaceStepHook(std::function<bool()> hook) {
    g_stepHook = std::move(hook);
}

void setBackupStepHook(std::function<void()> hook) {
    g_backupStepHook = std::move(hook);
}

} // namespace data_backup
