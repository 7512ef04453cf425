#include "platform/ErrorLog.h"

#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/OwnFiles.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <cxxabi.h>
#include <sys/stat.h>
#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(errorCategory, "quillmark.errors", QtWarningMsg)

QRecursiveMutex g_mutex;
QString g_file;
QtMessageHandler g_previous = nullptr;

// One entry is one line: each run of line breaks in a text (a box's "\r\r" between its lines), with the spaces around
// it, is shown as " / ", and breaks at its ends are dropped.
QString oneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QStringList lines = text.split(breaks);
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1String(" / "));
}

QString timeStamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
}

// Appends a line, first moving a full file aside as "<file>.1". False when it cannot, and without opening anything
// where the programs may not write a file of their own (data_files::placeRefusal). A link or another name of a file at
// the log's name, in a folder every member of the install's group may write, may lead to another clerk's files or the
// install's own, and the close of a database's file opened here would drop the locks SQLite holds on it; a named pipe
// there would hold the program up. What stands there is replaced by a log of the program's own (own_files::append),
// never followed nor opened, and the new log names it first.
bool append(const QString& path, const QString& line) {
    if (!data_files::placeRefusal(path).isEmpty())
        return false;
    QByteArray bytes = line.toUtf8() + '\n';
    // The folder (Temp, which may have been deleted) and a new file are for the owner and group only, as every
    // other folder and file the programs write, whatever the umask.
    makeFolderForFile(path);
    // The names alone are moved: a link at either is moved or removed itself, never what it leads to.
    struct stat status = {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (there && S_ISREG(status.st_mode) && status.st_size + bytes.size() > error_log::kMaxFileSize) {
        QFile::remove(path + ".1");
        QFile::rename(path, path + ".1");
    }
    if (there && (!S_ISREG(status.st_mode) || status.st_nlink > 1)) {
        const QString standing = S_ISREG(status.st_mode)
                                     ? QStringLiteral("%1 had %2 names").arg(path).arg(qulonglong(status.st_nlink))
                                     : own_files::notPlainFile(path, status.st_mode);
        bytes.prepend((timeStamp() + QStringLiteral("the error log was replaced: ") + standing + '\n').toUtf8());
    }
    return own_files::append(path, bytes);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && qstrcmp(context.category, errorCategory().categoryName()) == 0) {
        QMutexLocker lock(&g_mutex);
        // An entry the file cannot take goes on to the handler before, as when no file is set.
        if (!g_file.isEmpty() && append(g_file, timeStamp() + message))
            return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

// The name of the window a widget belongs to, or the class of another object.
QString placeOf(const QObject* where) {
    if (!where)
        return QString();
    if (const auto* widget = qobject_cast<const QWidget*>(where))
        where = widget->window();
    return QString::fromLatin1(where->metaObject()->className());
}

} // namespace

namespace error_log {

void install() {
    QMutexLocker lock(&g_mutex);
    if (g_previous)
        return;
    g_previous = qInstallMessageHandler(handleMessage);
}

void setFile(const QString& path) {
    QMutexLocker lock(&g_mutex);
    g_file = path;
}

QString file() {
    QMutexLocker lock(&g_mutex);
    return g_file;
}

void write(const QObject* where, const QString& text, const QString& cause) {
    QString entry;
    const QString place = placeOf(where);
    if (!place.isEmpty())
        entry += '[' + place + "] ";
    entry += oneLine(text);
    if (!cause.isEmpty() && cause != text)
        entry += QLatin1String(" -- cause: ") + oneLine(cause);
    qCCritical(errorCategory).noquote() << entry;
}

QString causeOf(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString type = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return type + QLatin1String(": ") + QString::fromUtf8(error.what());
}

} // namespace error_log
