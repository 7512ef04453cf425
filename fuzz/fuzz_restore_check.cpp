// The restore check on a chosen file, and the views a file that passes is given before it is restored.
#include "common/setup/DataBackup.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Database.h"

#include <QFile>

namespace {
QList<data_backup::TableColumns> g_current;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    const QString path = fuzz::scratchDir() + "Quilldata.mdb";
    if (!fuzz::makeDataDatabase(path))
        qFatal("cannot make a data database");
    {
        const QSqlDatabase data = db::openDatabase("fuzz-current", path);
        g_current = data_backup::tableColumns(data);
    }
    db::closeDatabase("fuzz-current");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeInput(data, size, "restore.mdb");
    QFile::remove(path + "-journal");
    if (data_backup::isDataDatabase(path, g_current))
        data_backup::useInstalledViews(path, nullptr);
    return 0;
}
