/*
 * Builds a printed report of the students of a DataSet: the constructor copies the seven kColumns
 * fields into a model sorted by StudentNo, loads it into ClientDataSet1, and buildBands lays out
 * QuickRep1. The column header and each detail row share one geometry: basic-data boxes from
 * kColumns, then a change block from kChangeLeft to kFrameWidth with six sub-columns, each split
 * once more for the Primary kind. Positions are kept in millimetres and turned into pixels by mm()
 * as each item is made. Preview prepares the pages under an hourglass cursor and shows them.
 */
#include "roll/ChangeSheet.h"

#include "common/core/Hourglass.h"
#include "common/report/Formyl.h"
#include "common/report/RepInfo.h"
#include "platform/DataSet.h"

#include <QStandardItemModel>
#include <algorithm>
#include <numeric>

namespace {

// The basic-data columns: title, field, left edge and alignment; each ends where the next begins.
struct SheetColumn {
    const char* title;
    const char* field;
    double left;
    Qt::Alignment alignment;
};
// This order fixes both the columns of the copied model and the field index each detail text
// reads, so reordering moves them together; the last column ends at kChangeLeft.
const SheetColumn kColumns[] = {
    {"学  号", "StudentNo", 0, Qt::AlignLeft},         {"姓  名", "Name", 25.7, Qt::AlignLeft},
    {"性别", "Sex", 46.3, Qt::AlignHCenter},           {"出生年月", "BornDate", 57.4, Qt::AlignLeft},
    {"民族", "Folk", 82.8, Qt::AlignHCenter},          {"籍  贯", "NativePlace", 97.1, Qt::AlignLeft},
    {"家庭住址", "HomeAddress", 119.1, Qt::AlignLeft},
};
constexpr double kChangeLeft = 167.7; // the change block
constexpr double kFrameWidth = 266.7;
constexpr double kChangeTitleHeight = 6.6;
// Seven edges, kChangeLeft, these five and kFrameWidth, bound the six sub-columns, one per ordinal
// in buildBands.
constexpr double kSubColumns[] = {184.2, 200.6, 217.2, 233.6, 250.3};       // between the six sub-columns
// kHalfYears[i] lies inside sub-column i, e.g. 175.7 between 167.7 and 184.2, and splits it only
// for the Primary kind.
constexpr double kHalfYears[] = {175.7, 192.1, 208.8, 225.2, 241.8, 258.8}; // primary: upper | lower
constexpr double kSubTitleHeight = 13.2;
constexpr double kDetailHeight = 6.35;
constexpr double kTextInset = 0.8; // between a box's line and its text

QFont songti(int pixels, bool bold = false) {
    QFont font(printedFace(QString::fromUtf8(kDefaultReportFace)));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Where the vertical lines of the block of boxes stand.
QList<double> changeLines(ChangeSheet::Kind kind) {
    // Five sub-column lines, plus six half-year lines for the Primary kind: eleven in all.
    QList<double> lines(std::begin(kSubColumns), std::end(kSubColumns));
    if (kind == ChangeSheet::Kind::Primary)
        lines.append(QList<double>(std::begin(kHalfYears), std::end(kHalfYears)));
    return lines;
}

using qr::Item;
using qr::ItemKind;

void addFrame(qr::Band& band, double height) {
    Item frame;
    frame.kind = ItemKind::Shape;
    frame.name = "Frame";
    // One pixel is added to each converted size, as addLine adds one to include both end pixels.
    frame.width = ChangeSheet::mm(kFrameWidth) + 1;
    frame.height = ChangeSheet::mm(height) + 1;
    band.add(frame);
}

// A line one pixel wide from (left, top) down to (left, bottom), or one pixel high from (left, top) across to
// (right, top).
void addLine(qr::Band& band, double left, double top, double right, double bottom) {
    Item line;
    line.kind = ItemKind::VLine;
    line.left = ChangeSheet::mm(left);
    line.top = ChangeSheet::mm(top);
    // The +1 counts both end pixels: a line from 0 to 25.4 mm runs from pixel 0 to 96, 97 pixels
    // wide. A zero or negative span gives 1.
    line.width = right > left ? ChangeSheet::mm(right) - line.left + 1 : 1;
    line.height = bottom > top ? ChangeSheet::mm(bottom) - line.top + 1 : 1;
    band.add(line);
}

void addLine(qr::Band& band, double x, double top, double bottom) {
    addLine(band, x, top, x, bottom);
}

void addRule(qr::Band& band, double left, double right, double y) {
    addLine(band, left, y, right, y);
}

// A text centred in height between top and bottom, within left and right.
Item boxText(ItemKind kind, const QString& text, const QFont& font, double left, double right, double top,
             double bottom, Qt::Alignment alignment) {
    Item item;
    item.kind = kind;
    item.text = text;
    item.font = font;
    item.alignment = alignment;
    const int lineHeight = qr::textSize(font, QStringLiteral("学")).height();
    item.left = ChangeSheet::mm(left + kTextInset);
    item.width = ChangeSheet::mm(right - kTextInset) - item.left;
    // The spare height is split evenly, integer division dropping the odd pixel: a 24-pixel box
    // with a 21-pixel line starts 1 pixel down, while a text taller than its box starts at the
    // top. The height is then cut to what is left of the box.
    item.top = ChangeSheet::mm(top) + std::max(0, (ChangeSheet::mm(bottom) - ChangeSheet::mm(top) - lineHeight) / 2);
    item.height = std::min(lineHeight, ChangeSheet::mm(bottom) - item.top);
    return item;
}

} // namespace

// 96 pixels per inch of 25.4 mm, rounded: 6.35 mm gives 24 and 266.7 mm gives 1008.
int ChangeSheet::mm(double millimetres) {
    return qRound(millimetres * 96.0 / 25.4);
}

ChangeSheet::ChangeSheet(Kind kind, const DataSet& students) : kind_(kind) {
    // The rows in student-number order, however the roster's grid is sorted.
    QStringList fields;
    for (const SheetColumn& c : kColumns)
        fields << QString::fromUtf8(c.field);
    QList<int> sourceColumns;
    for (const QString& f : fields)
        sourceColumns << students.columnIndex(f);
    QList<int> order(students.rowCount());
    std::iota(order.begin(), order.end(), 0);
    // Without a StudentNo column the roster's order stays. Numbers compare as text, so "10" comes
    // before "9"; stable_sort keeps the roster order of equal numbers.
    if (const int no = sourceColumns.first(); no >= 0)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return students.value(a, no).toString() < students.value(b, no).toString();
        });
    QStandardItemModel copy(int(order.size()), int(fields.size()));
    copy.setHorizontalHeaderLabels(fields);
    for (int r = 0; r < order.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            if (sourceColumns[c] >= 0)
                copy.setData(copy.index(r, c), students.value(order[r], sourceColumns[c]), Qt::EditRole);
    // Model column c is kColumns[c], which the detail texts' field index relies on.
    ClientDataSet1.load(&copy, fields, fields);
    buildBands();
}

ChangeSheet::~ChangeSheet() = default;

void ChangeSheet::buildBands() {
    qr::PageSettings& page = QuickRep1.page;
    page.paperSize = 9; // A4
    page.orientation = 1;
    page.leftMargin = page.rightMargin = 15;
    page.topMargin = page.bottomMargin = 10;
    QuickRep1.dataSet = &ClientDataSet1;
    // Only the column header, detail and page footer bands are laid out below; the page header and
    // summary are switched off.
    QuickRep1.PageHeaderBand1.enabled = false;
    QuickRep1.SummaryBand1.enabled = false;

    // The column header.
    const bool primary = kind_ == Kind::Primary;
    // Primary: title 0 to 6.6 mm, sub-titles to 13.2, half-year labels to 20.1. Otherwise the
    // sub-titles fill the header down to 13.2.
    const double headerHeight = primary ? 20.1 : kSubTitleHeight;
    qr::Band& header = QuickRep1.ColumnHeaderBand1;
    header.height = mm(headerHeight);
    addFrame(header, headerHeight);
    const QFont titleFont = songti(15, true);
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        const double right = i + 1 < std::size(kColumns) ? kColumns[i + 1].left : kChangeLeft;
        if (i > 0)
            addLine(header, kColumns[i].left, 0, headerHeight);
        header.add(boxText(ItemKind::Label, QString::fromUtf8(kColumns[i].title), titleFont, kColumns[i].left, right, 0,
                           headerHeight, Qt::AlignHCenter));
    }
    addLine(header, kChangeLeft, 0, headerHeight);
    header.add(boxText(ItemKind::Label, QStringLiteral("学籍变动情况"), titleFont, kChangeLeft, kFrameWidth, 0,
                       kChangeTitleHeight, Qt::AlignHCenter));
    addRule(header, kChangeLeft, kFrameWidth, kChangeTitleHeight);
    const QFont subFont = songti(12, true);
    const QString word = primary ? QStringLiteral("学年") : QStringLiteral("学期");
    const QStringList ordinals = {"第一", "第二", "第三", "第四", "第五", "第六"};
    // edges holds seven positions, so edges[i + 1] exists for each of the six ordinals.
    QList<double> edges = {kChangeLeft};
    edges.append(QList<double>(std::begin(kSubColumns), std::end(kSubColumns)));
    edges.append(kFrameWidth);
    for (int i = 0; i < ordinals.size(); ++i) {
        if (i > 0)
            addLine(header, edges[i], kChangeTitleHeight, headerHeight);
        header.add(boxText(ItemKind::Label, ordinals[i] + word, subFont, edges[i], edges[i + 1], kChangeTitleHeight,
                           kSubTitleHeight, Qt::AlignHCenter));
        if (!primary)
            continue;
        header.add(boxText(ItemKind::Label, QStringLiteral("上期"), subFont, edges[i], kHalfYears[i], kSubTitleHeight,
                           headerHeight, Qt::AlignHCenter));
        header.add(boxText(ItemKind::Label, QStringLiteral("下期"), subFont, kHalfYears[i], edges[i + 1],
                           kSubTitleHeight, headerHeight, Qt::AlignHCenter));
        addLine(header, kHalfYears[i], kSubTitleHeight, headerHeight);
    }
    // The rule under the sub-titles exists only for Primary, where the half-year labels sit below
    // it.
    if (primary)
        addRule(header, kChangeLeft, kFrameWidth, kSubTitleHeight);

    // One row per student: the basic data, then the empty boxes.
    qr::Band& detail = QuickRep1.DetailBand1;
    detail.height = mm(kDetailHeight);
    addFrame(detail, kDetailHeight);
    const QFont dataFont = songti(16);
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        const double right = i + 1 < std::size(kColumns) ? kColumns[i + 1].left : kChangeLeft;
        if (i > 0)
            addLine(detail, kColumns[i].left, 0, kDetailHeight);
        // The text stays empty; the item reads field i of ClientDataSet1 instead.
        Item text = boxText(ItemKind::DBText, QString(), dataFont, kColumns[i].left, right, 0, kDetailHeight,
                            kColumns[i].alignment);
        text.name = QString::fromUtf8(kColumns[i].field);
        text.field = int(i);
        text.fitWidth = true;
        detail.add(text);
    }
    addLine(detail, kChangeLeft, 0, kDetailHeight);
    // The change block's lines are drawn on every detail row, leaving its boxes empty.
    for (double x : changeLines(kind_))
        addLine(detail, x, 0, kDetailHeight);

    // The page number, towards the right edge.
    qr::Band& footer = QuickRep1.PageFooterBand1;
    const QFont footerFont = songti(13);
    footer.height = mm(6);
    Item label;
    label.kind = ItemKind::Label;
    label.text = QStringLiteral("页号：");
    label.font = footerFont;
    label.left = mm(226.8);
    label.top = mm(1);
    const QSize labelSize = qr::textSize(footerFont, label.text);
    label.width = labelSize.width();
    label.height = labelSize.height();
    footer.add(label);
    Item number;
    number.kind = ItemKind::Expr;
    number.name = "PageNumber";
    number.aggregate = qr::Aggregate::PageNumber;
    number.font = footerFont;
    // The label's width is its measured text, so the page number starts right where the label's
    // text ends.
    number.left = label.left + label.width;
    number.top = label.top;
    footer.add(number);
}

std::unique_ptr<qr::TQRPrinter> ChangeSheet::prepare() const {
    return QuickRep1.prepare();
}

void ChangeSheet::Preview() const {
    // The inner block ends the hourglass before the preview is shown, so it covers only preparing
    // the pages.
    std::unique_ptr<qr::TQRPrinter> printer;
    {
        // Thousands of students make a few thousand pages: a moment's work.
        HourglassCursor hourglass;
        printer = prepare();
    }
    ShowPreview(printer.get());
}
