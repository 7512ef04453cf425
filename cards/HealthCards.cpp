#include "cards/HealthCards.h"

#include "cards/CardWorkbook.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace health_cards {

using card_workbook::step;
using card_workbook::StepFailure;

namespace {

// The measurement columns and the card columns they go to.
struct Measurement {
    const char* field;
    int column;
};
constexpr Measurement kMeasurements[] = {{"SG_Stature", 2},     {"SL_Eye_Left", 3},      {"SL_Eye_Right", 4},
                                         {"TZ_Avoirdupois", 5}, {"XW_Circumference", 7}, {"FHL_Vital_capacity", 9},
                                         {"LC_Age_Tooth", 11}};

// The personal cells of a block: (row, column) from the block's top, and the student column.
struct PersonalCell {
    int row;
    int column;
    const char* field;
};
constexpr PersonalCell kPersonal[] = {{2, 6, "InSchoolDate"}, {4, 4, "Sex"},         {4, 6, "Folk"},
                                      {4, 9, "BornDate"},     {5, 4, "NativePlace"}, {5, 7, "HomeAddress"}};

constexpr int kMeasurementRow = 14; // row 15: first term of school year 1
constexpr int kNoteRow = 6;         // B7
constexpr int kSchoolYears = 3;

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace

Result generate(const QSqlDatabase& data, const Job& job, const Progress& progress) {
    if (!QFileInfo(job.templatePath).isFile())
        return {false,
                QStringLiteral("健康卡模板文件[") + job.templatePath + QStringLiteral("]不存在，请与管理员联系！")};
    const int n = int(job.students.size());
    spreadsheet::TemplateWorkbook book;
    try {
        int startYear = 0;
        progress(QStringLiteral("正在生成学生健康卡Excel文档……"), n, n);
        step(QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"), [&] {
            if (!book.open(job.templatePath))
                return false;
            QSqlQuery q = db::run(data, QStringLiteral("SELECT ClassStartDate FROM XClassStru WHERE ID = :id"),
                                  {{QStringLiteral("id"), job.classId}});
            if (q.next())
                startYear = QDate::fromString(text(q.value(0)).left(10), Qt::ISODate).year();
            book.setText(2, 1, job.titleText);
            book.setText(2, 10, job.classCaption);
            return true;
        });

        progress(QStringLiteral("正在转入学生健康卡数据到Excel中……"), 0, n);
        step(QStringLiteral("转入学生健康卡数据到Excel出错,请检查后重试！"), [&] {
            book.repeatRows(kBlockRows, kLastColumn, n - 1);
            return book.error().isEmpty();
        });

        progress(QStringLiteral("正在校对Excel中学生健康卡数据……"), 0, n);
        for (int p = 0; p < n; ++p) {
            const Student& student = job.students[p];
            const int top = kBlockRows * p;
            QVariantMap row;
            step(QStringLiteral("校对Excel中学生健康卡数据出错,请检查后重试！"), [&] {
                book.setText(top + 4, 1, student.name);
                book.setText(top + 5, 1, student.number);
                QSqlQuery q = db::run(data,
                                      QStringLiteral("SELECT * FROM XStudents WHERE ClassID = :class AND "
                                                     "StudentNo = :no COLLATE BINARY ORDER BY ID"),
                                      {{QStringLiteral("class"), job.classId}, {QStringLiteral("no"), student.number}});
                if (q.next())
                    for (int i = 0; i < q.record().count(); ++i)
                        row.insert(q.record().fieldName(i), q.value(i));
                return true;
            });
            if (!row.isEmpty()) {
                step(QStringLiteral("校对学生健康数据时出错,请检查后重试！"), [&] {
                    if (!card_workbook::placePhoto(book, top + 4, 11, 8, 1, row.value("Photo").toByteArray()))
                        return false;
                    for (const PersonalCell& cell : kPersonal)
                        book.setText(top + cell.row, cell.column, text(row.value(cell.field)));
                    return true;
                });
                step(QStringLiteral("校对学生健康信息时出错,请检查后重试！"), [&] {
                    QMap<int, QString> notes;
                    QSqlQuery q =
                        db::run(data, QStringLiteral("SELECT * FROM XHealth WHERE StudentID = :id ORDER BY ID"),
                                {{QStringLiteral("id"), row.value("ID")}});
                    while (q.next()) {
                        const QString academicYear = text(q.value("AcademicYear"));
                        if (academicYear.isEmpty())
                            continue;
                        const auto year = card_workbook::ParseRecordYear(academicYear);
                        if (!year)
                            return false;
                        const int k = *year - startYear;
                        if (k < 1 || k > kSchoolYears)
                            continue;
                        const QString term = text(q.value("Term"));
                        const int r =
                            top + kMeasurementRow + card_workbook::termSlot(k, card_workbook::IsSecondTerm(term));
                        for (const Measurement& m : kMeasurements)
                            book.setText(r, m.column, text(q.value(m.field)));
                        const QString note = text(q.value("H_Note"));
                        if (!note.isEmpty())
                            notes[k] = academicYear + term + note;
                    }
                    int line = 0;
                    for (const QString& note : std::as_const(notes))
                        book.setText(top + kNoteRow + line++, 1, note);
                    return true;
                });
            }
            progress(QStringLiteral("正在校对Excel中学生健康卡数据……"), p + 1, n);
        }
        step(QStringLiteral("转入学生健康卡数据到Excel出错,请检查后重试！"), [&] { return book.save(job.target); });
    } catch (const StepFailure& failure) {
        return {false, failure.message};
    }
    return {true, QStringLiteral("【%1】个学生健康卡成功生成！").arg(n)};
}

} // namespace health_cards
