// A class move with new numbers (a demotion) of 1,000 students of a large district, against the same rows written by
// bare SQLite statements in one transaction per student, each new number found by the same bare queries.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "movements/MovementBatch.h"
#include "movements/MovementRecords.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QSqlQuery>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The number of students kept in BenchSaved, so the number moved by each run; the program's run
// fails unless exactly this many end Done.
constexpr int kStudents = 1000;

QSqlDatabase data;
QList<movement::MovementStudent> students;
movement::TargetClass target;
// The bare statements read these by position, [0] as ChgDate and [1] as Note, so the order must
// stay. The program's run inserts DstClass between them only in its own copy.
const QList<movement::AttributeValue> attributes = {{"ChgDate", "2025-03-08"}, {"Note", "留级"}};
// 1e300 marks "not yet measured"; each slot keeps the fastest of its runs, and main prints only
// once slot 0 drops below it.
double best[2] = {1e300, 1e300}; // the program, the bare statements

// The students back in their classes with their numbers, and the rows of the last run gone.
void reset() {
    db::Transaction tx(data);
    // Restores class, number and StudentKind from the BenchSaved snapshot. StudentKind must go
    // back to 0 because the bare path writes ChangeKind 1 for kind 0 and 2 otherwise; a left-over
    // 1 would change the rows of the next run.
    db::run(data, "UPDATE XStudents SET ClassID=(SELECT ClassID FROM BenchSaved WHERE BenchSaved.ID=XStudents.ID), "
                  "StudentNo=(SELECT StudentNo FROM BenchSaved WHERE BenchSaved.ID=XStudents.ID), StudentKind=0 "
                  "WHERE ID IN (SELECT ID FROM BenchSaved)");
    // Both tables are emptied whole, so each run writes its rows into the same empty tables.
    db::run(data, "DELETE FROM XDegrade");
    db::run(data, "DELETE FROM XUnconvty");
    tx.commit();
}

void throughTheProgram() {
    movement::RunInput input;
    input.students = students;
    input.attributes = attributes;
    // Gives the program the attribute order ChgDate, DstClass, Note.
    input.attributes.insert(1, {"DstClass", target.name});
    // A fixed day, so the batch sees the same date on every run.
    input.today = QDate(2025, 3, 15);
    input.target = target;
    // The owner lives only for this one batch run.
    QWidget owner;
    const movement::RunResult result = runMovementBatch(&owner, movement::demotionRecord(), input);
    if (result.count(movement::Outcome::Done) != kStudents)
        bench::fail("class_move", QString("%1 of %2 students moved: %3")
                                      .arg(result.count(movement::Outcome::Done))
                                      .arg(kStudents)
                                      .arg(result.error));
}

class Statement {
public:
    // The SQL is compiled during this call, so a temporary SQL text passed in only needs to live
    // through it.
    Statement(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &st_, nullptr); }
    ~Statement() { sqlite3_finalize(st_); }
    Statement& bind(int i, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
        // bind returns.
        sqlite3_bind_text(st_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, qint64 value) {
        sqlite3_bind_int64(st_, i, value);
        return *this;
    }
    // True only when a row comes back; for INSERT and UPDATE the step ends in SQLITE_DONE, and
    // callers ignore the result.
    bool step() { return sqlite3_step(st_) == SQLITE_ROW; }
    QString text(int c) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, c))); }
    qint64 integer(int c) const { return sqlite3_column_int64(st_, c); }
    // sqlite3_reset keeps the bindings, so every use binds all parameters again.
    void done() { sqlite3_reset(st_); }

private:
    sqlite3_stmt* st_ = nullptr;
};

void byBareStatements() {
    sqlite3* h = db::handle(data);
    // IMMEDIATE takes the write lock at BEGIN rather than at the first write.
    Statement begin(h, "BEGIN IMMEDIATE"), commit(h, "COMMIT");
    Statement student(h, "SELECT StudentKind, ClassID, Sex FROM XStudents WHERE ID=?");
    Statement className(h, "SELECT UnitCode_c, OverDate FROM XClassStru WHERE ID=?");
    Statement rules(h, "SELECT UnitCode, ClassStartDate FROM XClassStru WHERE ID=?");
    // The range [prefix, end) keeps only numbers that start with the prefix. The GLOB drops any
    // whose tail from the sixth character holds a non-digit, so the CAST sees digits only.
    const char* highest = "SELECT max(CAST(substr(StudentNo, 6) AS INTEGER)) FROM %1 WHERE StudentNo>=? AND "
                          "StudentNo<? AND substr(StudentNo, 6) NOT GLOB '*[^0-9]*'";
    Statement inRoll(h, QString(highest).arg("XStudents").toUtf8().constData());
    Statement admitted(h, QString(highest).arg("XToSchool").toUtf8().constData());
    Statement record(h, "INSERT INTO XDegrade (Name, StudentNo, ClassID, SrcClass, ChgDate, DstClass, Note) "
                        "VALUES (?,?,?,?,?,?,?)");
    Statement journal(h, "INSERT INTO XUnconvty (ClassID, Name, StudentNo, UnconvKind, UnconvDate, SrcClass, "
                         "DstClass, ChangeKind, Note) VALUES (?,?,?,'降级',?,?,?,?,?)");
    Statement update(h, "UPDATE XStudents SET ClassID=?, StudentNo=?, StudentKind=1 WHERE ID=?");
    // Students are taken from the highest ID down. Each number is one above the highest already
    // committed, so this order decides who gets which number.
    for (int i = students.size() - 1; i >= 0; --i) {
        const movement::MovementStudent& s = students[i];
        begin.step();
        begin.done();
        student.bind(1, s.id).step();
        const qint64 kind = student.integer(0), classId = student.integer(1);
        student.done();
        className.bind(1, classId).step();
        const QString from = className.text(0);
        className.done();
        rules.bind(1, target.id).step();
        // Characters 2–4 of the target's UnitCode plus characters 3–4 of its ClassStartDate. For
        // example, "A0123…" and "2024-09-01" give "01224".
        const QString prefix = rules.text(0).mid(1, 3) + rules.text(1).mid(2, 2);
        rules.done();
        QString end = prefix;
        // Raises the last character by one, so "01224" becomes "01225", the upper bound of the
        // range.
        end[end.size() - 1] = QChar(end.back().unicode() + 1);
        qint64 top = 0;
        for (Statement* q : {&inRoll, &admitted}) {
            q->bind(1, prefix).bind(2, end).step();
            // max() of no rows is NULL, which reads as 0, so with no numbers top stays 0 and the
            // first number ends in 0001.
            top = qMax(top, q->integer(0));
            q->done();
        }
        // Example: top 37 gives "01224" + "0038"; rightJustified pads but never cuts, so a serial
        // past 9999 gets five digits.
        const QString number = prefix + QString::number(top + 1).rightJustified(4, '0');
        // The degrade record keeps the old class and old number.
        record.bind(1, s.name).bind(2, s.studentNo).bind(3, classId).bind(4, from).bind(5, attributes[0].value);
        record.bind(6, target.name).bind(7, attributes[1].value).step();
        record.done();
        journal.bind(1, classId).bind(2, s.name).bind(3, s.studentNo).bind(4, attributes[0].value).bind(5, from);
        // The leaving row, in the old class with the old number.
        journal.bind(6, target.name).bind(7, kind == 0 ? 1 : 2).bind(8, attributes[1].value).step();
        journal.done();
        // The arriving row, in the target class with the new number and ChangeKind 0.
        journal.bind(1, target.id).bind(2, s.name).bind(3, number).bind(4, attributes[0].value).bind(5, from);
        journal.bind(6, target.name).bind(7, qint64(0)).bind(8, attributes[1].value).step();
        journal.done();
        // StudentKind becomes 1 here, which is what reset undoes.
        update.bind(1, target.id).bind(2, number).bind(3, s.id).step();
        update.done();
        commit.step();
        commit.done();
    }
}

} // namespace

int main(int argc, char** argv) {
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    data = openBenchData("bench-class-move", b.dml->dataDatabasePath());
    if (!data.isOpen())
        return 1;
    // The students of the first school's oldest classes, demoted into its first class of the youngest year.
    const QString school =
        db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE CodeKind=-1 ORDER BY UnitCode LIMIT 1").toString();
    // The target is the class under the school's code prefix with the latest OverDate, ties broken
    // by UnitCode.
    QSqlQuery q = db::run(data,
                          "SELECT ID, UnitCode_c, OverDate FROM XClassStru WHERE CodeKind=1 AND UnitCode LIKE :s "
                          "ORDER BY OverDate DESC, UnitCode LIMIT 1",
                          {{"s", school + "%"}});
    q.next();
    target = {q.value(0).toInt(), q.value(1).toString(), QDate::fromString(q.value(2).toString(), "yyyy-MM-dd")};
    // The snapshot of the moved students: the first kStudents by ID in the school's classes whose
    // OverDate, compared as yyyy-MM-dd text, lies before the target's. Reset restores from it.
    db::run(data,
            QString("CREATE TABLE BenchSaved AS SELECT S.ID, S.ClassID, S.StudentNo FROM XStudents S "
                    "JOIN XClassStru C ON C.ID=S.ClassID WHERE C.UnitCode LIKE :s AND C.OverDate<:o "
                    "ORDER BY S.ID LIMIT %1")
                .arg(kStudents),
            {{"s", school + "%"}, {"o", q.value(2)}});
    q = db::run(data, "SELECT S.ID, S.Name, S.StudentNo FROM XStudents S JOIN BenchSaved B ON B.ID=S.ID ORDER BY S.ID");
    while (q.next())
        students.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), QString()});
    // Drops the last query so no statement of it stays open on the connection during the runs.
    q = QSqlQuery();

    // The program and the bare statements in turns, each after an untimed reset, so both meet the same disk.
    benchmark::RegisterBenchmark("class_move",
                                 [](benchmark::State& state) {
                                     for (auto _ : state) {
                                         reset();
                                         const double ms = bench::elapsedMs(throughTheProgram);
                                         reset();
                                         // Only the program's time goes to Google Benchmark; the
                                         // bare time is kept solely in best[1].
                                         best[1] = std::min(best[1], bench::elapsedMs(byBareStatements));
                                         state.SetIterationTime(ms / 1000.0);
                                         best[0] = std::min(best[0], ms);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    bench::run(&argc, argv);

    std::printf("%d students demoted into %s\n", int(students.size()), qPrintable(target.name));
    if (best[0] < 1e300)
        bench::printLine("class_move_1000_students_new_numbers_vs_bare_statements", best[0], "ms", best[1]);
    // Releases this file's copy of the connection before it is closed by name.
    data = QSqlDatabase();
    db::closeDatabase("bench-class-move");
    return bench::status();
}
