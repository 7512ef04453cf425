// Schema versions of the system and data databases, and the ordered steps that bring an older database up to date.
#pragma once

#include <QSqlDatabase>
#include <functional>

// Each database carries the version of its schema (PRAGMA user_version). A database made by setup is at the
// current version; an older one is brought up to it at start-up, one step at a time, each step in a transaction of
// its own, after a copy of the database as it was is kept beside it ("Quilldata.mdb.v0.bak"). A change to an
// existing table of an installed database is a new step at the end of its list.
namespace schema_upgrade {

enum class Schema { System, Data };

// The version a database made by setup now has.
int currentVersion(Schema schema);

// Marks a database just made from the installed schema as being at the current version.
void markCurrent(const QSqlDatabase& database, Schema schema);

// Runs the steps that database (at path) still lacks; two programs starting at once run each step once: one waits
// while the other upgrades (onWait, when given, runs once when that wait begins, to tell the user). Returns the number
// of steps run. Throws DbError; the step that failed is rolled back, and it runs again at the next start. Throws
// db::UpgradeWaitTimedOut when the other's upgrade did not end within the wait's limit.
int upgrade(const QSqlDatabase& database, Schema schema, const std::function<void()>& onWait = {});

// Brings both databases of an install folder up to date, the system database first; what either program runs once
// its connections are open. Throws DbError, and db::UpgradeWaitTimedOut as upgrade does.
void upgradeInstall(const QSqlDatabase& system, const QSqlDatabase& data, const std::function<void()>& onWait = {});

} // namespace schema_upgrade
