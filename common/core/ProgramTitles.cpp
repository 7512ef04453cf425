#include "common/core/ProgramTitles.h"

#include <QFile>

namespace {

// The programs by the name of their executable, as a user knows them.
struct ProgramTitle {
    const char* executable;
    const char* title;
};
const ProgramTitle kProgramTitles[] = {
    {"Rollkeep", kRollkeepTitle},
    {"Markkeep", kMarkkeepTitle},
};

// The program a process runs, by the title of ours or the name of its executable; empty when it cannot be read.
QString programOfProcess(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    for (const ProgramTitle& program : kProgramTitles)
        if (name == QLatin1String(program.executable))
            return QString::fromUtf8(program.title);
    return name;
}

} // namespace

QString holderName(qint64 pid) {
    return programOfProcess(pid) + QStringLiteral("（进程 %1）").arg(pid);
}
