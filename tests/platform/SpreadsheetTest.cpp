#include "platform/Spreadsheet.h"
#include "FileHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using spreadsheet::Cell;
using spreadsheet::SheetCells;

namespace {

QByteArray pngPicture() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QVector<SheetCells> readBack(const QString& path) {
    QVector<SheetCells> sheets;
    QString error;
    EXPECT_TRUE(spreadsheet::readWorkbook(path, &sheets, &error)) << error.toStdString();
    return sheets;
}

// A zip of the given parts, for workbooks that libxlsxwriter does not write.
void writeZip(const QString& path, const QList<QPair<const char*, QByteArray>>& parts) {
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(zip);
    for (const auto& part : parts) {
        zip_source_t* source = zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        ASSERT_GE(zip_file_add(zip, part.first, source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace

// Both ways of writing (shared strings, and rows written in order with inline strings) read back the same.
TEST(Spreadsheet, WrittenWorkbooksReadBackCellByCell) {
    for (bool rowsInOrder : {false, true}) {
        SCOPED_TRACE(rowsInOrder ? "rows in order" : "shared strings");
        QTemporaryDir dir;
        const QString path = dir.filePath("成绩.xlsx");
        spreadsheet::WorkbookWriter book(path, {.rowsInOrder = rowsInOrder});
        spreadsheet::CellFormat titleFormat;
        titleFormat.bold = true;
        titleFormat.fontColor = Qt::red;
        titleFormat.align = spreadsheet::CellFormat::Align::Center;
        titleFormat.border = true;
        const int title = book.addFormat(titleFormat);
        const int first = book.addSheet("学生");
        const int second = book.addSheet("学生"); // a taken name is numbered
        book.setColumnWidth(first, 0, 2, 20);
        book.mergeCells(first, 0, 0, 0, 2, "学生名册", title);
        book.writeText(first, 1, 0, "0012");
        book.writeText(first, 1, 1, "=1+1");
        book.writeNumber(first, 1, 2, 3.5);
        book.writeText(first, 2, 0, "张三 & <李四>\r\n第二行");
        book.insertPicture(first, 3, 0, pngPicture(), 2, 2);
        book.writeText(second, 4, 3, "末");
        ASSERT_TRUE(book.close()) << book.error().toStdString();
        EXPECT_EQ(book.sheetName(second), "学生(2)");

        const QVector<SheetCells> sheets = readBack(path);
        ASSERT_EQ(sheets.size(), 2);
        EXPECT_EQ(sheets[0].name, "学生");
        EXPECT_EQ(sheets[1].name, "学生(2)");
        const SheetCells& s = sheets[0];
        EXPECT_EQ(s.text(0, 0), "学生名册");
        EXPECT_EQ(s.cell(1, 0).kind, Cell::Kind::Text);
        EXPECT_EQ(s.text(1, 0), "0012");
        EXPECT_EQ(s.cell(1, 1).kind, Cell::Kind::Text);
        EXPECT_EQ(s.text(1, 1), "=1+1");
        EXPECT_TRUE(s.cell(1, 1).formula.isEmpty());
        EXPECT_EQ(s.cell(1, 2).kind, Cell::Kind::Number);
        EXPECT_EQ(s.text(1, 2), "3.5");
        EXPECT_EQ(s.text(2, 0), "张三 & <李四>\r\n第二行");
        EXPECT_EQ(s.cell(5, 5).kind, Cell::Kind::Empty);
        EXPECT_EQ(sheets[1].rowCount(), 5);
        EXPECT_EQ(sheets[1].columnCount(), 4);
        EXPECT_EQ(sheets[1].text(4, 3), "末");

        EXPECT_TRUE(readFile(path).contains("xl/media/image1.png"));
    }
}

TEST(Spreadsheet, SheetNamesAreMadeValidForExcel) {
    const QString long40 = QString(40, QChar(u'班'));
    struct Case {
        QString wanted;
        QStringList taken;
        QString expected;
    };
    const Case cases[] = {
        {"DBGrid1", {}, "DBGrid1"},
        {"成绩[汇总]:1/2\\3*?", {}, "成绩_汇总__1_2_3__"},
        {"'引号'", {}, "引号"},
        {long40, {}, QString(31, QChar(u'班'))},
        {long40, {QString(31, QChar(u'班'))}, QString(28, QChar(u'班')) + "(2)"},
        {"Grid", {"GRID", "grid(2)"}, "Grid(3)"},
        {"", {"Sheet1"}, "Sheet2"},
        {"history", {}, "history(2)"},
    };
    for (const Case& c : cases) {
        const QString name = spreadsheet::validSheetName(c.wanted, c.taken);
        EXPECT_EQ(name, c.expected) << c.wanted.toStdString();
        EXPECT_LE(name.size(), spreadsheet::kMaxSheetNameLength);
    }
}

TEST(Spreadsheet, WriteFailuresAreReportedAndLeaveNoFile) {
    QTemporaryDir dir;
    {
        spreadsheet::WorkbookWriter book(dir.filePath("missing/folder/a.xlsx"));
        book.writeText(book.addSheet("A"), 0, 0, "x");
        EXPECT_FALSE(book.close());
        EXPECT_FALSE(book.error().isEmpty());
    }
    const QString path = dir.filePath("b.xlsx");
    spreadsheet::WorkbookWriter book(path);
    const int sheet = book.addSheet("A");
    book.writeText(sheet, spreadsheet::kMaxRows, 0, "past the last row");
    EXPECT_FALSE(book.ok());
    book.writeText(sheet, 0, 0, "after the error");
    EXPECT_FALSE(book.close());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Parts as Excel and other programs write them: rich and phonetic runs, escapes, formulas, inline strings, booleans,
// cells without references, targets given from the package root.
TEST(Spreadsheet, ReaderTakesTheFormsOtherProgramsWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("other.xlsx");
    writeZip(path, {{"xl/workbook.xml",
                     R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
                   xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
                   <sheet name="名单" sheetId="1" r:id="rId7"/><sheet name="空" sheetId="2" r:id="rId8"/>
                   </sheets></workbook>)"},
                    {"xl/_rels/workbook.xml.rels",
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
                   <Relationship Id="rId7" Type="http://x/worksheet" Target="/xl/worksheets/a.xml"/>
                   <Relationship Id="rId8" Type="http://x/worksheet" Target="worksheets/b.xml"/>
                   <Relationship Id="rId9" Type="http://x/sharedStrings" Target="strings.xml"/>
                   </Relationships>)"},
                    {"xl/strings.xml", R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
                   <si><r><t>王</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 小明</t></r>
                   <rPh sb="0" eb="1"><t>wang</t></rPh></si><si><t>A_x000D_B</t></si></sst>)"},
                    {"xl/worksheets/a.xml",
                     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
                   <x:sheetData><x:row r="2"><x:c r="B2" t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c>
                   <x:c><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row>
                   <x:row><x:c r="A3" t="inlineStr"><x:is><x:t>内联</x:t></x:is></x:c><x:c r="B3" t="b"><x:v>1</x:v></x:c>
                   <x:c r="C3" s="1"/></x:row></x:sheetData></x:worksheet>)"},
                    {"xl/worksheets/b.xml", "<worksheet><sheetData/></worksheet>"}});

    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 2);
    const SheetCells& s = sheets[0];
    EXPECT_EQ(s.name, "名单");
    EXPECT_EQ(s.text(1, 1), "王 小明");
    EXPECT_EQ(s.text(1, 2), "A\rB");
    EXPECT_EQ(s.cell(1, 3).formula, "1+1");
    EXPECT_EQ(s.cell(1, 3).kind, Cell::Kind::Number);
    EXPECT_EQ(s.text(1, 3), "2");
    EXPECT_EQ(s.text(2, 0), "内联");
    EXPECT_EQ(s.cell(2, 1).kind, Cell::Kind::Boolean);
    EXPECT_EQ(s.cell(2, 2).kind, Cell::Kind::Empty);
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.columnCount(), 4);
    EXPECT_EQ(sheets[1].name, "空");
    EXPECT_EQ(sheets[1].rowCount(), 0);
}

TEST(Spreadsheet, WhatIsNoWorkbookIsRefused) {
    QTemporaryDir dir;
    const QString text = dir.filePath("text.xlsx");
    ASSERT_TRUE(writeFile(text, "not a zip at all"));
    const QString badCell = dir.filePath("bad.xlsx");
    writeZip(badCell, {{"xl/workbook.xml", R"(<workbook xmlns:r="urn:r"><sheets><sheet name="A" r:id="r1"/></sheets>
                                              </workbook>)"},
                       {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="r1" Type="t/worksheet"
                                                         Target="s.xml"/></Relationships>)"},
                       {"xl/s.xml", R"(<worksheet><sheetData><row><c r="ZZZZ1"><v>1</v></c></row></sheetData>
                                       </worksheet>)"}});
    for (const QString& path : {dir.filePath("missing.xlsx"), text, badCell}) {
        QVector<SheetCells> sheets(1);
        QString error;
        EXPECT_FALSE(spreadsheet::readWorkbook(path, &sheets, &error)) << path.toStdString();
        EXPECT_TRUE(sheets.isEmpty());
        EXPECT_TRUE(error.contains(QFileInfo(path).fileName()));
    }
}
