// Printing a 3,000-row student list to PDF through the report generator and the list layout, against the
// query that fetches the same rows.

#include "bench/DistrictGenerator.h"
#include "bench/TimeCollector.h"
#include "common/report/LRepGrid.h"
#include "common/report/LReportG.h"
#include "platform/Database.h"

#include <QApplication>
#include <QPdfWriter>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

const char kConnection[] = "bench-report";
const char kQuery[] = "SELECT StudentNo, Name, Sex, BornDate, Folk, NativePlace, HomeAddress, Tel, InSchoolDate, "
                      "StudentKind FROM XStudents ORDER BY StudentNo LIMIT 3000";
const QStringList kFields{"StudentNo",   "Name",        "Sex", "BornDate",     "Folk",
                          "NativePlace", "HomeAddress", "Tel", "InSchoolDate", "StudentKind"};
const QStringList kCaptions{"学号", "姓名", "性别", "出生日期", "民族", "籍贯", "家庭住址", "电话", "入学日期", "类别"};

QString g_pdfPath;

// The query alone: every row fetched into a model.
void fetchRows(QSqlQueryModel& model) {
    model.setQuery(kQuery, QSqlDatabase::database(kConnection, false));
    while (model.canFetchMore())
        model.fetchMore();
}

void BM_Query(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQueryModel model;
        fetchRows(model);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// What a user's print command costs: the query, the generator's copy and column fit, the layout and the pages
// written to a PDF file.
void BM_PrintPdf(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        QSqlQueryModel model;
        fetchRows(model);
        TLRepGridF generator;
        generator.PrepareReport("报表管理器 -- 学生名册", 0, &model, kFields, kCaptions);
        TLReportGF layout(generator.reportSource());
        QPdfWriter pdf(g_pdfPath);
        pdf.setResolution(600);
        layout.Print(&pdf);
        state.PauseTiming();
        pages = layout.Prepare()->pageCount();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    DistrictSize size;
    size.schools = 2;
    size.students = 3200;
    const QString data = makeBenchInstall(dir.path(), size);
    db::openDatabase(kConnection, data);
    g_pdfPath = dir.path() + "/list.pdf";

    benchmark::RegisterBenchmark("BM_Query", BM_Query)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PrintPdf", BM_PrintPdf)->Unit(benchmark::kMillisecond);
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    if (collector.millis.count("BM_Query") && collector.millis.count("BM_PrintPdf"))
        printBenchLine("report_print_pdf_3000_rows", collector.millis["BM_PrintPdf"], "ms",
                       collector.millis["BM_Query"]);
    db::closeDatabase(kConnection);
    return 0;
}
