/*
 * Implements the examination store over the db helpers. The condition builders bind unit codes and
 * states into a parameter map. CreateExam and DeleteExam change CExam, CSubjects, CTeachers and
 * the score table inside one transaction. The working-copy functions make, read, compute and save
 * a per-process copy of a score table. A large working table is read in ranges of IDs, each range
 * but the first on a thread and connection of its own, and the parts are then appended in ID
 * order. Computing builds one UPDATE per computed subject, followed by a second pass that turns
 * zero results into NULL.
 */
#include "grades/ExamStore.h"

#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "grades/Formula.h"
#include "platform/DataSet.h"
#include "platform/Leftovers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

namespace {

// The rows of a unit's classes, the unit bound by unitCodeRange.
QString unitRows() {
    // Only the condition text is taken from unitCodeRange here; ComputeScores binds its
    // placeholders with unitCodeRange(unitCode).values.
    return "ClassID IN (SELECT ID FROM XClassStru WHERE " + unitCodeRange({}).condition + ")";
}

// A null progress is ignored, so CreateExam can run without a progress object.
void step(Progress* progress, int value) {
    if (progress)
        progress->setValue(value);
}

// A working table spanning at least this many IDs is read in parts at once: two, or as many as the cores up to four
// (the window reads its first screen meanwhile).
constexpr qint64 kPartedRows = 10000;
constexpr unsigned kMostReadParts = 4;

// The "Temp_<process>" suffix of a working copy.
const QString kWorkingSuffix = QStringLiteral("Temp_");

} // namespace

QString UnitClassesCondition(const QStringList& unitCodes, QVariantMap& params) {
    // A unit's classes are those whose code starts with it, ignoring ASCII case as LIKE does; an empty code stands
    // for every class.
    if (unitCodes.isEmpty())
        return QString();
    // The "U" prefix names the unit parameters, keeping them apart from the S0, S1 … state
    // parameters that ChosenStudentsCondition puts into the same map.
    const UnitCodeRange ranges = unitCodeRanges(unitCodes, QStringLiteral("U"));
    params.insert(ranges.values);
    return "ClassID IN (SELECT ID FROM XClassStru WHERE " + ranges.condition + ")";
}

QString ChosenStudentsCondition(const QList<int>& states, const QStringList& unitCodes, QVariantMap& params) {
    QStringList marks;
    for (int i = 0; i < states.size(); ++i) {
        // Example: states {3, 5} bind S0 = 3 and S1 = 5, giving "State IN (:S0, :S1) AND ClassID
        // IN (…)".
        marks << QString(":S%1").arg(i);
        params.insert(QString("S%1").arg(i), states[i]);
    }
    const QString units = UnitClassesCondition(unitCodes, params);
    // When either list is empty, no condition is returned, but any state values already inserted
    // stay in params.
    if (marks.isEmpty() || units.isEmpty())
        return QString();
    return "State IN (" + marks.join(", ") + ") AND " + units;
}

void RunOnOwnConnection(const QString& path, const std::function<void(const QSqlDatabase&)>& work) {
    WorkerConnection connection(path);
    // An unopened connection throws before work runs, carrying the connection's error text.
    if (!connection.database().isOpen())
        throw DbError(connection.error());
    work(connection.database());
}

bool ExamNameExists(const QSqlDatabase& data, const QString& name) {
    return db::scalar(data, "SELECT 1 FROM CExam WHERE ExamName = :Name COLLATE NOCASE", {{"Name", name}}).isValid();
}

int CreateExam(const QSqlDatabase& data, const NewExamSetup& setup, Progress* progress) {
    if (progress)
        progress->setMaximum(5);
    // Commit comes only after the fifth step, so a throw at any earlier point leaves the
    // transaction uncommitted.
    db::Transaction transaction(data);
    const int id =
        db::run(data,
                "INSERT INTO CExam (ExamName, AcademicYear, Term, ExamKind, ExamOvered) "
                "VALUES (:Name, :Year, :Term, :Kind, 0)",
                {{"Name", setup.name}, {"Year", setup.academicYear}, {"Term", setup.term}, {"Kind", setup.examKind}})
            .lastInsertId()
            .toInt();
    // The score table's name is derived from the ID the insert produced, so it can only be stored
    // by a second statement.
    const QString table = markkeep::GradeTableNameOf(id);
    db::run(data, "UPDATE CExam SET GradeTableName = :Table WHERE ID = :ID", {{"Table", table}, {"ID", id}});
    step(progress, 1);

    // The template's subjects, every column after ID and ExamID copied.
    QStringList columns = db::columnNames(data, "CSubjects");
    // ID and ExamID are left out so that the copies get fresh IDs and the new examination's ID;
    // the template is the set of rows whose ExamID is -1.
    columns.removeIf([](const QString& c) {
        return c.compare("ID", Qt::CaseInsensitive) == 0 || c.compare("ExamID", Qt::CaseInsensitive) == 0;
    });
    QStringList quoted;
    for (const QString& c : columns)
        quoted << db::quoteName(c);
    db::run(data,
            "INSERT INTO CSubjects (ExamID, " + quoted.join(", ") + ") SELECT :ID, " + quoted.join(", ") +
                " FROM CSubjects WHERE ExamID = -1 ORDER BY SubjectIndex, ID",
            {{"ID", id}});
    step(progress, 2);

    // Every class of the database: its head-teacher row, then one row per subject in subject order.
    db::run(data,
            "INSERT INTO CTeachers (ExamID, ClassID, SubjectID) "
            "SELECT :ID, c.ID, s.SubjectID FROM XClassStru c CROSS JOIN "
            "(SELECT -1 AS SubjectID, -1 AS SubjectIndex, -1 AS Seq UNION ALL "
            " SELECT ID, SubjectIndex, ID FROM CSubjects WHERE ExamID = :ID) s "
            "WHERE c.CodeKind = 1 ORDER BY c.ID, s.SubjectIndex, s.Seq",
            {{"ID", id}});
    step(progress, 3);

    DbQuery command(data.connectionName());
    // The subjects are read back from CSubjects inside the same transaction, so the score table's
    // columns match the subjects just copied.
    markkeep::CreateGradeTable(command, table, ExamSubjects(data, id), setup.withAddress);
    step(progress, 4);

    // The students: bound states and unit codes, each student once however the units overlap.
    QVariantMap params;
    const QString chosen = ChosenStudentsCondition(setup.states, setup.unitCodes, params);
    // With no states or no units, the score table stays empty.
    if (!chosen.isEmpty()) {
        // The two column lists pair up by position: XStudents' ID fills StudentID, and HomeAddress
        // is copied only for a table made with addresses.
        const QString fields = setup.withAddress ? "StudentID, ClassID, Name, StudentNo, HomeAddress, State"
                                                 : "StudentID, ClassID, Name, StudentNo, State";
        const QString source = setup.withAddress ? "ID, ClassID, Name, StudentNo, HomeAddress, State"
                                                 : "ID, ClassID, Name, StudentNo, State";
        db::run(data,
                "INSERT INTO " + db::quoteName(table) + " (" + fields + ") SELECT " + source +
                    " FROM XStudents WHERE " + chosen + " ORDER BY ID",
                params);
    }
    step(progress, 5);
    transaction.commit();
    return id;
}

void DeleteExam(const QSqlDatabase& data, int examId) {
    db::Transaction transaction(data);
    const TExamInfo exam = FindExamInfo(data, examId);
    // An unknown examination returns before anything is deleted, and its transaction is never
    // committed.
    if (exam.ID == -2)
        return;
    // A row naming a table not its own never drops that table; a missing table is simply gone already.
    if (markkeep::IsGradeTableNameOf(examId, exam.GradeTableName) && db::tableExists(data, exam.GradeTableName))
        db::run(data, "DROP TABLE " + markkeep::QuotedGradeTable(examId, exam.GradeTableName));
    db::run(data, "DELETE FROM CSubjects WHERE ExamID = :ID", {{"ID", examId}});
    db::run(data, "DELETE FROM CTeachers WHERE ExamID = :ID", {{"ID", examId}});
    db::run(data, "DELETE FROM CExam WHERE ID = :ID", {{"ID", examId}});
    transaction.commit();
}

TExamInfo FindExamInfo(const QSqlDatabase& data, int examId) {
    QSqlQuery q =
        db::run(data, "SELECT ID, ExamName, GradeTableName, ExamOvered FROM CExam WHERE ID = :ID", {{"ID", examId}});
    TExamInfo exam;
    // With no row, the default-constructed TExamInfo is returned; DeleteExam tests for ID -2.
    if (!q.next())
        return exam;
    exam.ID = q.value(0).toInt();
    exam.ExamName = q.value(1).toString();
    exam.GradeTableName = q.value(2).toString();
    // Only a stored 1 counts as closed.
    exam.ExamOvered = q.value(3).toInt() == 1;
    return exam;
}

QList<TSubjectInfo> ExamSubjects(const QSqlDatabase& data, int examId) {
    QSqlQuery q =
        db::run(data, "SELECT * FROM CSubjects WHERE ExamID = :ID ORDER BY SubjectIndex, ID", {{"ID", examId}});
    QList<TSubjectInfo> subjects;
    while (q.next()) {
        TSubjectInfo s;
        s.ID = q.value("ID").toInt();
        s.SubjectName = q.value("SubjectName").toString();
        s.SubjectName_c = q.value("SubjectName_c").toString();
        s.SubjectKind = q.value("SubjectKind").toInt();
        // DecimalDigits and InputKind are narrowed to quint16.
        s.DecimalDigits = quint16(q.value("DecimalDigits").toUInt());
        s.MaxValue = q.value("MaxValue").toInt();
        s.ExcellencePoint = q.value("ExcellencePoint").toInt();
        s.GoodPoint = q.value("GoodPoint").toInt();
        s.MiddlingPoint = q.value("MiddlingPoint").toInt();
        s.PassPoint = q.value("PassPoint").toInt();
        s.FailPoint = q.value("FailPoint").toInt();
        s.MinValue = q.value("MinValue").toInt();
        s.InputKind = quint16(q.value("InputKind").toUInt());
        s.CalculateExpr = q.value("CalculateExpr").toString();
        s.CalculateExpr_c = q.value("CalculateExpr_c").toString();
        s.CalculateWhere = q.value("CalculateWhere").toString();
        s.CalculateWhere_c = q.value("CalculateWhere_c").toString();
        subjects.append(s);
    }
    return subjects;
}

QString WorkingTableName(const QString& gradeTable) {
    // Example: a score table named Grade7, in a process with ID 4321, gets the working copy
    // Grade7Temp_4321.
    return gradeTable + kWorkingSuffix + QString::number(QCoreApplication::applicationPid());
}

void CreateWorkingTable(const QSqlDatabase& data, const QString& gradeTable, const QString& working) {
    // Matches copies of this score table made by any process, ignoring case, and captures the
    // process ID.
    const QRegularExpression left('^' + QRegularExpression::escape(gradeTable + kWorkingSuffix) + "(\\d+)$",
                                  QRegularExpression::CaseInsensitiveOption);
    db::Transaction transaction(data);
    for (const QString& name : db::tableNames(data, false)) {
        const QRegularExpressionMatch m = left.match(name);
        // Drops this process's own earlier copy and every copy whose process no longer runs;
        // copies of running programs stay.
        if (name.compare(working, Qt::CaseInsensitive) == 0 ||
            (m.hasMatch() && !leftovers::processRuns(m.captured(1).toLongLong())))
            db::run(data, "DROP TABLE " + db::quoteName(name));
    }
    DbQuery command(data.connectionName());
    // The copy is made inside the same transaction as the drops, so both are committed together.
    markkeep::CopyGradeTable(command, gradeTable, working);
    transaction.commit();
}

void DropWorkingTable(const QSqlDatabase& data, const QString& working) {
    // IF EXISTS makes a second drop, or a drop without any copy, harmless.
    db::run(data, "DROP TABLE IF EXISTS " + db::quoteName(working));
}

void ReadWorkingRows(const QSqlDatabase& data, const QString& path, const QString& working, const QString& condition,
                     const QVariantMap& params, DataSet& rows) {
    const QString table = db::quoteName(working);
    qint64 low = 0, high = 0;
    {
        // Each bound alone, read from the end of the key (both in one select would read every row).
        QSqlQuery ids =
            db::run(data, "SELECT (SELECT min(ID) FROM " + table + "), (SELECT max(ID) FROM " + table + ")");
        // In an empty table, min and max are NULL and read as 0, so the span is 0 and the table is
        // read in one go.
        if (ids.next()) {
            low = ids.value(0).toLongLong();
            high = ids.value(1).toLongLong();
        }
    }
    const QString all = "SELECT * FROM " + table + " WHERE " + condition;
    // Example: IDs 1 to 9000 span 8999, which is under 10000, so one query reads them all.
    if (high - low < kPartedRows) {
        rows.fillFromQuery(data, all, params);
        return;
    }
    // The parts are ranges of IDs that follow each other as one read gives them: the first is read here, each other
    // on a thread and a connection of its own.
    const QString part = "SELECT * FROM " + table + " WHERE (" + condition + ") AND ID ";
    // hardware_concurrency() may return 0 when it cannot tell; the clamp then gives 2 parts, and 8
    // cores give 4.
    const int parts = int(std::clamp(std::thread::hardware_concurrency(), 2u, kMostReadParts));
    // Example: low 0, high 30000 and 3 parts give bounds 0, 10000 and 20000. The parts are ID <=
    // 10000, then > 10000 AND <= 20000, then > 20000 with no upper bound, so the ranges cover
    // every ID exactly once.
    const auto bound = [&](int i) { return QString::number(low + (high - low) * i / parts); };
    std::vector<std::unique_ptr<DataSet>> others;
    // There is one slot per thread, and each thread writes only its own slot, so the slots need no
    // locking.
    std::vector<std::exception_ptr> failures(size_t(parts - 1));
    std::vector<std::thread> threads;
    // If reading the first part throws, the guard still joins every thread; destroying a joinable
    // std::thread would terminate the program.
    const auto joined = qScopeGuard([&threads] {
        for (std::thread& t : threads)
            t.join();
    });
    for (int i = 1; i < parts; ++i) {
        const QString range = "> " + bound(i) + (i + 1 < parts ? " AND ID <= " + bound(i + 1) : QString());
        DataSet& into = *others.emplace_back(std::make_unique<DataSet>());
        // range and i are copied into the thread; into, part, params, path and failures are
        // captured by reference and stay alive until the join.
        threads.emplace_back([&, range, i] {
            try {
                RunOnOwnConnection(path,
                                   [&](const QSqlDatabase& own) { into.fillFromQuery(own, part + range, params); });
            } catch (...) {
                failures[size_t(i - 1)] = std::current_exception();
            }
        });
    }
    // The first part is read on the caller's connection while the threads read the others.
    rows.fillFromQuery(data, part + "<= " + bound(1), params);
    for (std::thread& t : threads)
        t.join();
    // Emptying the list leaves the scope guard nothing to join again.
    threads.clear();
    // Only after every thread has ended is the failure of the lowest failing part rethrown; the
    // parts already read are not appended.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    try {
        // The parts are appended in ascending ID ranges, so rows ends in stored order.
        for (const std::unique_ptr<DataSet>& other : others)
            rows.appendRows(*other);
    } catch (const DataSetError&) {
        // Parts whose computed columns took different kinds: one read decides the kinds.
        rows.fillFromQuery(data, all, params);
    }
}

QStringList ComputeStatements(const QString& quotedTable, const QList<TSubjectInfo>& subjects,
                              const QString& rowCondition, const QStringList& kept) {
    QList<FormulaOperand> operands;
    // Every scored subject (SubjectKind 0) is a formula operand, flagged when it is computed
    // (InputKind 1).
    for (const TSubjectInfo& s : subjects)
        if (s.SubjectKind == 0)
            operands.append({s.SubjectName_c, s.InputKind == 1});
    const auto computed = [&](const TSubjectInfo& s) {
        // A subject counts as computed when it is scored, has InputKind 1 and is not named in
        // kept, compared ignoring case.
        return s.SubjectKind == 0 && s.InputKind == 1 && !kept.contains(s.SubjectName_c, Qt::CaseInsensitive);
    };
    QStringList statements;
    for (const TSubjectInfo& s : subjects) {
        if (!computed(s))
            continue;
        // Results are rounded as every score written is.
        QString sql = "UPDATE " + quotedTable + " SET " + db::quoteName(s.SubjectName_c) + " = QmGradeValue((" +
                      FormulaSql(s.CalculateExpr_c, operands) + "), 0, " + QString::number(s.DecimalDigits) +
                      ") WHERE " + rowCondition;
        // A condition is added only when it holds more than blanks; without one, every row that
        // rowCondition selects is computed.
        if (!s.CalculateWhere_c.trimmed().isEmpty())
            sql += " AND (" + ConditionSql(s.CalculateWhere_c, operands) + ')';
        statements << sql;
    }
    // The zero-to-NULL pass runs after every formula, so formulas read computed results that are 0
    // as 0, not as NULL.
    for (const TSubjectInfo& s : subjects) {
        if (!computed(s))
            continue;
        const QString column = db::quoteName(s.SubjectName_c);
        statements << "UPDATE " + quotedTable + " SET " + column + " = NULL WHERE " + column + " = 0 AND " +
                          rowCondition;
    }
    return statements;
}

void ComputeScores(const QSqlDatabase& data, const QString& working, const QList<TSubjectInfo>& subjects,
                   const QString& unitCode) {
    // kept is left empty here, so every computed subject is recomputed.
    const QStringList statements = ComputeStatements(db::quoteName(working), subjects, unitRows());
    const QVariantMap unit = unitCodeRange(unitCode).values;
    // The rounding function is registered on this connection before any statement calls
    // QmGradeValue.
    markkeep::RegisterGradeValue(data);
    // All the statements share one transaction, so a failing statement leaves every score as it
    // was.
    db::Transaction transaction(data);
    for (const QString& sql : statements)
        db::run(data, sql, unit);
    transaction.commit();
}

void SaveWorkingTable(const QSqlDatabase& data, const QString& gradeTable, const QString& working) {
    DbQuery command(data.connectionName());
    markkeep::SaveGradeTable(command, gradeTable, working);
}

} // namespace grades
