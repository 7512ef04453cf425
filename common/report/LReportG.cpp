/*
 * Builds a printable report from a report source: the generator's rows, its grid columns in grid
 * order and the layout's properties. The constructor takes the rows, copies the page settings and
 * calls BuildBands. BuildBands first resets every band to its bare frames and summary label
 * through addDesignParts. It then sizes the frames from the fonts, lays the visible columns left
 * to right with their lines and totals, and adds the header, title, footer, date and page-number
 * labels. The subclass's repeatedCaptions flag decides whether captions sit once in the column
 * header band or repeat inside the detail band.
 */
#include "common/report/LReportG.h"

#include "common/core/Hourglass.h"
#include "common/report/Formyl.h"
#include "common/report/RepInfo.h"
#include "platform/Clock.h"

TLReportGF* LReportGF = nullptr;

namespace {

// Fill colour of the caption rows: red 191, green 189, blue 185.
const QColor kCaptionFill = tcolor::toQColor(12172735);

// Maps a stored location code to an alignment: 1 right, 2 centred, any other value left.
Qt::Alignment alignmentOf(int location) {
    switch (location) {
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// A label takes the font's face and colour and the size of its text in that font.
void setLabelFont(qr::Item& item, const TRepFont& font) {
    item.font = font.toQFont();
    item.color = font.color();
    // A label's box is exactly its text's size in its font, so changing font or text later needs
    // this call again.
    const QSize size = qr::textSize(item.font, item.text);
    item.width = size.width();
    item.height = size.height();
}

qr::Item label(const QString& name, const QString& text, const TRepFont& font) {
    qr::Item item;
    item.kind = qr::ItemKind::Label;
    item.name = name;
    item.text = text;
    setLabelFont(item, font);
    return item;
}

// Frames get only their top here; BuildBands sets their heights, colour and width once the columns
// are known.
qr::Item shape(const QString& name, int top, const QColor& fill = Qt::transparent) {
    qr::Item item;
    item.kind = qr::ItemKind::Shape;
    item.name = name;
    item.top = top;
    item.fill = fill;
    return item;
}

qr::Item vline(int left, int top, int height, const QColor& color) {
    qr::Item item;
    item.kind = qr::ItemKind::VLine;
    item.left = left;
    item.top = top;
    item.width = 1;
    item.height = height;
    item.color = color;
    return item;
}

// Left of a date or page-number label by its position: left, right or centre of the band.
int leftByLocation(int location, int bandWidth, int labelWidth) {
    // Right placement keeps 2 units from the band's edge: band 700, label 100 gives 598 for right
    // and 300 for centre.
    switch (location) {
    case 1:
        return bandWidth - labelWidth - 2;
    case 2:
        return (bandWidth - labelWidth) / 2;
    default:
        return 0;
    }
}

// Position of a text in a list, letter case not counting; -1 when absent.
int indexOfText(const QStringList& list, const QString& text) {
    // The first match wins, so a duplicated name in TotalFields only ever uses its first checked
    // flag.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TLReportBase::TLReportBase(const ReportSource& source, bool repeatedCaptions, QObject* owner)
    : QObject(owner), QuickRep1(new qr::TQuickRep(this)), source_(source), repeatedCaptions_(repeatedCaptions) {
    QuickRep1->setObjectName("QuickRep1");
    // Without rows or a layout the constructor stops here: no dataset is set and no bands are
    // built.
    if (!source_.rows || !source_.info)
        return;
    ClientDataSet1 = source_.rows;
    QuickRep1->dataSet = ClientDataSet1;
    ApplyPageSettings();
    BuildBands();
}

void TLReportBase::ApplyPageSettings() {
    const TRepInfo* info = source_.info;
    qr::PageSettings& page = QuickRep1->page;
    page.paperSize = info->PaperSize;
    page.customLength = info->CustomLength;
    page.customWidth = info->CustomWidth;
    page.leftMargin = info->LeftMargin;
    page.rightMargin = info->RightMargin;
    page.topMargin = info->TopMargin;
    page.bottomMargin = info->BottomMargin;
    page.orientation = info->Orientation;
}

void TLReportBase::addDesignParts() {
    qr::TQuickRep& rep = *QuickRep1;
    // Clearing all five bands first lets the bands be built again without doubling their items.
    rep.PageHeaderBand1.items.clear();
    rep.ColumnHeaderBand1.items.clear();
    rep.DetailBand1.items.clear();
    rep.SummaryBand1.items.clear();
    rep.PageFooterBand1.items.clear();
    rep.ColumnHeaderBand1.enabled = !repeatedCaptions_;
    // In the repeated layout the caption frame lives in the detail band, so it prints again with
    // every record.
    if (repeatedCaptions_)
        rep.DetailBand1.add(shape("spColumn", -2, kCaptionFill));
    else
        rep.ColumnHeaderBand1.add(shape("spColumn", 0, kCaptionFill));
    rep.DetailBand1.add(shape("spDetail", -1));
    rep.SummaryBand1.add(shape("spSummary", -1));
    // The summary label gets its font and size later in BuildBands, once the grid font is known.
    qr::Item summer;
    summer.name = "SummerLbl";
    summer.text = QStringLiteral("汇总");
    summer.left = 2;
    summer.top = 3;
    rep.SummaryBand1.add(summer);
}

void TLReportBase::BuildBands() {
    HourglassCursor hourglass;
    const TRepInfo* info = source_.info;
    addDesignParts();
    qr::TQuickRep& rep = *QuickRep1;
    const QColor gridColor = tcolor::toQColor(info->GridColor);

    // Header line and title.
    qr::Item header = label("HeaderLbl", info->PageHeaderText, info->PageHeaderFont);
    header.alignToBand = true;
    header.alignment = alignmentOf(info->PageHeaderLocation);
    // An empty header takes no height, so the title starts 2 units from the top; header 20 and
    // title 30 give title top 22 and band height 52.
    if (info->PageHeaderText.isEmpty())
        header.height = 0;
    qr::Item title = label("TitleLbl", info->TitleText, info->TitleFont);
    title.alignToBand = true;
    title.alignment = Qt::AlignHCenter;
    title.top = header.height + 2;
    rep.PageHeaderBand1.add(header);
    rep.PageHeaderBand1.add(title);
    rep.PageHeaderBand1.height = header.height + title.height + 2;

    // Band geometry: the same for every column, so worked out before the columns take their places in it.
    const QFont columnFont = info->ColumnFont.toQFont();
    const QFont gridFont = info->GridFont.toQFont();
    // Measuring an empty string gives the height of one line in each font.
    const int captionHeight = qr::textSize(columnFont, QString()).height();
    const int fieldHeight = qr::textSize(gridFont, QString()).height();
    int captionLineTop, captionLineHeight, fieldTop, valueLineTop, valueLineHeight;
    { // (the frames move in memory once the columns are added)
        qr::Item* spColumn = (repeatedCaptions_ ? rep.DetailBand1 : rep.ColumnHeaderBand1).find("spColumn");
        qr::Item* spDetail = rep.DetailBand1.find("spDetail");
        qr::Item* spSummary = rep.SummaryBand1.find("spSummary");
        // With caption height 16 and field height 14: caption frame 21, detail frame top 18 and
        // height 19, values at 21, value lines from 17 with height 20, and detail band 55.
        if (repeatedCaptions_) {
            spColumn->height = captionHeight + 5;
            captionLineTop = -1;
            captionLineHeight = spColumn->height + 2;
            spDetail->top = spColumn->height - 3;
            fieldTop = spDetail->top + 3;
            spDetail->height = fieldHeight + 5;
            valueLineTop = spDetail->top - 1;
            valueLineHeight = spDetail->height + 1;
            rep.DetailBand1.height = spColumn->height + spDetail->height + 15;
        } else {
            // With caption height 16 and field height 14: header band 19, caption frame 21, detail
            // band 17 and detail frame 19.
            rep.ColumnHeaderBand1.height = captionHeight + 3;
            spColumn->height = rep.ColumnHeaderBand1.height + 2;
            captionLineTop = 0;
            captionLineHeight = spColumn->height;
            fieldTop = 3;
            rep.DetailBand1.height = fieldHeight + 3;
            spDetail->height = rep.DetailBand1.height + 2;
            valueLineTop = -1;
            valueLineHeight = spDetail->height;
        }
        // The summary row matches the detail band's height, and its frame is 2 taller, as the
        // other frames are.
        rep.SummaryBand1.height = rep.DetailBand1.height;
        spSummary->height = rep.SummaryBand1.height + 2;
    }

    // The columns, in grid order, the hidden ones left out.
    qr::Band& captionBand = repeatedCaptions_ ? rep.DetailBand1 : rep.ColumnHeaderBand1;
    // Each column takes its width plus 4: widths 80 and 60 put the first at 1 with its line at 82,
    // and the second at 85 with its line at 146.
    int x = 1;
    // Stays -1 when no column is visible, which leaves the frames 0 wide.
    int lastLine = -1;
    bool totalled = false;
    for (const ReportColumn& column : source_.columns) {
        if (!column.visible)
            continue;
        const int w = column.width;
        qr::Item caption = label(QString(), column.caption, info->ColumnFont);
        caption.left = x;
        caption.top = 3;
        captionBand.add(caption);

        qr::Item field;
        field.kind = qr::ItemKind::DBText;
        field.left = x;
        field.top = fieldTop;
        field.width = w;
        field.height = fieldHeight;
        field.font = gridFont;
        field.color = info->GridFont.color();
        field.field = column.field;
        // Float and BCD values print with two decimals; other types print as they are.
        if (column.type == ftFloat || column.type == ftBCD)
            field.mask = "0.00";
        rep.DetailBand1.add(field);

        lastLine = x + w + 1;
        captionBand.add(vline(lastLine, captionLineTop, captionLineHeight, gridColor));
        rep.DetailBand1.add(vline(lastLine, valueLineTop, valueLineHeight, gridColor));
        rep.SummaryBand1.add(vline(lastLine, -1, rep.SummaryBand1.height + 2, gridColor));

        // Every numeric column gets a summary item. It only carries a field and an aggregate when
        // its name is in TotalFields and the same position of TotalFieldsChecked holds "1".
        if (isNumericField(column.type, false)) {
            qr::Item total;
            total.kind = qr::ItemKind::Expr;
            total.left = x;
            total.top = 3;
            total.width = w; // a total wider than its column is fitted into it when printed
            total.font = gridFont;
            total.color = info->GridFont.color();
            const int position = indexOfText(info->TotalFields, column.fieldName);
            if (position >= 0 && position < info->TotalFieldsChecked.size() &&
                info->TotalFieldsChecked[position] == "1") {
                total.field = column.field;
                total.mask = "0.00";
                // Any TotalKind other than tkAvrige sums.
                total.aggregate = info->TotalKind == tkAvrige ? qr::Aggregate::Average : qr::Aggregate::Sum;
                // The same TotalValueReset flag resets each total after printing and, below,
                // prints the summary on every page.
                total.resetAfterPrint = info->TotalValueReset;
                totalled = true;
            }
            rep.SummaryBand1.add(total);
        }
        x += w + 4;
    }
    rep.summaryEveryPage = info->TotalValueReset;
    // Without a totalled column the summary row would only say "汇总": it is left out.
    rep.SummaryBand1.enabled = totalled;

    // Frames and the summary label.
    // (The bands' items have grown: find the frames again.)
    for (qr::Item* frame :
         {captionBand.find("spColumn"), rep.DetailBand1.find("spDetail"), rep.SummaryBand1.find("spSummary")}) {
        frame->color = gridColor;
        frame->width = lastLine + 1;
    }
    // The summary label is measured again in the grid font, since addDesignParts made it without
    // one.
    setLabelFont(*rep.SummaryBand1.find("SummerLbl"), info->GridFont);

    // Footer.
    qr::Item footer = label("FooterLbl", info->PageFooterText, info->PageFooterFont);
    footer.alignToBand = true;
    footer.alignment = alignmentOf(info->PageFooterLocation);
    rep.PageFooterBand1.add(footer);
    rep.PageFooterBand1.height = footer.height + 2;

    // Print date and page number.
    const int bandWidth = rep.bandWidth();
    qr::Item date =
        label("LblDate", QStringLiteral("打印日期：") + appclock::today().toString("yyyy-MM-dd"), info->DateLblFont);
    // The date and page-number labels are always added; their print flags only switch them on or
    // off.
    date.enabled = info->PrintDateLbl;
    date.top = 3;
    date.left = leftByLocation(info->DateLblLocation, bandWidth, date.width);
    (info->DateLblBand == dbFooter ? rep.PageFooterBand1 : rep.PageHeaderBand1).add(date);

    qr::Item pageNo = label("LblPageNo", QStringLiteral("页码："), info->PageNoFont);
    pageNo.enabled = info->PrintPageNo;
    pageNo.top = 3;
    pageNo.left = leftByLocation(info->PageNoLocation, bandWidth, pageNo.width);
    qr::Item number = label("QRExpr1", QString(), info->PageNoFont);
    number.kind = qr::ItemKind::Expr;
    number.aggregate = qr::Aggregate::PageNumber;
    number.enabled = info->PrintPageNo;
    number.top = 3;
    // The page number follows its label by 2 units, so only the label's position depends on
    // PageNoLocation.
    number.left = pageNo.left + pageNo.width + 2;
    qr::Band& pageNoBand = info->PageNoBand == dbFooter ? rep.PageFooterBand1 : rep.PageHeaderBand1;
    pageNoBand.add(pageNo);
    pageNoBand.add(number);
}

void TLReportBase::Preview() {
    // The prepared pages live only until the preview returns.
    const std::unique_ptr<qr::TQRPrinter> pages = Prepare();
    QuickRep1Preview(pages.get());
}

void TLReportBase::QuickRep1Preview(const qr::TQRPrinter* printer) {
    ShowPreview(printer);
}

void TLReportBase::Print(QPagedPaintDevice* device) {
    // Each print prepares the pages anew from the built bands and drops them once sent.
    Prepare()->print(device);
}

TLReportGF::TLReportGF(const ReportSource& source, QObject* owner)
    : TLReportBase(source, false, owner), instance_(this, &LReportGF) {
    setObjectName("LReportGF");
}

TLReportGF::~TLReportGF() = default;
