// Loading the students of a large district into a DataSet and into a grid, against the bare query over the same
// rows; and the memory the loaded rows take.
#include "bench/DistrictGenerator.h"
#include "common/core/DictColumns.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <sqlite3.h>

namespace {

const char* kSql = "Select * from XStudents";
// The same rows widened to 30 columns.
const char* kSql30 = "Select *, Name AS Name2, Sex AS Sex2, BornDate AS BornDate2, HomeAddress AS HomeAddress2, "
                     "ClassID AS ClassID2 from XStudents";
QSqlDatabase data;
std::map<std::string, double> bestMs; // fastest iteration of each benchmark

// Runs one timed piece per iteration and keeps the fastest time.
template <typename Work> void timed(benchmark::State& state, const char* name, Work work) {
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        best = std::min(best, ms);
    }
    bestMs[name] = best;
}

// The baseline: the same select stepped through QSqlQuery, every value read.
int bareQuery(const char* sql = kSql) {
    QSqlQuery q(data);
    q.setForwardOnly(true);
    q.exec(sql);
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

// The floor: the raw SQLite statement stepped, every value read in its own storage class.
int bareStep(const char* sql = kSql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db::handle(data), sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                break;
            case SQLITE_NULL:
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// What the programs do when a grid opens: fill, model, dictionary columns, a shown view.
void openGrid(DataSet& set, std::unique_ptr<DataSetModel>& model, std::unique_ptr<QTableView>& view) {
    set.fillFromQuery(data, kSql);
    model = std::make_unique<DataSetModel>(&set);
    view = std::make_unique<QTableView>();
    view->resize(1200, 800);
    view->setModel(model.get());
    applyDictColumns(model.get(), view.get(), readDictColumns(data, "XStudents"));
    view->show();
    QApplication::processEvents();
}

int fill(const char* sql) {
    DataSet set;
    set.fillFromQuery(data, sql);
    return set.rowCount();
}

void grid() {
    DataSet set;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> view;
    openGrid(set, model, view);
}

// Registers a benchmark that times one call of work per iteration under the given result name.
void add(const char* name, std::function<void()> work) {
    benchmark::RegisterBenchmark(name, [name, work](benchmark::State& state) { timed(state, name, work); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

double rssMb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = makeBenchInstall(dir.path());
    QString error;
    data = db::openDatabase("bench-dataset", path, &error);
    if (!data.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int rows = bareQuery(); // also warms the page cache
    const int columns = db::columnNames(data, "XStudents").size();

    // Memory, measured first in a quiet process: the DataSet against the same rows held as one QVariant per
    // cell, then a shown grid over the DataSet.
    malloc_trim(0);
    const double rss0 = rssMb();
    DataSet set;
    set.fillFromQuery(data, kSql);
    malloc_trim(0);
    const double rss1 = rssMb();
    std::vector<QVariant> cells;
    {
        QSqlQuery q(data);
        q.setForwardOnly(true);
        q.exec(kSql);
        cells.reserve(size_t(rows) * size_t(columns));
        while (q.next())
            for (int c = 0; c < columns; ++c)
                cells.push_back(q.value(c));
    }
    malloc_trim(0);
    const double rss2 = rssMb();
    DataSet shown;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> view;
    openGrid(shown, model, view);
    malloc_trim(0);
    const double rss3 = rssMb();
    view.reset();
    model.reset();

    DataSet sorted;
    sorted.fillFromQuery(data, kSql);
    add("bare", [] { benchmark::DoNotOptimize(bareQuery()); });
    add("step", [] { benchmark::DoNotOptimize(bareStep()); });
    add("fill", [] { benchmark::DoNotOptimize(fill(kSql)); });
    add("bare30", [] { benchmark::DoNotOptimize(bareQuery(kSql30)); });
    add("step30", [] { benchmark::DoNotOptimize(bareStep(kSql30)); });
    add("fill30", [] { benchmark::DoNotOptimize(fill(kSql30)); });
    add("grid", grid);
    add("sort", [&sorted] {
        sorted.sortBy({});
        sorted.setIndexFieldNames("Name;StudentNo");
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%d students x %d columns\n", rows, columns);
    const double bare = bestMs["bare"];
    if (bestMs.count("fill"))
        printBenchLine("dataset_fill_vs_query", bestMs["fill"], "ms", bare);
    if (bestMs.count("fill") && bestMs.count("step"))
        printBenchLine("dataset_fill_vs_sqlite_step", bestMs["fill"], "ms", bestMs["step"]);
    if (bestMs.count("fill30") && bestMs.count("bare30"))
        printBenchLine("dataset_fill_30_columns_vs_query", bestMs["fill30"], "ms", bestMs["bare30"]);
    if (bestMs.count("fill30") && bestMs.count("step30"))
        printBenchLine("dataset_fill_30_columns_vs_sqlite_step", bestMs["fill30"], "ms", bestMs["step30"]);
    if (bestMs.count("grid"))
        printBenchLine("grid_open_vs_query", bestMs["grid"], "ms", bare);
    if (bestMs.count("sort"))
        printBenchLine("dataset_sort_name_vs_query", bestMs["sort"], "ms", bare);
    printBenchLine("dataset_memory_vs_qvariant_cells", rss1 - rss0, "MB", rss2 - rss1);
    printBenchLine("grid_memory_vs_qvariant_cells", rss3 - rss2, "MB", rss2 - rss1);
    data = QSqlDatabase();
    db::closeDatabase("bench-dataset");
    return 0;
}
