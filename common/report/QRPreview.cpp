/*
 * Shows one prepared page inside a scroll area. The inner PageView paints the grey background,
 * then the white page at kPageGap from the top left, scaled by zoom_ percent, and asks the printer
 * to draw page pageNumber_ - 1. setPrinter and setZoom call updateSize, which resizes the inner
 * view to the scaled page plus the gaps, so the scroll bars follow the zoom. widthZoom and
 * pageZoom only compute zooms from the viewport's size, for the caller to pass to setZoom. The
 * view reads the owner's printer_, zoom_ and pageNumber_ directly at each paint.
 */
#include "common/report/QRPreview.h"

#include "common/report/QuickRep.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kPageGap = 10; // grey space around the page
}

class TQRPreview::PageView : public QWidget {
public:
    explicit PageView(TQRPreview* owner) : QWidget(owner), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const qr::TQRPrinter* printer = owner_->printer_;
        if (!printer)
            return;
        const double scale = owner_->zoom_ / 100.0;
        // The page's size in report pixels times the zoom: at 150 %, a 794 px wide page is drawn
        // 1191 px wide.
        const QRectF page(kPageGap, kPageGap, printer->pageSize.width() * scale, printer->pageSize.height() * scale);
        painter.fillRect(page, Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(page.topLeft());
        painter.scale(scale, scale);
        // pageNumber_ is 1-based and renderPage takes a 0-based index; an index out of range draws
        // nothing on the white page.
        printer->renderPage(painter, owner_->pageNumber_ - 1);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            emit owner_->clicked();
    }

private:
    TQRPreview* owner_;
};

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent), view_(new PageView(this)) {
    setWidget(view_);
    setBackgroundRole(QPalette::Dark); // the grey around the page fills the whole control
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The view keeps the size updateSize gives it, so a zoomed page larger than the viewport
    // scrolls instead of shrinking.
    setWidgetResizable(false);
}

void TQRPreview::setPrinter(const qr::TQRPrinter* printer) {
    printer_ = printer;
    // A new set of pages is always shown from its first page.
    pageNumber_ = 1;
    updateSize();
}

int TQRPreview::pageCount() const {
    return printer_ ? printer_->pageCount() : 0;
}

void TQRPreview::setZoom(double percent) {
    // Clamped to 1 % to 1000 %.
    zoom_ = qBound(1.0, percent, 1000.0);
    updateSize();
}

double TQRPreview::widthZoom() const {
    if (!printer_ || printer_->pageSize.width() <= 0)
        return zoom_;
    // The vertical scroll bar's width is reserved, so a page fitted to the width does not need a
    // horizontal bar once the vertical one appears. Example: viewport 820, bar 16, page 794 px
    // gives (820 - 20 - 16) * 100 / 794 ≈ 98.7 %.
    const int available = viewport()->width() - 2 * kPageGap - verticalScrollBar()->sizeHint().width();
    return qMax(1.0, available * 100.0 / printer_->pageSize.width());
}

double TQRPreview::pageZoom() const {
    if (!printer_ || printer_->pageSize.height() <= 0)
        return zoom_;
    const int available = viewport()->height() - 2 * kPageGap;
    // The smaller of the two zooms, so the whole page fits both across and down.
    return qMin(widthZoom(), qMax(1.0, available * 100.0 / printer_->pageSize.height()));
}

void TQRPreview::setPageNumber(int number) {
    // qMax(1, …) keeps the upper bound at 1 when there are no pages, so the number stays 1.
    pageNumber_ = qBound(1, number, qMax(1, pageCount()));
    view_->update();
}

void TQRPreview::setPageCursor(const QCursor& cursor) {
    view_->setCursor(cursor);
}

void TQRPreview::updateSize() {
    const QSize page = printer_ ? printer_->pageSize : QSize();
    // With no printer the page size is empty and the view is just the two gaps.
    view_->resize(int(page.width() * zoom_ / 100.0) + 2 * kPageGap, int(page.height() * zoom_ / 100.0) + 2 * kPageGap);
    view_->update();
}
