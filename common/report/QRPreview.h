// The preview control: one prepared page of a report at a zoom.
#pragma once

#include <QScrollArea>

namespace qr {
class TQRPrinter;
}

// The preview control: shows one prepared page at a zoom, in percent of the page's size at 96 dpi.
class TQRPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TQRPreview(QWidget* parent = nullptr);

    void setPrinter(const qr::TQRPrinter* printer);
    const qr::TQRPrinter* printer() const { return printer_; }
    int pageCount() const;

    double zoom() const { return zoom_; }
    void setZoom(double percent);
    // The zoom at which the page's width, or the whole page, fills the visible area.
    double widthZoom() const;
    double pageZoom() const;

    int pageNumber() const { return pageNumber_; } // 1-based
    void setPageNumber(int number);

    // The cursor over the page.
    void setPageCursor(const QCursor& cursor);

signals:
    // A click on the page.
    void clicked();

private:
    class PageView;
    PageView* view_;
    const qr::TQRPrinter* printer_ = nullptr;
    double zoom_ = 100;
    int pageNumber_ = 1;

    void updateSize();
};
