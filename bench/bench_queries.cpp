// The movement query on a large district with its movements: the journal rows of one school and of the whole
// district reaching the grid (all rows in, sorted by student number) against the bare query of the same rows.
#include "bench/Baselines.h"
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/core/ClassTree.h"
#include "movements/DSurprize.h"
#include "movements/RecordQuery.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

int main(int argc, char** argv) {
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();

    TDSurprizeF query;
    query.resize(1600, 1000);
    query.show();
    QApplication::processEvents();
    StudentGrid& grid = *query.Frame->Students;
    QTreeWidget* tree = grid.tree();
    QTreeWidgetItem* district = tree->topLevelItem(0);
    QTreeWidgetItem* school = district ? district->child(0) : nullptr;
    if (!school) {
        bench::fail("movement_query", "the generated district has no school");
        return 1;
    }
    struct Load {
        QString sql;
        QVariantMap values;
        int rows = 0;
    };
    auto loadOf = [&](QTreeWidgetItem* node) {
        tree->setCurrentItem(node);
        grid.finishLoading();
        return Load{grid.commandText() + " Order by StudentNo", grid.commandValues(), grid.rows().rowCount()};
    };
    const Load schoolLoad = loadOf(school);
    const Load districtLoad = loadOf(district);
    // The grid holds the rows its baseline reads, and some.
    for (const auto& [name, load] :
         {std::pair{"movement_query_school", &schoolLoad}, std::pair{"movement_query_district", &districtLoad}}) {
        const int bare = bareQuery(data, load->sql, load->values);
        bench::check(load->rows > 0 && load->rows == bare, name,
                     QString("the grid holds %1 rows, the bare query %2").arg(load->rows).arg(bare));
    }

    // Each query reloads the rows of its node: every row read, sorted and in the grid.
    for (auto [name, load, node] : {std::tuple{"school", &schoolLoad, school}, {"district", &districtLoad, district}}) {
        bench::addTimed((std::string("bare_") + name).c_str(),
                        [load, &data] { benchmark::DoNotOptimize(bareQuery(data, load->sql, load->values)); });
        bench::addTimed((std::string("query_") + name).c_str(), [node, tree, &grid] {
            if (tree->currentItem() != node)
                tree->setCurrentItem(node);
            else
                grid.reload();
            grid.finishLoading();
        });
    }
    bench::run(&argc, argv);

    std::printf("journal rows: school %d, district %d\n", schoolLoad.rows, districtLoad.rows);
    bench::printTimed("movement_query_school_vs_query", "query_school", "bare_school");
    bench::printTimed("movement_query_district_vs_query", "query_district", "bare_district");
    return bench::status();
}
