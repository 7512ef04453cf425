#include "common/core/ProgramTitles.h"

#include <QFile>
#include <pwd.h>
#include <sys/stat.h>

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

// The account a process runs under (the owner of its folder in /proc), by its name, or its number when the system
// has no name for it; empty when the process cannot be found.
QString accountOfProcess(qint64 pid) {
    struct stat info = {};
    if (::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &info) != 0)
        return QString();
    passwd entry = {};
    passwd* found = nullptr;
    char names[4096];
    if (::getpwuid_r(info.st_uid, &entry, names, sizeof names, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(info.st_uid);
}

} // namespace

QString holderName(qint64 pid) {
    const QString account = accountOfProcess(pid);
    if (account.isEmpty())
        return programOfProcess(pid) + QStringLiteral("（进程 %1）").arg(pid);
    return programOfProcess(pid) + QStringLiteral("（用户 %1，进程 %2）").arg(account).arg(pid);
}
