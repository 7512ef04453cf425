#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

// Reading and writing whole files in the tests' fixtures.

// The whole content of a file; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a file hold exactly bytes; false when it cannot be written.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The rights of a file or folder as the system keeps them (0660, 0770); 0 when it is not there.
inline unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
}

// What a folder holds, each entry by its name, size and time of change, read without opening any file (a read would
// drop the locks SQLite holds on the databases' files).
inline QStringList folderState(const QString& folder) {
    QStringList state;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        struct stat status {};
        ::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &status);
        state << QStringLiteral("%1 %2 %3.%4")
                     .arg(name)
                     .arg(status.st_size)
                     .arg(status.st_mtim.tv_sec)
                     .arg(status.st_mtim.tv_nsec);
    }
    return state;
}

// Lays a chain of symbolic links: each of links leads to the next, the last to target, each as written (a relative
// target is taken from the link's folder). False when one cannot be made.
inline bool layChain(const QStringList& links, const QString& target) {
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QString next = i + 1 < links.size() ? links[i + 1] : target;
        if (::symlink(QFile::encodeName(next).constData(), QFile::encodeName(links[i]).constData()) != 0)
            return false;
    }
    return true;
}

namespace test {
// A process id no process can have: one above the system's largest.
inline qint64 endedProcessId() {
    QFile max("/proc/sys/kernel/pid_max");
    return (max.open(QIODevice::ReadOnly) ? max.readAll().trimmed().toLongLong() : 4194304) + 1;
}
} // namespace test
