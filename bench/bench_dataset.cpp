// Loading the students of a large district into a DataSet and into a grid, and sorting them, against bare SQLite
// stepping over the same rows and a bare collated sort; and the memory the loaded rows take, against the bytes
// of the values themselves.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/DictColumns.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <sqlite3.h>
#include <vector>

namespace {

const char* kSql = "Select * from XStudents";
// The same rows widened to 30 columns.
const char* kSql30 = "Select *, Name AS Name2, Sex AS Sex2, BornDate AS BornDate2, HomeAddress AS HomeAddress2, "
                     "ClassID AS ClassID2 from XStudents";
QSqlDatabase data;

// Steps a statement over every row; read(st, column, storage class) is called for every value.
template <typename Read> int step(const char* sql, Read read) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db::handle(data), sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            read(st, c, sqlite3_column_type(st, c));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The bytes of the values themselves: texts and blobs as stored, 8 for a number.
double valueMb(const char* sql) {
    size_t bytes = 0;
    step(sql, [&bytes](sqlite3_stmt* st, int c, int storage) {
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            bytes += 8;
        else if (storage != SQLITE_NULL)
            bytes += size_t(sqlite3_column_bytes(st, c));
    });
    return bytes / (1024.0 * 1024.0);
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

// The baseline of the sort: the same two texts per row in plain vectors, ordered by Chinese collation keys.
struct NameRows {
    std::vector<QString> names;
    std::vector<QString> numbers;
};

NameRows nameRows() {
    NameRows rows;
    step("Select Name, StudentNo from XStudents", [&rows](sqlite3_stmt* st, int c, int) {
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        (c == 0 ? rows.names : rows.numbers).push_back(text);
    });
    return rows;
}

std::vector<int> collatedOrder(const NameRows& rows) {
    const QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    const size_t n = rows.names.size();
    std::vector<QCollatorSortKey> names, numbers;
    names.reserve(n);
    numbers.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        names.push_back(collator.sortKey(rows.names[i]));
        numbers.push_back(collator.sortKey(rows.numbers[i]));
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int byName = names[size_t(a)].compare(names[size_t(b)]);
        return byName != 0 ? byName < 0 : numbers[size_t(a)].compare(numbers[size_t(b)]) < 0;
    });
    return order;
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
    chooseBenchPlatform();
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString path = makeBenchInstall(dir.path());
    data = openBenchData("bench-dataset", path);
    if (!data.isOpen())
        return 1;
    const int rows = bareStep(data, kSql); // also warms the page cache
    const int columns = int(db::columnNames(data, "XStudents").size());
    const double values = valueMb(kSql);

    // Memory, measured first in a quiet process: the DataSet's rows, then a shown grid over a DataSet. A grid
    // shown before over a few rows has loaded what any first window loads (style, fonts).
    {
        DataSet few;
        few.fillFromQuery(data, "Select * from XStudents LIMIT 100");
        auto model = std::make_unique<DataSetModel>(&few);
        QTableView view;
        view.resize(1200, 800);
        view.setModel(model.get());
        view.show();
        QApplication::processEvents();
    }
    malloc_trim(0);
    const double rss0 = rssMb();
    DataSet set;
    set.fillFromQuery(data, kSql);
    malloc_trim(0);
    const double rss1 = rssMb();
    DataSet shown;
    std::unique_ptr<DataSetModel> model;
    std::unique_ptr<QTableView> view;
    openGrid(shown, model, view);
    malloc_trim(0);
    const double rss2 = rssMb();
    view.reset();
    model.reset();

    DataSet sorted;
    sorted.fillFromQuery(data, kSql);
    const NameRows names = nameRows();
    bench::addTimed("step", [] { benchmark::DoNotOptimize(bareStep(data, kSql)); });
    bench::addTimed("fill", [] { benchmark::DoNotOptimize(fill(kSql)); });
    bench::addTimed("step30", [] { benchmark::DoNotOptimize(bareStep(data, kSql30)); });
    bench::addTimed("fill30", [] { benchmark::DoNotOptimize(fill(kSql30)); });
    bench::addTimed("grid", grid);
    bench::addTimed("sort", [&sorted] {
        sorted.sortBy({});
        sorted.setIndexFieldNames("Name;StudentNo");
    });
    bench::addTimed("collate", [&names] { benchmark::DoNotOptimize(collatedOrder(names)); });
    bench::run(&argc, argv);

    std::printf("%d students x %d columns, %.1f MB of values\n", rows, columns, values);
    bench::printTimed("dataset_fill", "fill", "step");
    bench::printTimed("dataset_fill_30_columns", "fill30", "step30");
    bench::printTimed("grid_open", "grid", "step");
    bench::printTimed("dataset_sort_name", "sort", "collate");
    // Memory is a figure only when it grew measurably (a small district may stay within pages already held).
    for (const auto& [name, grown] : {std::pair{"dataset_memory", rss1 - rss0}, std::pair{"grid_memory", rss2 - rss1}})
        if (grown > 0)
            bench::printLine(name, grown, "MB", values);
        else
            std::printf("%s: too small to measure\n", name);
    data = QSqlDatabase();
    db::closeDatabase("bench-dataset");
    return bench::status();
}
