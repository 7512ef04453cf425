/*
 * Paints the small icons of the class tree, the code-class list and the state-configuration list
 * with QPainter instead of reading image files, and loads pictures from files with their errors
 * logged. Each list function draws its icons through DrawnIcon at kSize pixels.
 * ClassTreeImageIndex turns a code kind into a position in the class-tree list, and imageAt reads
 * a position from any list, giving an empty icon outside it. InstallPicture reads a picture and
 * writes to the error log when the reader gives a reason.
 */
#include "common/core/FormImages.h"

#include "platform/ErrorLog.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
// The side of every list icon, in pixels; the painters below draw inside a square of this size.
constexpr int kSize = 16;

QIcon drawIcon(const std::function<void(QPainter&)>& draw) {
    return DrawnIcon(kSize, draw);
}

// Coordinates ending in .5 put a one-pixel pen line on the middle of a pixel row, so antialiasing
// keeps it sharp.
void globe(QPainter& p) {
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1));
    p.setBrush(QColor(0x4a, 0x8a, 0xd8));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(0xd8, 0xe8, 0xfa), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
}

void folder(QPainter& p) {
    p.setPen(QPen(QColor(0x9a, 0x72, 0x10), 1));
    p.setBrush(QColor(0xf2, 0xc2, 0x4a));
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6.5, 3.5);
    path.lineTo(8, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(QColor(0xfa, 0xe0, 0x98), 1));
    p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
}

void blackboard(QPainter& p) {
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x1a), 1.5));
    p.setBrush(QColor(0x2e, 0x6b, 0x3a));
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(4, 5.5), QPointF(10, 5.5));
    p.drawLine(QPointF(4, 8.5), QPointF(8, 8.5));
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x1a), 1.5));
    p.drawLine(QPointF(4, 11.5), QPointF(3, 15));
    p.drawLine(QPointF(12, 11.5), QPointF(13, 15));
}

void school(QPainter& p) {
    p.setPen(QPen(QColor(0x8c, 0x1e, 0x1e), 1));
    p.setBrush(QColor(0xd0, 0x3a, 0x2a));
    QPolygonF roof;
    roof << QPointF(1, 7) << QPointF(8, 2.5) << QPointF(15, 7);
    p.drawPolygon(roof);
    p.setPen(QPen(QColor(0x80, 0x70, 0x50), 1));
    p.setBrush(QColor(0xf0, 0xe2, 0xc0));
    p.drawRect(QRectF(2.5, 7, 11, 7.5));
    p.setBrush(QColor(0x6a, 0x4a, 0x2a));
    p.drawRect(QRectF(6.5, 10, 3, 4.5));
    p.setBrush(QColor(0x7a, 0xb0, 0xe0));
    p.drawRect(QRectF(3.5, 8.5, 2, 2));
    p.drawRect(QRectF(10.5, 8.5, 2, 2));
}

// The cover comes from the caller; the border and spine are darker shades of it, so one painter
// serves both code-class icons.
void book(QPainter& p, const QColor& cover) {
    p.setPen(QPen(cover.darker(160), 1));
    p.setBrush(cover);
    p.drawRect(QRectF(3.5, 1.5, 10, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 4, 6, 2.5));
    p.setPen(QPen(cover.darker(200), 1.5));
    p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 14.5));
}

void pencil(QPainter& p) {
    p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
    p.setBrush(QColor(0xf8, 0xb8, 0x30));
    QPolygonF body;
    // The pencil lies diagonally over the book's lower right corner; only the second code-class
    // icon draws it.
    body << QPointF(9, 15) << QPointF(15, 9) << QPointF(13.5, 7.5) << QPointF(7.5, 13.5);
    p.drawPolygon(body);
}

void arrow(QPainter& p) {
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1));
    p.setBrush(QColor(0x4a, 0x8a, 0xd8));
    QPolygonF shape;
    shape << QPointF(2, 5.5) << QPointF(8, 5.5) << QPointF(8, 2) << QPointF(14.5, 8) << QPointF(8, 14)
          << QPointF(8, 10.5) << QPointF(2, 10.5);
    p.drawPolygon(shape);
}

void person(QPainter& p) {
    p.setPen(QPen(QColor(0x2a, 0x6a, 0x2a), 1));
    p.setBrush(QColor(0x5a, 0xb0, 0x5a));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    QPainterPath body;
    body.moveTo(2.5, 15);
    body.cubicTo(2.5, 8.5, 13.5, 8.5, 13.5, 15);
    body.closeSubpath();
    p.drawPath(body);
}
} // namespace

QIcon DrawnIcon(int size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent so that only what is painted shows. The painter lives in its
    // own block so that it has finished before the image becomes a pixmap.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return QIcon(QPixmap::fromImage(image));
}

QList<QIcon> ClassTreeImageList() {
    // Position 3 is an empty icon; ClassTreeImageIndex never returns 3.
    return {drawIcon(globe), drawIcon(folder), drawIcon(blackboard), QIcon(), drawIcon(school)};
}

int ClassTreeImageIndex(int codeKind) {
    // Kind -1 gives 4 (school), 0 gives 1 (folder), 1 gives 2 (blackboard), and any other kind,
    // such as 5, gives 0 (globe).
    switch (codeKind) {
    case -1:
        return 4;
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

QList<QIcon> CodeClassImageList() {
    // Position 0 is a plain book and position 1 a book of another cover with a pencil.
    return {drawIcon([](QPainter& p) { book(p, QColor(0x3a, 0x6e, 0xb8)); }), drawIcon([](QPainter& p) {
                book(p, QColor(0x3a, 0x96, 0x4a));
                pencil(p);
            })};
}

QList<QIcon> StateConfigImageList() {
    // Position 0 is the arrow and position 1 the person.
    return {drawIcon(arrow), drawIcon(person)};
}

QIcon imageAt(const QList<QIcon>& list, int index) {
    // An index outside the list, such as 2 in the two-icon state list, gives a null icon instead
    // of reading past the end.
    return index >= 0 && index < list.size() ? list[index] : QIcon();
}

QPixmap InstallPicture(const QString& path) {
    QString why;
    const QPixmap picture = own_files::readPicture(path, &why);
    // A non-empty reason is logged with the path in native separators; the picture is returned
    // whether or not a reason was given.
    if (!why.isEmpty())
        error_log::write(nullptr, QStringLiteral("the picture %1 is not read").arg(QDir::toNativeSeparators(path)),
                         why);
    return picture;
}
