/*
 * Draws the splash picture at run time on a 340 by 227 pixmap. It paints a blue vertical gradient,
 * then a translucent open book with a quill, then the series name and the program's name above a
 * thin rule.
 */
#include "common/startup/ProgramPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap BuiltinSplashPicture(const QString& programName) {
    const QSize size(340, 227);
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(28, 74, 140));
    sky.setColorAt(1, QColor(118, 168, 222));
    // The gradient covers the whole pixmap, so none of its uninitialized pixels show.
    p.fillRect(picture.rect(), sky);

    // An open book with a quill over it.
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(QColor(255, 255, 255, 60));
    // Two pages that meet at the spine x = 120. Each page runs 80 pixels wide, from 40 to 120 and
    // from 120 to 200.
    QPainterPath book;
    book.moveTo(40, 150);
    book.cubicTo(70, 138, 95, 140, 120, 152);
    book.lineTo(120, 196);
    book.cubicTo(95, 184, 70, 182, 40, 194);
    book.closeSubpath();
    book.moveTo(120, 152);
    book.cubicTo(145, 140, 170, 138, 200, 150);
    book.lineTo(200, 194);
    book.cubicTo(170, 182, 145, 184, 120, 196);
    p.drawPath(book);
    QPainterPath quill;
    quill.moveTo(150, 176);
    quill.cubicTo(190, 120, 230, 100, 268, 92);
    // The second curve ends at the start point, which closes the quill's outline for filling.
    quill.cubicTo(246, 118, 214, 150, 150, 176);
    p.setBrush(QColor(255, 240, 200, 180));
    p.drawPath(quill);

    p.setPen(Qt::white);
    QFont series(QStringLiteral("Noto Sans CJK SC"));
    series.setPixelSize(30);
    series.setBold(true);
    p.setFont(series);
    p.drawText(QRect(20, 20, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmark"));
    QFont name = series;
    name.setPixelSize(22);
    p.setFont(name);
    // The name's box starts at y 64 and ends at y 98, below the series line.
    p.drawText(QRect(20, 64, 300, 34), Qt::AlignLeft | Qt::AlignVCenter, programName);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    // The rule lies at y 104, six pixels under the name's box, and spans x 20 to 320, the same
    // width as the text boxes.
    p.drawLine(20, 104, 320, 104);
    return picture;
}
