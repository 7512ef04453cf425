// The student roster on a large district: the rows of one school and of the whole district reaching the grid (the
// first screen, then all rows) against the bare query of the same rows and against bare stepping through them, unsorted
// and sorted; the memory the loaded district takes; and a save of 1,000 edited rows against the same updates run as
// bare statements in one transaction.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "roll/LStuMang.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentGrid.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
std::map<std::string, double> bestMs; // fastest iteration of each benchmark

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void keepBest(const std::string& name, double ms) {
    auto it = bestMs.find(name);
    if (it == bestMs.end() || ms < it->second)
        bestMs[name] = ms;
}

QTreeWidgetItem* nodeWithCode(QTreeWidget* tree, const QString& code) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const ClassNodeInfoPtr info = nodeInfo(*it); info && info->UnitCode == code)
            return *it;
    return nullptr;
}

// Selects a node in the roster: the time until its first screen is painted, and until all its rows are in.
void openNode(TLStuMangF& roster, QTreeWidgetItem* node, QTreeWidgetItem* away, const std::string& name) {
    StudentGrid& grid = *roster.Students;
    roster.TreeView1->setCurrentItem(away);
    grid.finishLoading();
    const auto start = Clock::now();
    roster.TreeView1->setCurrentItem(node);
    keepBest(name + "_first", msSince(start));
    grid.finishLoading();
    keepBest(name + "_all", msSince(start));
    const auto paint = Clock::now();
    roster.DBGrid1->viewport()->repaint();
    keepBest("paint", msSince(paint));
}

void add(const char* name, std::function<void(benchmark::State&)> body) {
    benchmark::RegisterBenchmark(name, std::move(body))->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    chooseBenchPlatform();
    Application app(argc, argv);
    QTemporaryDir dir;
    const std::unique_ptr<rollkeep::TLDmlF> dml = openBenchDistrict(dir.path());
    if (!dml)
        return 1;
    const QSqlDatabase data = dml->ADOConnTeacher();

    TLStuMangF roster;
    roster.resize(1600, 1000);
    roster.show();
    QApplication::processEvents();
    // The first school with students, and a class of the last one to select in between (so that each selection
    // loads its rows anew), as the generator made them.
    const QList<BenchUnit> schools = benchSchools(data);
    const auto withStudents = [](const QList<BenchUnit>& units, bool last) {
        BenchUnit found;
        for (const BenchUnit& u : units)
            if (u.students > 0 && (found.code.isEmpty() || last))
                found = u;
        return found;
    };
    const BenchUnit firstSchool = withStudents(schools, false);
    const BenchUnit awayClass = withStudents(benchClasses(data, withStudents(schools, true).code), false);
    QTreeWidgetItem* district = roster.TreeView1->topLevelItem(0);
    QTreeWidgetItem* school = nodeWithCode(roster.TreeView1, firstSchool.code);
    QTreeWidgetItem* someClass = nodeWithCode(roster.TreeView1, awayClass.code);
    if (!district || !school || !someClass) {
        bench::fail("roster", "the generated district has no school or class with students in the roster's tree");
        return 1;
    }
    StudentGrid& grid = *roster.Students;
    // The rows and the select of each node, for the baselines.
    struct Load {
        QString sql;
        QVariantMap values;
        int rows = 0;
    };
    auto loadOf = [&](QTreeWidgetItem* node) {
        roster.TreeView1->setCurrentItem(node);
        grid.finishLoading();
        return Load{grid.commandText(), grid.commandValues(), grid.rows().rowCount()};
    };
    // The memory of the whole district in the roster is measured on its first load: later loads fill into the memory
    // of the rows an earlier one let go, which the roster keeps.
    const Load schoolLoad = loadOf(school);
    roster.TreeView1->setCurrentItem(someClass);
    grid.finishLoading();
    malloc_trim(0);
    const double rss0 = residentMb();
    const Load districtLoad = loadOf(district);
    QApplication::processEvents();
    malloc_trim(0);
    const double rss1 = residentMb();
    // The roster and its baselines read the same rows, and some.
    for (const auto& [name, load] :
         {std::pair{"roster_school", &schoolLoad}, std::pair{"roster_district", &districtLoad}}) {
        const int bare = bareQuery(data, load->sql, load->values), stepped = bareStep(data, load->sql, load->values);
        bench::check(load->rows > 0 && load->rows == bare && bare == stepped, name,
                     QString("the roster holds %1 rows, the bare query %2, bare stepping %3")
                         .arg(load->rows)
                         .arg(bare)
                         .arg(stepped));
    }

    // The same rows held as one QVariant per cell, against the district's memory in the roster.
    std::vector<QVariant> cells;
    {
        QSqlQuery q(data);
        q.setForwardOnly(true);
        q.prepare(districtLoad.sql);
        for (auto it = districtLoad.values.begin(); it != districtLoad.values.end(); ++it)
            q.bindValue(':' + it.key(), it.value());
        q.exec();
        const int columns = q.record().count();
        cells.reserve(size_t(districtLoad.rows) * size_t(columns));
        while (q.next())
            for (int c = 0; c < columns; ++c)
                cells.push_back(q.value(c));
    }
    malloc_trim(0);
    const double rss2 = residentMb();
    cells = {};

    for (auto [name, load] : {std::pair{"school", &schoolLoad}, std::pair{"district", &districtLoad}}) {
        const std::string n = name;
        add(("bare_" + n).c_str(), [n, load, &data](benchmark::State& state) {
            bestMs["bare_" + n] =
                fastestMs(state, [&] { benchmark::DoNotOptimize(bareQuery(data, load->sql, load->values)); });
        });
        add(("step_" + n).c_str(), [n, load, &data](benchmark::State& state) {
            bestMs["step_" + n] =
                fastestMs(state, [&] { benchmark::DoNotOptimize(bareStep(data, load->sql, load->values)); });
        });
        // The roster's rows come in its sort order: the same rows stepped through sorted by the statement.
        add(("sorted_step_" + n).c_str(), [n, load, &data, &grid](benchmark::State& state) {
            const QString sorted = load->sql + " Order by " + db::quoteName(grid.sortField());
            bestMs["sorted_step_" + n] =
                fastestMs(state, [&] { benchmark::DoNotOptimize(bareStep(data, sorted, load->values)); });
        });
        QTreeWidgetItem* node = n == "school" ? school : district;
        add(("roster_" + n).c_str(), [n, node, someClass, &roster](benchmark::State& state) {
            fastestMs(state, [&] { openNode(roster, node, someClass, "roster_" + n); });
        });
    }

    // A save of 1,000 edited rows of the district, against the same updates as bare statements.
    roster.TreeView1->setCurrentItem(district);
    grid.finishLoading();
    const int note = grid.rows().columnIndex("NoteText");
    const int idColumn = grid.rows().columnIndex("ID");
    int round = 0;
    // 1,000 rows spread over the district (every row of a district smaller than that).
    const int edited = qMin(1000, districtLoad.rows), stride = qMax(1, districtLoad.rows / qMax(1, edited));
    auto editRows = [&] {
        ++round;
        for (int r = 0; r < edited; ++r)
            grid.rows().setValue(r * stride, note, QString("备注%1-%2").arg(round).arg(r));
    };
    add("roster_save_1000", [&](benchmark::State& state) {
        bestMs["roster_save_1000"] = fastestMs(
            state,
            [&] {
                if (!SaveStudentRows(grid.rows(), data))
                    state.SkipWithError("the save failed");
            },
            editRows);
    });
    add("bare_save_1000", [&](benchmark::State& state) {
        QList<qlonglong> ids;
        for (int r = 0; r < edited; ++r)
            ids << grid.rows().value(r * stride, idColumn).toLongLong();
        bestMs["bare_save_1000"] = fastestMs(
            state,
            [&] {
                sqlite3* h = db::handle(data);
                sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(h, "UPDATE XStudents SET NoteText = ? WHERE ID = ?", -1, &st, nullptr);
                for (int r = 0; r < ids.size(); ++r) {
                    const QByteArray text = QString("备注%1-%2").arg(round).arg(r).toUtf8();
                    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(st, 2, ids[r]);
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
                sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            },
            [&] { ++round; });
    });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("school: %d students, district: %d students\n", schoolLoad.rows, districtLoad.rows);
    for (const char* n : {"school", "district"}) {
        const std::string name = n;
        const double bare = bestMs["bare_" + name];
        bench::printLine(QString("roster_%1_first_screen_vs_query").arg(n), bestMs["roster_" + name + "_first"], "ms",
                         bare);
        bench::printLine(QString("roster_%1_all_rows_vs_query").arg(n), bestMs["roster_" + name + "_all"], "ms", bare);
        bench::printLine(QString("roster_%1_all_rows_vs_sqlite_step").arg(n), bestMs["roster_" + name + "_all"], "ms",
                         bestMs["step_" + name]);
        bench::printLine(QString("roster_%1_all_rows_vs_sorted_sqlite_step").arg(n), bestMs["roster_" + name + "_all"],
                         "ms", bestMs["sorted_step_" + name]);
    }
    // For scale: painting one screen of the grid, which comes on top of the first screen's rows.
    bench::printLine("roster_screen_paint_vs_school_query", bestMs["paint"], "ms", bestMs["bare_school"]);
    // Memory is a figure only when both grew measurably (a small district may stay within pages already held).
    if (rss1 > rss0 && rss2 > rss1)
        bench::printLine("roster_district_memory_vs_qvariant_cells", rss1 - rss0, "MB", rss2 - rss1);
    else
        std::printf("roster_district_memory_vs_qvariant_cells: too small to measure\n");
    bench::printLine("roster_save_1000_rows_vs_statements", bestMs["roster_save_1000"], "ms", bestMs["bare_save_1000"]);
    return bench::status();
}
