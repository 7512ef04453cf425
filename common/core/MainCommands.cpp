/*
 * Picks the icon for a command row's standard image, and computes the points at which a picture is
 * tiled over a box.
 */
#include "common/core/MainCommands.h"

namespace main_commands {

QIcon imageOf(const QWidget* window, QStyle::StandardPixmap image) {
    return image == QStyle::SP_CustomBase ? QIcon() : window->style()->standardIcon(image);
}

QList<QPoint> tilePositions(const QSize& picture, const QSize& box, int firstRowLeft) {
    QList<QPoint> positions;
    // A zero or negative side would never advance the loops below.
    if (picture.isEmpty())
        return positions;
    for (int y = 0; y <= box.height(); y += picture.height())
        for (int x = y == 0 ? firstRowLeft : 0; x <= box.width(); x += picture.width())
            positions.append(QPoint(x, y));
    return positions;
}

} // namespace main_commands
