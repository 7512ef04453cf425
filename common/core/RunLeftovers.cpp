#include "common/core/RunLeftovers.h"

#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/ErrorLog.h"
#include "platform/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <exception>
#include <unistd.h>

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

// The lock file an earlier version kept beside a settings file or a layout, or a temporary made to replace it
// ("System.Ini-lock.~quillmark-<process id>-XXXXXX"): the lock file's name is the first capture.
const QRegularExpression kOldSaveLock(QStringLiteral("^(.+\\.(?:ini|rep)-lock)(?:\\..*)?$"),
                                      QRegularExpression::CaseInsensitiveOption);

void removeOldSaveLocks(const QString& folder) {
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // Whatever stands at the old lock file's name (another clerk's link, or a file without the group's rights)
        // is unused: its name goes, never what a link leads to, nor a folder.
        const QRegularExpressionMatch m = kOldSaveLock.match(name);
        if (m.hasMatch() && name == m.captured(1))
            ::unlink(QFile::encodeName(QDir(folder).filePath(name)).constData());
    }
}

} // namespace

void RemoveDeadRunsLeftovers(const LeftoverPlaces& places) {
    RemoveDeadRunsPrivateFolders();
    if (!places.backupDir.isEmpty())
        leftovers::removeDeadRunsEntries(places.backupDir, QString());
    if (!places.dataDir.isEmpty())
        leftovers::removeDeadRunsEntries(places.dataDir, QString::fromLatin1(kRestoreCopyPrefix));
    for (const QString& folder : places.ownFilesFolders) {
        removeOldSaveLocks(folder);
        // The temporaries of whole writes (a settings file, a layout, the log, a filter) and of the replacing of an
        // old lock file that a killed run left; a running program's stay.
        leftovers::removeDeadRunsEntries(folder, QString());
    }
    try {
        dropDeadRunsWorkingTables(places.data);
    } catch (const std::exception& e) {
        // Another program holding the database for long: the tables go at a later start.
        error_log::write(nullptr, QStringLiteral("removing working tables of ended runs"), error_log::causeOf(e));
    }
}
