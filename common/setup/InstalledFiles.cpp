#include "common/setup/InstalledFiles.h"

#include "platform/Database.h"

#include <QFile>

namespace install_setup {

QString installedText(const QString& name) {
    QFile f(":/install/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("missing installed file " + name);
    return QString::fromUtf8(f.readAll());
}

} // namespace install_setup
