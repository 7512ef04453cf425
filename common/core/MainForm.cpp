/*
 * Gives the main windows a status panel for command hints and a background picture tiled over a
 * paint box. setUpFrame must run first: it stores the paint box, makes the panel and routes the
 * box's paint events to eventFilter, which draws the picture at tilePositions.
 * setBackgroundPicture asks for a repaint.
 */
#include "common/core/MainForm.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

namespace main_commands {

QIcon imageOf(const QWidget* window, QStyle::StandardPixmap image) {
    return image == QStyle::SP_CustomBase ? QIcon() : window->style()->standardIcon(image);
}

void activateAfterModal(QWidget* mainWindow) {
    // Skipped for a null or hidden window.
    if (mainWindow && mainWindow->isVisible())
        mainWindow->activateWindow();
}

QList<QPoint> tilePositions(const QSize& picture, const QSize& box, int firstRowLeft) {
    QList<QPoint> positions;
    if (picture.isEmpty())
        return positions;
    for (int y = 0; y <= box.height(); y += picture.height())
        for (int x = y == 0 ? firstRowLeft : 0; x <= box.width(); x += picture.width())
            positions.append(QPoint(x, y));
    return positions;
}

} // namespace main_commands

void MainWindowFrame::setUpFrame(QWidget* paintBox, QStatusBar* statusBar, int firstTileLeft, const QString& panelText,
                                 int panelWidth) {
    paintBox_ = paintBox;
    firstTileLeft_ = firstTileLeft;
    StatusPanel0 = new QLabel(panelText, this);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setMinimumWidth(panelWidth);
    statusBar->addWidget(StatusPanel0, 1);
    statusBar->setSizeGripEnabled(false);
    // This comes after paintBox_ is set, since eventFilter only paints for the object it compares
    // against paintBox_.
    paintBox_->installEventFilter(this);
}

void MainWindowFrame::setBackgroundPicture(const QPixmap& picture) {
    background_ = picture;
    if (paintBox_)
        paintBox_->update();
}

void MainWindowFrame::ShowAppHint(const QString& hint) {
    // A hint that arrives before setUpFrame has made the panel is dropped.
    if (StatusPanel0)
        StatusPanel0->setText(hint);
}

bool MainWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != paintBox_ || event->type() != QEvent::Paint)
        return QMainWindow::eventFilter(watched, event);
    QPainter painter(paintBox_);
    // A 10×10 picture in a 25×15 box with firstTileLeft 5 is drawn at (5,0), (15,0), (25,0),
    // (0,10), (10,10) and (20,10).
    for (const QPoint& at : main_commands::tilePositions(background_.size(), paintBox_->size(), firstTileLeft_))
        painter.drawPixmap(at, background_);
    // Returning true stops the paint event here, so the paint box's own painting does not run.
    return true;
}
