#include "common/setup/Compaction.h"

#include "common/core/LDmlBase.h"
#include "platform/DatabaseTools.h"

bool CompactDataDatabase(TLDmlBase& dml, const std::function<void()>& onFailure, QString* error) {
    const QString connection = dml.dataConnectionName();
    const QString database = dml.dataDatabasePath();
    db::closeDatabase(connection);
    if (!CompactDatabase(database, dml.DataDir + "QLCompact.MDB") && onFailure)
        onFailure();
    return db::openDatabase(connection, database, error).isOpen();
}
