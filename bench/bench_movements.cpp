// A movement (suspension) over 1,000 students of a large district, result log included, against the same rows
// written by bare SQLite statements in one transaction per student; and the daily-management list of a school of
// 3,000 students against its bare query.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/UnitCodeRange.h"
#include "common/dbtools/DProcessInfo.h"
#include "movements/DSduMlg.h"
#include "movements/MovementBatch.h"
#include "movements/MovementRecords.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentNumbers.h"
#include "rollkeep/base/UnitStructure.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <sqlite3.h>

namespace {

// The number of students, taken lowest ID first, that the suspension moves in each run.
constexpr int kStudents = 1000;

// Opened in main under the name "bench-movements"; it is cleared before that name is closed at the
// end.
QSqlDatabase data; // the bench's own connection
// Filled by addPair's runs under both the work's and the baseline's names, and read only after all
// benchmarks have run; a name that never ran reads as 0 through operator[].
std::map<std::string, double> bestMs;
// Filled in main in ascending ID order, which is what resetStudents relies on when it takes the
// first and last IDs as the range.
QList<movement::MovementStudent> students;
// The order matters to suspendByBareStatements, which binds the four values to record parameters 5
// to 8 by position and uses entry 0 as the journal's date and entry 3 as its note.
QList<movement::AttributeValue> attributes = {
    {"StopDate", "2025-03-03"}, {"BeginDate", "2025-03-04"}, {"EndDAte", "2025-07-01"}, {"Note", "病休"}};
int stateInSchool = 0;
int stateSuspended = 0;

// Times work and its baseline in turns, each after an untimed reset, so that both meet the same state of the
// machine (the time of a commit on a shared disk varies widely); keeps the fastest time of each.
void addPair(const char* name, const char* baselineName, std::function<void()> reset, std::function<void()> work,
             std::function<void()> baseline, int iterations = 7) {
    // In each iteration work and baseline each run after their own reset; only the work's time is
    // reported to the library as manual time, and the baseline's best is kept in bestMs alone.
    benchmark::RegisterBenchmark(name,
                                 [=](benchmark::State& state) {
                                     // Starting at 1e300 lets the first measurement always become
                                     // the best.
                                     double best = 1e300, bestBaseline = 1e300;
                                     for (auto _ : state) {
                                         reset();
                                         const double ms = bench::elapsedMs(work);
                                         reset();
                                         bestBaseline = std::min(bestBaseline, bench::elapsedMs(baseline));
                                         state.SetIterationTime(ms / 1000.0);
                                         best = std::min(best, ms);
                                     }
                                     bestMs[name] = best;
                                     bestMs[baselineName] = bestBaseline;
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(7);
}

// The chosen students back in school, and the rows of the last run gone.
void resetStudents() {
    db::Transaction tx(data);
    QVariantList ids;
    for (const movement::MovementStudent& s : students)
        ids << s.id;
    // Since students are the kStudents lowest IDs, the range from first to last covers exactly
    // them; e.g. IDs 1 to 1000 with none missing give 1,000 rows. students must not be empty,
    // because first() and last() are used.
    db::run(data, "UPDATE XStudents SET StudentKind=0, State=:s WHERE ID BETWEEN :a AND :b",
            {{"s", stateInSchool}, {"a", ids.first()}, {"b", ids.last()}});
    // Every row of both tables is removed, not only this run's, so each side starts from empty
    // tables.
    db::run(data, "DELETE FROM XStopClass");
    db::run(data, "DELETE FROM XUnconvty");
    tx.commit();
}

// What the suspension dialog does after its checks: the run, then its result log shown.
void suspendThroughTheProgram(QWidget* owner) {
    movement::RunInput input;
    input.students = students;
    input.attributes = attributes;
    input.today = QDate(2025, 3, 15);
    const movement::RunResult result = runMovementBatch(owner, movement::suspensionRecord(), input);
    // A run that suspends fewer students than chosen is reported as a failure, with the run's
    // error text.
    if (result.count(movement::Outcome::Done) != students.size())
        bench::fail("suspension", QString("%1 of %2 students suspended: %3")
                                      .arg(result.count(movement::Outcome::Done))
                                      .arg(students.size())
                                      .arg(result.error));
    // Filling and showing the log, then letting events run so it is laid out, is part of the timed
    // work.
    TDProcessInfoF log(owner);
    for (const movement::LogLine& line : result.lines)
        log.addLine(line.text, line.image);
    log.show();
    QApplication::processEvents();
}

// The same rows through bare statements, one transaction per student, from the last student to the first.
struct Statement {
    sqlite3_stmt* st = nullptr;
    // The statement is finalized when the object goes out of scope, so each bare run prepares its
    // statements again, and that cost is timed.
    Statement(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    void text(int i, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
};

// Each student gets its own transaction: the student's kind and class are read, then the class
// name, one XStopClass row and one XUnconvty row are inserted, and the state is updated.
void suspendByBareStatements() {
    sqlite3* h = db::handle(data);
    Statement begin(h, "BEGIN IMMEDIATE"), commit(h, "COMMIT");
    Statement student(h, "SELECT StudentKind, ClassID FROM XStudents WHERE ID=?");
    Statement className(h, "SELECT UnitCode_c FROM XClassStru WHERE ID=?");
    Statement record(h, "INSERT INTO XStopClass (Name, StudentNo, ClassID, SrcClass, StopDate, BeginDate, EndDAte, "
                        "Note) VALUES (?,?,?,?,?,?,?,?)");
    Statement journal(h, "INSERT INTO XUnconvty (ClassID, Name, StudentNo, UnconvKind, UnconvDate, SrcClass, "
                         "ChangeKind, Note) VALUES (?,?,?,'休学',?,?,?,?)");
    Statement update(h, "UPDATE XStudents SET State=?, StudentKind=2 WHERE ID=?");
    for (int i = students.size() - 1; i >= 0; --i) {
        const movement::MovementStudent& s = students[i];
        sqlite3_step(begin.st);
        sqlite3_reset(begin.st);
        // The student query is stepped once, expecting exactly one row, and reset only after both
        // columns are read.
        sqlite3_bind_int(student.st, 1, s.id);
        sqlite3_step(student.st);
        const int kind = sqlite3_column_int(student.st, 0);
        const int classId = sqlite3_column_int(student.st, 1);
        sqlite3_reset(student.st);
        sqlite3_bind_int(className.st, 1, classId);
        sqlite3_step(className.st);
        // The text pointer is only valid until the reset, so it is copied into a QString first.
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(className.st, 0)));
        sqlite3_reset(className.st);
        record.text(1, s.name);
        record.text(2, s.studentNo);
        sqlite3_bind_int(record.st, 3, classId);
        record.text(4, name);
        for (int a = 0; a < 4; ++a)
            record.text(5 + a, attributes[a].value);
        sqlite3_step(record.st);
        sqlite3_reset(record.st);
        sqlite3_bind_int(journal.st, 1, classId);
        journal.text(2, s.name);
        journal.text(3, s.studentNo);
        journal.text(4, attributes[0].value);
        journal.text(5, name);
        // ChangeKind is 1 for a student whose StudentKind is 0 and 2 otherwise; after
        // resetStudents every chosen student has 0, so each one gets 1.
        sqlite3_bind_int(journal.st, 6, kind == 0 ? 1 : 2);
        journal.text(7, attributes[3].value);
        sqlite3_step(journal.st);
        sqlite3_reset(journal.st);
        sqlite3_bind_int(update.st, 1, stateSuspended);
        sqlite3_bind_int(update.st, 2, s.id);
        sqlite3_step(update.st);
        sqlite3_reset(update.st);
        sqlite3_step(commit.st);
        sqlite3_reset(commit.st);
    }
}

// The list's query stepped bare, every value read, the unit's range bound by name.
int bareList(const QString& schoolCode) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = studentListSql().toUtf8();
    sqlite3_prepare_v2(db::handle(data), sql.constData(), -1, &st, nullptr);
    // Each named value is bound to the parameter with the same name after a colon; byte arrays go
    // in as blobs and other values as text, because SQLite compares values of different storage
    // classes differently.
    const UnitCodeRange range = unitCodeRange(schoolCode, "AUnitCode");
    for (auto it = range.values.begin(); it != range.values.end(); ++it) {
        const int index = sqlite3_bind_parameter_index(st, (':' + it.key()).toUtf8().constData());
        const QByteArray value = it.value().toByteArray();
        if (it.value().typeId() == QMetaType::QByteArray)
            sqlite3_bind_blob(st, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(st, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    const int columns = sqlite3_column_count(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Every column of every row is read, so the bare figure includes fetching the values, just
        // as the window's list does.
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// Returns the first item whose node info carries the unit code, or null; main's check rejects a
// null node.
QTreeWidgetItem* nodeOf(QTreeWidget* tree, const QString& code) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (ClassNodeInfoPtr info = nodeInfo(*it); info && info->UnitCode == code)
            return *it;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    data = openBenchData("bench-movements", b.dml->dataDatabasePath());
    if (!data.isOpen())
        return 1;
    // The in-school state is the lowest ID of that code type other than the '#Keep Kind#' entry.
    stateInSchool = db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                                     "CodeValue<>'#Keep Kind#' ORDER BY ID LIMIT 1")
                        .toInt();
    stateSuspended = GetStateIdByName(data, "XX");
    const QString inSchool = GetCodeValueById(data, stateInSchool);
    QSqlQuery q =
        db::run(data, QString("SELECT ID, Name, StudentNo FROM XStudents ORDER BY ID LIMIT %1").arg(kStudents));
    while (q.next())
        students.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), inSchool});
    // Releases the finished query before any benchmark runs on the connection.
    q = QSqlQuery();

    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    addPair(
        "suspend", "suspend_bare", resetStudents, [&owner] { suspendThroughTheProgram(&owner); },
        suspendByBareStatements);

    // The daily-management window over the district; each iteration shows the other of two large schools.
    TDSduMlgF window;
    window.show();
    QApplication::processEvents();
    auto* tree = window.findChild<QTreeWidget*>("TreeView1");
    // The first and the last school with students, as the generator made them.
    QStringList withStudents;
    for (const BenchUnit& school : benchSchools(data))
        if (school.students > 0)
            withStudents << school.code;
    if (!bench::check(withStudents.size() >= 2, "daily_list", "the district has fewer than two schools with students"))
        return 1;
    // The two schools are the first and the last listed with students, so every switch moves the
    // tree to a different school.
    const QString schools[2] = {withStudents.first(), withStudents.last()};
    QTreeWidgetItem* const nodes[2] = {nodeOf(tree, schools[0]), nodeOf(tree, schools[1])};
    int shown = 0;
    // The row count printed at the end is that of the first school.
    const int schoolSize = bareList(schools[0]);
    // The window lists the rows its baseline steps, and some.
    for (int i : {1, 0}) {
        tree->setCurrentItem(nodes[i]);
        // listed is -1 when the window has no students model, which then fails the check.
        const int listed = window.students() ? window.students()->rowCount() : -1, bare = bareList(schools[i]);
        bench::check(nodes[i] && bare > 0 && listed == bare, "daily_list",
                     QString("school %1: the window lists %2 students, the bare query %3")
                         .arg(schools[i])
                         .arg(listed)
                         .arg(bare));
    }
    // The list: the query, the entries in their order and the status line, ready for the view to paint its visible
    // rows; and then with the window painted as well.
    addPair(
        "list", "list_bare", [] {}, [&] { tree->setCurrentItem(nodes[++shown % 2]); },
        [&] { benchmark::DoNotOptimize(bareList(schools[shown % 2])); }, 100);
    // Differs from "list" only in letting events run after the switch, so painting counts; both
    // pairs share shown, and each baseline lists the school its work just selected, e.g. shown 3
    // selects nodes[1] and lists schools[1].
    addPair(
        "list_shown", "list_shown_bare", [] {},
        [&] {
            tree->setCurrentItem(nodes[++shown % 2]);
            QApplication::processEvents();
        },
        [&] { benchmark::DoNotOptimize(bareList(schools[shown % 2])); }, 100);

    // The library is driven directly here, since the manual times and bestMs above are filled by
    // addPair.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%d students suspended; a school of %d students listed\n", kStudents, schoolSize);
    bench::printLine("suspension_1000_students_with_log_vs_bare_statements", bestMs["suspend"], "ms",
                     bestMs["suspend_bare"]);
    bench::printLine("daily_list_of_a_school_vs_bare_query", bestMs["list"], "ms", bestMs["list_bare"]);
    bench::printLine("daily_list_of_a_school_painted_vs_bare_query", bestMs["list_shown"], "ms",
                     bestMs["list_shown_bare"]);
    // The global copy is cleared first, so no handle still holds the connection when the name is
    // closed.
    data = QSqlDatabase();
    db::closeDatabase("bench-movements");
    return bench::status();
}
