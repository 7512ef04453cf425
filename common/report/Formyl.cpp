/*
 * Shows a report's prepared pages in a window with zoom, paging, printing and help controls around
 * a TQRPreview. ShowPreview creates the window as application-modal, hands it the printer through
 * setPrinter, and runs a local event loop until the window, which is deleted on close, is
 * destroyed. Clicks on the page zoom in or out by a fixed step, in the mode chosen with the two
 * mode buttons, whose cursors are loaded at creation. Each zoom or page change refreshes the zoom
 * box, the page buttons and the page text from the preview, and closing detaches the printer from
 * the preview.
 */
#include "common/report/Formyl.h"

#include "common/core/FormImages.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "common/report/PrintChoice.h"
#include "common/report/QRPreview.h"
#include "common/report/QuickRep.h"
#include "ui_Formyl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>

TFormyl* Formyl = nullptr;

namespace {

// Zoom percentages: page clicks move by kZoomStep and stay within kMinZoom to kMaxZoom.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 300;
constexpr int kZoomStep = 10;

// A magnifier with a plus or a minus, for when the cursor files are missing.
QCursor magnifierCursor(bool plus) {
    // A 32-pixel transparent square holding a lens centred at (12, 12), a handle running to the
    // lower right and a minus bar, crossed into a plus when asked; the hot spot is the lens
    // centre.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(19, 19), QPointF(29, 29));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus)
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    p.end();
    return QCursor(pixmap, 12, 12);
}

// The cursor of the file in the install's Image folder, or the magnifier drawn here when it is missing. It is read by
// its own name (InstallPicture): a link, a pipe or another name of a file in its place is not read.
QCursor loadCursor(const QString& file, bool plus) {
    // Without the shared object, or when the file yields no image, the drawn magnifier is used.
    const TLDmlBase* dml = sharedDml();
    if (dml) {
        const QPixmap pixmap = InstallPicture(dml->ImageDir + file);
        if (!pixmap.isNull())
            return QCursor(pixmap);
    }
    return magnifierCursor(plus);
}

} // namespace

TFormyl::TFormyl(QWidget* parent) : FormBase(this, &Formyl, parent) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    qrpreview1 = ui->qrpreview1;
    connect(ui->SpeedButtonWidth, &QToolButton::clicked, this, &TFormyl::SpeedButtonWidthClick);
    connect(ui->SpeedButtonSame, &QToolButton::clicked, this, &TFormyl::SpeedButtonSameClick);
    connect(ui->SpeedButtonFit, &QToolButton::clicked, this, &TFormyl::SpeedButtonFitClick);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TFormyl::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TFormyl::SpeedButton3Click);
    connect(ui->SpinEdit2, &QSpinBox::valueChanged, this, &TFormyl::SpinEdit2Change);
    connect(ui->SpeedButtonFirst, &QToolButton::clicked, this, &TFormyl::SpeedButtonFirstClick);
    connect(ui->SpeedButtonPrior, &QToolButton::clicked, this, &TFormyl::SpeedButtonPriorClick);
    connect(ui->SpeedButtonNext, &QToolButton::clicked, this, &TFormyl::SpeedButtonNextClick);
    connect(ui->SpeedButtonLast, &QToolButton::clicked, this, &TFormyl::SpeedButtonLastClick);
    connect(ui->SpeedButtonClose, &QToolButton::clicked, this, &TFormyl::SpeedButtonCloseClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFormyl::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFormyl::SpeedButton2Click);
    connect(qrpreview1, &TQRPreview::clicked, this, &TFormyl::qrpreview1Click);
    FormCreate();
}

TFormyl::~TFormyl() = default;

void TFormyl::FormCreate() {
    // Index 0 holds the zoom-in cursor and index 1 the zoom-out one, matching zoomMode_ 1 and 2;
    // the preview starts in zoom-in mode.
    zoomCursors_[0] = loadCursor("ZoomIn.ico", true);
    zoomCursors_[1] = loadCursor("ZoomOut.Ico", false);
    qrpreview1->setPageCursor(zoomCursors_[0]);
}

void TFormyl::setPrinter(const qr::TQRPrinter* printer) {
    qrpreview1->setPrinter(printer);
    // Refreshes the page buttons, the page text and the zoom box for the new pages.
    QRPreview1PageAvailable();
}

void TFormyl::showZoom() {
    // Blocks the box's signal, so showing the rounded zoom does not call SpinEdit2Change and
    // replace a zoom of, say, 87.4 with 87.
    const QSignalBlocker block(ui->SpinEdit2);
    ui->SpinEdit2->setValue(qRound(qrpreview1->zoom()));
}

// First and previous are enabled past page 1, next and last before the last page; then the page text.
void TFormyl::showPageState() {
    const int current = qrpreview1->pageNumber();
    const int last = qrpreview1->pageCount();
    ui->SpeedButtonFirst->setEnabled(current > 1);
    ui->SpeedButtonPrior->setEnabled(current > 1);
    ui->SpeedButtonNext->setEnabled(current < last);
    ui->SpeedButtonLast->setEnabled(current < last);
    ui->PanelPage->setText(QString("第 %1 / %2 页").arg(current).arg(last));
}

void TFormyl::SpeedButtonWidthClick() {
    qrpreview1->setZoom(qrpreview1->widthZoom());
    showZoom();
}

void TFormyl::SpeedButtonSameClick() {
    qrpreview1->setZoom(100);
    showZoom();
}

void TFormyl::SpeedButtonFitClick() {
    qrpreview1->setZoom(qrpreview1->pageZoom());
    showZoom();
}

void TFormyl::SpeedButton3Click() {
    // SpeedButton3 and SpeedButton4 share this handler, and their Tag property chooses the mode: 2
    // means zoom out, any other value zoom in, and 1 is used when there is no sender.
    zoomMode_ = sender() ? sender()->property("Tag").toInt() : 1;
    qrpreview1->setPageCursor(zoomCursors_[zoomMode_ == 2 ? 1 : 0]);
}

void TFormyl::SpinEdit2Change(int value) {
    qrpreview1->setZoom(value);
}

void TFormyl::qrpreview1Click() {
    const double zoom = qrpreview1->zoom();
    // For example, zooming in from 295 gives 300, and zooming out from 15 gives 10.
    qrpreview1->setZoom(zoomMode_ == 2 ? qMax<double>(zoom - kZoomStep, kMinZoom)
                                       : qMin<double>(zoom + kZoomStep, kMaxZoom));
    showZoom();
}

// The pages were handed over: the preview stands on page 1.
void TFormyl::QRPreview1PageAvailable() {
    showPageState();
    showZoom();
}

void TFormyl::goToPage(int page) {
    qrpreview1->setPageNumber(page);
    showPageState();
}

void TFormyl::SpeedButtonFirstClick() {
    goToPage(1);
}

void TFormyl::SpeedButtonPriorClick() {
    // Prior is disabled on page 1 and Next on the last page, so these steps stay within the pages.
    goToPage(qrpreview1->pageNumber() - 1);
}

void TFormyl::SpeedButtonNextClick() {
    goToPage(qrpreview1->pageNumber() + 1);
}

void TFormyl::SpeedButtonLastClick() {
    goToPage(qrpreview1->pageCount());
}

void TFormyl::SpeedButtonCloseClick() {
    close();
}

void TFormyl::SpeedButton1Click() {
    RunHelpCommand(this);
}

void TFormyl::SpeedButton2Click() {
    const qr::TQRPrinter* printer = qrpreview1->printer();
    if (!printer)
        return;
    // Does nothing without pages; otherwise printPages is given the printer's page layout and a
    // callback that draws the pages onto the chosen device.
    printPages(this, printer->settings.pageLayout(), [printer](QPagedPaintDevice* device) { printer->print(device); });
}

void TFormyl::closeEvent(QCloseEvent* event) {
    // Detaches the pages before the window is deleted, because the caller owns them and they must
    // live only until the window closes.
    qrpreview1->setPrinter(nullptr);
    event->accept();
}

void ShowPreview(const qr::TQRPrinter* printer) {
    // Modal, so that the window that asked for the preview waits for it.
    QPointer<TFormyl> window = new TFormyl(QApplication::activeModalWidget());
    window->setWindowModality(Qt::ApplicationModal);
    window->setPrinter(printer);
    window->showMaximized();
    QEventLoop loop;
    // The loop quits when the window is destroyed; it is entered only while the QPointer still
    // holds the window, since a loop started after the destruction would never be quit.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (window)
        loop.exec();
}
