/*
 * Reads the transfer password from the system settings, recognises a transfer file by opening it
 * with that password and checking what its schema holds, and prepares school names and paths for
 * writing files. The recognition opens a private connection, reads the schema list once and closes
 * the connection before returning.
 */
#include "transfers/TransferFile.h"

#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace transfers {

QString transferPassword(const QString& systemDir) {
    const IniFile ini(QDir(systemDir).filePath("System.Ini"));
    return ini.readString("Transfer", "Password", QString::fromLatin1(kDefaultTransferPassword));
}

bool isTransferFile(const QString& path, const QString& password, const QStringList& localTables) {
    if (password.isEmpty() || !QFileInfo(path).isFile())
        return false;
    ProtectedDatabase file;
    // Qt connections are named process-wide, so a fresh unique name keeps this check from reusing
    // or replacing any other open connection.
    const QString connection = "transfer-check-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!file.open(connection, path, password))
        return false;
    bool ok = false;
    {
        QSqlQuery q(file.database());
        // Names beginning with "sqlite" are SQLite's own internal tables and are left out.
        if (q.exec("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%'")) {
            ok = true;
            int tables = 0;
            while (q.next()) {
                const QString type = q.value(0).toString();
                const QString name = q.value(1).toString();
                // Indexes are allowed but not counted as tables.
                if (type == "index")
                    continue;
                if (type != "table") { // triggers and views would run the file's own statements here
                    ok = false;
                    break;
                }
                ++tables;
                const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
                if (first != 'C' && first != 'Z' && !localTables.contains(name, Qt::CaseInsensitive)) {
                    ok = false;
                    break;
                }
            }
            // A file whose schema holds only indexes, or nothing at all, is not a transfer file.
            ok = ok && tables > 0;
        }
    }
    file.close();
    return ok;
}

QString safeFileName(const QString& name, int maxBytes) {
    QString out;
    for (const QChar c : name)
        out += data_files::isFileNameCharacter(c) ? c : QChar('_');
    out = out.trimmed();
    while (out.startsWith('.'))
        out.remove(0, 1);
    // Whole characters only: a surrogate pair is kept or dropped together.
    qsizetype end = 0;
    // The UTF-8 size of each whole character is added in turn. For example, 100 three-byte
    // characters with maxBytes 255 keep the first 85 (255 bytes).
    for (int bytes = 0; end < out.size();) {
        // A high surrogate that has a following unit is measured together with it as one
        // character.
        const qsizetype next = end + (out[end].isHighSurrogate() && end + 1 < out.size() ? 2 : 1);
        bytes += int(QStringView(out).mid(end, next - end).toUtf8().size());
        if (bytes > maxBytes)
            break;
        end = next;
    }
    out.truncate(end);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    // A path that does not exist yet has no canonical form, so its folder is resolved instead and
    // the file name is appended.
    const QString cb =
        fb.exists() ? fb.canonicalFilePath() : QFileInfo(fb.absolutePath()).canonicalFilePath() + '/' + fb.fileName();
    return ca == cb || fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace transfers
