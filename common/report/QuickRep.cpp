/*
 * Turns a TQuickRep's page settings and bands into prepared pages, and draws those pages. prepare
 * hands the report to Layouter, which walks the dataset's rows, places each band's items as lists
 * of DrawOp page by page, keeps running totals for the summary band, and starts a new page when
 * the detail band would reach the footer or summary area. The resulting TQRPrinter holds the lists
 * in report pixels (96 per inch); renderPage replays one page on a painter for the preview, and
 * print replays all of them on a printer or PDF writer, scaled to its resolution. The paper table
 * and toPx turn the settings' millimetres into those pixels.
 */
#include "common/report/QuickRep.h"

#include "common/report/ReportRows.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <utility>

namespace qr {

Item& Band::add(const Item& item) {
    items.push_back(item);
    // The reference points into the QVector, which a later add can reallocate, so it holds only
    // until the next add.
    return items.back();
}

// Linear search; with duplicate names only the first item is found.
const Item* Band::find(const QString& name) const {
    for (const Item& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

Item* Band::find(const QString& name) {
    // The non-const overload reuses the const search and drops the const from its result.
    return const_cast<Item*>(std::as_const(*this).find(name));
}

QSize textSize(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // The height is the font's line height, not the height of the glyphs in this text.
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// ---------------------------------------------------------------------------------------------------------------
// Paper

namespace {

struct Paper {
    const char* name;
    double width;  // mm, portrait
    double length; // mm
};

constexpr double in = 25.4;

// Indexed by a paper size number: 27 entries, 0 to 26, so index 27 (kCustomPaper) is free for the
// custom size, and paperNames lists them in this same order.
const Paper kPapers[] = {
    {"Default", 210, 297},
    {"Letter", 8.5 * in, 11 * in},
    {"LetterSmall", 8.5 * in, 11 * in},
    {"Tabloid", 11 * in, 17 * in},
    {"Ledger", 17 * in, 11 * in},
    {"Legal", 8.5 * in, 14 * in},
    {"Statement", 5.5 * in, 8.5 * in},
    {"Executive", 7.25 * in, 10.5 * in},
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A4Small", 210, 297},
    {"A5", 148, 210},
    {"B4", 250, 354},
    {"B5", 182, 257},
    {"Folio", 8.5 * in, 13 * in},
    {"Quarto", 215, 275},
    {"qr10X14", 10 * in, 14 * in},
    {"qr11X17", 11 * in, 17 * in},
    {"Note", 8.5 * in, 11 * in},
    {"Env9", 3.875 * in, 8.875 * in},
    {"Env10", 4.125 * in, 9.5 * in},
    {"Env11", 4.5 * in, 10.375 * in},
    {"Env12", 4.75 * in, 11 * in},
    {"Env14", 5 * in, 11.5 * in},
    {"CSheet", 17 * in, 22 * in},
    {"DSheet", 22 * in, 34 * in},
    {"ESheet", 34 * in, 44 * in},
};

int toPx(double mm) {
    // Rounds to the nearest pixel: 210 mm gives 210 * 96 / 25.4 = 793.7, so 794 px.
    return int(std::lround(mm * 96.0 / 25.4));
}

} // namespace

QStringList paperNames() {
    QStringList names;
    for (const Paper& p : kPapers)
        names << QString::fromLatin1(p.name);
    return names;
}

QSizeF paperSizeMm(int paperSize, int customWidth, int customLength) {
    if (paperSize == kCustomPaper)
        return QSizeF(qMax(1, customWidth), qMax(1, customLength));
    // Any index outside 0..26 other than the custom one falls back to entry 0.
    const Paper& p = kPapers[paperSize >= 0 && paperSize < kCustomPaper ? paperSize : 0];
    return QSizeF(p.width, p.length);
}

QSizeF PageSettings::pageSizeMm() const {
    const QSizeF size = paperSizeMm(paperSize, customWidth, customLength);
    // Landscape swaps width and length: A4 becomes 297 × 210 mm.
    return orientation == 1 ? size.transposed() : size;
}

QSize PageSettings::pageSizePx() const {
    const QSizeF mm = pageSizeMm();
    return {toPx(mm.width()), toPx(mm.height())};
}

QPageLayout PageSettings::pageLayout() const {
    // The paper goes in portrait with the orientation given separately, so QPageLayout makes the
    // swap; FuzzyMatch lets Qt take a standard page size when the millimetres are close to one.
    const QPageSize size(paperSizeMm(paperSize, customWidth, customLength), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    // No margins: the layouter already adds the report's margins to every item's position.
    return QPageLayout(size, orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// ---------------------------------------------------------------------------------------------------------------
// Prepared pages

void TQRPrinter::renderPage(QPainter& painter, int index) const {
    // An index out of range draws nothing.
    if (index < 0 || index >= pages.size())
        return;
    for (const DrawOp& op : pages[index]) {
        switch (op.kind) {
        case DrawOp::Text:
            painter.setFont(op.font);
            painter.setPen(op.color);
            painter.drawText(op.rect, op.flags, op.text);
            break;
        case DrawOp::Frame:
            painter.setPen(QPen(op.color, 1.0));
            painter.setBrush(Qt::NoBrush);
            // Inset by half a pixel so that the 1-pixel pen lies inside the rectangle's pixels
            // instead of straddling its edges.
            painter.drawRect(op.rect.adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        case DrawOp::Fill:
            painter.fillRect(op.rect, op.fill);
            break;
        }
    }
}

QStringList TQRPrinter::pageTexts(int index) const {
    QStringList texts;
    if (index >= 0 && index < pages.size())
        for (const DrawOp& op : pages[index])
            if (op.kind == DrawOp::Text)
                texts << op.text;
    return texts;
}

void TQRPrinter::print(QPagedPaintDevice* device) const {
    // Full page puts the painter's origin at the paper's corner instead of the printable area, so
    // the report's own margins are the only ones.
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setFullPage(true);
    device->setPageLayout(settings.pageLayout());
    QPainter painter(device);
    // The factor from report pixels to device pixels: a 1200 dpi printer gives 12.5.
    const double sx = device->logicalDpiX() / 96.0;
    const double sy = device->logicalDpiY() / 96.0;
    for (int i = 0; i < pages.size(); ++i) {
        // A new page before every page but the first, so no blank page is added at the start or
        // the end.
        if (i > 0)
            device->newPage();
        painter.save();
        // The scale sits between save and restore, so it does not build up from page to page.
        painter.scale(sx, sy);
        renderPage(painter, i);
        painter.restore();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Laying out

namespace {

// The running sum and the count of values for one summary item.
struct Totals {
    double sum = 0;
    int count = 0;
};

// Used once per prepare. It writes into out_ page by page; y_, pageNo_, rowsOnPage_ and lastFrame_
// hold the current page's state.
class Layouter {
public:
    Layouter(const TQuickRep& rep, TQRPrinter& out) : rep_(rep), out_(out) {}

    void run() {
        const QSize page = rep_.page.pageSizePx();
        out_.pageSize = page;
        out_.settings = rep_.page;
        left_ = toPx(rep_.page.leftMargin);
        top_ = toPx(rep_.page.topMargin);
        bandWidth_ = rep_.bandWidth();
        const Band& footer = rep_.PageFooterBand1;
        // Where the footer starts. Example: A4 portrait is 1123 px high; a 10 mm bottom margin (38
        // px) and a 30 px footer give 1055.
        footerTop_ = page.height() - toPx(rep_.page.bottomMargin) - (footer.enabled ? footer.height : 0);
        const Band& summary = rep_.SummaryBand1;
        const int summaryHeight = summary.enabled ? summary.height : 0;
        // When the summary is printed on every page, its height is kept free above the footer.
        const int detailLimit = footerTop_ - (rep_.summaryEveryPage ? summaryHeight : 0);
        // One Totals for each summary item, at the same index as the item.
        totals_.assign(summary.items.size(), Totals());

        // The first page is opened before any row, so a report without rows still gets one page
        // with its headers and footer.
        newPage();
        const int rows = rep_.dataSet ? rep_.dataSet->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            // rowsOnPage_ > 0 puts at least one row on every page, even a detail band taller than
            // the free space, so the loop always moves on.
            if (rowsOnPage_ > 0 && y_ + rep_.DetailBand1.height > detailLimit) {
                if (rep_.summaryEveryPage)
                    placeSummary();
                finishPage();
                newPage();
            }
            // Totals are added after the break check, so a summary placed at a page break holds
            // only that page's rows.
            addToTotals(row);
            place(rep_.DetailBand1, row);
            ++rowsOnPage_;
        }
        if (summary.enabled) {
            // Printed once, the summary moves to a new page when it does not fit above the footer;
            // printed on every page, its space was already kept by detailLimit.
            if (!rep_.summaryEveryPage && rowsOnPage_ > 0 && y_ + summaryHeight > footerTop_) {
                finishPage();
                newPage();
            }
            placeSummary();
        }
        // The footer of the last page.
        finishPage();
    }

private:
    void newPage() {
        out_.pages.push_back({});
        ++pageNo_;
        rowsOnPage_ = 0;
        // Frames are joined only within a page.
        lastFrame_ = QRectF();
        y_ = top_;
        place(rep_.PageHeaderBand1, -1);
        place(rep_.ColumnHeaderBand1, -1);
    }

    void finishPage() {
        // The footer always goes at the same height, whatever space the rows left.
        y_ = footerTop_;
        place(rep_.PageFooterBand1, -1);
    }

    void addToTotals(int row) {
        const QVector<Item>& items = rep_.SummaryBand1.items;
        for (int i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // Only expressions with a field and a Sum or Average collect values. This runs only
            // while there are rows, which needs dataSet to be set.
            if (item.kind != ItemKind::Expr || item.field < 0 ||
                (item.aggregate != Aggregate::Sum && item.aggregate != Aggregate::Average))
                continue;
            totals_[i].sum += rep_.dataSet->value(row, item.field).toDouble();
            ++totals_[i].count;
        }
    }

    // Only items marked resetAfterPrint start again; the others go on adding and print a running
    // total.
    void placeSummary() {
        place(rep_.SummaryBand1, -1);
        const QVector<Item>& items = rep_.SummaryBand1.items;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].resetAfterPrint)
                totals_[i] = Totals();
    }

    QString exprText(const Band& band, int index) const {
        const Item& item = band.items[index];
        // The page number is the count of pages opened so far, starting at 1.
        if (item.aggregate == Aggregate::PageNumber)
            return QString::number(pageNo_);
        if (item.field < 0 || (item.aggregate != Aggregate::Sum && item.aggregate != Aggregate::Average))
            return {};
        // Totals come only from the summary band; a Sum or Average item in another band prints 0.
        // Example: a sum of 10 over 4 rows gives an average of 2.5.
        const Totals& t = band.type == BandType::Summary ? totals_[index] : Totals();
        const double value = item.aggregate == Aggregate::Sum ? t.sum : (t.count ? t.sum / t.count : 0.0);
        // Any non-empty mask goes through formatTwoDecimals; an empty one prints up to 15
        // significant digits.
        return item.mask.isEmpty() ? QString::number(value, 'g', 15) : formatTwoDecimals(value);
    }

    // Emits the band's items at the current height and moves below the band.
    void place(const Band& band, int row) {
        // A disabled band takes no height either, since the return comes before y_ grows.
        if (!band.enabled)
            return;
        QVector<DrawOp>& ops = out_.pages.back();
        const double ox = left_;
        const double oy = y_;
        for (int i = 0; i < band.items.size(); ++i) {
            const Item& item = band.items[i];
            if (!item.enabled)
                continue;
            // Items are placed relative to the left margin and the current height on the page.
            const QRectF rect(ox + item.left, oy + item.top, item.width, item.height);
            switch (item.kind) {
            case ItemKind::Label:
            case ItemKind::DBText:
            case ItemKind::Expr: {
                DrawOp op;
                op.kind = DrawOp::Text;
                op.font = item.font;
                op.color = item.color;
                // The item's horizontal alignment, with the text kept on one line at the top of
                // its box.
                op.flags = int(item.alignment) | Qt::AlignTop | Qt::TextSingleLine;
                if (item.kind == ItemKind::Label) {
                    op.text = item.text;
                } else if (item.kind == ItemKind::DBText) {
                    // A field's value is shown only on a detail row (row >= 0); in headers,
                    // footers and the summary it is empty.
                    op.text =
                        row >= 0 && item.field >= 0 ? rep_.dataSet->displayText(row, item.field, item.mask) : QString();
                } else {
                    op.text = exprText(band, i);
                }
                // An empty text emits no operation.
                if (op.text.isEmpty())
                    break;
                // The box spans the whole band width, so the alignment places the text within the
                // band, not within the item.
                if (item.alignToBand) {
                    op.rect = QRectF(ox, oy + item.top, bandWidth_, item.height);
                    op.flags |= Qt::TextDontClip;
                } else if (item.kind == ItemKind::Expr && item.width > 0) {
                    fitToWidth(op, item.width);
                    op.rect = QRectF(rect.topLeft(), QSizeF(item.width, textSize(op.font, op.text).height()));
                } else if (item.kind == ItemKind::Expr) {
                    // An expression without a width gets a box sized to its text and is not
                    // clipped.
                    op.rect = QRectF(rect.topLeft(), QSizeF(textSize(item.font, op.text)));
                    op.flags |= Qt::TextDontClip;
                } else {
                    if (item.kind == ItemKind::DBText && item.fitWidth)
                        fitToWidth(op, item.width);
                    op.rect = rect;
                    // A label's text may run past its box; a field's text is clipped to it.
                    if (item.kind == ItemKind::Label)
                        op.flags |= Qt::TextDontClip;
                }
                ops.push_back(op);
                break;
            }
            case ItemKind::Shape: {
                const QRectF frame = joinedFrame(rect);
                // The fill goes first so that the frame is drawn over it.
                if (item.fill.alpha() > 0)
                    ops.push_back({DrawOp::Fill, frame, {}, {}, {}, item.fill});
                ops.push_back({DrawOp::Frame, frame, {}, {}, item.color});
                lastFrame_ = frame;
                break;
            }
            case ItemKind::VLine:
                // A vertical line is drawn as a filled rectangle of the item's size in the pen
                // colour.
                ops.push_back({DrawOp::Fill, rect, {}, {}, {}, item.color});
                break;
            }
        }
        // The band moves the height on by its own height, whatever its items reach.
        y_ += band.height;
    }

    // The frames of adjacent rows reach one pixel past their bands, so the bottom edge of one row and the top
    // edge of the next would print as two lines side by side (or with a one-pixel gap under the caption row).
    // A frame that starts that close to the previous frame's bottom edge starts on that edge: one line.
    QRectF joinedFrame(QRectF frame) const {
        // Only a frame that overlaps the previous one horizontally can be joined to it.
        if (!lastFrame_.isValid() || frame.left() >= lastFrame_.right() || frame.right() <= lastFrame_.left())
            return frame;
        const double previousEdge = lastFrame_.bottom() - 1; // the pixel row of its bottom line
        // Example: a previous frame ending at 120 has its line at 119; a frame whose top is
        // between 117 and 120 and whose bottom is below 120 starts at 119.
        if (frame.top() >= previousEdge - 2 && frame.top() <= previousEdge + 1 && frame.bottom() > previousEdge + 1)
            frame.setTop(previousEdge);
        return frame;
    }

    // A total (or a field kept within its box) stays inside its column: drawn smaller while it stays readable (down to
    // two thirds of its size), else cut short with an ellipsis (a clipped number would read as another number). The
    // largest size that fits is found by halving the range of sizes, since a text grows with its font: a few steps,
    // whatever the font's size.
    static void fitToWidth(DrawOp& op, int width) {
        // A text that already fits is left as it is.
        if (textSize(op.font, op.text).width() <= width)
            return;
        const qint64 size = op.font.pixelSize();
        // The lowest size tried is two thirds rounded up: 18 px gives (36 + 2) / 3 = 12, so sizes
        // 12 to 17 are searched.
        qint64 low = (size * 2 + 2) / 3, high = size - 1, best = 0;
        // A font set in points has pixelSize() -1, so the search is skipped and the text is cut
        // with an ellipsis.
        while (size > 0 && low <= high) {
            const qint64 middle = low + (high - low) / 2;
            QFont font = op.font;
            font.setPixelSize(int(middle));
            if (textSize(font, op.text).width() <= width) {
                best = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        // best stays 0 when no size down to two thirds fits.
        if (best > 0) {
            op.font.setPixelSize(int(best));
            return;
        }
        // The ellipsis is measured with the item's own font, since no smaller size was kept.
        op.text = QFontMetrics(op.font).elidedText(op.text, Qt::ElideRight, width);
    }

    const TQuickRep& rep_;
    TQRPrinter& out_;
    // Empty at the start of each page, so the first frame on a page is never moved.
    QRectF lastFrame_; // the last frame drawn on the page
    int left_ = 0, top_ = 0, bandWidth_ = 0, footerTop_ = 0;
    int y_ = 0;
    int pageNo_ = 0;
    int rowsOnPage_ = 0;
    // Parallel to SummaryBand1.items.
    std::vector<Totals> totals_;
};

} // namespace

TQuickRep::TQuickRep(QObject* parent) : QObject(parent) {}

int TQuickRep::bandWidth() const {
    // Example: A4 portrait, 794 px wide, minus two 10 mm margins of 38 px each gives 718 px.
    return page.pageSizePx().width() - toPx(page.leftMargin) - toPx(page.rightMargin);
}

std::unique_ptr<TQRPrinter> TQuickRep::prepare() const {
    auto out = std::make_unique<TQRPrinter>();
    // The layouter fills out in one run; the caller owns the prepared pages.
    Layouter(*this, *out).run();
    return out;
}

} // namespace qr
