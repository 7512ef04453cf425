#include "cards/CardWorkbook.h"

#include "platform/Spreadsheet.h"

#include <QBuffer>
#include <QImage>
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
    QImage image;
    if (!image.loadFromData(photo) || image.isNull())
        return false;
    double areaHeight = 0;
    for (int r = row; r < row + rows; ++r)
        areaHeight += book.rowHeight(r);
    double areaWidth = 0;
    for (int c = column; c < column + columns; ++c)
        areaWidth += book.columnWidth(c);
    // A picture comes in at 96 dots an inch: three quarters of a point a pixel.
    const Placement p = PlacePhotoInArea(image.width() * 0.75, image.height() * 0.75, areaWidth, areaHeight);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    book.placePicture(row, column, p.left, p.top, p.width, p.height, png);
    return true;
}

} // namespace card_workbook
