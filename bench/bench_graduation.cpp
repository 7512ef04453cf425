// Graduation of the classes of a large district whose graduation date has come (a third of its students), through
// the graduation window, against the same copy, delete and update by bare SQLite statements in one transaction
// per class.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/ClassGraduation.h"
#include "roll/LClsOver.h"
#include "rollkeep/base/LDml.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

QSqlDatabase data;
QString columnList; // every column of XStudents, quoted
const QDate kToday(2027, 7, 1);

int scalarInt(const QString& sql) {
    return db::scalar(data, sql).toInt();
}

// The district as it was before any graduation.
void ungraduate() {
    db::Transaction transaction(data);
    db::run(data, "INSERT INTO XStudents (" + columnList + ") SELECT " + columnList +
                      " FROM XOverStudents WHERE ID NOT IN (SELECT ID FROM XStudents)");
    db::run(data, "DELETE FROM XOverStudents");
    db::run(data, "UPDATE XClassStru SET CodeKind=1 WHERE CodeKind=2");
    transaction.commit();
}

void click(QWidget* window, const char* name) {
    if (auto* button = window->findChild<QAbstractButton*>(name))
        button->click();
}

// What the user does: every class on offer to the right, confirmed.
void graduateThroughTheWindow() {
    TLClsOverF window;
    click(&window, "SpeedButton2");
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&window, "Button2");
}

struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* h, const QString& sql) { sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    void run() {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
};

void graduateByBareStatements() {
    sqlite3* h = db::handle(data);
    Statement due(h, "SELECT ID FROM XClassStru WHERE CodeKind=1 AND date(OverDate)<=? ORDER BY ID");
    Statement begin(h, "BEGIN IMMEDIATE"), commit(h, "COMMIT");
    Statement copy(h, "INSERT OR REPLACE INTO XOverStudents (" + columnList + ",OverDate) SELECT " + columnList +
                          ",? FROM XStudents WHERE ClassID=?");
    Statement remove(h, "DELETE FROM XStudents WHERE ClassID=? AND coalesce(StudentKind,0)<>2");
    Statement update(h, "UPDATE XClassStru SET CodeKind=2 WHERE ID=?");
    const QByteArray today = kToday.toString("yyyy-MM-dd").toUtf8();
    sqlite3_bind_text(due.st, 1, today.constData(), -1, SQLITE_TRANSIENT);
    QList<int> classes;
    while (sqlite3_step(due.st) == SQLITE_ROW)
        classes << sqlite3_column_int(due.st, 0);
    sqlite3_reset(due.st);
    for (int id : classes) {
        begin.run();
        sqlite3_bind_text(copy.st, 1, today.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(copy.st, 2, id);
        copy.run();
        sqlite3_bind_int(remove.st, 1, id);
        remove.run();
        sqlite3_bind_int(update.st, 1, id);
        update.run();
        commit.run();
    }
}

} // namespace

int main(int argc, char** argv) {
    appclock::setFixed(QDateTime(kToday, QTime(9, 0)));
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    data = b.dml->ADOConnTeacher();
    QStringList columns;
    for (const QString& name : db::columnNames(data, "XStudents"))
        columns << db::quoteName(name);
    columnList = columns.join(',');

    const int students = scalarInt("SELECT count(*) FROM XStudents");
    const int due = classesDueToGraduate(data, kToday).size();

    // Both graduate the same students, or the comparison means nothing.
    graduateThroughTheWindow();
    const int oursGraduated = scalarInt("SELECT count(*) FROM XOverStudents");
    ungraduate();
    graduateByBareStatements();
    const int bareGraduated = scalarInt("SELECT count(*) FROM XOverStudents");
    ungraduate();
    std::printf("%d students, %d classes due, %d graduated (bare: %d)\n", students, due, oursGraduated, bareGraduated);
    if (oursGraduated != bareGraduated || oursGraduated == 0) {
        std::fprintf(stderr, "the two runs differ: %s\n", dialog_script::lastText().toUtf8().constData());
        return 1;
    }

    // Each run starts from the district before graduation; putting it back is not timed.
    double oursMs = 0, bareMs = 0;
    const auto add = [](const char* name, double* best, void (*work)()) {
        benchmark::RegisterBenchmark(
            name, [best, work](benchmark::State& state) { *best = fastestMs(state, work, ungraduate); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    };
    add("graduation_window", &oursMs, graduateThroughTheWindow);
    add("graduation_bare", &bareMs, graduateByBareStatements);
    bench::run(&argc, argv);
    ungraduate();
    bench::printLine(QString("graduation_%1_students").arg(bareGraduated), oursMs, "ms", bareMs);
    data = QSqlDatabase(); // the data module closes its connection
    return bench::status();
}
