// Filling card workbooks for 50 students of a class with photos: the primary-school cards of a class of the
// generated district as the window fills them (the student, card, movement and score rows read from the data
// database), and the health-card template repeated with its texts and photos; each against writing the same cells
// and pictures into a new workbook.
#include "BenchRun.h"
#include "bench/BenchDistrict.h"
#include "cards/StudentCards.h"
#include "common/setup/CardTemplates.h"
#include "platform/Database.h"
#include "platform/Spreadsheet.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kStudents = 50;
constexpr int kBlockRows = 27;

QByteArray photo() {
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The cells of one block: (row, column) from the block's top.
const QList<QPair<int, int>>& blockCells() {
    static const QList<QPair<int, int>> cells = [] {
        QList<QPair<int, int>> c{{2, 1}, {2, 6}, {2, 10}, {4, 1}, {4, 4}, {4, 6}, {4, 9}, {5, 1}, {5, 4}, {5, 7}};
        for (int r = 14; r < 20; ++r)
            for (int col : {2, 3, 4, 5, 7, 9, 11})
                c.append({r, col});
        return c;
    }();
    return cells;
}

// Every student of a class, each with a photo and a full primary card: three résumé rows, three family members, a
// remark and an attendance row for every term of six years, a suspension, a resumption and a transfer, and the
// scores of a final examination in every term.
// Returns the photo as stored.
QByteArray fillPrimaryClass(const QSqlDatabase& data, qint64 classId, const QByteArray& picture) {
    const int startYear =
        db::scalar(data, "SELECT substr(ClassStartDate, 1, 4) FROM XClassStru WHERE ID = :id", {{"id", classId}})
            .toInt();
    db::Transaction transaction(data);
    // Stored as the roster stores photos: a bitmap.
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(picture).save(&buffer, "BMP");
    db::run(data, "UPDATE XStudents SET Photo = :photo, InteamDate = '2020-06-01' WHERE ClassID = :class",
            {{"photo", bitmap}, {"class", classId}});
    const QStringList subjects{"语文", "数学", "英语", "科学", "音乐", "美术"};
    for (const QString& subject : subjects)
        db::run(data, "INSERT INTO CSubjects (ExamID, SubjectName_c) VALUES (-1, :name)", {{"name", subject}});
    const QStringList terms{"第一学期", "第二学期"};
    QList<QPair<QString, QString>> exams; // grade table, academic year
    for (int k = 1; k <= 6; ++k)
        for (int t = 0; t < 2; ++t) {
            const QString table = QString("CGradeScore%1").arg(2 * k + t);
            const QString year = QString("%1-%2").arg(startYear + k - 1).arg(startYear + k);
            db::run(data,
                    "INSERT INTO CExam (ExamName, AcademicYear, Term, ExamKind, GradeTableName) VALUES (:name, :year, "
                    ":term, '期末考试', :table)",
                    {{"name", table}, {"year", year}, {"term", terms[t]}, {"table", table}});
            db::run(data, "CREATE TABLE " + table +
                              " (ID INTEGER PRIMARY KEY, StudentID INTEGER, ClassID INTEGER, 语文 REAL, 数学 REAL, "
                              "英语 REAL, 科学 REAL, 音乐 TEXT, 美术 TEXT)");
            exams.append({table, year});
        }
    QSqlQuery students =
        db::run(data, "SELECT ID, StudentNo FROM XStudents WHERE ClassID = :class", {{"class", classId}});
    while (students.next()) {
        const QVariant id = students.value(0);
        const QVariant no = students.value(1);
        for (int i = 0; i < 3; ++i) {
            db::run(data, "INSERT INTO XResume (StudentID, DateFromTo, InSchool) VALUES (:id, '2019.9-2020.7', '一小')",
                    {{"id", id}});
            db::run(data,
                    "INSERT INTO XFamilial (StudentID, Relation, Name, Age, PoliticsInfo, JobInfot, Tel) VALUES "
                    "(:id, '父亲', '张建国', 40, '群众', '县农机厂', '5551234')",
                    {{"id", id}});
        }
        for (int e = 0; e < exams.size(); ++e) {
            db::run(data,
                    "INSERT INTO XRemark (StudentID, AcademicYear, Term, Remark, RPAndDate, CaseWork, BanZhuRen) "
                    "VALUES (:id, :year, :term, '学习认真，团结同学。', '三好学生', '班长', '赵老师')",
                    {{"id", id}, {"year", exams[e].second}, {"term", terms[e % 2]}});
            db::run(data,
                    "INSERT INTO XKaoQing (StudentID, AcademicYear, Term, RrivateAffairLeave, SickLeave, CutSchool, "
                    "BeLateFor, LeaveEarly) VALUES (:id, :year, :term, 1, 2, 0, 3, 0)",
                    {{"id", id}, {"year", exams[e].second}, {"term", terms[e % 2]}});
            db::run(data,
                    "INSERT INTO " + exams[e].first +
                        " (StudentID, ClassID, 语文, 数学, 英语, 科学, 音乐, 美术) VALUES (:id, :class, 91, 88.5, 79, "
                        "95, '优', '良')",
                    {{"id", id}, {"class", classId}});
        }
        db::run(data, "INSERT INTO XStopClass (StudentNo, StopDate, Note) VALUES (:no, '2027-03-01', '生病')",
                {{"no", no}});
        db::run(data, "INSERT INTO XResumeClass (StudentNo, ResumeDate) VALUES (:no, '2027-09-01')", {{"no", no}});
        db::run(data, "INSERT INTO XOutClassZ (StudentNo, OutDate, Note) VALUES (:no, '2030-01-10', '随父母迁居')",
                {{"no", no}});
    }
    transaction.commit();
    return bitmap;
}

// The class of the generated district with the most students.
BenchUnit largestClass(const QSqlDatabase& data) {
    BenchUnit largest;
    for (const BenchUnit& unit : benchClasses(data))
        if (unit.students > largest.students)
            largest = unit;
    return largest;
}

const auto noProgress = [](const QString&, int, int) {};

// The primary cards filled through the generation the window runs, and the cells and pictures the filled workbook
// holds.
struct PrimaryBench {
    QTemporaryDir installDir;
    QSqlDatabase data;
    student_cards::Job job;
    QList<std::tuple<int, int, QString>> cells;
    QByteArray photo; // every student's, as stored
    QVector<spreadsheet::PictureAnchor> pictures;
};

// The cells with text of a workbook's first sheet; none when it cannot be read.
QList<std::tuple<int, int, QString>> textCells(const QString& path) {
    QList<std::tuple<int, int, QString>> cells;
    QVector<spreadsheet::SheetCells> sheets;
    if (!spreadsheet::readWorkbook(path, &sheets) || sheets.isEmpty())
        return cells;
    for (int r = 0; r < sheets[0].rowCount(); ++r)
        for (int c = 0; c < sheets[0].columnCount(); ++c)
            if (const QString text = sheets[0].text(r, c); !text.isEmpty())
                cells.append({r, c, text});
    return cells;
}

// Lays out the generated district of the benchmarks' size (its classes up to 60 students, as large primary classes
// are, so that one holds the 50 cards), fills the largest class's cards and chooses its first 50 students; fills
// their cards once and reads back what the baseline writes. False after saying why as a failed benchmark.
bool setUpPrimary(PrimaryBench& b, const QString& folder, const QByteArray& picture) {
    const char* name = "fill_primary_cards_50";
    QString error;
    DistrictSize size = benchDistrictSize();
    size.perClass = 60;
    const QString dataPath = makeBenchInstall(b.installDir.path(), size);
    b.data = db::openDatabase("bench-cards", dataPath, &error);
    if (!bench::check(b.data.isOpen(), name, error))
        return false;
    const BenchUnit chosenClass = largestClass(b.data);
    student_cards::Job& job = b.job;
    job.kind = student_cards::Kind::Primary;
    job.templatePath = QDir(b.installDir.path()).filePath("SysExcel/" + card_templates::primaryCardFileName());
    job.target = QDir(folder).filePath("primary.xlsx");
    job.titleText = "教育局";
    job.classId = chosenClass.id;
    QSqlQuery chosen =
        db::run(b.data, "SELECT Name, StudentNo FROM XStudents WHERE ClassID = :class ORDER BY StudentNo LIMIT :count",
                {{"class", job.classId}, {"count", kStudents}});
    while (chosen.next())
        job.students.push_back({chosen.value(0).toString(), chosen.value(1).toString()});
    if (!bench::check(job.students.size() == kStudents, name,
                      QString("the largest class of the generated district (%1) has %2 students")
                          .arg(chosenClass.name)
                          .arg(job.students.size())))
        return false;
    b.photo = fillPrimaryClass(b.data, job.classId, picture);
    const auto first = student_cards::generate(b.data, job, noProgress);
    if (!bench::check(first.ok, name, first.message))
        return false;
    // The baseline writes every cell the filled workbook holds, and the same photos where the cards have them.
    b.cells = textCells(job.target);
    spreadsheet::TemplateWorkbook filled;
    if (!bench::check(filled.open(job.target), name, filled.error()))
        return false;
    b.pictures = filled.pictures();
    // The cards hold every student's number and photo, or the comparison means nothing.
    int numbers = 0;
    for (const auto& [r, c, text] : b.cells)
        for (const auto& student : job.students)
            numbers += text == student.number ? 1 : 0;
    return bench::check(numbers >= kStudents && b.pictures.size() == kStudents, name,
                        QString("the filled workbook holds %1 cells, %2 student numbers, %3 pictures")
                            .arg(b.cells.size())
                            .arg(numbers)
                            .arg(b.pictures.size()));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!card_templates::writeMissing(dir.path()).isEmpty())
        return 1;
    const QString templatePath = QDir(dir.path()).filePath(card_templates::healthCardFileName());
    const QByteArray picture = photo();

    bench::addTimed("fill_health_cards_50", [&] {
        spreadsheet::TemplateWorkbook book;
        book.open(templatePath);
        book.repeatRows(kBlockRows, 11, kStudents - 1);
        for (int p = 0; p < kStudents; ++p) {
            for (const auto& [r, c] : blockCells())
                book.setText(p * kBlockRows + r, c, QStringLiteral("文字%1").arg(p));
            book.placePicture(p * kBlockRows + 4, 11, 10, 8, 90, 120, picture);
        }
        if (!book.save(dir.filePath("filled.xlsx")))
            qFatal("%s", qPrintable(book.error()));
    });
    bench::addTimed("baseline_writer_50", [&] {
        spreadsheet::WorkbookWriter writer(dir.filePath("written.xlsx"));
        const int sheet = writer.addSheet("健康卡");
        for (int p = 0; p < kStudents; ++p) {
            for (const auto& [r, c] : blockCells())
                writer.writeText(sheet, p * kBlockRows + r, c, QStringLiteral("文字%1").arg(p));
            writer.insertPicture(sheet, p * kBlockRows + 4, 11, picture, 0.75, 0.75);
        }
        if (!writer.close())
            qFatal("%s", qPrintable(writer.error()));
    });

    PrimaryBench primary;
    const bool primaryReady = setUpPrimary(primary, dir.path(), picture);
    if (primaryReady) {
        bench::addTimed("fill_primary_cards_50", [&] {
            if (!student_cards::generate(primary.data, primary.job, noProgress).ok)
                qFatal("primary cards failed");
        });
        bench::addTimed("baseline_primary_writer_50", [&] {
            spreadsheet::WorkbookWriter writer(dir.filePath("primary-written.xlsx"));
            const int sheet = writer.addSheet("学籍卡片");
            for (const auto& [r, c, text] : primary.cells)
                writer.writeText(sheet, r, c, text);
            for (const spreadsheet::PictureAnchor& at : primary.pictures)
                writer.insertPicture(sheet, at.row, at.column, primary.photo, 0.75, 0.75);
            if (!writer.close())
                qFatal("%s", qPrintable(writer.error()));
        });
    }

    bench::run(&argc, argv);
    if (primaryReady) {
        bench::printTimed("fill_primary_cards_50", "fill_primary_cards_50", "baseline_primary_writer_50");
        // Both workbooks hold the cells read back after the first filling.
        for (const char* written : {"primary.xlsx", "primary-written.xlsx"})
            if (QFileInfo::exists(dir.filePath(written)))
                bench::check(textCells(dir.filePath(written)) == primary.cells, "fill_primary_cards_50",
                             QString("%1 holds other cells than the cards filled first").arg(written));
    }
    bench::printTimed("fill_health_cards_50", "fill_health_cards_50", "baseline_writer_50");
    // The health cards hold the text of every block.
    QVector<spreadsheet::SheetCells> health;
    QString error;
    int blocks = 0;
    if (spreadsheet::readWorkbook(dir.filePath("filled.xlsx"), &health, &error) && !health.isEmpty())
        for (int p = 0; p < kStudents; ++p)
            blocks += health[0].text(p * kBlockRows + 2, 1) == QStringLiteral("文字%1").arg(p) ? 1 : 0;
    bench::check(blocks == kStudents || bench::fastestMs("fill_health_cards_50") == 0, "fill_health_cards_50",
                 QString("%1 of %2 blocks filled").arg(blocks).arg(kStudents));
    return bench::status();
}
