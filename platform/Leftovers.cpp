#include "platform/Leftovers.h"

#include "platform/SideFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace leftovers {

bool processRuns(qint64 pid) {
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 only asks whether the process exists; a process of another user answers EPERM.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QString markedTemplate(const QString& base) {
    return base + QStringLiteral("~quillmark-") + QString::number(QCoreApplication::applicationPid()) +
           QStringLiteral("-XXXXXX");
}

int removeDeadRunsEntries(const QString& folder, const QString& prefix) {
    QStringList sideFiles;
    for (const QString& suffix : db::writeSideSuffixes())
        sideFiles << QRegularExpression::escape(suffix);
    // The mark of this version anywhere after the prefix, or that of earlier ones right after it or after a dot.
    const QRegularExpression marked('^' + QRegularExpression::escape(prefix) +
                                    "(?:.*~quillmark-|(?:.*\\.)?~)(\\d+)-[A-Za-z0-9]{6}(?:" + sideFiles.join('|') +
                                    ")?$");
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = marked.match(entry.fileName());
        if (!m.hasMatch() || entry.ownerId() != ::getuid() || processRuns(m.captured(1).toLongLong()))
            continue;
        // A link is removed itself, never what it points to.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        if (gone)
            ++removed;
    }
    return removed;
}

} // namespace leftovers
