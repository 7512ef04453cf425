#include "common/setup/DataBackup.h"

#include "platform/Database.h"
#include "platform/DatabaseTools.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>

namespace data_backup {

namespace {
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyRetries = 200; // times kRetrySleepMs: as long as the connections' busy timeout
constexpr int kRetrySleepMs = 50;
constexpr int kPagesPerStep = 16;

std::function<bool()> g_stepHook;
bool g_markkeepRules = false;
QAtomicInt g_checkConnections;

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
// which also reads the source as one snapshot; otherwise the step hook is asked between steps.
bool copyPages(sqlite3* dest, sqlite3* source, int pagesPerStep, QString* error) {
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(dest)));
    int rc = SQLITE_OK;
    int retries = 0;
    bool abandoned = false;
    for (;;) {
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

bool hasTables(const QSqlDatabase& file, const QStringList& currentTables, bool needTopNode) {
    QSqlQuery q(file);
    // An intact database at all: a damaged file would carry its damage into the data database.
    if (!q.exec("PRAGMA quick_check") || !q.next() || q.value(0).toString() != "ok")
        return false;
    q.finish();
    const QStringList fileTables = db::tableNames(file, false);
    for (const QString& name : currentTables) {
        if (name == "XClassStru" && needTopNode) {
            QSqlQuery top(file);
            if (!top.exec("Select * From XClassStru Where CodeLevel=1 and CodeKind=-2") || !top.next())
                return false;
        } else if (name.startsWith("CG") || name.startsWith("ZS")) {
            continue; // score tables and sign-up tables may differ
        } else if (!fileTables.contains(name, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

// Writes every page of source into a new database file at target, through a temporary file in the target's
// folder that replaces target only when complete. The copy is for its owner and group only.
bool copyIntoNewFile(sqlite3* source, const QString& target, QString* error, bool replaceExisting) {
    const QFileInfo info(target);
    QTemporaryFile temp(info.absolutePath() + '/' + info.fileName() + ".XXXXXX");
    if (!temp.open() || !temp.setPermissions(ownerAndGroupFileMode()))
        return fail(error, temp.errorString());
    temp.close();
    {
        RawConnection copy;
        if (!copy.open(temp.fileName(), SQLITE_OPEN_READWRITE, error) || !copyPages(copy.handle(), source, -1, error))
            return false;
        // A plain database file: no journal file of its own beside it.
        if (sqlite3_exec(copy.handle(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(error, QString::fromUtf8(sqlite3_errmsg(copy.handle())));
    }
    // Without replacing, the complete copy takes the target's name only when no file has it.
    const bool placed = replaceExisting ? std::rename(QFile::encodeName(temp.fileName()).constData(),
                                                      QFile::encodeName(target).constData()) == 0
                                        : QFile::rename(temp.fileName(), target);
    if (!placed)
        return fail(error, QStringLiteral("cannot write ") + target);
    temp.setAutoRemove(false);
    return true;
}
} // namespace

void setMarkkeepRules(bool on) {
    g_markkeepRules = on;
}

bool markkeepRules() {
    return g_markkeepRules;
}

bool backupDatabase(const QSqlDatabase& source, const QString& target, QString* error, bool replaceExisting) {
    sqlite3* live = db::handle(source);
    if (!live || !source.isOpen())
        return fail(error, QStringLiteral("the database is not open"));
    if (sameFile(target, source.databaseName()))
        return fail(error, QStringLiteral("the backup cannot replace the database itself"));
    return copyIntoNewFile(live, target, error, replaceExisting);
}

bool copyDatabaseFile(const QString& source, const QString& target, QString* error) {
    if (!db::isSqliteFile(source))
        return fail(error, QStringLiteral("not a database: ") + source);
    RawConnection from;
    return from.open(source, SQLITE_OPEN_READONLY, error) && copyIntoNewFile(from.handle(), target, error, true);
}

bool replaceDatabase(const QString& target, const QString& source, QString* error) {
    RawConnection from;
    RawConnection into;
    return from.open(source, SQLITE_OPEN_READONLY, error) && into.open(target, SQLITE_OPEN_READWRITE, error) &&
           copyPages(into.handle(), from.handle(), kPagesPerStep, error);
}

bool isDataDatabase(const QString& path, const QStringList& currentTables, bool needTopNode) {
    if (!db::isSqliteFile(path))
        return false;
    const QString name = QString("ADOConnection1#%1").arg(g_checkConnections.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", name);
        file.setDatabaseName(path);
        file.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (file.open())
            ok = hasTables(file, currentTables, needTopNode);
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void setReplaceStepHook(std::function<bool()> hook) {
    g_stepHook = std::move(hook);
}

} // namespace data_backup
