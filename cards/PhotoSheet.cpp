/*
 * Fills the photo sheet through card_workbook::runSequence. The sequence holds the progress and
 * error texts, the page height, the last column and 24 students per page. The header callback
 * writes the title into the top-left cell. The fill callback puts each student's photo, number and
 * name at the spot placeOf computes.
 */
#include "cards/PhotoSheet.h"

#include "platform/Spreadsheet.h"

namespace photo_sheet {

using card_workbook::Result;

// Worked examples: q = 17 gives page 0, group 2, row 7, column 2; q = 30 gives page 1, group 0,
// row 11, column 7. Photo rows are 1, 4 and 7 of each page, and column 0 is used only by the
// title.
Place placeOf(int q) {
    const int page = q / kPerPage;
    const int c = q % kPerPage;
    const int group = c / 8;
    return {page * kPageRows + 3 * group + 1, c % 8 + 1};
}

Result generate(const QSqlDatabase& data, const Job& job, const card_workbook::Progress& progress) {
    card_workbook::Sequence s;
    s.texts = {{},
               QStringLiteral("正在生成学生照片Excel文档……"),
               QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"),
               QStringLiteral("正在转入学生照片数据到Excel中……"),
               QStringLiteral("转入学生照片数据到Excel出错,请检查后重试！"),
               QStringLiteral("正在校对Excel中学生照片数据……"),
               QStringLiteral("校对Excel中学生照片数据出错,请检查后重试！"),
               QStringLiteral("【%1】个学生照片信息表成功生成！")};
    s.job = job;
    s.blockRows = kPageRows;
    s.lastColumn = kLastColumn;
    // A block here is a whole page of up to kPerPage students.
    s.studentsPerBlock = kPerPage;
    s.header = [&](spreadsheet::TemplateWorkbook& book) {
        book.setText(0, 0, job.titleText + QStringLiteral("学生照片表"));
    };
    s.fillStudent = [&](spreadsheet::TemplateWorkbook& book, int q, const card_workbook::Student& student,
                        const QVariantMap& row) {
        const Place place = placeOf(q);
        book.setText(place.row + 1, place.column, student.number);
        book.setText(place.row + 2, place.column, student.name);
        // A photo that cannot be placed throws StepFailure with the check message directly, where
        // the health cards return false from a step instead.
        if (!card_workbook::placePhoto(book, place.row, place.column, 1, 1, row.value("Photo").toByteArray()))
            throw card_workbook::StepFailure{QStringLiteral("校对Excel中学生照片数据出错,请检查后重试！")};
    };
    return card_workbook::runSequence(data, s, progress);
}

} // namespace photo_sheet
