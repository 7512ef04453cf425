#include "cards/StudentCards.h"

#include "common/setup/CardTemplates.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>
#include <span>

namespace student_cards {

using card_workbook::cellText;
using card_workbook::step;
using card_workbook::Student;

namespace {

// A cell of a block: row and column from the block's top left, counted from 0.
struct CellRef {
    int row;
    int column;
};

// Where a cell of the card map takes its value from. Résumé and family cells stand in the row of the first record,
// the next records below it; remark and attendance cells in the row of the first slot, the slot added.
enum class Source { Student, Resume, Family, Remark, Attendance };

struct MapCell {
    Source source;
    CellRef cell;
    const char* field;
    const char* suffix = nullptr; // written after the value, only when the value is not empty
};

struct Layout {
    KindInfo info;
    CellRef number;
    CellRef name;
    CellRef photo;
    int photoRows;
    int photoColumns;
    int resumeRows; // the records of XResume on the card
    int familyRows; // of XFamilial
    std::span<const MapCell> cells;
    int subjects; // positions of the score grid
    CellRef (*subjectCell)(int position);
    CellRef (*scoreCell)(int position, int slot);
    CellRef suspension;
    CellRef resumption;
    CellRef transfer;
    CellRef leaving;
};

constexpr MapCell kPrimaryCells[] = {
    {Source::Student, {3, 2}, "Sex"},
    {Source::Student, {3, 3}, "BornDate"},
    {Source::Student, {3, 4}, "NativePlace"},
    {Source::Student, {3, 6}, "Folk"},
    {Source::Student, {3, 7}, "CityOrCountry"},
    {Source::Student, {4, 2}, "InSchoolDate"},
    {Source::Student, {4, 6}, "PoliticsInfo"},
    {Source::Student, {5, 2}, "InteamDate", "加入少先队"},
    {Source::Student, {5, 6}, "IsMemberDate", "加入共青团"},
    {Source::Student, {6, 2}, "HomeAddress"},
    {Source::Student, {6, 7}, "Postalcode"},
    {Source::Resume, {8, 1}, "DateFromTo"},
    {Source::Resume, {8, 6}, "InSchool"},
    {Source::Family, {12, 1}, "Relation"},
    {Source::Family, {12, 3}, "Name"},
    {Source::Family, {12, 4}, "Age"},
    {Source::Family, {12, 5}, "PoliticsInfo"},
    {Source::Family, {12, 6}, "JobInfot"},
    {Source::Family, {12, 8}, "Tel"},
    {Source::Remark, {37, 2}, "Remark"},
    {Source::Remark, {37, 6}, "RPAndDate"},
    {Source::Remark, {37, 7}, "CaseWork"},
    {Source::Remark, {37, 8}, "BanZhuRen"},
    {Source::Attendance, {50, 4}, "RrivateAffairLeave"},
    {Source::Attendance, {50, 5}, "SickLeave"},
    {Source::Attendance, {50, 6}, "CutSchool"},
    {Source::Attendance, {50, 7}, "BeLateFor"},
    {Source::Attendance, {50, 8}, "LeaveEarly"},
};

constexpr MapCell kSecondaryCells[] = {
    {Source::Student, {3, 3}, "Sex"},
    {Source::Student, {3, 4}, "BornDate"},
    {Source::Student, {3, 6}, "NativePlace"},
    {Source::Student, {3, 8}, "Folk"},
    {Source::Student, {3, 9}, "CityOrCountry"},
    {Source::Student, {4, 3}, "InSchoolDate"},
    {Source::Student, {4, 8}, "PoliticsInfo"},
    {Source::Student, {5, 3}, "InteamDate", "加入少先队"},
    {Source::Student, {5, 8}, "IsMemberDate", "加入共青团"},
    {Source::Student, {6, 3}, "HomeAddress"},
    {Source::Student, {6, 9}, "Postalcode"},
    {Source::Resume, {8, 1}, "DateFromTo"},
    {Source::Resume, {8, 8}, "InSchool"},
    {Source::Family, {13, 1}, "Relation"},
    {Source::Family, {13, 3}, "Name"},
    {Source::Family, {13, 5}, "Age"},
    {Source::Family, {13, 6}, "PoliticsInfo"},
    {Source::Family, {13, 8}, "JobInfot"},
    {Source::Family, {13, 11}, "Tel"},
    {Source::Remark, {39, 2}, "Remark"},
    {Source::Remark, {39, 8}, "RPAndDate"},
    {Source::Remark, {39, 10}, "CaseWork"},
    {Source::Remark, {39, 12}, "BanZhuRen"},
    {Source::Attendance, {46, 5}, "RrivateAffairLeave"},
    {Source::Attendance, {46, 7}, "SickLeave"},
    {Source::Attendance, {46, 9}, "CutSchool"},
    {Source::Attendance, {46, 10}, "BeLateFor"},
    {Source::Attendance, {46, 12}, "LeaveEarly"},
};

// The primary card lists the subjects across row 17 (columns D to I) and the slots down rows 18 to 29; the
// secondary card lists them down column B (rows 19 to 36) and the slots across, three columns a school year (the
// third, its remark, is not written).
const Layout& primaryLayout() {
    static const Layout layout{{card_templates::primaryCardFileName(), QStringLiteral("小学学籍卡片"), 65, 8, 6},
                               {1, 8},
                               {3, 0},
                               {2, 8},
                               5,
                               1,
                               3,
                               3,
                               kPrimaryCells,
                               6,
                               [](int position) {
                                   return CellRef{16, 3 + position};
                               },
                               [](int position, int slot) {
                                   return CellRef{17 + slot, 3 + position};
                               },
                               {62, 4},
                               {63, 4},
                               {64, 4},
                               {64, 4}};
    return layout;
}

const Layout& secondaryLayout() {
    static const Layout layout{{card_templates::secondaryCardFileName(), QStringLiteral("学籍卡片"), 55, 12, 3},
                               {1, 11},
                               {3, 0},
                               {2, 11},
                               5,
                               2,
                               4,
                               3,
                               kSecondaryCells,
                               18,
                               [](int position) {
                                   return CellRef{18 + position, 1};
                               },
                               [](int position, int slot) {
                                   return CellRef{18 + position, 4 + 3 * (slot / 2) + slot % 2};
                               },
                               {52, 5},
                               {53, 5},
                               {54, 6},
                               {54, 5}};
    return layout;
}

const Layout& layout(Kind kind) {
    return kind == Kind::Primary ? primaryLayout() : secondaryLayout();
}

// A final examination on the cards: its school year, term and grade table, and once read, the scores of the
// class's students under the card's subjects (by student ID; the first row of a student counts).
struct Exam {
    int schoolYear;
    QString term;
    QString table;
    std::optional<QHash<qint64, QStringList>> scores;
};

// The final examinations whose grade table holds rows of the class, up to the card's last school year.
QVector<Exam> finalExams(const QSqlDatabase& data, qint64 classId, int startYear, int years) {
    QVector<Exam> exams;
    QSqlQuery q = db::run(data, QStringLiteral("SELECT AcademicYear, Term, GradeTableName FROM CExam WHERE ExamKind "
                                               "LIKE '%期末%' ORDER BY ID"));
    while (q.next()) {
        const auto year = card_workbook::ParseExamYear(cellText(q.value(0)));
        if (!year)
            throw card_workbook::BadRecordYear{};
        const int k = *year - startYear;
        const QString table = cellText(q.value(2));
        // A grade table that is gone has no rows of the class.
        if (k > years || table.isEmpty() || !db::tableExists(data, table))
            continue;
        const QVariant any = db::scalar(data, "SELECT ID FROM " + db::quoteName(table) + " WHERE ClassID = :class",
                                        {{QStringLiteral("class"), classId}});
        if (any.isValid())
            exams.push_back({k, cellText(q.value(1)), table, std::nullopt});
    }
    return exams;
}

// The scores of the class's students in an examination's grade table, one text per subject: the value of the
// grade-table column the subject names, or empty when the subject is empty or names no column of the table.
QHash<qint64, QStringList> classScores(const QSqlDatabase& data, const QString& table, qint64 classId,
                                       const QStringList& subjects) {
    const QStringList columns = db::columnNames(data, table);
    QStringList selected{QStringLiteral("StudentID")};
    QList<int> at; // the selected column of each subject, 0 for none
    for (const QString& subject : subjects) {
        int found = 0;
        for (const QString& column : columns)
            if (!subject.isEmpty() && column.compare(subject, Qt::CaseInsensitive) == 0) {
                selected << db::quoteName(column);
                found = int(selected.size()) - 1;
                break;
            }
        at << found;
    }
    QHash<qint64, QStringList> scores;
    QSqlQuery q = db::run(data,
                          "SELECT " + selected.join(", ") + " FROM " + db::quoteName(table) +
                              " WHERE StudentID IN (SELECT ID FROM XStudents WHERE ClassID = :class) ORDER BY ID",
                          {{QStringLiteral("class"), classId}});
    while (q.next()) {
        const qint64 student = q.value(0).toLongLong();
        if (scores.contains(student))
            continue;
        QStringList texts;
        for (int column : std::as_const(at))
            texts << (column > 0 ? cellText(q.value(column)) : QString());
        scores.insert(student, texts);
    }
    return scores;
}

// The sentence of a movement: date + "因" + note + ending, the note left as blanks when empty.
QString sentence(const QVariant& date, const QVariant& note, int blanks, const QString& ending) {
    const QString text = cellText(note);
    return cellText(date) + QStringLiteral("因") + (text.isEmpty() ? QString(blanks, ' ') : text) + ending;
}

// The movement records of a student in a table, oldest first.
card_workbook::RecordQuery movements(const QSqlDatabase& data, const char* table) {
    return {data, QStringLiteral("SELECT * FROM %1 WHERE StudentNo = :no ORDER BY ID").arg(table)};
}

} // namespace

KindInfo kindInfo(Kind kind) {
    return layout(kind).info;
}

card_workbook::Result generate(const QSqlDatabase& data, const Job& job, const card_workbook::Progress& progress) {
    const Layout& card = layout(job.kind);
    const int years = card.info.schoolYears;
    int startYear = 0;
    QStringList subjects(card.subjects);
    QVector<Exam> exams;

    // The records of a student, each select prepared once for all students.
    using card_workbook::RecordQuery;
    auto records = [&](const char* table, int limit) {
        return RecordQuery(data, QStringLiteral("SELECT * FROM %1 WHERE StudentID = :id ORDER BY ID%2")
                                     .arg(table, limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()));
    };
    RecordQuery resumes = records("XResume", card.resumeRows);
    RecordQuery family = records("XFamilial", card.familyRows);
    RecordQuery remarks = records("XRemark", 0);
    RecordQuery attendance = records("XKaoQing", 0);
    RecordQuery suspensions = movements(data, "XStopClass");
    RecordQuery resumptions = movements(data, "XResumeClass");
    RecordQuery transfers = movements(data, "XOutClassZ");
    RecordQuery leavings = movements(data, "XLeaveSchool");

    card_workbook::Sequence s;
    s.texts = {{},
               QStringLiteral("正在生成学生学籍卡片Excel文档……"),
               QStringLiteral("不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！"),
               QStringLiteral("正在转入学生学籍卡片数据到Excel中……"),
               QStringLiteral("转入学生学籍卡片数据到Excel出错,请检查后重试！"),
               QStringLiteral("正在校对Excel中学生学籍卡片数据……"),
               QStringLiteral("校对Excel中学生学籍卡片数据出错,请检查后重试！"),
               QStringLiteral("【%1】个学生学籍卡片成功生成！")};
    s.job = job;
    s.blockRows = card.info.blockRows;
    s.lastColumn = card.info.lastColumn;

    // The subject header and the title go into the first block before it is copied, so every block has them.
    s.header = [&](spreadsheet::TemplateWorkbook& book) {
        step(QStringLiteral("填写学生考试科目名称出错,请检查后重试！"), [&] {
            startYear = card_workbook::classStartYear(data, job.classId);
            QSqlQuery q =
                db::run(data, QStringLiteral("SELECT SubjectName_c FROM CSubjects WHERE ExamID = -1 ORDER BY ID"));
            for (int i = 0; i < card.subjects; ++i) {
                subjects[i] = q.next() ? cellText(q.value(0)) : QString();
                const CellRef at = card.subjectCell(i);
                book.setText(at.row, at.column, subjects[i]);
            }
            book.setText(0, 0, job.titleText + QStringLiteral("学籍卡片"));
            return true;
        });
    };
    s.beforeStudents = [&] {
        step(QStringLiteral("取学生的所有期末考试出错,请检查后重试！"), [&] {
            exams = finalExams(data, job.classId, startYear, years);
            return true;
        });
    };

    s.fillStudent = [&](spreadsheet::TemplateWorkbook& book, int p, const Student& student, const QVariantMap& row) {
        const int top = card.info.blockRows * p;
        book.setText(top + card.number.row, card.number.column, student.number);
        book.setText(top + card.name.row, card.name.column, student.name);
        if (row.isEmpty())
            return;
        // Writes the map's cells of one source, rows moved down by offset, with the values value gives.
        auto write = [&](Source source, int offset, const std::function<QVariant(const char*)>& value) {
            for (const MapCell& m : card.cells) {
                if (m.source != source)
                    continue;
                QString text = cellText(value(m.field));
                if (m.suffix) {
                    if (text.isEmpty())
                        continue;
                    text += QString::fromUtf8(m.suffix);
                }
                book.setText(top + m.cell.row + offset, m.cell.column, text);
            }
        };
        const QVariant studentId = row.value(QStringLiteral("ID"));
        // The rows of a table, one below the other.
        auto listed = [&](Source source, RecordQuery& q) {
            q.run(studentId);
            for (int i = 0; q.next(); ++i)
                write(source, i, [&](const char* field) { return q.value(field); });
            return true;
        };
        // The rows of a table of yearly records, each in the slot of its school year and term.
        auto yearly = [&](Source source, RecordQuery& q) {
            q.run(studentId);
            while (q.next()) {
                const auto at = card_workbook::recordSlot(cellText(q.value("AcademicYear")), cellText(q.value("Term")),
                                                          startYear, years);
                if (at)
                    write(source, at->slot, [&](const char* field) { return q.value(field); });
            }
            return true;
        };
        auto put = [&](CellRef at, const QString& text) { book.setText(top + at.row, at.column, text); };

        step(QStringLiteral("校对学生学籍数据时出错,请检查后重试！"), [&] {
            if (!card_workbook::placePhoto(book, top + card.photo.row, card.photo.column, card.photoRows,
                                           card.photoColumns, row.value(QStringLiteral("Photo")).toByteArray()))
                return false;
            write(Source::Student, 0, [&](const char* field) { return row.value(QString::fromUtf8(field)); });
            return true;
        });
        step(QStringLiteral("校对学生个人简历数据时出错,请检查后重试！"),
             [&] { return listed(Source::Resume, resumes); });
        step(QStringLiteral("校对学生家庭成员数据时出错,请检查后重试！"),
             [&] { return listed(Source::Family, family); });
        step(QStringLiteral("校对学生学年评语数据时出错,请检查后重试！"),
             [&] { return yearly(Source::Remark, remarks); });
        step(QStringLiteral("校对学生考勤数据时出错,请检查后重试！"),
             [&] { return yearly(Source::Attendance, attendance); });
        step(QStringLiteral("校对学生休学、复学等异动数据时出错,请检查后重试！"), [&] {
            suspensions.run(student.number);
            if (!suspensions.next())
                return true;
            put(card.suspension,
                sentence(suspensions.value("StopDate"), suspensions.value("Note"), 27, QStringLiteral("请求休学")));
            resumptions.run(student.number);
            if (resumptions.next())
                put(card.resumption, cellText(resumptions.value("ResumeDate")) + QStringLiteral("起") +
                                         QString(31, ' ') + QStringLiteral("复学"));
            return true;
        });
        step(QStringLiteral("校对学生转学、退学等异动数据时出错,请检查后重试！"), [&] {
            transfers.run(student.number);
            if (transfers.next()) {
                put(card.transfer,
                    sentence(transfers.value("OutDate"), transfers.value("Note"), 31, QStringLiteral("转学")));
                return true;
            }
            leavings.run(student.number);
            if (leavings.next())
                put(card.leaving,
                    sentence(leavings.value("LeaveDate"), leavings.value("Note"), 31, QStringLiteral("退学")));
            return true;
        });
        step(QStringLiteral("校对学生学生考试成绩数据时出错,请检查后重试！"), [&] {
            for (Exam& exam : exams) {
                if (exam.schoolYear < 1 || exam.schoolYear > years)
                    continue;
                if (!exam.scores)
                    exam.scores = classScores(data, exam.table, job.classId, subjects);
                const auto found = exam.scores->constFind(studentId.toLongLong());
                if (found == exam.scores->constEnd())
                    continue;
                const int slot = card_workbook::termSlot(exam.schoolYear, card_workbook::IsSecondTerm(exam.term));
                for (int i = 0; i < card.subjects; ++i)
                    put(card.scoreCell(i, slot), found->at(i));
            }
            return true;
        });
    };
    return card_workbook::runSequence(data, s, progress);
}

} // namespace student_cards
