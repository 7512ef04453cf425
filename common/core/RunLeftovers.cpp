#include "common/core/RunLeftovers.h"

#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/ErrorLog.h"
#include "platform/Leftovers.h"

#include <QRegularExpression>
#include <exception>

namespace {

// The exam centre's working copy of a score table: the score table's name, "Temp_" and the process id of the
// program that works on it.
const QRegularExpression kWorkingTable(QStringLiteral("^CGradeScore\\d+Temp_(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);

void dropDeadRunsWorkingTables(const QSqlDatabase& data) {
    if (!data.isOpen())
        return;
    QStringList dead;
    for (const QString& name : db::tableNames(data, false)) {
        const QRegularExpressionMatch m = kWorkingTable.match(name);
        if (m.hasMatch() && !leftovers::processRuns(m.captured(1).toLongLong()))
            dead << name;
    }
    if (dead.isEmpty())
        return;
    db::Transaction transaction(data);
    for (const QString& name : dead)
        db::run(data, "DROP TABLE IF EXISTS " + db::quoteName(name));
    transaction.commit();
}

} // namespace

void RemoveDeadRunsLeftovers(const LeftoverPlaces& places) {
    RemoveDeadRunsPrivateFolders();
    if (!places.backupDir.isEmpty())
        leftovers::removeDeadRunsEntries(places.backupDir, QString());
    if (!places.dataDir.isEmpty())
        leftovers::removeDeadRunsEntries(places.dataDir, QString::fromLatin1(kRestoreCopyPrefix));
    try {
        dropDeadRunsWorkingTables(places.data);
    } catch (const std::exception& e) {
        // Another program holding the database for long: the tables go at a later start.
        error_log::write(nullptr, QStringLiteral("removing working tables of ended runs"), error_log::causeOf(e));
    }
}
