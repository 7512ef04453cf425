#include "cards/PhotoSheet.h"

#include "platform/Spreadsheet.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace photo_sheet {

using card_workbook::Result;
using card_workbook::step;
using card_workbook::StepFailure;

Place placeOf(int q) {
    const int page = q / kPerPage;
    const int c = q % kPerPage;
    const int group = c / 8;
    return {page * kPageRows + 3 * group + 1, c % 8 + 1};
}

Result generate(const QSqlDatabase& data, const Job& job, const card_workbook::Progress& progress) {
    const QString noWorkbook = QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！");
    // A missing template is reported before anything is made.
    if (!QFileInfo(job.templatePath).isFile())
        return {false, noWorkbook};
    const int n = int(job.students.size());
    spreadsheet::TemplateWorkbook book;
    try {
        progress(QStringLiteral("正在生成学生照片Excel文档……"), n, n);
        step(noWorkbook, [&] {
            if (!book.open(job.templatePath))
                return false;
            book.setText(0, 0, job.titleText + QStringLiteral("学生照片表"));
            return true;
        });

        progress(QStringLiteral("正在转入学生照片数据到Excel中……"), 0, n);
        step(QStringLiteral("转入学生照片数据到Excel出错,请检查后重试！"), [&] {
            const int pages = n > 0 ? (n - 1) / kPerPage + 1 : 1;
            book.repeatRows(kPageRows, kLastColumn, pages - 1);
            return book.error().isEmpty();
        });

        progress(QStringLiteral("正在校对Excel中学生照片数据……"), 0, n);
        for (int q = 0; q < n; ++q) {
            step(QStringLiteral("校对Excel中学生照片数据出错,请检查后重试！"), [&] {
                const auto& student = job.students[q];
                const Place place = placeOf(q);
                book.setText(place.row + 1, place.column, student.number);
                book.setText(place.row + 2, place.column, student.name);
                QSqlQuery found =
                    db::run(data,
                            QStringLiteral("SELECT Photo FROM XStudents WHERE ClassID = :class AND "
                                           "StudentNo = :no COLLATE BINARY ORDER BY ID"),
                            {{QStringLiteral("class"), job.classId}, {QStringLiteral("no"), student.number}});
                return !found.next() ||
                       card_workbook::placePhoto(book, place.row, place.column, 1, 1, found.value(0).toByteArray());
            });
            progress(QStringLiteral("正在校对Excel中学生照片数据……"), q + 1, n);
        }
        step(QStringLiteral("转入学生照片数据到Excel出错,请检查后重试！"), [&] { return book.save(job.target); });
    } catch (const StepFailure& failure) {
        return {false, failure.message};
    }
    return {true, QStringLiteral("【%1】个学生照片信息表成功生成！").arg(n)};
}

} // namespace photo_sheet
