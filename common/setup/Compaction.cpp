/*
 * Compacts the data database into a scratch file beside it on a worker under the wait window,
 * closing its connection first and opening it again afterwards.
 */
#include "common/setup/Compaction.h"

#include "common/core/LDmlBase.h"
#include "common/core/LongWork.h"
#include "platform/DatabaseTools.h"

bool CompactDataDatabase(TLDmlBase& dml, QDialog& wait, const std::function<void()>& onFailure, QString* error) {
    const QString connection = dml.dataConnectionName();
    const QString database = dml.dataDatabasePath();
    const QString scratch = dml.DataDir + "QLCompact.MDB";
    // The connection is opened again at the end even when the compaction failed.
    db::closeDatabase(connection);
    bool compacted = false;
    runLongWork(wait, [&](Progress&) { compacted = CompactDatabase(database, scratch); });
    if (!compacted && onFailure)
        onFailure();
    return db::openDatabase(connection, database, error).isOpen();
}
