/*
 * Lets the user load a picture from a file or the clipboard, mark a rectangle on it by dragging,
 * and store that rectangle as the Photo value of the student list's current row. The working
 * picture is held in picture_ and painted onto imgDrawingPad by the event filter. The same filter
 * sends presses, moves and releases on the pad and on pbPasteBox to the band handlers and the
 * paste handlers. A paste first floats in pbPasteBox above the pad and is drawn into picture_ only
 * when the next drag on the pad starts. The name fields and the photo follow the list's current
 * row through its signals.
 */
#include "roll/LPhotoIn.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/SharedRoutines.h"
#include "platform/Dialogs.h"
#include "roll/StudentPhoto.h"
#include "rollkeep/base/StudentGrid.h"
#include "ui_LPhotoIn.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// Starts null; the constructor hands its address to FormBase.
TLPhotoInF* LPhotoInF = nullptr;

namespace {
// One constant for the photo column, so the panel reads the same column that ToolButton7Click
// writes.
const QString kPhoto = QStringLiteral("Photo");

// Gives empty text when there is no current row (row -1) or the list lacks the column, so the
// panel shows blanks instead of reading a missing cell.
QString textOf(const DataSet& rows, int row, const char* field) {
    return row >= 0 && rows.columnIndex(field) >= 0 ? rows.text(row, rows.columnIndex(field)) : QString();
}
} // namespace

// The list is held by reference, so it must outlive this window.
TLPhotoInF::TLPhotoInF(StudentGrid& students, QWidget* owner) : FormBase(this, &LPhotoInF, owner), students_(students) {
    setObjectName("LPhotoInF");
    FillAvailableScreen(this);
    QStyle* s = style();
    ui->ToolButton1->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    ui->ToolButton3->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->ToolButton4->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    ui->ToolButton5->setIcon(s->standardIcon(QStyle::SP_FileDialogStart));
    ui->ToolButton7->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    ui->ToolButton9->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));
    ui->ToolButton10->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    // Keeps the paste box stacked above the drawing pad, so a floating paste covers the picture
    // under it.
    ui->pbPasteBox->raise();
    // The pad and the paste box get their painting and mouse handling from eventFilter, not from
    // their own classes.
    ui->imgDrawingPad->installEventFilter(this);
    ui->pbPasteBox->installEventFilter(this);
    // Without tracking, move events arrive only while a button is held, so imgDrawingPadMouseMove
    // sees only drags.
    ui->imgDrawingPad->setMouseTracking(false);

    connectGuarded(ui->ToolButton1, &QToolButton::clicked, this, &TLPhotoInF::mmiOpenFileClick);
    connectGuarded(ui->ToolButton3, &QToolButton::clicked, this, &TLPhotoInF::mmiCopyClick);
    connectGuarded(ui->ToolButton4, &QToolButton::clicked, this, &TLPhotoInF::mmiCutClick);
    connectGuarded(ui->ToolButton5, &QToolButton::clicked, this, &TLPhotoInF::mmiPasteClick);
    connectGuarded(ui->ToolButton7, &QToolButton::clicked, this, &TLPhotoInF::ToolButton7Click);
    connectGuarded(ui->ToolButton9, &QToolButton::clicked, this, &TLPhotoInF::ToolButton9Click);
    connectGuarded(ui->ToolButton10, &QToolButton::clicked, this, &TLPhotoInF::ToolButton10Click);
    connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TLPhotoInF::BitBtn1Click);
    connectGuarded(ui->BitBtn2, &QPushButton::clicked, this, &TLPhotoInF::BitBtn2Click);

    // The panel follows the list's current row and the photo stored in it.
    connect(&students_, &StudentGrid::currentRowChanged, this, &TLPhotoInF::showStudent);
    connect(&students_.rows(), &DataSet::rowChanged, this, &TLPhotoInF::showStudent);
    connect(&students_.rows(), &DataSet::reset, this, &TLPhotoInF::showStudent);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TLPhotoInF::ClipboardChanged);
    // Run once by hand so the paste button and the panel match the state at opening, before any
    // signal has fired.
    ClipboardChanged();
    showStudent();
}

TLPhotoInF::~TLPhotoInF() = default;

// Takes no signal arguments and rereads the current row each time. With no current row, all five
// fields go blank and an empty byte array is passed to showPhoto.
void TLPhotoInF::showStudent() {
    const DataSet& rows = students_.rows();
    const int row = students_.currentRow();
    ui->DBText1->setText(textOf(rows, row, "Name"));
    ui->DBText2->setText(textOf(rows, row, "StudentNo"));
    ui->DBText3->setText(textOf(rows, row, "Sex"));
    ui->DBText4->setText(textOf(rows, row, "Folk"));
    ui->DBText5->setText(textOf(rows, row, "NativePlace"));
    // The column is checked before value() is asked for it, as textOf does for the text fields.
    const bool hasPhoto = row >= 0 && rows.columnIndex(kPhoto) >= 0;
    showPhoto(ui->DBImage1, hasPhoto ? rows.value(row, kPhoto).toByteArray() : QByteArray());
}

void TLPhotoInF::setPicture(const QImage& picture) {
    // The pad is sized to the picture, so pad coordinates are pixel coordinates. The band
    // clamping, the cut and commitPaste all rely on this.
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    ui->imgDrawingPad->setFixedSize(picture_.size());
    ui->WorkArea->resize(picture_.size());
    ui->imgDrawingPad->setVisible(true);
    ui->imgDrawingPad->update();
}

// ---- Open

void TLPhotoInF::mmiOpenFileClick() {
    const QString path =
        chooseOpenFile(this, QString(), QString(),
                       QStringLiteral("Bitmaps (*.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
                                      "All (*.bmp *.jpg *.jpeg)"));
    // An empty path means the choice was cancelled.
    if (path.isEmpty())
        return;
    QImage image;
    {
        // The hourglass lives only while the file is read, so it is gone before any message box
        // appears.
        HourglassCursor hourglass;
        image = readPictureFile(path);
    }
    // A file of another kind, or one that cannot be read, leaves the picture shown before.
    if (image.isNull()) {
        showInfo(this, QStringLiteral("你选择的图像类型不符，请重新选择！"));
        return;
    }
    setPicture(image);
}

// ---- The band

void TLPhotoInF::imgDrawingPadMouseDown(Qt::MouseButton, const QPoint& at) {
    // Hidden first, so the repaint that commitPaste triggers does not draw the old band over the
    // newly committed paste.
    bandShown_ = false;
    // A floating paste is fixed into the picture where it now sits. After this it can no longer be
    // moved.
    if (PastePending)
        commitPaste();
    Dragging = true;
    // Start and end are equal, so paintPad draws no band until the mouse moves.
    BandStart = BandEnd = at;
    bandShown_ = true;
    ui->imgDrawingPad->update();
}

void TLPhotoInF::imgDrawingPadMouseMove(const QPoint& at) {
    if (!Dragging)
        return;
    // The band stays on the picture.
    BandEnd = QPoint(std::clamp(at.x(), 0, std::max(0, picture_.width() - 1)),
                     std::clamp(at.y(), 0, std::max(0, picture_.height() - 1)));
    ui->imgDrawingPad->update();
}

void TLPhotoInF::imgDrawingPadMouseUp() {
    // Ending the drag recomputes which selection commands are available.
    Dragging = false;
    mmiEditClick();
}

void TLPhotoInF::mmiEditClick() {
    // Copy, cut and store all need a band with area, so they are switched on and off together.
    const bool area = bandHasArea(BandStart, BandEnd);
    for (QToolButton* command : {ui->ToolButton3, ui->ToolButton4, ui->ToolButton7})
        command->setEnabled(area);
}

// The band is drawn over the picture, never into it: each of its pixels shows the picture's inverted.
void TLPhotoInF::paintPad() {
    // The picture is repainted in full each time, so the XOR band from the previous paint never
    // stays behind.
    QPainter painter(ui->imgDrawingPad);
    painter.drawImage(0, 0, picture_);
    // No band is drawn before a drag or while a paste floats (bandShown_ false), nor when the band
    // is a single point.
    if (!bandShown_ || BandStart == BandEnd)
        return;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen, drawRect reaches one pixel past the rectangle's right and bottom edges.
    // The adjustment makes the outline end at the corner column and row. For a band from (10,10)
    // to (20,15), it ends at x 20, not 21.
    painter.drawRect(QRect(BandStart, BandEnd).normalized().adjusted(0, 0, -1, -1));
}

// ---- Clipboard

void TLPhotoInF::mmiCopyClick() {
    if (!bandHasArea(BandStart, BandEnd))
        return;
    // A clipboard change also fires ClipboardChanged, which switches on the paste button.
    QApplication::clipboard()->setImage(selectionPicture(picture_, BandStart, BandEnd));
}

void TLPhotoInF::mmiCutClick() {
    if (!bandHasArea(BandStart, BandEnd))
        return;
    // The copy is made first, so the clipboard holds the pixels before they are painted white.
    mmiCopyClick();
    QPainter painter(&picture_);
    painter.fillRect(bandInside(BandStart, BandEnd), Qt::white);
    painter.end();
    ui->imgDrawingPad->update();
}

void TLPhotoInF::ClipboardChanged() {
    // mimeData() may return null, which is checked before asking for an image.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ui->ToolButton5->setEnabled(mime && mime->hasImage());
}

void TLPhotoInF::mmiPasteClick() {
    const QImage image = QApplication::clipboard()->image();
    // If the clipboard no longer holds an image, nothing happens and no paste starts.
    if (image.isNull())
        return;
    // commitPaste disables the box, so each new paste enables it again.
    ui->pbPasteBox->setEnabled(true);
    // The band is hidden but its points are kept, so copy, cut and store still act on the old band
    // while the paste floats.
    bandShown_ = false;
    ui->imgDrawingPad->update();
    PasteBitmap = image.convertToFormat(QImage::Format_RGB32);
    PastePending = true;
    // The box starts at the origin of the parent it shares with the pad, at its image's size.
    // commitPaste relies on that shared parent.
    ui->pbPasteBox->setGeometry(QRect(QPoint(0, 0), PasteBitmap.size()));
    // The work area only grows. An area of 200×150 with a 300×100 paste becomes 300×150.
    ui->WorkArea->resize(ui->WorkArea->size().expandedTo(PasteBitmap.size()));
    ui->pbPasteBox->show();
    ui->pbPasteBox->raise();
    ui->pbPasteBox->update();
}

void TLPhotoInF::paintPasteBox() {
    if (!PastePending)
        return;
    QPainter painter(ui->pbPasteBox);
    // While the box is being dragged, only the dotted outline is painted, not the image.
    if (!PasteMoving)
        painter.drawImage(ui->pbPasteBox->rect(), PasteBitmap);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ui->pbPasteBox->rect().adjusted(0, 0, -1, -1));
}

void TLPhotoInF::pbPasteBoxMouseDown(Qt::MouseButton button, const QPoint& at) {
    // Only the left button moves the box. Any other button leaves PasteMoving false.
    PasteMoving = button == Qt::LeftButton;
    if (PasteMoving) {
        // The grab point, in the box's own coordinates.
        PasteMovePoint = at;
        ui->pbPasteBox->setCursor(Qt::SizeAllCursor);
    }
}

void TLPhotoInF::pbPasteBoxMouseMove(const QPoint& at) {
    if (PasteMoving)
        ui->pbPasteBox->move(ui->pbPasteBox->pos() + at - PasteMovePoint);
}

void TLPhotoInF::pbPasteBoxMouseUp() {
    PasteMoving = false;
    ui->pbPasteBox->unsetCursor();
    ui->pbPasteBox->update();
}

void TLPhotoInF::commitPaste() {
    // The pad shows the picture one-to-one at its own origin, so the box position minus the pad
    // position is the pixel position. With the box at (40,30) and the pad at (0,0), the paste
    // lands at (40,30). Parts outside the picture are clipped by the painter.
    const QRect target(ui->pbPasteBox->pos() - ui->imgDrawingPad->pos(), ui->pbPasteBox->size());
    QPainter painter(&picture_);
    painter.drawImage(target, PasteBitmap);
    painter.end();
    // Hidden and disabled so it takes no more mouse input. Clearing PastePending makes
    // paintPasteBox return early and stops the next press from committing again.
    ui->pbPasteBox->hide();
    ui->pbPasteBox->setEnabled(false);
    PastePending = false;
    ui->imgDrawingPad->update();
}

// ---- Store, move between students, help, close

void TLPhotoInF::ToolButton7Click() {
    const int row = students_.currentRow();
    // Storing needs a current row, a band with area and a picture to cut it from. Any of these
    // missing means nothing is written.
    if (row < 0 || !bandHasArea(BandStart, BandEnd) || picture_.isNull())
        return;
    // The bytes go into the list's row. The rowChanged connection made in the constructor is what
    // refreshes the panel's photo.
    students_.rows().setValue(row, kPhoto, photoBytes(selectionPicture(picture_, BandStart, BandEnd)));
}

void TLPhotoInF::BitBtn1Click() {
    const int row = students_.currentRow();
    // At row 0, or with no current row (-1), the row is left as it is.
    if (row > 0)
        students_.setCurrentRow(row - 1);
    // Both buttons are recomputed from the row that is actually current. With 3 rows and row 1
    // current, Previous moves to row 0, disables BitBtn1 and leaves BitBtn2 enabled (0 < 2).
    ui->BitBtn1->setEnabled(students_.currentRow() > 0);
    ui->BitBtn2->setEnabled(students_.currentRow() < students_.rows().rowCount() - 1);
}

void TLPhotoInF::BitBtn2Click() {
    const int row = students_.currentRow();
    // With an empty list, rowCount() - 1 is -1, so no row is set.
    if (row < students_.rows().rowCount() - 1)
        students_.setCurrentRow(row + 1);
    ui->BitBtn1->setEnabled(students_.currentRow() > 0);
    ui->BitBtn2->setEnabled(students_.currentRow() < students_.rows().rowCount() - 1);
}

void TLPhotoInF::ToolButton9Click() {
    RunHelpCommand(this);
}

void TLPhotoInF::ToolButton10Click() {
    close();
}

// Paint and mouse events of the pad and the paste box are handled here and return true, so their
// default painting and mouse handling never run. Every other object and event goes to QDialog.
bool TLPhotoInF::eventFilter(QObject* watched, QEvent* event) {
    const bool pad = watched == ui->imgDrawingPad;
    if (!pad && watched != ui->pbPasteBox)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        pad ? paintPad() : paintPasteBox();
        return true;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pad)
            imgDrawingPadMouseDown(mouse->button(), mouse->position().toPoint());
        else
            pbPasteBoxMouseDown(mouse->button(), mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        pad ? imgDrawingPadMouseMove(at) : pbPasteBoxMouseMove(at);
        return true;
    }
    case QEvent::MouseButtonRelease:
        pad ? imgDrawingPadMouseUp() : pbPasteBoxMouseUp();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
