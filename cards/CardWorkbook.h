#pragma once

#include "platform/Database.h"

#include <QByteArray>
#include <QString>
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
// (row, column). False when the photo does not decode; an empty photo places nothing and succeeds.
bool placePhoto(spreadsheet::TemplateWorkbook& book, int row, int column, int rows, int columns,
                const QByteArray& photo);

// A chosen student as the window's right list shows him.
struct Student {
    QString name;
    QString number;
};

// What the window shows while a workbook is filled: the step's label and the gauge's position.
using Progress = std::function<void(const QString& label, int position, int maximum)>;

struct Result {
    bool ok = false;
    QString message; // the success message, or the message of the step that failed
};

// A step that failed: its message is what the user is shown.
struct StepFailure {
    QString message;
};

// Runs a step of a generation; work returning false or a database error inside it fails the step with message.
template <typename F> void step(const QString& message, F&& work) {
    try {
        if (!work())
            throw StepFailure{message};
    } catch (const DbError&) {
        throw StepFailure{message};
    }
}

} // namespace card_workbook
