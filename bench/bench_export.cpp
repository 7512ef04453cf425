// Grid export of a large roster: 60,000 students of 15 columns from an open grid into a workbook, against bare
// libxlsxwriter writing the same cells with the same options.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/report/DDataToExcel.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQueryModel>
#include <QTableView>
#include <cstdio>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

const char* kRosterQuery =
    "SELECT ID, StudentNo, Name, Sex, BornDate, Folk, NativePlace, PoliticsInfo, HouseholderName, "
    "HomeAddress, Tel, InSchoolDate, ClassID, StudentKind, State FROM XStudents ORDER BY ID";
constexpr int kStudents = 60000;

// The cells of the open grid as the workbook gets them: the header row, then every row, as UTF-8.
struct Cells {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> texts;
    const std::string& at(int row, int column) const { return texts[size_t(row) * size_t(columns) + size_t(column)]; }
};

Cells cellsOf(const QAbstractItemModel& model) {
    Cells cells;
    cells.columns = model.columnCount();
    cells.rows = model.rowCount() + 1;
    cells.texts.reserve(size_t(cells.rows) * size_t(cells.columns));
    for (int c = 0; c < cells.columns; ++c)
        cells.texts.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < cells.columns; ++c)
            cells.texts.push_back(model.index(r, c).data().toString().toStdString());
    return cells;
}

// The baseline: libxlsxwriter alone, rows written in order into a text-formatted sheet, as the export does.
bool writeBare(const Cells& cells, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "DBGrid1");
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    worksheet_set_column(sheet, 0, 255, 8.43, text);
    for (int r = 0; r < cells.rows; ++r)
        for (int c = 0; c < cells.columns; ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells.at(r, c).c_str(), text);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The workbook holds exactly the cells, as texts.
bool sameCells(const QString& path, const Cells& cells) {
    QVector<spreadsheet::SheetCells> sheets;
    if (!spreadsheet::readWorkbook(path, &sheets) || sheets.size() != 1 || sheets[0].rowCount() != cells.rows ||
        sheets[0].columnCount() != cells.columns)
        return false;
    for (int r = 0; r < cells.rows; ++r)
        for (int c = 0; c < cells.columns; ++c)
            if (sheets[0].text(r, c).toStdString() != cells.at(r, c))
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    spreadsheet_program::setRecording(true);
    RollkeepBench b(argc, argv, {20, kStudents});
    if (!b.dml)
        return 1;

    // The roster grid as the roster window shows it: every row of the query fetched.
    QSqlQueryModel model;
    model.setQuery(kRosterQuery, b.dml->ADOConnTeacher());
    while (model.canFetchMore())
        model.fetchMore();
    QTableView grid;
    grid.setObjectName("DBGrid1");
    grid.setModel(&model);
    // The generator fills whole classes, so the district holds about kStudents students: the grid must hold them
    // all.
    const int students = db::scalar(b.dml->ADOConnTeacher(), "SELECT count(*) FROM XStudents").toInt();
    if (!bench::check(students > 0 && model.rowCount() == students, "grid_export",
                      QString("the grid holds %1 rows of %2 students").arg(model.rowCount()).arg(students)))
        return 1;
    const Cells cells = cellsOf(model);
    const QString path = b.dml->TempDir + "export.xlsx";
    const QString barePath = b.dml->TempDir + "bare.xlsx";

    bench::addTimed(
        "export",
        [&] {
            // The window's own pace of handing out events during the export.
            QElapsedTimer sinceEvents;
            sinceEvents.start();
            auto progress = [&](int) {
                if (sinceEvents.elapsed() >= 40) {
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    sinceEvents.restart();
                }
            };
            QString error;
            if (!writeGridsToWorkbook({&grid}, path, progress, &error))
                std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        },
        5);
    bench::addTimed(
        "libxlsxwriter",
        [&] {
            if (!writeBare(cells, QFile::encodeName(barePath).toStdString()))
                std::fprintf(stderr, "libxlsxwriter failed\n");
        },
        5);
    bench::run(&argc, argv);
    if (QFile::exists(path) && !sameCells(path, cells)) {
        std::fprintf(stderr, "the exported workbook does not hold the grid's cells\n");
        return 1;
    }

    bench::printTimed(QString("grid_export_%1x%2").arg(students).arg(cells.columns), "export", "libxlsxwriter");
    return bench::status();
}
