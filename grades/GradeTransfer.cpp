/*
 * Builds transfer files from the data database and reads them back into it. On export,
 * BuildTransferFile makes a new SQLite file under a temporary name, attaches the data database as
 * src and copies rows in one transaction: first the kept class-structure rows, then each listed
 * table filtered by its condition. The finished file then takes the target's name, and any failure
 * removes the partial file. On import, TransferSource opens a file read-only and checks its
 * schema. ImportGradeFile writes each matched student's mapped scores through ScoreRowWriter and
 * then hands the teacher rows to importTeachers; ImportSignUpFile updates register rows the same
 * way, student by student. Every log and progress report goes through the optional hooks of
 * TransferLog.
 */
#include "grades/GradeTransfer.h"

#include "common/setup/SchemaCopy.h"
#include "grades/ExamStore.h"
#include "markkeep/base/GradeTables.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace grades {
namespace {

// An empty std::function would throw std::bad_function_call when called, so a TransferLog with
// unset members simply stays silent.
void report(const std::function<void(const QString&, int)>& hook, const QString& text, int image) {
    if (hook)
        hook(text, image);
}
void report(const std::function<void(int)>& hook, int value) {
    if (hook)
        hook(value);
}

// A blank log line; lines equal to it are reported with image -1 and every other line with image
// 0.
const QString kBlank = QStringLiteral("  ");

// True when both paths name one file (the second may not exist yet).
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath() is empty for a missing file, so a target that does not exist yet is
    // compared through the canonical path of its folder plus its file name; a relative or linked
    // path to the data file still compares equal.
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb =
        fb.exists() ? fb.canonicalFilePath() : QFileInfo(fb.absolutePath()).canonicalFilePath() + '/' + fb.fileName();
    return ca == cb;
}

// Unit codes compare as the class structure compares them: letter case aside.
QString unitKey(const QString& code) {
    // Used as the key of every hash and set here, so "A01" and "a01" find one entry.
    return code.toLower();
}

// KeptUnitCodes over the class structure in table (qualified by its database when need be).
QStringList keptUnitCodes(const QSqlDatabase& data, const QString& table, const QStringList& chosenUnits) {
    struct Unit {
        QString code;
        QString parent;
        int level = 0;
    };
    QList<Unit> units;
    // Rows are read in ID order and only the first index of a key is stored, so a later row with a
    // duplicate code is never reached by the upward walk.
    QHash<QString, int> byCode; // the first row of each code
    // The table name is joined into the SQL text; both callers in this file pass a fixed name.
    QSqlQuery q = db::run(data, "SELECT UnitCode, ParentCode, CodeLevel FROM " + table + " ORDER BY ID");
    while (q.next()) {
        units.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    }
    for (int i = 0; i < units.size(); ++i)
        if (!byCode.contains(unitKey(units[i].code)))
            byCode.insert(unitKey(units[i].code), i);

    QStringList kept;
    QSet<QString> seen;
    // Adds a code once, letter case aside, keeping the first spelling met; the result's order is
    // chosen units, then their descendants, then their ancestors.
    auto keep = [&](const QString& code) {
        if (!seen.contains(unitKey(code))) {
            seen.insert(unitKey(code));
            kept << code;
        }
    };
    for (const QString& chosen : chosenUnits) {
        keep(chosen);
        // Each chosen unit scans every row. For example, chosen "0102" keeps "010203" and
        // "010204"; "0102" itself matches too but is already kept.
        for (const Unit& u : units)
            if (u.code.startsWith(chosen, Qt::CaseInsensitive))
                keep(u.code);
        // Upwards to the top node; a parent without a row, or a loop in the parents, ends the walk.
        auto it = byCode.constFind(unitKey(chosen));
        QSet<QString> walked;
        // Level 1 is the top, so the walk stops there. For example, chosen "010203" at level 3
        // keeps its parent "0102" (level 2), then "01" (level 1), where the loop ends.
        while (it != byCode.constEnd() && units[*it].level > 1) {
            const QString parent = units[*it].parent;
            it = byCode.constFind(unitKey(parent));
            // The walked set breaks a loop of parents: if A's parent is B and B's parent is A, the
            // walk keeps B and A once each and stops when B would come round again.
            if (it == byCode.constEnd() || walked.contains(unitKey(parent)))
                break;
            walked.insert(unitKey(parent));
            keep(units[*it].code);
        }
    }
    return kept;
}

} // namespace

// Reads the class structure of the given connection's main database.
QStringList KeptUnitCodes(const QSqlDatabase& data, const QStringList& chosenUnits) {
    return keptUnitCodes(data, "XClassStru", chosenUnits);
}

void BuildTransferFile(const QString& dataPath, const QString& target, const QStringList& chosenUnits,
                       const QList<TransferTable>& tables, const QVariantMap& params) {
    // The user's text for every failure except a refused target; the cause carries e.what().
    const QString failed = QStringLiteral("在备份文件时出错，未能成功转出数据！");
    // Checked before the try, so nothing has been made yet that needs removing.
    if (!QFileInfo(dataPath).isFile() || target.isEmpty())
        throw GradeTransferError(failed);
    const QFileInfo targetInfo(target);
    // A hidden name in the target's folder, with 12 random characters and ".part": the file is
    // built beside the target and an existing target stays untouched until the end.
    const QString building = targetInfo.absolutePath() + "/." + targetInfo.fileName() + '.' +
                             QUuid::createUuid().toString(QUuid::Id128).left(12) + ".part";
    // Qt keys connections by name, so a fresh name never replaces a connection already open.
    const QString connection = "grade-transfer-out-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        // Throws data_files::RefusedWrite, which the catch below turns into that refusal's own
        // text.
        data_files::checkWriteTarget(target);
        // Building over the data file itself would destroy the data once the finished file takes
        // its name.
        if (sameFile(dataPath, target))
            throw DbError("the target is the data database itself");
        // DBOut, which may have been deleted; when it cannot be made, creating the file fails.
        makeFolderForFile(target);
        QString error;
        {
            // The inner scope ends this handle before the connection is closed below.
            const QSqlDatabase file = db::createDatabase(connection, building, &error);
            if (!file.isOpen())
                throw DbError(error);
            // The data path is bound as a parameter, never spliced into the statement.
            db::run(file, "ATTACH DATABASE :path AS src", {{"path", dataPath}});
            {
                db::Transaction transaction(file);
                // A NOCASE primary key with INSERT OR IGNORE stores codes that differ only in
                // letter case once.
                db::run(file, "CREATE TEMP TABLE KeepCodes (Code TEXT PRIMARY KEY COLLATE NOCASE)");
                // The data database's class structure is read through the attachment, as
                // src.XClassStru.
                for (const QString& code : keptUnitCodes(file, "src.XClassStru", chosenUnits))
                    db::run(file, "INSERT OR IGNORE INTO temp.KeepCodes VALUES (:c)", {{"c", code}});
                // XClassStru is written before the other tables because their conditions select
                // from main.XClassStru.
                if (!CreateTableLike(file, "src", "XClassStru"))
                    throw DbError("the data database has no class structure");
                // SELECT * copies column by column, which holds because the table was just made
                // like src's.
                db::run(file, "INSERT INTO main.XClassStru SELECT * FROM src.XClassStru "
                              "WHERE UnitCode IN (SELECT Code FROM temp.KeepCodes)");
                for (const TransferTable& t : tables) {
                    if (!CreateTableLike(file, "src", t.table))
                        throw DbError("the data database has no table " + t.table);
                    QString sql =
                        "INSERT INTO main." + db::quoteName(t.table) + " SELECT * FROM src." + db::quoteName(t.table);
                    // The condition is SQL text from the export functions; only the parameter
                    // values are bound.
                    if (!t.condition.isEmpty())
                        sql += " WHERE " + t.condition;
                    db::run(file, sql, params);
                }
                db::run(file, "DROP TABLE temp.KeepCodes");
                transaction.commit();
            }
            // SQLite refuses DETACH inside a transaction, so it comes after the commit.
            db::run(file, "DETACH DATABASE src");
            // A file that is handed on is one file: no write-ahead log beside it.
            db::run(file, "PRAGMA journal_mode=DELETE");
        }
        // The connection is closed before the finished file is placed at the target.
        db::closeDatabase(connection);
        // The target is checked again as the whole file takes its name.
        if (!placeFinishedFile(building, target, true, &error))
            throw DbError(error);
    } catch (const std::exception& e) {
        // Runs for a failure at any step, before or after the connection was closed.
        db::closeDatabase(connection);
        // The partial file is removed, so the target stays as it was.
        removeDatabaseFiles(building);
        // A target the programs may not write is refused in the words the file choices use.
        if (const auto* refused = dynamic_cast<const data_files::RefusedWrite*>(&e))
            throw GradeTransferError(refused->text());
        throw GradeTransferError(failed, QString::fromUtf8(e.what()));
    }
}

void ExportGradeFile(const QString& dataPath, const QString& target, int examId, const QString& gradeTable,
                     const QStringList& chosenUnits) {
    // The grade table's name is checked against the examination before it is used as a table name
    // in the build.
    if (!markkeep::IsGradeTableNameOf(examId, gradeTable))
        throw GradeTransferError(QStringLiteral("在备份文件时出错，未能成功转出数据！"));
    // The teacher and score rows follow the kept classes through main.XClassStru; CTeacherCode is
    // copied whole.
    const QList<TransferTable> tables = {
        {"CExam", "ID = :ExamID"},
        {"CSubjects", "ExamID = :ExamID"},
        {"CTeachers", "ExamID = :ExamID AND ClassID IN (SELECT ID FROM main.XClassStru)"},
        {"CTeacherCode", QString()},
        {gradeTable, "ClassID IN (SELECT ID FROM main.XClassStru)"},
    };
    // ExamID is bound in every condition that names :ExamID.
    BuildTransferFile(dataPath, target, chosenUnits, tables, {{"ExamID", examId}});
}

void ExportSignUpFile(const QString& dataPath, const QString& target, int signId, const QStringList& chosenUnits) {
    const QList<TransferTable> tables = {
        {"ZSign", "ID = :SignID"},
        {"ZSignTable", "SignID = :SignID AND ClassID IN (SELECT ID FROM main.XClassStru)"},
    };
    // SignID is bound in both conditions.
    BuildTransferFile(dataPath, target, chosenUnits, tables, {{"SignID", signId}});
}

QString notTransferFileMessage() {
    return QStringLiteral("选择的源数据不是本系统转出的数据文件，不能转入数据！");
}

// ---- Reading a transfer file.

TransferSource::~TransferSource() {
    // A source still open at destruction closes its connection.
    close();
}

QSqlDatabase TransferSource::database() const {
    // The false argument looks the connection up without opening it; after close() it returns an
    // invalid database.
    return QSqlDatabase::database(connection_, false);
}

void TransferSource::close() {
    // close() does nothing on a closed source, so calling it again is harmless.
    if (connection_.isEmpty())
        return;
    db::closeDatabase(connection_);
    connection_.clear();
    path_.clear();
    scoreTable_.clear();
    subjectColumns_.clear();
}

void TransferSource::open(const QString& path, const QMap<QString, QStringList>& required) {
    close();
    const auto refuse = [] { throw GradeTransferError(notTransferFileMessage()); };
    // A file that is not SQLite is refused before any connection is made.
    if (!db::isSqliteFile(path))
        refuse();
    const QString name = "grade-transfer-in-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", name);
        file.setDatabaseName(path);
        // Read only: the file is never changed, and nothing of it runs here.
        file.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
        bool ok = file.open();
        if (ok) {
            QSqlQuery q(file);
            // Any schema object other than a table or index, such as a view or trigger, refuses
            // the file.
            ok = q.exec("SELECT type FROM sqlite_master");
            while (ok && q.next()) {
                const QString type = q.value(0).toString();
                ok = type == "table" || type == "index";
            }
        }
        // Every required table must exist, and each of its listed columns must be present, letter
        // case aside.
        for (auto it = required.constBegin(); ok && it != required.constEnd(); ++it) {
            ok = db::tableExists(file, it.key());
            const QStringList columns = ok ? db::columnNames(file, it.key()) : QStringList();
            for (const QString& c : it.value())
                ok = ok && columns.contains(c, Qt::CaseInsensitive);
        }
        if (!ok) {
            // The handle is released first, so the connection can be removed.
            file = QSqlDatabase();
            db::closeDatabase(name);
            refuse();
        }
    }
    // The members are set only after every check passes; a refused file leaves the source closed.
    connection_ = name;
    path_ = path;
}

void TransferSource::openGradeFile(const QString& path) {
    open(path, {{"CExam", {"ID", "GradeTableName"}},
                {"CSubjects", {"ID", "SubjectName_c"}},
                {"CTeachers", {"ClassID", "SubjectID", "TeacherName", "TeacherCode"}},
                {"XClassStru", {"ID", "UnitCode", "UnitCode_c"}}});
    try {
        // A transfer file carries one examination.
        QSqlQuery q = db::run(database(), "SELECT ID, GradeTableName FROM CExam ORDER BY ID LIMIT 2");
        const bool hasExam = q.next();
        // With no row, single is false, so -2 is never used to find a table.
        const int examId = hasExam ? q.value(0).toInt() : -2;
        const QString table = hasExam ? q.value(1).toString() : QString();
        const bool single = hasExam && !q.next();
        // The result set is freed before more statements run on the connection.
        q = QSqlQuery();
        if (!single || !markkeep::IsGradeTableNameOf(examId, table) || !db::tableExists(database(), table))
            throw DbError(QString());
        const QStringList columns = db::columnNames(database(), table);
        if (!columns.contains("StudentNo", Qt::CaseInsensitive) || !columns.contains("Name", Qt::CaseInsensitive))
            throw DbError(QString());
        // Subject columns are the score table's columns outside the fixed list, in table order.
        const QStringList fixed = markkeep::FixedGradeColumns(true);
        scoreTable_ = table;
        for (const QString& c : columns)
            if (!fixed.contains(c, Qt::CaseInsensitive))
                subjectColumns_ << c;
    } catch (const DbError&) {
        close();
        throw GradeTransferError(notTransferFileMessage());
    }
}

void TransferSource::openSignUpFile(const QString& path) {
    open(path,
         {{"ZSignTable", {"ID", "ClassID", "StudentNo", "Name"}}, {"XClassStru", {"ID", "UnitCode", "UnitCode_c"}}});
}

// ---- Importing.

QStringList LocalSubjectColumns(const QSqlDatabase& data, const QString& gradeTable) {
    const QStringList fixed = markkeep::FixedGradeColumns(true);
    QStringList subjects;
    for (const QString& c : db::columnNames(data, gradeTable))
        if (!fixed.contains(c, Qt::CaseInsensitive))
            subjects << c;
    return subjects;
}

QString RowUpdateStatement(const QString& quotedTable, const QStringList& fixedAssignments,
                           const QStringList& quotedColumns) {
    QStringList assignments = fixedAssignments;
    for (int i = 0; i < quotedColumns.size(); ++i)
        assignments << quotedColumns[i] + QString("=:V%1").arg(i);
    return "UPDATE " + quotedTable + " SET " + assignments.join(", ") + " WHERE ID=:ID";
}

void UpdateRow(const QSqlDatabase& data, const QString& statement, const QVariant& id, const QVariantList& values,
               const QVariantMap& fixed) {
    QVariantMap params = fixed;
    // Inserted after the fixed map, so the row id wins over any ID given there.
    params.insert("ID", id);
    for (int i = 0; i < values.size(); ++i)
        params.insert(QString("V%1").arg(i), values[i]);
    db::Transaction transaction(data);
    db::run(data, statement, params);
    transaction.commit();
}

ScoreRowWriter::ScoreRowWriter(const QSqlDatabase& data, int examId, const QString& quotedTable,
                               const QStringList& columns)
    : data_(data) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << db::quoteName(column);
    update_ = RowUpdateStatement(quotedTable, {}, quoted);
    // The condition "ID = :Row" limits each compute statement to the row just written.
    compute_ = ComputeStatements(quotedTable, ExamSubjects(data, examId), "ID = :Row", columns);
    markkeep::RegisterGradeValue(data);
}

void ScoreRowWriter::write(const QVariant& id, const QVariantList& values) const {
    // The update and the recomputation commit together or not at all.
    db::Transaction transaction(data_);
    UpdateRow(data_, update_, id, values);
    for (const QString& sql : compute_)
        db::run(data_, sql, {{"Row", id}});
    transaction.commit();
}

QList<SubjectMapping> AutomaticSubjectMap(const QStringList& sourceColumns, const QStringList& localColumns) {
    QList<SubjectMapping> map;
    for (const QString& source : sourceColumns) {
        QString target;
        // When several local columns match, letter case aside, the last one wins.
        for (const QString& local : localColumns)
            if (local.compare(source, Qt::CaseInsensitive) == 0)
                target = local;
        map.append({source, target});
    }
    return map;
}

namespace {

// A unit of the file: its code and its name.
struct SourceUnit {
    QString code;
    QString name;
};

QHash<qint64, SourceUnit> sourceUnits(const QSqlDatabase& file) {
    QHash<qint64, SourceUnit> units;
    QSqlQuery q = db::run(file, "SELECT ID, UnitCode, UnitCode_c FROM XClassStru ORDER BY ID");
    // The first row of each ID is kept.
    while (q.next())
        if (!units.contains(q.value(0).toLongLong()))
            units.insert(q.value(0).toLongLong(), {q.value(1).toString(), q.value(2).toString()});
    return units;
}

// The local class of each UnitCode (letter case aside), the first row of a code.
QHash<QString, qint64> localUnits(const QSqlDatabase& data) {
    QHash<QString, qint64> units;
    QSqlQuery q = db::run(data, "SELECT ID, UnitCode FROM XClassStru ORDER BY ID");
    while (q.next())
        if (!units.contains(unitKey(q.value(1).toString())))
            units.insert(unitKey(q.value(1).toString()), q.value(0).toLongLong());
    return units;
}

QVariant textOf(const QVariant& value) {
    // NULL stays NULL; any other value is stored as its text.
    return value.isNull() ? QVariant() : QVariant(value.toString());
}

void importTeachers(const QSqlDatabase& data, const QSqlDatabase& file, int examId, const TransferLog& log) {
    const QHash<qint64, SourceUnit> fileUnits = sourceUnits(file);
    const QHash<QString, qint64> units = localUnits(data);
    QHash<qint64, QString> fileSubjects;
    {
        QSqlQuery q = db::run(file, "SELECT ID, SubjectName_c FROM CSubjects ORDER BY ID");
        while (q.next())
            fileSubjects.insert(q.value(0).toLongLong(), q.value(1).toString());
    }
    QList<QPair<qint64, QString>> subjects; // the examination's subjects in their order
    {
        QSqlQuery q = db::run(data, "SELECT ID, SubjectName_c FROM CSubjects WHERE ExamID=:E ORDER BY SubjectIndex, ID",
                              {{"E", examId}});
        while (q.next())
            subjects.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    // The same name first, else the first subject whose name begins with it.
    auto localSubject = [&](const QString& name) -> qint64 {
        for (const auto& s : subjects)
            if (s.second.compare(name, Qt::CaseInsensitive) == 0)
                return s.first;
        for (const auto& s : subjects)
            if (!name.isEmpty() && s.second.startsWith(name, Qt::CaseInsensitive))
                return s.first;
        return -2;
    };

    const int count = db::scalar(file, "SELECT count(*) FROM CTeachers").toInt();
    report(log.maximum, count);
    report(log.step, 0);
    // All teacher updates share one transaction, committed after the loop.
    db::Transaction transaction(data);
    QSqlQuery q = db::run(file, "SELECT ClassID, SubjectID, TeacherName, TeacherCode FROM CTeachers ORDER BY ID");
    int done = 0;
    while (q.next()) {
        // A ClassID missing from the file's structure gives an empty unit, which ends in the
        // "class does not exist" line.
        const SourceUnit unit = fileUnits.value(q.value(0).toLongLong());
        const qint64 subjectId = q.value(1).toLongLong();
        // SubjectID -1 is the row with the fixed label; it keeps -1 locally and never goes through
        // name matching.
        const QString subject = subjectId == -1 ? QStringLiteral("班主任") : fileSubjects.value(subjectId);
        const QString teacher = q.value(2).toString();
        const QString where = "源考试中[" + unit.name + "] 科目[" + subject + "]";
        const auto classIt = units.constFind(unitKey(unit.code));
        if (teacher.isEmpty()) {
            report(log.line, where + "没有设置任课教师！", 2);
        } else if (!unit.code.isEmpty() && classIt != units.constEnd()) {
            const qint64 targetSubject = subjectId == -1 ? -1 : localSubject(subject);
            int changed = 0;
            // With -2 nothing is run; changed stays 0, and the failure line is logged.
            if (targetSubject != -2)
                changed = db::run(data,
                                  "UPDATE CTeachers SET TeacherName=:N, TeacherCode=:C WHERE ID=(SELECT ID FROM "
                                  "CTeachers WHERE ExamID=:E AND ClassID=:K AND SubjectID=:S ORDER BY ID LIMIT 1)",
                                  {{"N", teacher},
                                   {"C", textOf(q.value(3))},
                                   {"E", examId},
                                   {"K", *classIt},
                                   {"S", targetSubject}})
                              .numRowsAffected();
            if (changed > 0)
                report(log.line, where + "任课教师转入成功！", 1);
            else
                report(log.line, where + "在目标考试中没有对应的任课教师，不能转入！", 2);
        } else {
            report(log.line, "源考试班级[" + unit.name + "]在目标考试中不存在，不能转入任课教师信息！", 2);
        }
        report(log.step, ++done);
    }
    transaction.commit();
}

} // namespace

void ImportGradeFile(const QSqlDatabase& data, const TransferSource& source, const GradeImportTarget& target,
                     const QList<SubjectMapping>& map, const TransferLog& log) {
    const QSqlDatabase file = source.database();
    const QString table = markkeep::QuotedGradeTable(target.examId, target.gradeTable);
    // Only columns both sides have as subjects are read and written.
    const QStringList sourceColumns = source.subjectColumns();
    const QStringList localColumns = LocalSubjectColumns(data, target.gradeTable);
    QStringList reads, writes;
    QList<int> decimals; // of each column written: its scored subject's, or -1 when it holds text
    const QList<markkeep::TSubjectInfo> subjects = ExamSubjects(data, target.examId);
    // reads, writes and decimals stay parallel: index i of each is one mapped column. A mapping is
    // used only when its target is set and both columns exist.
    for (const SubjectMapping& m : map)
        if (!m.target.isEmpty() && sourceColumns.contains(m.source, Qt::CaseInsensitive) &&
            localColumns.contains(m.target, Qt::CaseInsensitive)) {
            reads << db::quoteName(m.source);
            writes << m.target;
            decimals << -1;
            // Only a scored subject (SubjectKind 0) gives its decimal digits; other columns keep
            // -1 and take text.
            for (const markkeep::TSubjectInfo& s : subjects)
                if (s.SubjectKind == 0 && s.SubjectName_c.compare(m.target, Qt::CaseInsensitive) == 0)
                    decimals.last() = s.DecimalDigits;
        }
    // Built before any row is read, so a formula that fails its check throws before anything is
    // written.
    const ScoreRowWriter writer(data, target.examId, table, writes);

    report(log.line, "开始转入学生成绩数据……", 0);
    report(log.line, kBlank, -1);
    const QString scoreTable = db::quoteName(source.scoreTable());
    report(log.maximum, db::scalar(file, "SELECT count(*) FROM " + scoreTable).toInt());
    report(log.step, 0);
    // StudentNo and Name come first, so mapped column i is read at position 2 + i.
    QSqlQuery rows = db::run(file, "SELECT StudentNo, Name" + (reads.isEmpty() ? QString() : ", " + reads.join(", ")) +
                                       " FROM " + scoreTable + " ORDER BY ID");
    int done = 0;
    while (rows.next()) {
        const QString name = rows.value(1).toString();
        // A student is matched by StudentNo alone, taking the lowest ID.
        const QVariant id = db::scalar(data, "SELECT ID FROM " + table + " WHERE StudentNo=:No ORDER BY ID LIMIT 1",
                                       {{"No", rows.value(0)}});
        if (id.isValid()) {
            if (!writes.isEmpty()) {
                QVariantList values;
                for (int i = 0; i < writes.size(); ++i) {
                    // A score goes in as its subject keeps it; what reads as no number stays the text it is.
                    QVariant score;
                    const QVariant value = rows.value(2 + i);
                    // A value StoredScore cannot read as a number falls back to its text rather
                    // than being dropped.
                    values << (decimals[i] >= 0 && markkeep::StoredScore(value, decimals[i], &score) ? score
                                                                                                     : textOf(value));
                }
                // Each student commits on their own, so students done before a failure stay done.
                writer.write(id, values);
            }
            report(log.line, "学生 [" + name + "] 的成绩转入成功！", 1);
        } else {
            report(log.line, "学生 [" + name + "] 没有参加[" + target.examName + "]，转入失败！", 2);
        }
        report(log.step, ++done);
    }
    // The file's result set is freed before the teacher queries run on it.
    rows = QSqlQuery();
    for (const QString& text :
         {kBlank, QStringLiteral("学生成绩数据转入完成！"), kBlank, QStringLiteral("开始转入任课教师信息……"), kBlank})
        report(log.line, text, text == kBlank ? -1 : 0);
    importTeachers(data, file, target.examId, log);
    report(log.line, kBlank, -1);
    report(log.line, "任课教师数据转入完成！", 0);
}

void ImportSignUpFile(const QSqlDatabase& data, const TransferSource& source, const SignUpImportTarget& target,
                      const TransferLog& log) {
    const QSqlDatabase file = source.database();
    const QStringList localColumns = db::columnNames(data, "ZSignTable");
    // Every column of the file's rows but its ID that the local table has; SignID and ClassID are the target's.
    QStringList reads, writes;
    // ID, SignID and ClassID are never copied, because the target supplies the register and class.
    for (const QString& c : db::columnNames(file, "ZSignTable")) {
        if (c.compare("ID", Qt::CaseInsensitive) == 0 || c.compare("SignID", Qt::CaseInsensitive) == 0 ||
            c.compare("ClassID", Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& local : localColumns)
            if (local.compare(c, Qt::CaseInsensitive) == 0) {
                reads << db::quoteName(c);
                writes << db::quoteName(local);
            }
    }
    // SignID and ClassID are assigned before the copied columns, as :SignID and :ClassID.
    const QString update = RowUpdateStatement("ZSignTable", {"SignID=:SignID", "ClassID=:ClassID"}, writes);

    report(log.line, "开始转入学生招考数据……", 0);
    report(log.line, kBlank, -1);
    report(log.maximum, db::scalar(file, "SELECT count(*) FROM ZSignTable").toInt());
    report(log.step, 0);
    const QHash<qint64, SourceUnit> fileUnits = sourceUnits(file);
    const QHash<QString, qint64> units = localUnits(data);
    QSqlQuery rows =
        db::run(file, "SELECT ClassID, StudentNo, Name" + (reads.isEmpty() ? QString() : ", " + reads.join(", ")) +
                          " FROM ZSignTable ORDER BY ClassID ASC, ID");
    int done = 0;
    bool first = true;
    QVariant previousClass;
    SourceUnit unit;
    qint64 targetClass = -1;
    while (rows.next()) {
        const QString name = rows.value(2).toString();
        // first forces the lookup on the first row, whatever its ClassID.
        if (first || rows.value(0) != previousClass) {
            first = false;
            previousClass = rows.value(0);
            unit = fileUnits.value(previousClass.toLongLong());
            // -1 marks a unit without a code or with no local class of that code, letter case
            // aside.
            targetClass = unit.code.isEmpty() ? -1 : units.value(unitKey(unit.code), -1);
        }
        if (targetClass == -1) {
            report(log.line,
                   "源招考学生[" + name + "]所在班级[" + unit.name + "]在目标数据库不存在，不能转入其招考信息！", 2);
        } else {
            // A student is matched within the target register by StudentNo, taking the lowest ID.
            const QVariant id =
                db::scalar(data, "SELECT ID FROM ZSignTable WHERE SignID=:S AND StudentNo=:No ORDER BY ID LIMIT 1",
                           {{"S", target.signId}, {"No", rows.value(1)}});
            if (id.isValid()) {
                QVariantList values;
                for (int i = 0; i < writes.size(); ++i)
                    values << rows.value(3 + i);
                UpdateRow(data, update, id, values, {{"SignID", target.signId}, {"ClassID", targetClass}});
                report(log.line, "学生 [" + name + "] 的招考数据转入成功！", 1);
            } else {
                report(log.line, "学生 [" + name + "] 没有参加[" + target.signName + "]，转入失败！", 2);
            }
        }
        report(log.step, ++done);
    }
    report(log.line, kBlank, -1);
    report(log.line, "招考学生数据转入完成！", 0);
}

} // namespace grades
