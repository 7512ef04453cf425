// Grid export of a large roster: 60,000 students of 15 columns into a workbook, against the query alone.
#include "bench/DistrictGenerator.h"
#include "common/report/DDataToExcel.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char* kRosterQuery =
    "SELECT ID, StudentNo, Name, Sex, BornDate, Folk, NativePlace, PoliticsInfo, HouseholderName, "
    "HomeAddress, Tel, InSchoolDate, ClassID, StudentKind, State FROM XStudents ORDER BY ID";
constexpr int kStudents = 60000;

rollkeep::TLDmlF* g_dml = nullptr;

struct Timing {
    double totalMs = 0;
    int runs = 0;
    double longestPauseMs = 0; // longest time the export went without handing the window its events
    double mean() const { return runs ? totalMs / runs : 0; }
};
Timing g_query, g_export;

// The roster grid as the roster window fills it: every row of the query fetched.
void openRoster(QSqlQueryModel& model, QTableView& grid) {
    model.setQuery(kRosterQuery, g_dml->ADOConnTeacher());
    while (model.canFetchMore())
        model.fetchMore();
    grid.setObjectName("DBGrid1");
    grid.setModel(&model);
}

template <class Work> void measure(Timing& timing, Work work) {
    QElapsedTimer t;
    t.start();
    work();
    timing.totalMs += t.nsecsElapsed() / 1e6;
    ++timing.runs;
}

void BM_RosterQuery(benchmark::State& state) {
    for (auto _ : state) {
        measure(g_query, [&] {
            QSqlQueryModel model;
            QTableView grid;
            openRoster(model, grid);
            if (model.rowCount() != kStudents)
                state.SkipWithError("the roster is not complete");
        });
    }
}

void BM_RosterExport(benchmark::State& state) {
    const QString path = g_dml->TempDir + "bench.xlsx";
    for (auto _ : state) {
        measure(g_export, [&] {
            QSqlQueryModel model;
            QTableView grid;
            openRoster(model, grid);
            // Progress is told from the UI thread's event loop between the slices it reads: the longest time
            // between two calls is the longest the window went without its events.
            QElapsedTimer sinceEvents;
            sinceEvents.start();
            auto progress = [&](int) {
                g_export.longestPauseMs = qMax(g_export.longestPauseMs, sinceEvents.nsecsElapsed() / 1e6);
                sinceEvents.restart();
            };
            QString error;
            if (!writeGridsToWorkbook({&grid}, path, progress, &error))
                state.SkipWithError(error.toUtf8().constData());
            g_export.longestPauseMs = qMax(g_export.longestPauseMs, sinceEvents.nsecsElapsed() / 1e6);
        });
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_RosterQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RosterExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialog_script::setScripted(true);
    spreadsheet_program::setRecording(true);

    QTemporaryDir dir;
    makeBenchInstall(dir.path(), {20, kStudents});
    rollkeep::TLDmlF dml(dir.path());
    if (!dml.DataModuleCreate())
        return 1;
    g_dml = &dml;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printBenchLine("grid export 60000x15", g_export.mean(), "ms", g_query.mean());
    printBenchLine("grid export longest pause without events", g_export.longestPauseMs, "ms", g_query.mean());
    return 0;
}
