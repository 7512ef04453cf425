// Rules shared by the card workbooks: school years and terms, and the placing of a student's photo.
#pragma once

#include "platform/Database.h"
#include "platform/ErrorLog.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <optional>

namespace spreadsheet {
class TemplateWorkbook;
}

// Rules shared by the card workbooks: school years and terms of records and examinations, and the placing of a
// student's photo in an area of his card.
namespace card_workbook {

// The year of an examination's AcademicYear: the part after its first "-" (the whole text without one).
// Nothing when that is no whole number.
std::optional<int> ParseExamYear(const QString& academicYear);
// The year of a card or health record's AcademicYear: the four characters after the first "-", else the four from
// the first "2", else the whole text. Nothing when that is no whole number.
std::optional<int> ParseRecordYear(const QString& academicYear);
bool IsSecondTerm(const QString& term);
// The slot of school year k (from 1) and a term: two slots a year, first term then second term.
int termSlot(int schoolYear, bool secondTerm);

// Where a picture of the given size (points) goes in an area of the given size: scaled to fill the area less a
// point on each side while keeping its proportions, and centred. Offsets are from the area's top left corner.
struct Placement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
Placement PlacePhotoInArea(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight);

// Places a stored photo (any format QImage reads) in the area of rows x columns cells whose top left cell is
// (row, column): a PNG, JPEG, BMP or GIF with its bytes as they are, another format made a PNG. False when the photo
// is no picture (for the formats kept as they are, when its header gives no size); an empty photo places nothing and
// succeeds.
bool placePhoto(spreadsheet::TemplateWorkbook& book, int row, int column, int rows, int columns,
                const QByteArray& photo);

// A chosen student as the window's right list shows him.
struct Student {
    QString name;
    QString number;
};

// What every card workbook is filled from: the template, the file to write, the top unit that heads it, and the
// chosen students of one class.
struct Job {
    QString templatePath;
    QString target;
    QString titleText;
    qint64 classId = 0;
    QVector<Student> students; // in block order
};

// What the window shows while a workbook is filled: the step's label and the gauge's position.
using Progress = std::function<void(const QString& label, int position, int maximum)>;

struct Result {
    bool ok = false;
    QString message;    // the success message, or the message of the step that failed
    QString cause = {}; // of a failure, for the error log: what went wrong, where it is known
};

// A step that failed: its message is what the user is shown, its cause (where known) goes to the error log.
struct StepFailure {
    QString message;
    QString cause = {};
};

// A record's AcademicYear that is no year: it fails the step that reads the record.
struct BadRecordYear {};

// Runs a step of a generation; work returning false, a database error or a bad record year inside it fails the
// step with message. A step inside it that failed keeps its own message.
template <typename F> void step(const QString& message, F&& work) {
    try {
        if (!work())
            throw StepFailure{message};
    } catch (const DbError& e) {
        throw StepFailure{message, error_log::causeOf(e)};
    } catch (const BadRecordYear&) {
        throw StepFailure{message};
    }
}

// Where a dated record (remark, attendance, health) goes on a card of the given number of school years.
struct RecordSlot {
    int schoolYear = 0; // 1..years
    int slot = 0;       // termSlot
};
// Nothing when the record has no AcademicYear or falls outside school years 1..years counted from the class's
// start year; throws BadRecordYear when its AcademicYear is no year.
std::optional<RecordSlot> recordSlot(const QString& academicYear, const QString& term, int startYear, int years);

// The year of the class's ClassStartDate; 0 when it has none.
int classStartYear(const QSqlDatabase& data, qint64 classId);

// A value as the card shows it: empty for NULL.
QString cellText(const QVariant& value);

// A select run once per student: prepared on its first run and run again with the next value, its columns found
// by name (letter case ignored) once, since a card reads many fields of many rows. Throws DbError.
class RecordQuery {
public:
    RecordQuery(const QSqlDatabase& data, QString sql) : data_(data), sql_(std::move(sql)) {}
    // Runs the select with the values bound to its parameters in order; the rows are read with next() and value().
    void run(const QVariantList& values);
    void run(const QVariant& value) { run(QVariantList{value}); }
    bool next() { return query_ && query_->next(); }
    QVariant value(const QString& field) const;
    QVariant value(const char* field) const { return value(QString::fromUtf8(field)); }
    // Every column of the current row by its name.
    QVariantMap row() const;

private:
    QSqlDatabase data_;
    QString sql_;
    std::optional<QSqlQuery> query_;
    QStringList names_;
    QHash<QString, int> columns_; // name as the select gives it and in lower case -> column
};

// The texts of a generation's steps: the labels the window shows and the messages of the steps that fail.
struct SequenceTexts {
    QString missingTemplate; // shown when the template is missing; empty: openMessage
    QString openLabel;
    QString openMessage;
    QString transferLabel;
    QString transferMessage; // also when the filled workbook cannot be saved
    QString checkLabel;
    QString checkMessage;
    QString success; // %1: the number of students
};

// One generation of a card workbook: the template is opened and its header written, its first block repeated once
// per further block, every student filled into his block, and the workbook saved to the target (to a temporary
// file renamed over it once complete). Each step runs under its message; the first that fails ends the
// generation with it and leaves the target as it was.
struct Sequence {
    SequenceTexts texts;
    Job job;
    int blockRows = 0;
    int lastColumn = 0;
    int studentsPerBlock = 1;
    // Right after the template is opened, under the open step; it may run steps of its own.
    std::function<void(spreadsheet::TemplateWorkbook&)> header;
    // After the blocks are copied, before the first student.
    std::function<void()> beforeStudents;
    // Fills the student at position p; row is his XStudents row, empty when the class has no student of that
    // number (exact letter case).
    std::function<void(spreadsheet::TemplateWorkbook&, int p, const Student&, const QVariantMap& row)> fillStudent;
};
Result runSequence(const QSqlDatabase& data, const Sequence& sequence, const Progress& progress);

} // namespace card_workbook
