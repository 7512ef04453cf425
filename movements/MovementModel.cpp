/*
 * Runs a movement record over a list of students inside SQLite transactions and collects the run's
 * log lines and per-student outcomes. runMovement builds a Run. Its go builds the student SELECT,
 * checks the state the movement sets, then visits the students in list or reverse order. Each
 * student is read, tested against refused kinds and the target class, and given a number, and
 * every Write of the record is applied inside its own transaction or savepoint. Statements caches
 * prepared queries by SQL text, and a database error stops the run after undoing only the failing
 * student.
 */
#include "movements/MovementModel.h"

#include "common/core/LongWork.h"
#include "common/dbtools/DProcessInfo.h"
#include "platform/Database.h"
#include "platform/WriteTurn.h"
#include "rollkeep/base/StudentNumbers.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace movement {

const char* const kJournalTable = "XUnconvty";
const char* const kStateNotConfigured = "没有配置此操作发生后的学生状态,请先配置!";
const char* const kStudentMissingLine = "学生 [%1] 已不在学籍中，未作处理！";
const char* const kStudentFailedLine = "学生 [%1] 处理失败，其数据未作改动：%2";
const char* const kRunStoppedLine = "处理已中止，其余 [%1] 个学生未处理！";
const char* const kRunFailedLine = "处理失败：%1";
const char* const kStudentNotOneLine = "学籍中有不止一个学生 [%1]，未作处理！";
const char* const kRecordClosedLine = "学生 [%1] 的记录已不存在或已处理，未作处理！";
const char* const kNoNumberLine = "班级 [%2] 不能为学生 [%1] 生成学号，未作处理！";

// Kind text "0" maps to 1 and any other text, empty included, to 2; journalExitRow stores it
// through Source::ExitChange.
int exitChangeKind(const QString& kindText) {
    return kindText == "0" ? 1 : 2;
}

// The journal row of a student leaving a class: class, name and number come from the student's row
// and list entry, and the date from the given source. DstClass is added only when dstColumn names
// an attribute; ChangeKind and Note always follow.
Write journalExitRow(const QString& kindText, const QString& dstColumn, Source date) {
    Write w{WriteKind::Insert, kJournalTable, {}};
    w.columns = {{"ClassID", Source::StudentClass},       {"Name", Source::ListName}, {"StudentNo", Source::ListNumber},
                 {"UnconvKind", Source::Fixed, kindText}, {"UnconvDate", date},       {"SrcClass", Source::ClassName}};
    if (!dstColumn.isEmpty())
        w.columns.append({"DstClass", Source::Attribute, dstColumn});
    w.columns.append({"ChangeKind", Source::ExitChange});
    w.columns.append({"Note", Source::Attribute, "Note"});
    return w;
}

// The journal row of a student entering: the target class id and name, the number the run resolved
// for that class, the movement's date attribute and the fixed entry change kind.
Write journalEntryRow(const QString& kindText) {
    return {WriteKind::Insert,
            kJournalTable,
            {{"ClassID", Source::TargetClassId},
             {"Name", Source::ListName},
             {"StudentNo", Source::Number},
             {"UnconvKind", Source::Fixed, kindText},
             {"UnconvDate", Source::MovementDate},
             {"SrcClass", Source::ClassName},
             {"DstClass", Source::TargetClassName},
             {"ChangeKind", Source::Fixed, kEntryChange},
             {"Note", Source::Attribute, "Note"}}};
}

// Done is set only after a commit, so count(Done) is the number of students actually written.
int RunResult::count(Outcome outcome) const {
    int n = 0;
    for (const StudentResult& s : students)
        n += s.outcome == outcome;
    return n;
}

namespace {

// A log text with the number or name put in; a movement without log texts gives empty lines.
QString fill(const QString& text, const QString& value) {
    // Only %1 is filled. A text without it comes back unchanged, so an empty text stays empty and
    // a success text keeps its %2 for the number.
    return text.contains(QStringLiteral("%1")) ? text.arg(value) : text;
}

// The statements of one run, each prepared once and used for every student.
class Statements {
public:
    explicit Statements(const QSqlDatabase& data) : data_(data) {}

    // The SQL text itself is the cache key, so equal texts share one prepared query. Values bind
    // by position from 0, and a failing prepare or exec throws DbError with the driver's text. The
    // returned query stays in the cache, so a caller must finish() it before the same SQL runs
    // again.
    QSqlQuery& exec(const QString& sql, const QVariantList& values) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            QSqlQuery q(data_);
            if (!q.prepare(sql))
                throw DbError(db::errorText(q.lastError()));
            // Only a successfully prepared query is cached, so a failing SQL is prepared again on
            // its next use.
            it = cache_.insert(sql, q);
        }
        QSqlQuery& q = it.value();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, db::boundValue(values[i]));
        if (!q.exec())
            throw DbError(db::errorText(q.lastError()));
        return q;
    }

    const QSqlDatabase& database() const { return data_; }

private:
    QSqlDatabase data_;
    QHash<QString, QSqlQuery> cache_;
};

// The transaction of one student (begun as every write transaction, waiting its turn while others write), ended
// through the run's prepared statements; rolled back unless committed. Inside a transaction the caller holds, the
// student's writes are a savepoint of it instead: a student who fails is undone alone, and the caller's commit makes
// the run durable.
class StudentTransaction {
public:
    // When the caller already holds a transaction, a savepoint is used. Otherwise beginWrite
    // starts the transaction, and any failure text it returns is thrown.
    StudentTransaction(Statements& statements, bool nested) : statements_(statements), nested_(nested) {
        if (nested_)
            statements_.exec("SAVEPOINT movement_student", {});
        else if (const QString failure = db::beginWrite(db::handle(statements_.database())); !failure.isEmpty())
            throw DbError(failure);
    }
    // Undoes the student whenever commit was not reached, including refusals that leave by
    // continue. ROLLBACK TO keeps the savepoint open in SQLite, so RELEASE follows to remove it.
    ~StudentTransaction() {
        if (!done_) {
            try {
                if (nested_) {
                    statements_.exec("ROLLBACK TO movement_student", {});
                    statements_.exec("RELEASE movement_student", {});
                } else {
                    statements_.exec("ROLLBACK", {});
                }
            } catch (const DbError&) {
                // Nothing is left to undo when the database has ended the transaction itself.
            }
        }
    }
    // done_ is set only after the statement succeeds; if COMMIT or RELEASE throws, the destructor
    // still tries to roll back.
    void commit() {
        statements_.exec(nested_ ? "RELEASE movement_student" : "COMMIT", {});
        done_ = true;
    }

private:
    Statements& statements_;
    bool nested_ = false;
    bool done_ = false;
};

// What the writes of one student read.
struct StudentContext {
    // Points into the run's input list, which outlives every context.
    const MovementStudent* student = nullptr;
    int studentId = 0; // XStudents.ID; 0 for a new student
    // Only the columns studentSql_ selects, or the whole row when a write copies it; empty for a
    // new student.
    QSqlRecord row;
    // Filled only by ByOpenRecord lookups; otherwise every value read from it is null.
    QSqlRecord open; // the open record the movement closes
    QString kindText;
    QVariant classId;
    QString className;
    // Invalid when the class row was not found or its OverDate does not parse.
    QDate classOverDate;
    QString number; // in the class entered
};

// Only the first ten characters are parsed as yyyy-MM-dd, so a date-time text reads as its date
// part; other formats give an invalid QDate.
QDate dateOf(const QVariant& value) {
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

class Run {
public:
    // record and input are held by reference and must outlive the run. For a repeated attribute
    // column, the last value wins.
    Run(const QSqlDatabase& data, const MovementRecord& record, const RunInput& input)
        : data_(data), record_(record), input_(input), statements_(data) {
        for (const AttributeValue& a : input.attributes)
            attributes_.insert(a.column, a.value);
    }

    RunResult go(Progress* progress);

private:
    // An empty code stands for the movement's own action code. Results, -1 included, are cached
    // per code, so each state is looked up once per run.
    int stateOf(const QString& code) {
        const QString key = code.isEmpty() ? record_.actionCode : code;
        auto it = states_.find(key);
        if (it == states_.end())
            it = states_.insert(key, GetStateIdByName(data_, key));
        return it.value();
    }
    QVariant attribute(const QString& column) const {
        auto it = attributes_.find(column);
        return it == attributes_.end() ? QVariant() : QVariant(it.value());
    }
    // Attributes has no single value and yields null here, because resolve expands it itself.
    QVariant valueOf(const ColumnValue& c, const StudentContext& s) {
        switch (c.source) {
        case Source::Fixed:
            return c.arg;
        case Source::ListName:
            return s.student->name;
        case Source::ListNumber:
            return s.student->studentNo;
        case Source::StudentClass:
            return s.classId;
        case Source::ClassName:
            return s.className;
        case Source::StudentColumn:
            return s.row.value(c.arg.toString());
        case Source::Attribute:
            return attribute(c.arg.toString());
        case Source::MovementDate:
            // Null when no attribute named by the record's dateColumn was entered.
            return attribute(record_.dateColumn);
        case Source::Today:
            return input_.today;
        case Source::ExitChange:
            return exitChangeKind(s.kindText);
        case Source::State:
            return stateOf(c.arg.toString());
        case Source::TargetClassId:
            return input_.target.id;
        case Source::TargetClassName:
            return input_.target.name;
        case Source::Number:
            return s.number;
        case Source::OpenRecord:
            return s.open.value(c.arg.toString());
        case Source::Attributes:
            break;
        }
        return QVariant();
    }
    // The columns and values of a write, Attributes spread into the columns of the collected values.
    void resolve(const Write& w, const StudentContext& s, QStringList* names, QVariantList* values) {
        for (const ColumnValue& c : w.columns) {
            if (c.source == Source::Attributes) {
                const QStringList left = c.arg.toStringList();
                for (const AttributeValue& a : input_.attributes) {
                    if (left.contains(a.column))
                        continue;
                    *names << db::quoteName(a.column);
                    *values << a.value;
                }
                continue;
            }
            *names << db::quoteName(c.column);
            *values << valueOf(c, s);
        }
    }
    void write(const Write& w, const StudentContext& s) {
        QStringList names;
        QVariantList values;
        resolve(w, s, &names, &values);
        switch (w.kind) {
        case WriteKind::Insert:
            // One placeholder per column: three names give VALUES (?,?,?).
            statements_.exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(db::quoteName(w.table), names.join(','),
                                      QStringList(names.size(), QStringLiteral("?")).join(',')),
                             values);
            break;
        case WriteKind::UpdateStudent:
        case WriteKind::UpdateOpenRecord:
            for (QString& n : names)
                n += "=?";
            // The WHERE id is appended after the SET values. XStudents updates use the ID read
            // from the row. Open-record updates use the list entry's id, the same id read() looked
            // the open record up by.
            values << (w.kind == WriteKind::UpdateStudent ? s.studentId : s.student->id);
            statements_.exec(
                QString("UPDATE %1 SET %2 WHERE ID=?")
                    .arg(w.kind == WriteKind::UpdateStudent ? QString("XStudents") : db::quoteName(record_.openTable),
                         names.join(',')),
                values);
            break;
        case WriteKind::DeleteStudent:
            // Deletes by the ID read; any columns of the write are resolved but not used.
            statements_.exec("DELETE FROM XStudents WHERE ID=?", {s.studentId});
            break;
        case WriteKind::CopyStudent:
            // Every other column of the row as it was read, the photo left out.
            for (int i = 0; i < s.row.count(); ++i) {
                const QString field = s.row.fieldName(i);
                // A column the write already set is not copied again; names are compared quoted
                // and case-insensitively.
                if (field.compare("ID", Qt::CaseInsensitive) == 0 || field.compare("Photo", Qt::CaseInsensitive) == 0 ||
                    names.contains(db::quoteName(field), Qt::CaseInsensitive))
                    continue;
                names << db::quoteName(field);
                values << s.row.value(i);
            }
            statements_.exec(QString("INSERT INTO XStudents (%1) VALUES (%2)")
                                 .arg(names.join(','), QStringList(names.size(), QStringLiteral("?")).join(',')),
                             values);
            break;
        }
    }
    // Reads the student's row and class; the line that passes the student over when it cannot be read.
    QString read(StudentContext& s) {
        const QString name = s.student->name;
        if (record_.lookup == StudentLookup::NewStudent)
            return QString();
        QSqlQuery* q = nullptr;
        if (record_.lookup == StudentLookup::ByOpenRecord) {
            QSqlQuery& open = statements_.exec(
                QString("SELECT * FROM %1 WHERE ID=?").arg(db::quoteName(record_.openTable)), {s.student->id});
            const bool found = open.next();
            if (found)
                s.open = open.record();
            // finish() frees the cached query before the next exec of the same SQL reuses it.
            open.finish();
            // A missing open record, or one whose flag column is 1, passes the student over.
            if (!found || s.open.value(record_.openFlag).toInt() == 1)
                return QString::fromUtf8(kRecordClosedLine).arg(name);
            // studentSql_ has LIMIT 2 here, enough to tell one match from several.
            q = &statements_.exec(studentSql_, {s.open.value("StudentNo"), s.open.value("Name")});
        } else {
            q = &statements_.exec(studentSql_, {s.student->id});
        }
        if (!q->next()) {
            q->finish();
            return QString::fromUtf8(kStudentMissingLine).arg(name);
        }
        s.row = q->record();
        // A record names its student by number and name: two students of both are not told apart.
        const bool several = q->next();
        q->finish();
        if (several)
            return QString::fromUtf8(kStudentNotOneLine).arg(name);
        // Updates and deletes go by this ID, even when the student was found by number and name.
        s.studentId = s.row.value("ID").toInt();
        s.kindText = s.row.value("StudentKind").toString();
        s.classId = s.row.value("ClassID");
        // A missing class row leaves the name empty and the over date invalid; GraduatesLater and
        // GraduatesEarlier then refuse.
        QSqlQuery& c = statements_.exec("SELECT UnitCode_c, OverDate FROM XClassStru WHERE ID=?", {s.classId});
        if (c.next()) {
            s.className = c.value(0).toString();
            s.classOverDate = dateOf(c.value(1));
        }
        c.finish();
        return QString();
    }
    // The target test; the refusal line when it fails.
    QString testTarget(const StudentContext& s) const {
        const QString name = s.student->name;
        const QDate target = input_.target.overDate;
        switch (record_.targetTest) {
        case TargetTest::None:
            break;
        case TargetTest::GraduatesLater:
            if (!(s.classOverDate.isValid() && target.isValid() && s.classOverDate < target))
                return fill(record_.texts.targetRefusal, name);
            break;
        case TargetTest::GraduatesEarlier:
            if (!(s.classOverDate.isValid() && target.isValid() && s.classOverDate > target))
                return fill(record_.texts.targetRefusal, name);
            break;
        case TargetTest::SameYearOtherName:
            if (s.className == input_.target.name)
                return fill(record_.texts.sameClass, name);
            if (s.classOverDate != target)
                return fill(record_.texts.targetRefusal, name);
            break;
        }
        return QString();
    }
    // The student's number in the class entered; "-1" when the class's rules give none.
    QString numberOf(const StudentContext& s) {
        // New always draws a number; NewUnlessSameClass draws one unless the target's name equals
        // the open record's SrcClass; any other rule keeps the list number.
        bool fresh = record_.number == NumberRule::New;
        if (record_.number == NumberRule::NewUnlessSameClass)
            fresh = input_.target.name != s.open.value("SrcClass").toString();
        if (!fresh)
            return s.student->studentNo;
        // A read row always has Sex, as the SELECT includes it; a new student's row is empty, so
        // the entered Sex attribute is used.
        const QString sex = s.row.contains("Sex") ? s.row.value("Sex").toString() : attribute("Sex").toString();
        // Off the window thread no message box may show: the run's own line says it instead.
        return GenerateStudentNo(data_, input_.target.id, sex, false);
    }
    void line(const QString& text, int image) { result_.lines.append({text, image}); }

    QSqlDatabase data_;
    const MovementRecord& record_;
    const RunInput& input_;
    Statements statements_;
    QHash<QString, QString> attributes_;
    QHash<QString, int> states_;
    // Built once at the start of go and reused for every student.
    QString studentSql_;
    RunResult result_;
};

// Even when setup fails and order is cleared, the start and end lines still frame the log.
RunResult Run::go(Progress* progress) {
    const int n = input_.students.size();
    const RunTexts& texts = record_.texts;
    // The start and end texts get the full count n, even when the run stops early.
    line(fill(texts.start, QString::number(n)), kInfoMessage);
    line(" ", kInfoSpacer);
    if (progress)
        progress->setMaximum(n);
    QList<int> order;
    // With forward false the list is walked from its end: three students give the order 2, 1, 0.
    for (int i = 0; i < n; ++i)
        order << (record_.forward ? i : n - 1 - i);
    int visited = 0;
    sqlite3* handle = db::handle(data_);
    // A connection outside autocommit is already inside the caller's transaction, so each student
    // becomes a savepoint of it.
    const bool nested = handle && !sqlite3_get_autocommit(handle);
    try {
        // The columns of the student's row that the run reads: its kind, class and sex, and what the writes take;
        // the whole row when it is copied.
        QStringList columns = {"ID", "StudentKind", "ClassID", "Sex"};
        bool whole = false;
        for (const Write& w : record_.writes) {
            whole = whole || w.kind == WriteKind::CopyStudent;
            for (const ColumnValue& c : w.columns)
                if (c.source == Source::StudentColumn && !columns.contains(c.arg.toString(), Qt::CaseInsensitive))
                    columns << c.arg.toString();
        }
        for (QString& c : columns)
            c = db::quoteName(c);
        // ByOpenRecord finds the student by number and name, and read uses the second row to
        // detect duplicates; the other lookups go by ID.
        studentSql_ = QString("SELECT %1 FROM XStudents WHERE ").arg(whole ? QString("*") : columns.join(',')) +
                      (record_.lookup == StudentLookup::ByOpenRecord ? "StudentNo=? AND Name=? LIMIT 2" : "ID=?");
        // A movement with an action code needs a configured state: -1 stops the run before any
        // student. The state text is kept for skipWhenInState.
        if (!record_.actionCode.isEmpty()) {
            const int state = stateOf(QString());
            if (state == -1) {
                result_.error = QString::fromUtf8(kStateNotConfigured);
                line(result_.error, kInfoRefused);
                order.clear();
            } else {
                result_.stateText = GetCodeValueById(data_, state);
            }
        }
    } catch (const DbError& e) {
        result_.error = e.message();
        line(QString::fromUtf8(kRunFailedLine).arg(e.message()), kInfoRefused);
        order.clear();
    }
    for (int index : order) {
        const MovementStudent& student = input_.students[index];
        // Each visited student gets an entry marked NotVisited until its outcome is known;
        // students after a failure get none.
        StudentResult& done = result_.students.emplace_back(StudentResult{student.id, Outcome::NotVisited});
        // Progress shows how many were visited before this student, so it reaches n only after the
        // loop.
        if (progress)
            progress->setValue(visited);
        ++visited;
        // Students already in the state the movement sets are skipped without a transaction or a
        // log line.
        if (record_.skipWhenInState && student.stateText == result_.stateText) {
            done.outcome = Outcome::Skipped;
            continue;
        }
        StudentContext s;
        s.student = &student;
        try {
            // Begun before the read, so every refusal below leaves this scope without commit and
            // is rolled back.
            StudentTransaction tx(statements_, nested);
            if (const QString missing = read(s); !missing.isEmpty()) {
                done.outcome = Outcome::Missing;
                line(missing, kInfoRefused);
                continue;
            }
            // Refused kinds apply only to ById lookups and are matched against the row's
            // StudentKind text.
            if (record_.lookup == StudentLookup::ById && record_.refusedKinds.contains(s.kindText)) {
                done.outcome = Outcome::Refused;
                line(fill(texts.refusal, student.name), kInfoRefused);
                continue;
            }
            if (const QString refusal = testTarget(s); !refusal.isEmpty()) {
                done.outcome = Outcome::Refused;
                line(refusal, kInfoRefused);
                continue;
            }
            s.number = numberOf(s);
            if (s.number == "-1") {
                // No student is stored with the number "-1".
                done.outcome = Outcome::Refused;
                line(QString::fromUtf8(kNoNumberLine).arg(student.name, input_.target.name), kInfoRefused);
                continue;
            }
            // Writes run in the record's order; one that throws undoes all of this student's
            // earlier writes.
            for (const Write& w : record_.writes)
                write(w, s);
            tx.commit();
            done.outcome = Outcome::Done;
            done.number = s.number;
            // %1 takes the student's name and %2 the number given in the class entered.
            QString success = fill(texts.success, student.name);
            if (success.contains("%2"))
                success.replace("%2", s.number);
            line(success, kInfoSucceeded);
        } catch (const DbError& e) {
            done.outcome = Outcome::Failed;
            result_.error = e.message();
            line(QString::fromUtf8(kStudentFailedLine).arg(student.name, e.message()), kInfoRefused);
            // visited already counts the failing student: failing the third of ten reports 7 left.
            if (const int left = order.size() - visited; left > 0)
                line(QString::fromUtf8(kRunStoppedLine).arg(left), kInfoRefused);
            break;
        }
    }
    if (progress)
        progress->setValue(visited);
    line(" ", kInfoSpacer);
    line(fill(texts.end, QString::number(n)), kInfoMessage);
    return std::move(result_);
}

} // namespace

// Each call builds a fresh Run, so cached statements and states never outlast one run.
RunResult runMovement(const QSqlDatabase& data, const MovementRecord& record, const RunInput& input,
                      Progress* progress) {
    return Run(data, record, input).go(progress);
}

} // namespace movement
