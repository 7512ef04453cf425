/*
 * Builds the health-card workbook by filling a card_workbook::Sequence and handing it to
 * runSequence. The sequence holds the progress and error texts, the block height and last column,
 * a header callback and a per-student fill callback. The header callback also looks up the class's
 * start year. The fill callback reads that year to place each health record in its term row;
 * startYear stays 0 until the header has set it. Each student block gets name and number, then
 * photo and personal cells, then one measurement row per record and the notes, one per school
 * year.
 */
#include "cards/HealthCards.h"

#include "cards/CardWorkbook.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>

namespace health_cards {

using card_workbook::step;

namespace {

// The measurement columns and the card columns they go to.
struct Measurement {
    const char* field;
    int column;
};
// Columns are zero-based, as in the header's setText calls, where column 1 is B; so 2 is column C
// and 11 is column L.
constexpr Measurement kMeasurements[] = {{"SG_Stature", 2},     {"SL_Eye_Left", 3},      {"SL_Eye_Right", 4},
                                         {"TZ_Avoirdupois", 5}, {"XW_Circumference", 7}, {"FHL_Vital_capacity", 9},
                                         {"LC_Age_Tooth", 11}};

// The personal cells of a block: (row, column) from the block's top, and the student column.
struct PersonalCell {
    int row;
    int column;
    const char* field;
};
// Rows count from the block's top and are zero-based. For example, Sex {4, 4} in block p lands at
// row 27p+4, column 4.
constexpr PersonalCell kPersonal[] = {{2, 6, "InSchoolDate"}, {4, 4, "Sex"},         {4, 6, "Folk"},
                                      {4, 9, "BornDate"},     {5, 4, "NativePlace"}, {5, 7, "HomeAddress"}};

constexpr int kMeasurementRow = 14; // row 15: first term of school year 1
constexpr int kNoteRow = 6;         // B7
constexpr int kSchoolYears = 3;

} // namespace

Result generate(const QSqlDatabase& data, const Job& job, const Progress& progress) {
    using card_workbook::cellText;
    int startYear = 0;
    card_workbook::Sequence s;
    s.texts = {QStringLiteral("健康卡模板文件[") + job.templatePath + QStringLiteral("]不存在，请与管理员联系！"),
               QStringLiteral("正在生成学生健康卡Excel文档……"),
               QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"),
               QStringLiteral("正在转入学生健康卡数据到Excel中……"),
               QStringLiteral("转入学生健康卡数据到Excel出错,请检查后重试！"),
               QStringLiteral("正在校对Excel中学生健康卡数据……"),
               QStringLiteral("校对Excel中学生健康卡数据出错,请检查后重试！"),
               QStringLiteral("【%1】个学生健康卡成功生成！")};
    s.job = job;
    s.blockRows = kBlockRows;
    s.lastColumn = kLastColumn;
    s.header = [&](spreadsheet::TemplateWorkbook& book) {
        startYear = card_workbook::classStartYear(data, job.classId);
        book.setText(2, 1, job.titleText);
        book.setText(2, 10, job.classCaption);
    };
    card_workbook::RecordQuery records(data, QStringLiteral("SELECT * FROM XHealth WHERE StudentID = :id ORDER BY ID"));
    // p is the block index. For example, p = 2 gives top 54, so the name goes to row 58 and the
    // number to row 59.
    s.fillStudent = [&](spreadsheet::TemplateWorkbook& book, int p, const Student& student, const QVariantMap& row) {
        const int top = kBlockRows * p;
        book.setText(top + 4, 1, student.name);
        book.setText(top + 5, 1, student.number);
        // An empty row leaves the rest of the block as the template has it, with only the name and
        // number written.
        if (row.isEmpty())
            return;
        // Each step carries its own failure message; a photo that cannot be placed makes the step
        // return false and so fail with this text.
        step(QStringLiteral("校对学生健康数据时出错,请检查后重试！"), [&] {
            if (!card_workbook::placePhoto(book, top + 4, 11, 8, 1, row.value("Photo").toByteArray()))
                return false;
            for (const PersonalCell& cell : kPersonal)
                book.setText(top + cell.row, cell.column, cellText(row.value(cell.field)));
            return true;
        });
        step(QStringLiteral("校对学生健康信息时出错,请检查后重试！"), [&] {
            QMap<int, QString> notes;
            // The query is prepared once, outside the callback, and rerun for each student with
            // that student's record ID.
            card_workbook::RecordQuery& q = records;
            q.run(row.value("ID"));
            while (q.next()) {
                const QString academicYear = cellText(q.value("AcademicYear"));
                const QString term = cellText(q.value("Term"));
                // recordSlot maps the academic year and term onto a row offset within kSchoolYears
                // years from startYear. A record outside that span yields no slot and is skipped.
                const auto at = card_workbook::recordSlot(academicYear, term, startYear, kSchoolYears);
                if (!at)
                    continue;
                for (const Measurement& m : kMeasurements)
                    book.setText(top + kMeasurementRow + at->slot, m.column, cellText(q.value(m.field)));
                const QString note = cellText(q.value("H_Note"));
                // Notes are keyed by school year, so a later note for the same year replaces the
                // earlier one. QMap iterates in ascending year, which writes the notes from row 7
                // of the block down in year order, without gaps for years that have no note.
                if (!note.isEmpty())
                    notes[at->schoolYear] = academicYear + term + note;
            }
            int line = 0;
            for (const QString& note : std::as_const(notes))
                book.setText(top + kNoteRow + line++, 1, note);
            return true;
        });
    };
    return card_workbook::runSequence(data, s, progress);
}

} // namespace health_cards
