#include "transfers/TransferExport.h"

#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "common/setup/SchemaCopy.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/ErrorLog.h"
#include "transfers/TransferFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>
#include <memory>

namespace transfers {
namespace {

void report(const std::function<void(const QString&)>& hook, const QString& text) {
    if (hook)
        hook(text);
}

// The statement that copies one source table into the file, keeping only the rows whose key is among the rows
// already written (the file's own tables, unprefixed).
struct TableCopy {
    const char* table;
    const char* step;
    const char* condition;
};

const TableCopy kTableCopies[] = {
    {"XStudentNoRole", "转出班级规则表...", "UnitID IN (Select ID from main.XClassStru)"},
    {"XUnconvty", "转出异动情况表...", "ClassID IN (Select ID from main.XClassStru)"},
    {"XStudents", "转出学籍表...", "ClassID IN (Select ID from main.XClassStru)"},
    {"XResume", "转出学生个人简历表...", "StudentID IN (Select ID from main.XStudents)"},
    {"XFamilial", "转出学生家庭成员表...", "StudentID IN (Select ID from main.XStudents)"},
    {"XRemark", "转出学生学年评语表...", "StudentID IN (Select ID from main.XStudents)"},
    {"XKaoQing", "转出学生考勤统计表...", "StudentID IN (Select ID from main.XStudents)"},
    {"XHealth", "转出学生健康数据表...", "StudentID IN (Select ID from main.XStudents)"},
};

// The select list of the students: every column, the photo left empty unless photos are kept.
QString studentColumns(const QSqlDatabase& file, bool keepPhotos) {
    QStringList list;
    for (const QString& c : db::columnNames(file, "XStudents"))
        list << ((!keepPhotos && c.compare("Photo", Qt::CaseInsensitive) == 0) ? QString("''") : db::quoteName(c));
    return list.join(',');
}

// Removes a database file, with its journal and log, when it goes out of scope.
struct RemovedAtEnd {
    QString path;
    ~RemovedAtEnd() { removeDatabaseFiles(path); }
};

// Makes the empty working file for its owner only, before SQLite writes it (its journal and log then take the same
// rights); false when it cannot be made.
bool makePrivateFile(const QString& path) {
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Builds the file: a plain database in the program's private temporary folder (mode 0700) filled from the source,
// then protected in place and put in the target's place; the plain file is removed in every case.
// unitCondition selects the source's units (parameters in params).
void writeTransferFile(const QString& dataPath, const QString& target, const QString& password, bool keepPhotos,
                       const QString& unitCondition, const QVariantMap& params, const ExportHooks& hooks,
                       const std::function<void(const QSqlDatabase&)>& prepare = {}) {
    data_files::checkWriteTarget(target);
    if (sameFile(dataPath, target))
        throw TransferError("提示：不能把转出数据写入当前数据库...");
    if (!QFileInfo(dataPath).isFile())
        throw TransferError("提示：源数据库不存在...");
    report(hooks.step, "创建转出数据库...");
    const RemovedAtEnd plain{MakeTempFileName()};
    const QString connection = "transfer-out-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    if (!makePrivateFile(plain.path) || !db::createDatabase(connection, plain.path, &error).isOpen()) {
        db::closeDatabase(connection);
        throw TransferError("提示：未能成功创建转出数据库...");
    }
    QString step = "连接转出数据库...";
    try {
        report(hooks.step, step);
        const QSqlDatabase fdb = QSqlDatabase::database(connection, false);
        db::run(fdb, "ATTACH DATABASE :path AS src", {{"path", dataPath}});
        db::Transaction transaction(fdb);
        if (prepare)
            prepare(fdb);
        step = "转出班级表...";
        report(hooks.step, step);
        CreateTableLike(fdb, "src", "XClassStru");
        db::run(fdb, "INSERT INTO main.XClassStru SELECT * FROM src.XClassStru WHERE " + unitCondition, params);
        for (const TableCopy& copy : kTableCopies) {
            step = QString::fromUtf8(copy.step);
            report(hooks.step, step);
            if (!CreateTableLike(fdb, "src", copy.table))
                continue;
            const QString columns = QString(copy.table) == "XStudents" ? studentColumns(fdb, keepPhotos) : QString("*");
            db::run(
                fdb,
                QString("INSERT INTO main.%1 SELECT %2 FROM src.%1 WHERE %3").arg(copy.table, columns, copy.condition));
            // The photos are left out while the students are copied; the step is still named for the user.
            if (!keepPhotos && QString(copy.table) == "XStudents") {
                step = "更新照片信息...";
                report(hooks.step, step);
            }
        }
        transaction.commit();
        db::run(fdb, "DETACH DATABASE src");
        // The file is written in one pass of inserts: it has no free pages to compact away.
        db::run(fdb, "PRAGMA journal_mode=DELETE");
    } catch (const DbError&) {
        db::closeDatabase(connection);
        throw TransferError("错误:" + step);
    }
    db::closeDatabase(connection);
    if (!ChangeDatabasePassword(plain.path, QString(), password))
        throw TransferError("提示：未能成功保护转出数据库...");
    // A failed copy never leaves half a file in the target's place; the target is checked again as it is written.
    QString cause;
    if (!copyFileForOwnerAndGroup(plain.path, target, &cause)) {
        error_log::write(nullptr, QStringLiteral("the transfer file is not written"), cause);
        throw TransferError("提示: 未能成功导出数据到转出数据库...");
    }
}

} // namespace

ExportHooks progressHooks(Progress& progress) {
    // The hooks outlive this call: they share the school now being written.
    auto school = std::make_shared<QString>();
    auto begun = std::make_shared<int>(0);
    ExportHooks hooks;
    hooks.item = [&progress, school, begun](const QString& text) {
        *school = text;
        progress.setValue((*begun)++);
        progress.setText(text);
    };
    hooks.step = [&progress, school](const QString& text) {
        progress.setText(school->isEmpty() ? text : *school + '\n' + text);
    };
    return hooks;
}

void exportClasses(const QString& dataPath, const QStringList& classCodes, const QString& target,
                   const QString& password, bool keepPhotos, const ExportHooks& hooks) {
    // The classes with their ancestors, each code once.
    auto prepare = [&](const QSqlDatabase& fdb) {
        QHash<QString, QPair<QString, int>> parentOf; // code (case folded) -> parent code, level
        QSqlQuery q = db::run(fdb, "SELECT UnitCode, ParentCode, CodeLevel FROM src.XClassStru");
        while (q.next())
            parentOf.insert(q.value(0).toString().toLower(), {q.value(1).toString(), q.value(2).toInt()});
        QSet<QString> keep;
        for (const QString& code : classCodes) {
            QString current = code;
            int guard = 0;
            while (!keep.contains(current.toLower()) && guard++ < 64) {
                keep.insert(current.toLower());
                const auto it = parentOf.constFind(current.toLower());
                if (it == parentOf.constEnd() || it->second <= 1)
                    break;
                current = it->first;
                if (!parentOf.contains(current.toLower()))
                    break;
            }
        }
        db::run(fdb, "CREATE TEMP TABLE KeepCodes (Code TEXT PRIMARY KEY COLLATE NOCASE)");
        for (const QString& code : keep)
            db::run(fdb, "INSERT OR IGNORE INTO KeepCodes VALUES (:c)", {{"c", code}});
    };
    writeTransferFile(dataPath, target, password, keepPhotos, "UnitCode IN (SELECT Code FROM temp.KeepCodes)", {},
                      hooks, prepare);
}

void exportSchool(const QString& dataPath, const QString& schoolCode, const QString& target, const QString& password,
                  bool keepPhotos, const ExportHooks& hooks) {
    const UnitCodeRange school = unitCodeRange(schoolCode, "School");
    writeTransferFile(dataPath, target, password, keepPhotos,
                      "(CodeKind=-2) or ((CodeKind<>2) and " + school.condition + ")", school.values, hooks);
}

QStringList schoolFileNames(const QList<SchoolEntry>& schools, const QString& folder) {
    // A long name is cut so that the file, and the name it is written under first, can be made at all.
    const int room = kMaxFileNameBytes - int(qstrlen(".mdb")) - kWritingNameExtraBytes;
    QHash<QString, int> uses;
    for (const SchoolEntry& s : schools)
        ++uses[safeFileName(s.second, room).toLower()];
    QStringList files;
    for (const SchoolEntry& s : schools) {
        QString name = safeFileName(s.second, room);
        if (uses.value(name.toLower()) > 1) {
            const QString code = '(' + safeFileName(s.first, room / 2) + ')';
            name = safeFileName(s.second, room - int(code.toUtf8().size())) + code;
        }
        files << QDir(folder).filePath(name + ".mdb");
    }
    return files;
}

QStringList exportSchools(const QString& dataPath, const QList<SchoolEntry>& schools, const QString& folder,
                          const QString& password, bool keepPhotos, const ExportHooks& hooks) {
    QStringList written;
    if (!QFileInfo(dataPath).isFile())
        return written;
    const QStringList files = schoolFileNames(schools, folder);
    // No school's file is written unless every one may be.
    for (const QString& file : files)
        data_files::checkWriteTarget(file);
    for (int i = 0; i < schools.size(); ++i) {
        report(hooks.item, "正在转出[" + schools[i].second + "]");
        exportSchool(dataPath, schools[i].first, files[i], password, keepPhotos, hooks);
        written << files[i];
    }
    return written;
}

} // namespace transfers
