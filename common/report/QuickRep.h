// The report engine: page settings and bands run over the rows of a dataset into prepared pages.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class TReportRows;

// The banded report: page settings, five bands of labels, data fields, expressions and shapes, laid out over
// the rows of a dataset into pages. Positions and sizes are in the report's pixels: 96 to the inch, the unit of
// a grid's column widths at 100 % zoom. The same pages go to the preview, to a printer and to a PDF file.

namespace qr {

enum class ItemKind {
    Label,  // a fixed text
    DBText, // the value of a field of the current row
    Expr,   // a total of a field, or the page number; sized to its text, or kept within a width when it has one
    Shape,  // a rectangle, filled or not
    VLine,  // a vertical line of the item's width, filled with the pen colour
};

enum class Aggregate { None, Sum, Average, PageNumber };

struct Item {
    ItemKind kind = ItemKind::Label;
    QString name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString text;
    QFont font;
    QColor color = Qt::black;      // text colour, or the pen of a shape or line
    QColor fill = Qt::transparent; // brush of a shape
    Qt::Alignment alignment = Qt::AlignLeft;
    bool alignToBand = false; // placed across the whole band by its alignment
    bool enabled = true;      // false: not printed
    int field = -1;           // DBText and Expr: the field of the dataset
    QString mask;             // "0.00" or empty
    Aggregate aggregate = Aggregate::None;
    bool resetAfterPrint = false; // the total starts again after each printing
    bool fitWidth = false;        // DBText: a value wider than the item is drawn smaller, or cut with an ellipsis
};

enum class BandType { PageHeader, ColumnHeader, Detail, Summary, PageFooter };

struct Band {
    explicit Band(BandType t) : type(t) {}
    BandType type;
    bool enabled = true;
    int height = 0;
    QVector<Item> items;

    Item& add(const Item& item);
    Item* find(const QString& name);
    const Item* find(const QString& name) const;
};

// A label's size by its font: the text's width, and the font's line height.
QSize textSize(const QFont& font, const QString& text);

// Paper sizes by index: 0 "Default" (A4 here) to 26 "ESheet"; 27 is the custom size.
constexpr int kCustomPaper = 27;
QStringList paperNames();
// The paper's width and length in millimetres (portrait); custom: the given sizes.
QSizeF paperSizeMm(int paperSize, int customWidth, int customLength);

struct PageSettings {
    int paperSize = 9;
    int customLength = 297;                                                   // mm
    int customWidth = 210;                                                    // mm
    int leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10; // mm
    int orientation = 0;                                                      // 0 portrait, 1 landscape

    QSizeF pageSizeMm() const; // after orientation
    QSize pageSizePx() const;
    QPageLayout pageLayout() const; // for a printer or PDF writer: the paper, no margins
};

// One drawing operation of a prepared page.
struct DrawOp {
    enum Kind { Text, Frame, Fill } kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    QColor color;
    QColor fill = Qt::transparent;
    int flags = 0;
};

// The prepared pages of a report.
class TQRPrinter {
public:
    QSize pageSize; // pixels
    PageSettings settings;
    QVector<QVector<DrawOp>> pages;

    int pageCount() const { return pages.size(); }
    // Draws page index (0-based) with the painter's current transformation, in report pixels.
    void renderPage(QPainter& painter, int index) const;
    // The texts of a page in drawing order.
    QStringList pageTexts(int index) const;
    // Sends every page to a printer or PDF writer, scaled from report pixels to the device's resolution.
    void print(QPagedPaintDevice* device) const;
};

// The report: its page settings and bands, run over the rows of a dataset.
class TQuickRep : public QObject {
    Q_OBJECT
public:
    explicit TQuickRep(QObject* parent = nullptr);

    PageSettings page;
    Band PageHeaderBand1{BandType::PageHeader};
    Band ColumnHeaderBand1{BandType::ColumnHeader};
    Band DetailBand1{BandType::Detail};
    Band SummaryBand1{BandType::Summary};
    Band PageFooterBand1{BandType::PageFooter};
    // The summary band is printed at the foot of every page with that page's totals (otherwise once, after
    // the last row).
    bool summaryEveryPage = false;
    const TReportRows* dataSet = nullptr;

    // Width of the bands: the page width between the margins.
    int bandWidth() const;
    // Lays the report out into pages. The page header and footer are on every page, the column header on
    // every page under the page header; a report without rows still has one page.
    std::unique_ptr<TQRPrinter> prepare() const;
};

} // namespace qr
