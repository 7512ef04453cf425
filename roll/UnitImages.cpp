/*
 * Draws the icons of the class-structure content list and of the number-rule lists with QPainter
 * rather than loading picture files. Each painting function draws one picture on the painter it is
 * given, and is handed to DrawnIcon together with its pixel size. UnitListImageList and
 * RuleImageList fix the order of the icons, and UnitListImageIndex maps a unit kind onto a place
 * in the first list, so that order and the returned indices must change together. Place 2, the
 * empty frame, is returned for no kind.
 */
#include "roll/UnitImages.h"

#include "common/core/FormImages.h"
#include "rollkeep/base/UnitStructure.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// 32 x 32: a folder holding classes.
void bigFolder(QPainter& p) {
    // The back carries the tab: its top runs at y 6.5 from x 2.5 to 12, slopes to y 9.5 at x 15,
    // then runs across. It is drawn first so that the front covers everything below y 13.5.
    p.setPen(QPen(QColor(0x9a, 0x72, 0x10), 1.5));
    p.setBrush(QColor(0xe8, 0xb0, 0x30));
    QPainterPath back;
    back.moveTo(2.5, 6.5);
    back.lineTo(12, 6.5);
    back.lineTo(15, 9.5);
    back.lineTo(29.5, 9.5);
    back.lineTo(29.5, 26.5);
    back.lineTo(2.5, 26.5);
    back.closeSubpath();
    p.drawPath(back);
    // The lighter front is drawn over the back, and its slanted sides (x 2.5 to 5.5 on the left,
    // 31 to 28.5 on the right) make the folder look opened.
    p.setBrush(QColor(0xf6, 0xcc, 0x5c));
    QPainterPath front;
    front.moveTo(2.5, 26.5);
    front.lineTo(5.5, 13.5);
    front.lineTo(31, 13.5);
    front.lineTo(28.5, 26.5);
    front.closeSubpath();
    p.drawPath(front);
}

// 32 x 32: a blackboard on its stand.
void bigBlackboard(QPainter& p) {
    // The legs are drawn before the board, so the board (y 4.5 to 22.5) covers their upper ends at
    // y 22.
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x1a), 2.5));
    p.drawLine(QPointF(8, 22), QPointF(5.5, 30));
    p.drawLine(QPointF(24, 22), QPointF(26.5, 30));
    p.setBrush(QColor(0x2e, 0x6b, 0x3a));
    p.drawRect(QRectF(2.5, 4.5, 27, 18));
    // Three chalk lines, each shorter than the one above: 13, then 9, then 5 pixels.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(7, 10), QPointF(20, 10));
    p.drawLine(QPointF(7, 14.5), QPointF(16, 14.5));
    p.drawLine(QPointF(7, 19), QPointF(12, 19));
}

// 32 x 32: an empty, dashed frame.
void emptyFrame(QPainter& p) {
    QPen pen(QColor(0x90, 0x90, 0x90), 1.5);
    // Qt counts dash patterns in pen widths, so at width 1.5 this gives 4.5-pixel dashes with
    // 3-pixel gaps.
    pen.setDashPattern({3, 2});
    p.setPen(pen);
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 3, 3);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2));
    p.drawLine(QPointF(11, 16), QPointF(21, 16));
}

// 32 x 32: a school building with its flag.
void bigSchool(QPainter& p) {
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    // The flag pole is drawn first, and the flag (x 16 to 22, y 1.5 to 5) hangs on the pole's
    // right.
    p.drawLine(QPointF(16, 1), QPointF(16, 8));
    p.setBrush(QColor(0xd8, 0x20, 0x20));
    p.drawRect(QRectF(16, 1.5, 6, 3.5));
    p.setPen(QPen(QColor(0x8c, 0x1e, 0x1e), 1.5));
    p.setBrush(QColor(0xc8, 0x3a, 0x2a));
    // The roof's base lies at y 14, where the wall begins, so the roof sits on the wall with no
    // gap.
    p.drawPolygon(QPolygonF{QPointF(1.5, 14), QPointF(16, 7), QPointF(30.5, 14)});
    p.setPen(QPen(QColor(0x80, 0x70, 0x50), 1.5));
    p.setBrush(QColor(0xf0, 0xe2, 0xc0));
    p.drawRect(QRectF(3.5, 14, 25, 15.5));
    p.setBrush(QColor(0x6a, 0x4a, 0x2a));
    // The door spans x 13.5 to 18.5, centred on x 16, and ends at y 29.5, the wall's bottom.
    p.drawRect(QRectF(13.5, 21, 5, 8.5));
    p.setPen(QPen(QColor(0x50, 0x70, 0x90), 1));
    p.setBrush(QColor(0x7a, 0xb0, 0xe0));
    // Two columns of windows, at x 6 and x 21.5, each with rows at y 16.5 and y 23. The column
    // centres, 8.25 and 23.75, both lie 7.75 from the middle at x 16.
    for (qreal x : {6.0, 21.5}) {
        p.drawRect(QRectF(x, 16.5, 4.5, 4));
        p.drawRect(QRectF(x, 23, 4.5, 4));
    }
}

// 16 x 16: a sheet with a padlock, a rule the program fills in.
void fixedRule(QPainter& p) {
    p.setPen(QPen(QColor(0x50, 0x60, 0x80), 1));
    p.setBrush(QColor(0xe8, 0xee, 0xf8));
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse as
    // the shackle. The arc ends at y 8.5, exactly where the lock body begins.
    p.drawArc(QRectF(8.5, 5.5, 5, 6), 0, 180 * 16);
    p.setBrush(QColor(0xd0, 0xa0, 0x20));
    p.drawRect(QRectF(7.5, 8.5, 7, 6));
}

// 16 x 16: a sheet with a pencil, a rule the user wrote.
void customRule(QPainter& p) {
    p.setPen(QPen(QColor(0x50, 0x60, 0x80), 1));
    p.setBrush(QColor(0xe8, 0xf8, 0xe8));
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
    p.setBrush(QColor(0xf8, 0xb8, 0x30));
    // The pencil is a four-cornered slant from the lower left to the upper right, reaching past
    // the sheet's right edge at x 11.5.
    p.drawPolygon(QPolygonF{QPointF(7, 15), QPointF(15, 7), QPointF(13, 5), QPointF(5, 13)});
}
} // namespace

// The order is the header's index scheme: 0 folder, 1 blackboard, 2 empty frame, 3 school. The
// icons are painted anew on every call.
QList<QIcon> UnitListImageList() {
    return {DrawnIcon(32, bigFolder), DrawnIcon(32, bigBlackboard), DrawnIcon(32, emptyFrame),
            DrawnIcon(32, bigSchool)};
}

// For example, School gives 3, the school picture; any kind not listed here gives -1, meaning the
// kind has no image.
int UnitListImageIndex(int codeKind) {
    switch (codeKind) {
    case unit_kind::School:
        return 3;
    case unit_kind::Category:
        return 0;
    case unit_kind::Class:
        return 1;
    default:
        return -1;
    }
}

// Place 0 is the padlock sheet and place 1 the pencil sheet; setRuleItem picks 0 for the fixed
// rule type and 1 for every other type.
QList<QIcon> RuleImageList() {
    return {DrawnIcon(16, fixedRule), DrawnIcon(16, customRule)};
}
