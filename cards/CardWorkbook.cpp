#include "cards/CardWorkbook.h"

#include "common/core/InstallAccess.h"
#include "platform/DataFiles.h"
#include "platform/OwnFiles.h"
#include "platform/Spreadsheet.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace card_workbook {

namespace {
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

std::optional<int> ParseExamYear(const QString& academicYear) {
    const qsizetype dash = academicYear.indexOf('-');
    return wholeNumber(dash < 0 ? academicYear : academicYear.mid(dash + 1));
}

std::optional<int> ParseRecordYear(const QString& academicYear) {
    const qsizetype dash = academicYear.indexOf('-');
    if (dash >= 0)
        return wholeNumber(academicYear.mid(dash + 1, 4));
    const qsizetype two = academicYear.indexOf('2');
    return wholeNumber(two >= 0 ? academicYear.mid(two, 4) : academicYear);
}

bool IsSecondTerm(const QString& term) {
    return term == QStringLiteral("第二学期") || term == QStringLiteral("下学期") || term == QStringLiteral("下期");
}

int termSlot(int schoolYear, bool secondTerm) {
    return 2 * (schoolYear - 1) + (secondTerm ? 1 : 0);
}

Placement PlacePhotoInArea(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight) {
    // std::round takes halves away from zero.
    const double availH = std::round(areaHeight - 2);
    const double availW = std::round(areaWidth - 2);
    Placement p;
    if (pictureWidth <= 0 || pictureHeight <= 0 || availH <= 0 || availW <= 0)
        return p;
    if (pictureHeight / pictureWidth > availH / availW) {
        p.width = availH / pictureHeight * pictureWidth;
        p.height = availH;
    } else {
        p.height = pictureHeight / pictureWidth * availW;
        p.width = availW;
    }
    p.left = 1 + (availW + 2 - p.width) / 2;
    p.top = 1 + (availH + 2 - p.height) / 2;
    return p;
}

bool placePhoto(spreadsheet::TemplateWorkbook& book, int row, int column, int rows, int columns,
                const QByteArray& photo) {
    if (photo.isEmpty())
        return true;
    QBuffer source;
    source.setData(photo);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // A workbook holds PNG, JPEG, BMP and GIF pictures as they are (a stored photo is a bitmap): their size is read
    // from the header and the bytes go in unchanged. Other formats are decoded and made a PNG.
    const bool asStored = spreadsheet::isWorkbookPicture(photo);
    QImage image;
    const QSize size = asStored ? reader.size() : reader.read(&image) ? image.size() : QSize();
    if (size.isEmpty())
        return false;
    double areaHeight = 0;
    for (int r = row; r < row + rows; ++r)
        areaHeight += book.rowHeight(r);
    double areaWidth = 0;
    for (int c = column; c < column + columns; ++c)
        areaWidth += book.columnWidth(c);
    // A picture comes in at 96 dots an inch: three quarters of a point a pixel.
    const Placement p = PlacePhotoInArea(size.width() * 0.75, size.height() * 0.75, areaWidth, areaHeight);
    if (asStored) {
        book.placePicture(row, column, p.left, p.top, p.width, p.height, photo);
        return true;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The lightest compression: photographs hardly shrink more, and encoding stays fast.
    if (!image.save(&buffer, "PNG", 80))
        return false;
    book.placePicture(row, column, p.left, p.top, p.width, p.height, png);
    return true;
}

std::optional<RecordSlot> recordSlot(const QString& academicYear, const QString& term, int startYear, int years) {
    if (academicYear.isEmpty())
        return std::nullopt;
    const auto year = ParseRecordYear(academicYear);
    if (!year)
        throw BadRecordYear{};
    const int k = *year - startYear;
    if (k < 1 || k > years)
        return std::nullopt;
    return RecordSlot{k, termSlot(k, IsSecondTerm(term))};
}

int classStartYear(const QSqlDatabase& data, qint64 classId) {
    const QVariant start = db::scalar(data, QStringLiteral("SELECT ClassStartDate FROM XClassStru WHERE ID = :id"),
                                      {{QStringLiteral("id"), classId}});
    return QDate::fromString(cellText(start).left(10), Qt::ISODate).year();
}

QString cellText(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

void RecordQuery::run(const QVariantList& values) {
    if (!query_) {
        query_.emplace(data_);
        query_->setForwardOnly(true);
        if (!query_->prepare(sql_)) {
            const QString error = db::errorText(query_->lastError());
            query_.reset();
            throw DbError(error);
        }
    }
    for (int i = 0; i < values.size(); ++i)
        query_->bindValue(i, db::boundValue(values[i]));
    if (!query_->exec())
        throw DbError(db::errorText(query_->lastError()));
    if (columns_.isEmpty()) {
        const QSqlRecord record = query_->record();
        for (int i = 0; i < record.count(); ++i)
            names_ << record.fieldName(i);
        // The first column of a name wins, as QSqlRecord finds it; the name as given and in lower case.
        for (int i = record.count() - 1; i >= 0; --i) {
            columns_.insert(record.fieldName(i), i);
            columns_.insert(record.fieldName(i).toLower(), i);
        }
    }
}

QVariant RecordQuery::value(const QString& field) const {
    auto found = columns_.constFind(field);
    if (found == columns_.cend())
        found = columns_.constFind(field.toLower());
    return query_ && found != columns_.cend() ? query_->value(*found) : QVariant();
}

QVariantMap RecordQuery::row() const {
    QVariantMap values;
    for (int i = 0; query_ && i < names_.size(); ++i)
        values.insert(names_[i], query_->value(i));
    return values;
}

Result runSequence(const QSqlDatabase& data, const Sequence& s, const Progress& progress) {
    const SequenceTexts& texts = s.texts;
    const Job& job = s.job;
    // A missing template is reported before anything is made, and so is one that cannot be read (no rights, or a link,
    // a pipe or another name of a file in its place, which is not opened): the clerk is told which, and what stands
    // there and who mends it, since trying again cannot help.
    const own_files::Contents found = own_files::read(job.templatePath);
    if (found.found == own_files::Found::Absent)
        return {false, texts.missingTemplate.isEmpty() ? texts.openMessage : texts.missingTemplate};
    const QString unreadable = QStringLiteral("不能读取卡片模板文件 %1！").arg(QFileInfo(job.templatePath).fileName());
    if (found.found != own_files::Found::File)
        return {false,
                found.found == own_files::Found::NotOwn
                    ? install_access::withWhatStandsThere(unreadable, job.templatePath)
                    : unreadable,
                found.why};
    const int n = int(job.students.size());
    // The target is written only by the final save, so no workbook of the same name needs closing first.
    progress(QStringLiteral("正在关闭当前打开的Excel文档……"), 0, n);
    spreadsheet::TemplateWorkbook book;
    try {
        progress(texts.openLabel, n, n);
        // A file there that is no workbook the cards can be filled in (a text file, a broken package) is named too.
        if (!book.open(job.templatePath))
            return {false, unreadable, book.error()};
        step(texts.openMessage, [&] {
            if (s.header)
                s.header(book);
            return true;
        });

        progress(texts.transferLabel, 0, n);
        step(texts.transferMessage, [&] {
            const int blocks = n > 0 ? (n - 1) / s.studentsPerBlock + 1 : 1;
            book.repeatRows(s.blockRows, s.lastColumn, blocks - 1);
            return book.error().isEmpty();
        });
        if (s.beforeStudents)
            s.beforeStudents();

        progress(texts.checkLabel, 0, n);
        RecordQuery students(data, QStringLiteral("SELECT * FROM XStudents WHERE ClassID = :class AND "
                                                  "StudentNo = :no COLLATE BINARY ORDER BY ID LIMIT 1"));
        for (int p = 0; p < n; ++p) {
            const Student& student = job.students[p];
            step(texts.checkMessage, [&] {
                students.run({job.classId, student.number});
                const QVariantMap row = students.next() ? students.row() : QVariantMap();
                s.fillStudent(book, p, student, row);
                return true;
            });
            progress(texts.checkLabel, p + 1, n);
        }
        if (!book.save(job.target))
            throw StepFailure{data_files::withRightsCause(texts.transferMessage, job.target), book.error()};
    } catch (const StepFailure& failure) {
        return {false, failure.message, failure.cause};
    }
    return {true, texts.success.arg(n)};
}

} // namespace card_workbook
