// Rollkeep's seven statistics over the large district, every school a unit, as the statistics centre runs them
// (counted on a worker thread over a connection of its own, the rows put into a result tab), against bare sqlite3
// statements computing the same numbers, and against those statements with the same texts shown in a bare grid. The
// statistic's counting alone (its rows built over an open connection, no thread, no tab) is also set against the same
// bare statements, so that each step is compared with its like.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "bench/TimeCollector.h"
#include "cards/LTotals.h"
#include "cards/TotalKinds.h"
#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <string_view>
#include <vector>

namespace {

QList<TotalUnit> g_units;
const QDate kReference(2026, 8, 31);
const QDate kFrom(2025, 1, 1), kTo(2025, 12, 31);
const QList<StudBaseField> kGroupFields{{"Sex", "性别"}, {"Folk", "民族"}};

// Sections of one year from 6 to 18, and the younger and the older in one section each.
QList<AgeColumn> ageSections() {
    QList<AgeColumn> sections{{"0到5岁", {0, 5}}};
    for (int n = 6; n <= 18; ++n)
        sections.append({QString("%1岁").arg(n), {n, n}});
    sections.append({"19到30岁", {19, 30}});
    return sections;
}

QList<int> allStates(sqlite3* db);

// ---- The baseline: statements prepared once and stepped through sqlite3 itself

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s_); }
    // Binds the range of the unit's codes as ?1 (its code) and ?2 (the code with its last character raised), and
    // further texts from ?3 on.
    Statement& unit(const TotalUnit& unit, const QList<QByteArray>& texts = {}) {
        sqlite3_reset(s_);
        const QByteArray low = unitCodeLow(unit.code).toString().toUtf8();
        const QByteArray high = unitCodeHigh(unit.code).toString().toUtf8();
        sqlite3_bind_text(s_, 1, low.constData(), int(low.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s_, 2, high.constData(), int(high.size()), SQLITE_TRANSIENT);
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(s_, 3 + i, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool step() { return sqlite3_step(s_) == SQLITE_ROW; }
    qint64 count() { return step() ? sqlite3_column_int64(s_, 0) : 0; }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

#define UNIT_ROWS " ClassID IN (SELECT ID FROM XClassStru WHERE UnitCode >= ?1 AND UnitCode < ?2)"

// Counts per category: the sum of every count cell (the totals included).
qint64 baselineCategories(sqlite3* db, const char* categories, const char* counts) {
    QStringList keys;
    {
        Statement c(db, categories);
        while (c.step()) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(c.get(), 0)));
            if (!keys.contains(key))
                keys << key;
        }
    }
    qint64 sum = 0;
    Statement q(db, counts);
    for (const TotalUnit& u : g_units) {
        q.unit(u);
        qint64 total = 0;
        while (q.step()) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)));
            if (keys.contains(key))
                total += sqlite3_column_int64(q.get(), 1);
        }
        sum += 2 * total;
    }
    return sum;
}

qint64 baselineState(sqlite3* db) {
    return baselineCategories(db,
                              "SELECT CodeValue FROM XCodeData WHERE CodeTypeName='学生状态' AND "
                              "CodeValue<>'#Keep Kind#' ORDER BY ID",
                              "SELECT CodeValue, count(ID) FROM VStateTotal WHERE" UNIT_ROWS " GROUP BY CodeValue");
}
qint64 baselineRewards(sqlite3* db) {
    return baselineCategories(db, "SELECT DISTINCT Kind FROM XHortation",
                              "SELECT Kind, count(ID) FROM XHortation WHERE" UNIT_ROWS " GROUP BY Kind");
}
qint64 baselinePunishments(sqlite3* db) {
    return baselineCategories(db, "SELECT DISTINCT Kind FROM XPunish",
                              "SELECT Kind, count(ID) FROM XPunish WHERE" UNIT_ROWS " GROUP BY Kind");
}

qint64 baselineRatios(sqlite3* db) {
    // The unit's students in one pass for their three counts.
    Statement s(db, "SELECT count(CASE WHEN StudentKind=0 THEN 1 END), count(CASE WHEN StudentKind=1 THEN 1 END), "
                    "count(CASE WHEN StudentKind NOT IN (2, 3) THEN 1 END) FROM XStudents WHERE" UNIT_ROWS);
    Statement b(db, "SELECT count(ID) FROM XUnconvty WHERE ChangeKind=1 AND" UNIT_ROWS);
    qint64 sum = 0;
    for (const TotalUnit& u : g_units) {
        s.unit(u).step();
        const qint64 na = sqlite3_column_int64(s.get(), 0), nc = sqlite3_column_int64(s.get(), 1),
                     nd = sqlite3_column_int64(s.get(), 2), nb = b.unit(u).count();
        sum += (na + nb) + na + (na + nb + nc) + nd;
    }
    return sum;
}

qint64 baselineBasicData(sqlite3* db) {
    Statement q(db, "SELECT Sex, Folk, count(ID) FROM XStudents WHERE" UNIT_ROWS " GROUP BY Sex, Folk");
    qint64 sum = 0;
    for (const TotalUnit& u : g_units) {
        q.unit(u);
        while (q.step())
            sum += sqlite3_column_int64(q.get(), 2);
    }
    return sum;
}

qint64 baselineMovements(sqlite3* db) {
    Statement a(db, "SELECT count(ID) FROM XStudents WHERE StudentKind=0 AND" UNIT_ROWS);
    Statement b(db, "SELECT count(ID) FROM XUnconvty WHERE ChangeKind=1 AND" UNIT_ROWS);
    Statement heads(db, "SELECT count(ID) FROM XStudents WHERE StudentKind IN (0,1) AND InSchoolDate<?4 AND" UNIT_ROWS);
    std::vector<std::unique_ptr<Statement>> movements;
    for (const MovementEntry& m : kMovements) {
        const QByteArray sql =
            QString("SELECT count(ID) FROM %1 WHERE %2%3>=?3 AND %3<?4 AND" UNIT_ROWS)
                .arg(m.table, *m.condition ? QString(m.condition) + " AND " : QString(), m.dateColumn)
                .toUtf8();
        movements.push_back(std::make_unique<Statement>(db, sql.constData()));
    }
    const QList<QByteArray> range{kFrom.toString("yyyy-MM-dd").toUtf8(),
                                  kTo.addDays(1).toString("yyyy-MM-dd").toUtf8()};
    qint64 sum = 0;
    for (const TotalUnit& u : g_units) {
        qint64 moved = 0;
        for (auto& m : movements)
            moved += m->unit(u, range).count();
        sum += a.unit(u).count() + b.unit(u).count() + heads.unit(u, range).count() + 2 * moved;
    }
    return sum;
}

qint64 baselineAges(sqlite3* db) {
    // The students of a unit by their birth month, each month's age in whole years (the month difference, flooring)
    // worked out once for the month.
    QString sql = "SELECT CAST(substr(BornDate,1,4) AS INT), CAST(substr(BornDate,6,2) AS INT), count(*) "
                  "FROM XStudents WHERE State IN (%1) AND" UNIT_ROWS " GROUP BY substr(BornDate,1,7)";
    QStringList ids;
    for (int id : allStates(db))
        ids << QString::number(id);
    const QByteArray text = sql.arg(ids.join(',')).toUtf8();
    Statement q(db, text.constData());
    const QList<AgeColumn> sections = ageSections();
    qint64 sum = 0;
    for (const TotalUnit& u : g_units) {
        q.unit(u);
        while (q.step()) {
            // A student without a birth date has no age and falls in no section.
            if (sqlite3_column_type(q.get(), 0) == SQLITE_NULL)
                continue;
            const qint64 months = (kReference.year() - sqlite3_column_int64(q.get(), 0)) * 12 +
                                  (kReference.month() - sqlite3_column_int64(q.get(), 1));
            const qint64 age = months >= 0 ? months / 12 : -((11 - months) / 12);
            const qint64 n = sqlite3_column_int64(q.get(), 2);
            for (const AgeColumn& s : sections)
                if (age >= s.section.Low && age <= s.section.High)
                    sum += n;
        }
    }
    return sum;
}

QList<int> allStates(sqlite3* db) {
    QList<int> ids;
    Statement q(db, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND CodeValue<>'#Keep Kind#' ORDER BY ID");
    while (q.step())
        ids << sqlite3_column_int(q.get(), 0);
    return ids;
}

// ---- The statistics as the centre runs them

struct Kind {
    const char* name;
    const char* caption;
    std::function<TotalTable(const QSqlDatabase&, Progress&)> build;
    std::function<qint64(sqlite3*)> baseline;
};

std::vector<Kind> kinds(const QList<int>& states) {
    const auto units = [] { return g_units; };
    return {
        {"basic_data", "学生基本情况统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildStudBaseTotal(d, units(), kGroupFields, p); },
         baselineBasicData},
        {"states", "学生学籍状态统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildCategoryTotal(d, kStateTotal, units(), p); },
         baselineState},
        {"age_sections", "学生年龄分段统计表",
         [units, states](const QSqlDatabase& d, Progress& p) {
             return buildAgeSectionTotal(d, units(), states, ageSections(), kReference, p);
         },
         baselineAges},
        {"movements", "学生异动情况统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildExceptDtlTotal(d, units(), kFrom, kTo, p); },
         baselineMovements},
        {"ratios", "学生异动比率统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildRatioTotal(d, units(), p); }, baselineRatios},
        {"rewards", "学生获奖情况统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildCategoryTotal(d, kHortationTotal, units(), p); },
         baselineRewards},
        {"punishments", "学生处罚情况统计表",
         [units](const QSqlDatabase& d, Progress& p) { return buildCategoryTotal(d, kPunishTotal, units(), p); },
         baselinePunishments},
    };
}

// ---- The bare form of showing a result: its texts in a minimal model, a grid on a new page of a tab widget, each
// column as wide as its title, the page made current

class BareCells : public QAbstractTableModel {
public:
    BareCells(const QStringList& titles, const QStringList& cells, QObject* parent)
        : QAbstractTableModel(parent), titles_(titles), cells_(cells) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || titles_.isEmpty() ? 0 : int(cells_.size() / titles_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(cells_[index.row() * titles_.size() + index.column()]) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return role == Qt::DisplayRole && orientation == Qt::Horizontal ? QVariant(titles_[section]) : QVariant();
    }

private:
    QStringList titles_, cells_;
};

// The titles and cell texts of the grid the centre shows, row by row.
struct ShownCells {
    QStringList titles, cells;
};

ShownCells shownCells(const QTableView& grid) {
    ShownCells shown;
    const QAbstractItemModel* model = grid.model();
    for (int c = 0; c < model->columnCount(); ++c)
        shown.titles << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            shown.cells << model->index(r, c).data().toString();
    return shown;
}

QWidget* showBare(QTabWidget& tabs, const QString& caption, const ShownCells& shown) {
    // The page is in the tab widget before its grid is made, so that the grid is styled once.
    auto* page = new QWidget;
    tabs.setCurrentIndex(tabs.addTab(page, caption));
    auto* grid = new QTableView(page);
    grid->setModel(new BareCells(shown.titles, shown.cells, grid));
    grid->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    const QFontMetrics titles(grid->horizontalHeader()->font());
    for (int c = 0; c < shown.titles.size(); ++c)
        grid->setColumnWidth(c, titles.horizontalAdvance(shown.titles[c]) + 16);
    return page;
}

// The sum of the cells that hold whole numbers, the units' names and grouped values left out.
qint64 countCells(const DataSet& set) {
    qint64 sum = 0;
    for (int r = 0; r < set.rowCount(); ++r)
        for (int c = 1; c < set.columnCount(); ++c) {
            bool whole = false;
            const qint64 n = set.text(r, c).toLongLong(&whole);
            if (whole)
                sum += n;
        }
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // Each figure is the fastest of five repetitions run interleaved with every other benchmark's, so that a moment of
    // load on the machine falls on one repetition of one benchmark rather than on a whole figure.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5", interleaved[] = "--benchmark_enable_random_interleaving=true";
    const auto setsRepetitions = [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_repetitions");
    };
    if (std::none_of(args.begin(), args.end(), setsRepetitions))
        args.insert(args.begin() + 1, {repetitions, interleaved});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    dialog_script::setScripted(true); // a failed statistic must not wait for a click

    QTemporaryDir dir;
    const QString dataPath = makeBenchInstall(dir.path());
    rollkeep::TLDmlF dml(dir.path());
    if (!dml.DataModuleCreate())
        return 1;
    {
        QSqlQuery q = db::run(dml.ADOConnTeacher(), "SELECT UnitCode, UnitCode_c FROM XClassStru WHERE CodeKind=-1 "
                                                    "ORDER BY UnitCode");
        while (q.next())
            g_units.append({q.value(0).toString(), q.value(1).toString()});
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(dataPath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    TLTotalsF centre;
    const WorkerConnection counting(dataPath);
    const std::vector<Kind> all = kinds(allStates(raw));
    std::deque<ShownCells> shown; // each statistic's, kept in place for its baseline
    QTabWidget bareTabs;

    for (const Kind& kind : all) {
        // Both compute the same numbers, or the comparison means nothing.
        const QString figure = QString("totals_%1").arg(kind.name);
        if (!centre.BuildTotal(kind.caption, kind.build)) {
            bench::fail(figure, "the statistic failed: " + dialog_script::lastText());
            return 1;
        }
        const qint64 ours = countCells(*centre.CurrentDataSet), bare = kind.baseline(raw);
        shown.push_back(shownCells(*centre.CurrentGrid));
        centre.ToolButton3Click();
        bench::check(ours > 0 && ours == bare, figure,
                     QString("the centre counts %1, the baseline %2").arg(ours).arg(bare));
        {
            Progress progress;
            DataSet rows;
            kind.build(counting.database(), progress).fillDataSet(rows);
            const qint64 counted = countCells(rows);
            bench::check(counted == bare, figure + "_counting",
                         QString("the counting alone counts %1, the baseline %2").arg(counted).arg(bare));
        }
        const auto inCentre = [&centre, &kind](benchmark::State& state) {
            for (auto _ : state) {
                benchmark::DoNotOptimize(centre.BuildTotal(kind.caption, kind.build));
                state.PauseTiming();
                centre.ToolButton3Click();
                state.ResumeTiming();
            }
        };
        // The counting runs on the centre's worker thread: the iterations are chosen by the time that passes, not by
        // this thread's processor time, so that each repetition lasts as long as the baselines'.
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name).c_str(), inCentre)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name + "_Baseline").c_str(),
                                     [raw, &kind](benchmark::State& state) {
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(kind.baseline(raw));
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name + "_Counting").c_str(),
                                     [&counting, &kind](benchmark::State& state) {
                                         Progress progress;
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(kind.build(counting.database(), progress));
                                     })
            ->Unit(benchmark::kMillisecond);
        // The same counting, then the same texts shown the bare way.
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name + "_BaselineShown").c_str(),
                                     [raw, &kind, &bareTabs, cells = &shown.back()](benchmark::State& state) {
                                         for (auto _ : state) {
                                             benchmark::DoNotOptimize(kind.baseline(raw));
                                             QWidget* page = showBare(bareTabs, kind.caption, *cells);
                                             state.PauseTiming();
                                             delete page;
                                             state.ResumeTiming();
                                         }
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    for (const Kind& kind : all) {
        const std::string name = std::string("BM_") + kind.name;
        bench::printLine(QString("totals_%1_%2_schools").arg(kind.name).arg(g_units.size()), collector.millis[name],
                         "ms", collector.millis[name + "_Baseline"]);
        // For scale: the tab against the same counting with its texts shown in a bare grid.
        bench::printLine(QString("totals_%1_vs_bare_count_and_grid_%2_schools").arg(kind.name).arg(g_units.size()),
                         collector.millis[name], "ms", collector.millis[name + "_BaselineShown"]);
        bench::printLine(QString("totals_%1_counting_vs_bare_count_%2_schools").arg(kind.name).arg(g_units.size()),
                         collector.millis[name + "_Counting"], "ms", collector.millis[name + "_Baseline"]);
    }
    sqlite3_close(raw);
    return bench::status();
}
