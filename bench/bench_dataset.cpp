// Loading the students of a large district into a DataSet and into a grid, against the bare query over the same
// rows; and the memory the loaded rows take.
#include "bench/Baselines.h"
#include "bench/DistrictGenerator.h"
#include "common/core/DictColumns.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>

namespace {

const char* kSql = "Select * from XStudents";
// The same rows widened to 30 columns.
const char* kSql30 = "Select *, Name AS Name2, Sex AS Sex2, BornDate AS BornDate2, HomeAddress AS HomeAddress2, "
                     "ClassID AS ClassID2 from XStudents";
QSqlDatabase data;
std::map<std::string, double> bestMs; // fastest iteration of each benchmark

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
    benchmark::RegisterBenchmark(name, [name, work](benchmark::State& state) { bestMs[name] = fastestMs(state, work); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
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
    const int rows = bareQuery(data, kSql); // also warms the page cache
    const int columns = db::columnNames(data, "XStudents").size();

    // Memory, measured first in a quiet process: the DataSet against the same rows held as one QVariant per
    // cell, then a shown grid over the DataSet.
    malloc_trim(0);
    const double rss0 = residentMb();
    DataSet set;
    set.fillFromQuery(data, kSql);
    malloc_trim(0);
    const double rss1 = residentMb();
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
    const double rss2 = residentMb();
    DataSet shown;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> view;
    openGrid(shown, model, view);
    malloc_trim(0);
    const double rss3 = residentMb();
    view.reset();
    model.reset();

    DataSet sorted;
    sorted.fillFromQuery(data, kSql);
    add("bare", [] { benchmark::DoNotOptimize(bareQuery(data, kSql)); });
    add("step", [] { benchmark::DoNotOptimize(bareStep(data, kSql)); });
    add("fill", [] { benchmark::DoNotOptimize(fill(kSql)); });
    add("bare30", [] { benchmark::DoNotOptimize(bareQuery(data, kSql30)); });
    add("step30", [] { benchmark::DoNotOptimize(bareStep(data, kSql30)); });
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
