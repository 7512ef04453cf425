/*
 * Tests the two print layouts built from a generator's report source: the list layout, with one
 * caption row over the records, and the layout that repeats the captions above every record. Each
 * test fills a typed model or a roster, opens a generator on it, and changes its grid or report
 * settings. It then builds a layout and checks either the items placed in its bands or the pages
 * that Prepare returns. The helpers in the anonymous namespace read item positions from bands, and
 * texts or draw operations from prepared pages. This lets each test state its expected numbers
 * directly.
 */
#include "ReportFixture.h"

#include "common/report/LReportG.h"
#include "common/report/LReportG1.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/Watchdog.h"

#include <QHeaderView>
#include <QListWidget>

using namespace report_test;

namespace {

// Returns the first item in the band whose text matches, or null when there is none. Callers
// dereference the result at once, so they rely on the caption being placed.
const qr::Item* itemWithText(const qr::Band& band, const QString& text) {
    for (const qr::Item& item : band.items)
        if (item.text == text)
            return &item;
    return nullptr;
}

// Collects, in band order, the left edges of the items of one kind. For example, the field texts
// of the two-column list below give {1, 85}.
QVector<int> lefts(const qr::Band& band, qr::ItemKind kind) {
    QVector<int> result;
    for (const qr::Item& item : band.items)
        if (item.kind == kind)
            result << item.left;
    return result;
}

// Measures one line of the font on an empty string. Band heights are this value plus fixed
// paddings.
int lineHeight(const TRepFont& font) {
    return qr::textSize(font.toQFont(), QString()).height();
}

// Texts of a prepared page that stand in the summary band: what follows "汇总", up to the footer's text.
QStringList summaryTexts(const qr::TQRPrinter& pages, int page) {
    // The slice begins just after "汇总" and stops before the first "报表页脚" that follows it. A page
    // that has no summary label gives an empty list.
    const QStringList texts = pages.pageTexts(page);
    const int at = texts.indexOf("汇总");
    return at < 0 ? QStringList() : texts.mid(at + 1, texts.indexOf("报表页脚", at) - at - 1);
}

// Pixel rows of the horizontal lines of a page's frames, as they are drawn, in order.
QVector<int> frameLineRows(const qr::TQRPrinter& pages, int page) {
    // Each frame contributes its top row and its last pixel row: the rectangle's bottom less one,
    // since the bottom edge lies one row past the filled area.
    QVector<int> rows;
    for (const qr::DrawOp& op : pages.pages[page])
        if (op.kind == qr::DrawOp::Frame)
            rows << qRound(op.rect.top()) << qRound(op.rect.bottom()) - 1;
    // Sorting and dropping duplicates merge a row that two touching frames both draw. A shared
    // grid line is then counted once, while two separate lines one or two rows apart both remain.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The drawing of the text that follows the summary label: the first column's total.
const qr::DrawOp* firstTotal(const qr::TQRPrinter& pages) {
    // Searches only the first page. It returns the first text drawn after the summary label, or
    // null when the label or a following text is missing.
    const QVector<qr::DrawOp>& ops = pages.pages[0];
    for (int i = 0; i < ops.size(); ++i)
        if (ops[i].text == "汇总")
            for (int j = i + 1; j < ops.size(); ++j)
                if (ops[j].kind == qr::DrawOp::Text)
                    return &ops[j];
    return nullptr;
}

} // namespace

using PrintLayout = ReportTest;

TEST_F(PrintLayout, ListLayoutPlacesCaptionsFieldsLinesAndFramesByColumnWidth) {
    auto model = typedModel({"Name", "Score"}, {ftString, ftFloat}, {{"张三", 3.5}});
    auto g = generator(model.get(), {"Name", "Score"}, {"姓名", "成绩"});
    // With widths of 80 and 60, each column starts four pixels past the previous one's width. The
    // second column therefore starts at 1 + 80 + 4 = 85, and the vertical lines stand just past
    // each column, at 82 and 146, inside a frame 147 wide.
    g->DBGrid1->setColumnWidth(0, 80);
    g->DBGrid1->setColumnWidth(1, 60);
    TLReportGF layout(g->reportSource());
    const qr::TQuickRep& rep = *layout.QuickRep1;
    const TRepInfo& info = *g->RepInfo;

    EXPECT_EQ(itemWithText(rep.ColumnHeaderBand1, "姓名")->left, 1);
    EXPECT_EQ(itemWithText(rep.ColumnHeaderBand1, "成绩")->left, 85);
    EXPECT_EQ(itemWithText(rep.ColumnHeaderBand1, "成绩")->top, 3);
    EXPECT_EQ(lefts(rep.DetailBand1, qr::ItemKind::DBText), QVector<int>({1, 85}));
    for (const qr::Band* band : {&rep.ColumnHeaderBand1, &rep.DetailBand1, &rep.SummaryBand1})
        EXPECT_EQ(lefts(*band, qr::ItemKind::VLine), QVector<int>({82, 146}));

    // Bands are their line height plus 3. Frames are two rows taller than their bands, and the
    // detail and summary frames start one row above their band, so every frame reaches past its
    // band's edges into its neighbour's.
    const int captionHeight = lineHeight(info.ColumnFont);
    const int fieldHeight = lineHeight(info.GridFont);
    EXPECT_EQ(rep.ColumnHeaderBand1.height, captionHeight + 3);
    EXPECT_EQ(rep.DetailBand1.height, fieldHeight + 3);
    EXPECT_EQ(rep.SummaryBand1.height, fieldHeight + 3);
    struct Frame {
        const qr::Band* band;
        const char* name;
        int top, height;
    };
    for (const Frame& f : {Frame{&rep.ColumnHeaderBand1, "spColumn", 0, captionHeight + 5},
                           Frame{&rep.DetailBand1, "spDetail", -1, fieldHeight + 5},
                           Frame{&rep.SummaryBand1, "spSummary", -1, fieldHeight + 5}}) {
        const qr::Item* frame = f.band->find(f.name);
        ASSERT_TRUE(frame) << f.name;
        EXPECT_EQ(frame->width, 147) << f.name;
        EXPECT_EQ(frame->top, f.top) << f.name;
        EXPECT_EQ(frame->height, f.height) << f.name;
    }
    EXPECT_EQ(rep.ColumnHeaderBand1.find("spColumn")->fill, QColor(191, 189, 185));
    // The summary label shares its place with the first column's total when that one is numeric.
    EXPECT_EQ(itemWithText(rep.SummaryBand1, "汇总")->left, 2);
}

// In this layout the column header band is switched off. The detail band holds a caption frame
// starting at -2, then the field frame starting at captionHeight + 2. Captions sit at top 3, and
// fields sit below the caption frame.
TEST_F(PrintLayout, RepeatedCaptionLayoutStacksACaptionRowOverEachValueRow) {
    auto model = typedModel({"Name", "Age"}, {ftString, ftInteger}, {{"张三", 12}, {"李四", 13}});
    auto g = generator(model.get(), {"Name", "Age"}, {"姓名", "年龄"});
    TLReportG1F layout(g->reportSource());
    const qr::TQuickRep& rep = *layout.QuickRep1;
    const int captionHeight = lineHeight(g->RepInfo->ColumnFont);
    const int fieldHeight = lineHeight(g->RepInfo->GridFont);
    const qr::Band& detail = rep.DetailBand1;

    EXPECT_FALSE(rep.ColumnHeaderBand1.enabled);
    EXPECT_EQ(detail.find("spColumn")->top, -2);
    EXPECT_EQ(detail.find("spColumn")->height, captionHeight + 5);
    EXPECT_EQ(detail.find("spDetail")->top, captionHeight + 2);
    EXPECT_EQ(detail.find("spDetail")->height, fieldHeight + 5);
    EXPECT_EQ(itemWithText(detail, "年龄")->top, 3);
    for (const qr::Item& item : detail.items)
        if (item.kind == qr::ItemKind::DBText) {
            EXPECT_EQ(item.top, captionHeight + 5);
        }
    // If both line heights were 16, this would be 21 + 21 + 15 = 57 rows per record.
    EXPECT_EQ(detail.height, captionHeight + 5 + fieldHeight + 5 + 15);

    // Every record prints its captions again.
    const auto pages = layout.Prepare();
    // Two records each print the captions once more, so each caption appears twice on the page.
    EXPECT_EQ(pages->pageTexts(0).count("年龄"), 2);
    EXPECT_EQ(pages->pageTexts(0).count("姓名"), 2);
}

TEST_F(PrintLayout, EmptyHeaderTakesNoHeightAndLabelsGoWhereTheLayoutSays) {
    // The clock is fixed so that the printed date label can be compared with an exact text.
    const test::FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    auto model = typedModel({"Name"}, {ftString}, {{"张三"}});
    auto g = generator(model.get(), {"Name"}, {"姓名"});
    // An empty header text leaves the header label with zero height, and the title moves up to top
    // 2.
    g->RepInfo->PageHeaderText.clear();
    // These settings put the date in the page header band, right-aligned two pixels inside the
    // band's edge, and take it out of the footer.
    g->RepInfo->DateLblBand = dbTitle;
    g->RepInfo->DateLblLocation = 1;
    TLReportGF layout(g->reportSource());
    qr::TQuickRep& rep = *layout.QuickRep1;

    const int titleHeight = lineHeight(g->RepInfo->TitleFont);
    EXPECT_EQ(rep.PageHeaderBand1.find("HeaderLbl")->height, 0);
    EXPECT_EQ(rep.PageHeaderBand1.find("TitleLbl")->top, 2);
    EXPECT_EQ(rep.PageHeaderBand1.height, titleHeight + 2);

    const qr::Item* date = rep.PageHeaderBand1.find("LblDate");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text, "打印日期：2024-03-05");
    EXPECT_EQ(date->top, 3);
    EXPECT_EQ(date->left + date->width, rep.bandWidth() - 2);
    EXPECT_FALSE(rep.PageFooterBand1.find("LblDate"));

    const qr::Item* pageNo = rep.PageFooterBand1.find("LblPageNo");
    const qr::Item* number = rep.PageFooterBand1.find("QRExpr1");
    // The page-number caption is centred in the footer, and the page-number expression follows two
    // pixels to its right.
    EXPECT_EQ(pageNo->left, (rep.bandWidth() - pageNo->width) / 2);
    EXPECT_EQ(number->left, pageNo->left + pageNo->width + 2);
    EXPECT_EQ(rep.PageFooterBand1.height, rep.PageFooterBand1.find("FooterLbl")->height + 2);

    const QStringList texts = layout.Prepare()->pageTexts(0);
    EXPECT_FALSE(texts.contains("报表页眉"));
    EXPECT_TRUE(texts.contains("报表标题"));
    EXPECT_TRUE(texts.contains("报表页脚"));
    EXPECT_TRUE(texts.contains("页码："));
}

TEST_F(PrintLayout, MasksAndTotalsFollowTheFieldKindsAndTheTickedColumns) {
    auto model =
        typedModel({"Name", "Score", "Fee", "Age", "Id"}, {ftString, ftFloat, ftCurrency, ftInteger, ftAutoInc},
                   {{"张三", 3.5, 3.5, 12, 1}, {"李四", 2.0, 1.25, 13, 2}});
    auto g = generator(model.get(), {"Name", "Score", "Fee", "Age", "Id"}, {"姓名", "成绩", "费用", "年龄", "编号"});
    // The string column starts at "-1", which marks it as having no total. Each numeric column
    // starts ticked at "1", but the auto-increment column still gets no total below.
    EXPECT_EQ(g->RepInfo->TotalFieldsChecked, QStringList({"-1", "1", "1", "1", "1"}));

    {
        TLReportGF layout(g->reportSource());
        const auto pages = layout.Prepare();
        const QStringList texts = pages->pageTexts(0);
        EXPECT_TRUE(texts.contains("3.50")); // a float field prints with two decimals
        EXPECT_TRUE(texts.contains("3.5"));  // a currency field without them
        EXPECT_TRUE(texts.contains("12"));
        // Sums with two decimals; the auto-increment column gets no total.
        EXPECT_EQ(summaryTexts(*pages, 0), QStringList({"5.50", "4.75", "25.00"}));
    }

    g->RepInfo->TotalKind = tkAvrige;
    g->RepInfo->TotalFieldsChecked[2] = "0"; // Fee unticked: its total cell stays empty
    {
        TLReportGF layout(g->reportSource());
        // Switching to averages gives (3.5 + 2.0) / 2 = 2.75 and (12 + 13) / 2 = 12.50. The empty
        // Fee cell adds no text, so the list holds only two values.
        EXPECT_EQ(summaryTexts(*layout.Prepare(), 0), QStringList({"2.75", "12.50"}));
    }

    // With no column totalled there is no summary row, in either layout.
    g->RepInfo->TotalFieldsChecked = QStringList({"-1", "0", "0", "0", "0"});
    TLReportGF list(g->reportSource());
    TLReportG1F repeated(g->reportSource());
    // Both layouts share a base, so the same checks run on each of them. The object name labels
    // any failure.
    for (const TLReportBase* layout : {static_cast<TLReportBase*>(&list), static_cast<TLReportBase*>(&repeated)}) {
        const QStringList texts = layout->Prepare()->pageTexts(0);
        EXPECT_TRUE(texts.contains("李四")) << layout->objectName().toStdString();
        EXPECT_FALSE(texts.contains("汇总")) << layout->objectName().toStdString();
    }
}

TEST_F(PrintLayout, TotalsAccumulateOverTheReportOrStartAgainOnEveryPage) {
    Roster roster(150);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    double ages = 0, scores = 0;
    // The loop mirrors the roster's data: ages total 1500 + 30 × 10 = 1800, and scores total 0.5 ×
    // 11325 = 5662.5.
    for (int i = 1; i <= 150; ++i) {
        ages += 10 + i % 5;
        scores += i * 0.5;
    }
    {
        TLReportGF layout(g->reportSource());
        const auto pages = layout.Prepare();
        ASSERT_EQ(pages->pageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            const QStringList texts = pages->pageTexts(p);
            EXPECT_TRUE(texts.contains("报表页眉") && texts.contains("报表页脚") && texts.contains("学号")) << p;
            EXPECT_EQ(texts.last(), QString::number(p + 1));
        }
        // Without a reset, the summary appears only after the last record. The first page carries
        // none, and the third page carries the totals for the whole report.
        EXPECT_TRUE(summaryTexts(*pages, 0).isEmpty());
        EXPECT_EQ(summaryTexts(*pages, 2).mid(0, 2),
                  QStringList({QString::number(ages, 'f', 2), QString::number(scores, 'f', 2)}));
    }

    // Resetting per page gives every page its own summary. Each page's age sum is below the full
    // total, and together they add back up to 1800.
    g->RepInfo->TotalValueReset = true;
    TLReportGF layout(g->reportSource());
    const auto pages = layout.Prepare();
    double pageAges = 0, total = 0;
    for (int p = 0; p < pages->pageCount(); ++p) {
        const QStringList sums = summaryTexts(*pages, p);
        ASSERT_GE(sums.size(), 2) << p;
        pageAges = sums[0].toDouble();
        EXPECT_LT(pageAges, ages);
        total += pageAges;
    }
    EXPECT_DOUBLE_EQ(total, ages);
}

TEST_F(PrintLayout, HiddenColumnsAreLeftOutAndDraggedColumnsPrintInTheirNewOrder) {
    auto model = typedModel({"No", "Name", "Sex"}, {ftString, ftString, ftString}, {{"S1", "张三", "男"}});
    auto g = generator(model.get(), {"No", "Name", "Sex"}, {"学号", "姓名", "性别"});
    auto* list = g->findChild<QListWidget*>("CheckListBox1");
    // Unticking the name in the check list hides that grid column. Moving section 2 to visual
    // position 0 puts Sex first, and Sex then uses its new width of 50.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(g->DBGrid1->isColumnHidden(1));
    g->DBGrid1->horizontalHeader()->moveSection(2, 0);
    g->DBGrid1->setColumnWidth(2, 50);

    TLReportGF layout(g->reportSource());
    const QStringList texts = layout.Prepare()->pageTexts(0);
    EXPECT_FALSE(texts.contains("姓名"));
    EXPECT_FALSE(texts.contains("张三"));
    EXPECT_LT(texts.indexOf("性别"), texts.indexOf("学号"));
    // Sex starts at 1 and is 50 wide, so 学号 follows at 1 + 50 + 4 = 55.
    EXPECT_EQ(itemWithText(layout.QuickRep1->ColumnHeaderBand1, "学号")->left, 1 + 50 + 4);
}

TEST_F(PrintLayout, AReportWithoutRowsOrWithAPageTooSmallStillPrints) {
    auto empty = typedModel({"Name", "Age"}, {ftString, ftInteger}, {});
    auto g = generator(empty.get(), {"Name", "Age"}, {"姓名", "年龄"});
    {
        TLReportGF layout(g->reportSource());
        const auto pages = layout.Prepare();
        ASSERT_EQ(pages->pageCount(), 1);
        // With no rows, the Age column still totals to 0.00. The Name column is a string and gets
        // no total, so only one value is shown.
        EXPECT_EQ(summaryTexts(*pages, 0), QStringList({"0.00"}));
    }

    // Paper smaller than its margins: every row still gets a page of its own, and the layout ends.
    Roster roster(5);
    g = generator(&roster.model, roster.fields, roster.captions);
    // A custom page of zero length and width, with a top margin of 100, leaves no room for any
    // band. The count of six shows that layout still finishes and places one band per page.
    g->RepInfo->PaperSize = qr::kCustomPaper;
    g->RepInfo->CustomLength = 0;
    g->RepInfo->CustomWidth = 0;
    g->RepInfo->TopMargin = 100;
    TLReportGF layout(g->reportSource());
    const auto pages = layout.Prepare();
    EXPECT_EQ(pages->pageCount(), 6); // five rows, then the summary
}

TEST_F(PrintLayout, NeighbouringRowsShareOneGridLine) {
    Roster roster(3);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    TLReportGF list(g->reportSource());
    TLReportG1F repeated(g->reportSource());
    for (const TLReportBase* layout : {static_cast<TLReportBase*>(&list), static_cast<TLReportBase*>(&repeated)}) {
        const QVector<int> rows = frameLineRows(*layout->Prepare(), 0);
        // Consecutive distinct line rows must be more than two pixels apart. Near-coincident lines
        // drawn by neighbouring frames would show up here as a gap of one or two.
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_GT(rows[i] - rows[i - 1], 2) << layout->objectName().toStdString() << " " << rows[i];
    }
    // Caption row, three records and the summary: six lines, each drawn once.
    EXPECT_EQ(frameLineRows(*list.Prepare(), 0).size(), 6);
}

TEST_F(PrintLayout, ATotalWiderThanItsColumnStaysInsideIt) {
    // The first column totals 123456 + 654321 = 777777, which prints as "777777.00". Its text
    // width sets the three column widths tried below.
    auto model = typedModel({"A", "B"}, {ftInteger, ftInteger}, {{123456, 1}, {654321, 1}});
    auto g = generator(model.get(), {"A", "B"}, {"甲", "乙"});
    // Lowering the grid's minimum section size lets the column be set as narrow as full / 3.
    g->DBGrid1->horizontalHeader()->setMinimumSectionSize(1);
    const QFont gridFont = g->RepInfo->GridFont.toQFont();
    const int full = qr::textSize(gridFont, "777777.00").width();
    struct Case {
        const char* what;
        int width;
        bool sameText, sameFont;
    };
    // A column that is wide enough keeps both the text and the grid font. A slightly narrow column
    // keeps the text at a smaller font. A column far too narrow keeps the font size and ends the
    // text with an ellipsis.
    for (const Case& c :
         {Case{"wide enough", full + 10, true, true}, Case{"a little narrow", full * 9 / 10, true, false},
          Case{"far too narrow", full / 3, false, true}}) {
        g->DBGrid1->setColumnWidth(0, c.width);
        TLReportGF layout(g->reportSource());
        const auto pages = layout.Prepare();
        const qr::DrawOp* total = firstTotal(*pages);
        ASSERT_TRUE(total) << c.what;
        const auto caption = std::find_if(pages->pages[0].begin(), pages->pages[0].end(),
                                          [](const qr::DrawOp& op) { return op.text == "甲"; });
        // The total starts at its caption's left edge, and its rectangle and measured text both
        // stay within the column's width. The test also requires that TextDontClip is not set.
        EXPECT_EQ(total->rect.left(), caption->rect.left()) << c.what;
        EXPECT_LE(total->rect.width(), c.width) << c.what;
        EXPECT_LE(qr::textSize(total->font, total->text).width(), c.width) << c.what;
        EXPECT_EQ(total->text == "777777.00", c.sameText) << c.what << " " << total->text.toStdString();
        if (!c.sameText) {
            EXPECT_TRUE(total->text.endsWith(QChar(0x2026))) << c.what;
        }
        EXPECT_EQ(total->font.pixelSize() == gridFont.pixelSize(), c.sameFont) << c.what;
        EXPECT_FALSE(total->flags & Qt::TextDontClip) << c.what;
    }
}

TEST_F(PrintLayout, AHugeTotalFontIsFittedInAFewSteps) {
    auto model = typedModel({"A", "B"}, {ftInteger, ftInteger}, {{123456, 1}});
    auto g = generator(model.get(), {"A", "B"}, {"甲", "乙"});
    g->DBGrid1->horizontalHeader()->setMinimumSectionSize(1);
    g->DBGrid1->setColumnWidth(0, 40);
    // These are extreme font heights: a huge negative one and the largest int. Each layout runs
    // under a five-second watchdog, so fitting the total into a 40-pixel column must reach a small
    // enough font quickly.
    for (int height : {-10'000'000, std::numeric_limits<int>::max()}) {
        g->RepInfo->GridFont.Height = height;
        test::Watchdog watchdog("fitting a total", std::chrono::seconds(5));
        TLReportGF layout(g->reportSource());
        const auto pages = layout.Prepare();
        const qr::DrawOp* total = firstTotal(*pages);
        ASSERT_TRUE(total) << height;
        EXPECT_LE(qr::textSize(total->font, total->text).width(), 40) << height;
    }
}
