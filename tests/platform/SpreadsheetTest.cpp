#include "platform/Spreadsheet.h"
#include "FileHelpers.h"
#include "tests/support/ScopeGuards.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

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

// One part of a zip written by storedZip; claimedSize, when set, is the size its directory entry claims. A part
// whose data is deflated (deflated.size >= 0) is written as it is, with the CRC and size of what it unpacks to.
struct Unpacked {
    qint64 size = -1;
    quint32 crc = 0;
};
struct StoredPart {
    QByteArray name;
    QByteArray data;
    qint64 claimedSize = -1;
    Unpacked deflated = {};
};

quint32 crc32Of(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A zip of unpacked parts written byte by byte, so that a directory entry can claim a size its part does not have
// (in a zip64 field when it passes 4 GiB).
QByteArray storedZip(const QList<StoredPart>& parts) {
    QByteArray local, central;
    QDataStream l(&local, QIODevice::WriteOnly), c(&central, QIODevice::WriteOnly);
    l.setByteOrder(QDataStream::LittleEndian);
    c.setByteOrder(QDataStream::LittleEndian);
    for (const StoredPart& p : parts) {
        const quint32 offset = quint32(local.size());
        const bool deflated = p.deflated.size >= 0;
        const quint32 crc = deflated ? p.deflated.crc : crc32Of(p.data);
        const quint32 packed = quint32(p.data.size());
        const quint32 size = deflated ? quint32(p.deflated.size) : packed;
        const quint16 method = deflated ? 8 : 0;
        l << quint32(0x04034b50) << quint16(20) << quint16(0) << method << quint16(0) << quint16(0x21) << crc << packed
          << size << quint16(p.name.size()) << quint16(0);
        l.writeRawData(p.name.constData(), int(p.name.size()));
        l.writeRawData(p.data.constData(), int(p.data.size()));
        const quint64 claim = p.claimedSize < 0 ? size : quint64(p.claimedSize);
        const bool zip64 = claim >= 0xFFFFFFFF;
        c << quint32(0x02014b50) << quint16(45) << quint16(zip64 ? 45 : 20) << quint16(0) << method << quint16(0)
          << quint16(0x21) << crc << packed << quint32(zip64 ? 0xFFFFFFFF : claim) << quint16(p.name.size())
          << quint16(zip64 ? 12 : 0) << quint16(0) << quint16(0) << quint16(0) << quint32(0) << offset;
        c.writeRawData(p.name.constData(), int(p.name.size()));
        if (zip64)
            c << quint16(1) << quint16(8) << claim;
    }
    QByteArray end;
    QDataStream e(&end, QIODevice::WriteOnly);
    e.setByteOrder(QDataStream::LittleEndian);
    e << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(parts.size()) << quint16(parts.size())
      << quint32(central.size()) << quint32(local.size()) << quint16(0);
    return local + central + end;
}

QByteArray sheetXml(const QByteArray& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// A row of n number cells, 1 to n.
QByteArray rowOf(int n) {
    QByteArray row = "<row>";
    for (int i = 1; i <= n; ++i)
        row += "<c><v>" + QByteArray::number(i) + "</v></c>";
    return row + "</row>";
}

// The parts of a workbook whose sheets "A", "B"... are the given sheet parts s1.xml, s2.xml... ; changes[i], when
// given, replaces what is claimed of sheet i's part and whether it is deflated (its name and data are kept). More sheet
// elements and relationships may be added.
QList<StoredPart> workbook(const QList<QByteArray>& sheets, const QList<StoredPart>& changes = {},
                           const QByteArray& moreSheets = {}, const QByteArray& moreRelationships = {}) {
    QByteArray book = R"(<workbook xmlns:r="urn:r"><sheets>)";
    QByteArray rels = "<Relationships>";
    QList<StoredPart> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        book += "<sheet name=\"" + QByteArray(1, char('A' + i)) + "\" r:id=\"r" + n + "\"/>";
        rels += "<Relationship Id=\"r" + n + "\" Type=\"t/worksheet\" Target=\"s" + n + ".xml\"/>";
        parts.push_back({"xl/s" + n + ".xml", sheets[i], changes.value(i).claimedSize, changes.value(i).deflated});
    }
    parts.push_front({"xl/_rels/workbook.xml.rels", rels + moreRelationships + "</Relationships>"});
    parts.push_front({"xl/workbook.xml", book + moreSheets + "</sheets></workbook>"});
    return parts;
}

// The workbook is refused with an error naming why, and the target keeps what it held.
void expectRefused(const QString& path, const QString& why, const spreadsheet::ReadLimits& limits = {}) {
    QVector<SheetCells> sheets(1);
    sheets[0].name = "前";
    sheets[0].set(2, 3, {Cell::Kind::Text, "留", ""});
    QString error;
    EXPECT_FALSE(spreadsheet::readWorkbook(path, &sheets, &error, limits));
    EXPECT_TRUE(error.contains(why)) << error.toStdString();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].name, "前");
    EXPECT_EQ(sheets[0].text(2, 3), "留");
    EXPECT_EQ(sheets[0].rowCount(), 3);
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
        // A plain file where the workbook's folder should be.
        ASSERT_TRUE(writeFile(dir.filePath("taken"), "not a folder"));
        spreadsheet::WorkbookWriter book(dir.filePath("taken/a.xlsx"));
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

namespace {

// The cell formats of the date tests, by their index (a cell's "s"): built-in formats and format codes, with
// decoys around them that are no cell formats (a cell style's format, a conditional format's number format).
const QByteArray kDateStyles = R"(<styleSheet><numFmts>
    <numFmt numFmtId="164" formatCode="yyyy\-mm\-dd;@"/>
    <numFmt numFmtId="165" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
    <numFmt numFmtId="166" formatCode="[$-F800]dddd, mmmm dd, yyyy"/>
    <numFmt numFmtId="167" formatCode="yyyy-mm-dd hh:mm"/>
    <numFmt numFmtId="168" formatCode="[h]:mm"/>
    <numFmt numFmtId="169" formatCode="h:mm:ss AM/PM"/>
    <numFmt numFmtId="170" formatCode="mm:ss"/>
    <numFmt numFmtId="171" formatCode="0.00&quot; days&quot;"/>
    <numFmt numFmtId="172" formatCode="0\d"/>
    <numFmt numFmtId="173" formatCode="[Red]0.00"/>
    <numFmt numFmtId="174" formatCode="0.00E+00"/>
    </numFmts>
    <cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
    <cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/><xf numFmtId="20"/><xf numFmtId="31"/>
    <xf numFmtId="32"/><xf numFmtId="46"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/>
    <xf numFmtId="167"/><xf numFmtId="168"/><xf numFmtId="169"/><xf numFmtId="170"/><xf numFmtId="171"/>
    <xf numFmtId="172"/><xf numFmtId="173"/><xf numFmtId="174"/><xf numFmtId="58"/></cellXfs>
    <dxfs><dxf><numFmt numFmtId="164" formatCode="0.00"/></dxf></dxfs></styleSheet>)";

// A workbook of one sheet with the date tests' cell formats; workbookPr, when given, is put after the sheets.
void writeStyledWorkbook(const QString& path, const QByteArray& rows, const QByteArray& workbookPr = {}) {
    writeZip(path, {{"xl/workbook.xml", R"(<workbook xmlns:r="urn:r"><sheets><sheet name="A" r:id="r1"/></sheets>)" +
                                            workbookPr + "</workbook>"},
                    {"xl/_rels/workbook.xml.rels", R"(<Relationships>
                     <Relationship Id="r1" Type="t/worksheet" Target="s1.xml"/>
                     <Relationship Id="r2" Type="t/styles" Target="styles.xml"/></Relationships>)"},
                    {"xl/styles.xml", kDateStyles},
                    {"xl/s1.xml", sheetXml(rows)}});
}

// A row of one number cell in the cell format (none when style is negative).
QByteArray styledRow(int style, const char* value) {
    const QByteArray s = style < 0 ? QByteArray() : " s=\"" + QByteArray::number(style) + "\"";
    return "<row><c" + s + "><v>" + value + "</v></c></row>";
}

} // namespace

// A number shows as a date when its cell format is a built-in date format or a format code with years, months or
// days; times of day and durations stay numbers, and so does a number no date stands for.
TEST(Spreadsheet, NumbersInDateFormatsReadAsDates) {
    const struct {
        int style;
        const char* value;
        Cell::Kind kind;
        const char* text;
    } cases[] = {
        {-1, "45536", Cell::Kind::Number, "45536"},
        {0, "45536", Cell::Kind::Number, "45536"},
        {1, "45536", Cell::Kind::Date, "2024-09-01"},
        {1, "45536.75", Cell::Kind::Date, "2024-09-01"}, // the format shows no time
        {2, "45536.5", Cell::Kind::Date, "2024-09-01 12:00:00"},
        {2, "45536", Cell::Kind::Date, "2024-09-01"},
        {2, "45536.99999", Cell::Kind::Date, "2024-09-01 23:59:59"},
        {3, "45536.5", Cell::Kind::Number, "45536.5"}, // h:mm
        {4, "45536", Cell::Kind::Date, "2024-09-01"},
        {5, "45536.5", Cell::Kind::Number, "45536.5"}, // an East Asian time of day
        {6, "45536.5", Cell::Kind::Number, "45536.5"}, // [h]:mm:ss
        {7, "45536", Cell::Kind::Date, "2024-09-01"},
        {8, "45536", Cell::Kind::Date, "2024-09-01"},
        {9, "45536", Cell::Kind::Date, "2024-09-01"},
        {10, "45536.25", Cell::Kind::Date, "2024-09-01 06:00:00"},
        {11, "45536.5", Cell::Kind::Number, "45536.5"},
        {12, "45536.5", Cell::Kind::Number, "45536.5"},
        {13, "45536.5", Cell::Kind::Number, "45536.5"},
        {14, "12", Cell::Kind::Number, "12"},
        {15, "12", Cell::Kind::Number, "12"},
        {16, "12", Cell::Kind::Number, "12"},
        {17, "12", Cell::Kind::Number, "12"},
        {18, "45536", Cell::Kind::Date, "2024-09-01"},
        {99, "45536", Cell::Kind::Number, "45536"}, // no such cell format
        // The 1900 system's first days, its 29 February that never was, and numbers before and after all dates.
        {1, "1", Cell::Kind::Date, "1900-01-01"},
        {1, "59", Cell::Kind::Date, "1900-02-28"},
        {1, "60", Cell::Kind::Number, "60"},
        {1, "61", Cell::Kind::Date, "1900-03-01"},
        {1, "0", Cell::Kind::Number, "0"},
        {1, "-1", Cell::Kind::Number, "-1"},
        {1, "2958465", Cell::Kind::Date, "9999-12-31"},
        {1, "2958466", Cell::Kind::Number, "2958466"},
    };
    QByteArray rows;
    for (const auto& c : cases)
        rows += styledRow(c.style, c.value);
    // Text, a formula's result and a date kept as ISO 8601 text.
    rows += R"(<row><c s="1" t="inlineStr"><is><t>45536</t></is></c><c s="1"><f>A3+1</f><v>45537</v></c>
               <c t="d"><v>2024-09-01T08:30:00</v></c><c t="d"><v>2024-09-01</v></c></row>)";
    QTemporaryDir dir;
    const QString path = dir.filePath("dates.xlsx");
    writeStyledWorkbook(path, rows);
    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    const SheetCells& s = sheets[0];
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(std::to_string(cases[r].style) + " " + cases[r].value);
        EXPECT_EQ(s.cell(r, 0).kind, cases[r].kind);
        EXPECT_EQ(s.text(r, 0), cases[r].text);
    }
    const int last = int(std::size(cases));
    EXPECT_EQ(s.cell(last, 0).kind, Cell::Kind::Text);
    EXPECT_EQ(s.text(last, 0), "45536");
    EXPECT_EQ(s.cell(last, 1).kind, Cell::Kind::Date);
    EXPECT_EQ(s.text(last, 1), "2024-09-02");
    EXPECT_EQ(s.cell(last, 1).formula, "A3+1");
    EXPECT_EQ(s.text(last, 2), "2024-09-01 08:30:00");
    EXPECT_EQ(s.cell(last, 3).kind, Cell::Kind::Date);
    EXPECT_EQ(s.text(last, 3), "2024-09-01");
}

// Workbooks in the 1904 date system count their days from 1904-01-01.
TEST(Spreadsheet, DatesFollowTheWorkbooksDateSystem) {
    const struct {
        const char* workbookPr;
        const char* day44074;
    } cases[] = {
        {"", "2020-08-31"},
        {R"(<workbookPr date1904="0"/>)", "2020-08-31"},
        {R"(<workbookPr date1904="false"/>)", "2020-08-31"},
        {R"(<workbookPr date1904="1"/>)", "2024-09-01"},
        {R"(<workbookPr date1904="true"/>)", "2024-09-01"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("1904.xlsx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workbookPr);
        writeStyledWorkbook(path, styledRow(1, "44074") + styledRow(2, "44074.5") + styledRow(1, "0"), c.workbookPr);
        const QVector<SheetCells> sheets = readBack(path);
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].text(0, 0), c.day44074);
        EXPECT_EQ(sheets[0].text(1, 0), QString(c.day44074) + " 12:00:00");
        // Day 0 is a date only in the 1904 system.
        EXPECT_EQ(sheets[0].text(2, 0), QString(c.day44074) == "2024-09-01" ? "1904-01-01" : "0");
    }
}

// Workbooks written here with date formats read back as dates.
TEST(Spreadsheet, WrittenDateFormatsReadBackAsDates) {
    QTemporaryDir dir;
    const QString path = dir.filePath("written.xlsx");
    spreadsheet::WorkbookWriter book(path);
    const int sheet = book.addSheet("日期");
    const QStringList formats{"yyyy-mm-dd", "m/d/yy", "hh:mm", "0.00"};
    for (int i = 0; i < formats.size(); ++i) {
        spreadsheet::CellFormat format;
        format.numberFormat = formats[i];
        book.writeNumber(sheet, i, 0, 45536.5, book.addFormat(format));
    }
    ASSERT_TRUE(book.close()) << book.error().toStdString();
    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    const SheetCells& s = sheets[0];
    EXPECT_EQ(s.text(0, 0), "2024-09-01");
    EXPECT_EQ(s.text(1, 0), "2024-09-01");
    EXPECT_EQ(s.cell(2, 0).kind, Cell::Kind::Number);
    EXPECT_EQ(s.cell(3, 0).kind, Cell::Kind::Number);
    EXPECT_EQ(s.text(3, 0), "45536.5");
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
    for (const QString& path : {dir.filePath("missing.xlsx"), text, badCell})
        expectRefused(path, QFileInfo(path).fileName());
}

// Hostile workbooks: parts that claim or unpack to more than a workbook may cost, parts read twice, cell
// numbers past Excel's limits. Each is refused quickly with the reader's own error, and nothing of it is kept.
TEST(Spreadsheet, HostileWorkbooksAreRefusedAndLeaveTheTargetAsItWas) {
    QTemporaryDir dir;
    const QByteArray goodSheet = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>甲</t></is></c></row>");
    const spreadsheet::ReadLimits small{.inflatedBytes = 4096, .cells = 5};
    struct Case {
        const char* name;
        QList<StoredPart> parts;
        const char* error;
        spreadsheet::ReadLimits limits = {};
    };
    const Case cases[] = {
        // A directory entry claiming 64 GiB, or far more than its packed bytes could unpack to.
        {"claims 64 GiB", workbook({goodSheet, goodSheet}, {{}, {{}, {}, qint64(64) << 30}}), "is too large"},
        {"claims 500 MB", workbook({goodSheet, goodSheet}, {{}, {{}, {}, 500000000}}), "is damaged"},
        // A part that unpacks to more than it claims is stopped at the budget.
        {"unpacks past its claim", workbook({goodSheet, sheetXml(QByteArray(8000, ' '))}, {{}, {{}, {}, 100}}),
         "too large to be read", small},
        {"parts together too large", workbook({sheetXml(QByteArray(2000, ' ')), sheetXml(QByteArray(2000, ' '))}),
         "the part xl/s2.xml is too large", small},
        {"too many cells", workbook({sheetXml(rowOf(3)), sheetXml(rowOf(3))}), "too many cells", small},
        // Sheets that name one part: once by the same relationship, once by two.
        {"one relationship twice", workbook({goodSheet}, {}, R"(<sheet name="B" r:id="r1"/>)"), "named twice"},
        {"one part twice",
         workbook({goodSheet}, {}, R"(<sheet name="B" r:id="r9"/>)",
                  R"(<Relationship Id="r9" Type="t/worksheet" Target="s1.xml"/>)"),
         "named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString(c.name) + ".xlsx");
        ASSERT_TRUE(writeFile(path, storedZip(c.parts)));
        expectRefused(path, c.error, c.limits);
    }

    // Row numbers past Excel's last row or outside any integer, and the same in a cell reference.
    for (const char* number :
         {"0", "1048577", "4294967297", "-9223372036854775808", "9223372036854775807", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        const QString path = dir.filePath("rows.xlsx");
        ASSERT_TRUE(writeFile(path, storedZip(workbook({goodSheet, sheetXml(QByteArray("<row r=\"") + number +
                                                                            "\"><c><v>1</v></c></row>")}))));
        expectRefused(path, "bad row number");
        ASSERT_TRUE(writeFile(path, storedZip(workbook({goodSheet, sheetXml(QByteArray("<row><c r=\"A") + number +
                                                                            "\"><v>1</v></c></row>")}))));
        expectRefused(path, "bad cell reference");
    }
}

// The limits are reached exactly, not before: the last row and column, and as many cells as allowed.
TEST(Spreadsheet, WorkbooksAtTheLimitsAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("edge.xlsx");
    ASSERT_TRUE(writeFile(
        path, storedZip(workbook({sheetXml(rowOf(3)), sheetXml(R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c>
                                                                  <c r="A1048576"><v>8</v></c></row>)")}))));
    QVector<SheetCells> sheets;
    QString error;
    ASSERT_TRUE(spreadsheet::readWorkbook(path, &sheets, &error, {.cells = 5})) << error.toStdString();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].text(0, 2), "3");
    EXPECT_EQ(sheets[1].text(spreadsheet::kMaxRows - 1, spreadsheet::kMaxColumns - 1), "7");
    EXPECT_EQ(sheets[1].rowCount(), spreadsheet::kMaxRows);
    EXPECT_EQ(sheets[1].columnCount(), spreadsheet::kMaxColumns);
}

namespace {

// A part as a zip bomb holds it: head, then megabytes MiB of fill, then tail, deflated as a real deflate stream of
// about a thousandth of that size. Only the first 32 KiB of fill and one MiB of it are compressed: the MiB's
// compressed bytes refer to nothing but the fill before them, so they are repeated as they are.
StoredPart bomb(const char* name, const QByteArray& head, char fill, int megabytes, const QByteArray& tail) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const auto deflated = [&z](QByteArray in, int flush) {
        QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        EXPECT_GE(deflate(&z, flush), Z_OK);
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const QByteArray start = head + QByteArray(32768, fill), mebibyte(1 << 20, fill);
    StoredPart part{name, deflated(start, Z_SYNC_FLUSH)};
    const QByteArray repeated = deflated(mebibyte, Z_SYNC_FLUSH);
    const uLong mebibyteCrc = crc32(0, reinterpret_cast<const Bytef*>(mebibyte.constData()), uInt(mebibyte.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(start.constData()), uInt(start.size()));
    for (int i = 0; i < megabytes; ++i) {
        part.data += repeated;
        crc = crc32_combine(crc, mebibyteCrc, z_off_t(mebibyte.size()));
    }
    part.data += deflated(tail, Z_FINISH);
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size())),
                        z_off_t(tail.size()));
    deflateEnd(&z);
    part.deflated = {start.size() + qint64(megabytes) * mebibyte.size() + tail.size(), quint32(crc)};
    return part;
}

// A workbook whose one sheet uses the shared strings of the part given.
QList<StoredPart> withSharedStrings(StoredPart strings) {
    QList<StoredPart> parts = workbook({sheetXml(R"(<row><c t="s"><v>0</v></c></row>)")}, {}, {},
                                       R"(<Relationship Id="r9" Type="t/sharedStrings" Target="strings.xml"/>)");
    strings.name = "xl/strings.xml";
    parts.push_back(strings);
    return parts;
}

} // namespace

// Zip bombs: 1 MB of parts that unpack to 1,000 MB, as a workbook's directory claims it or claiming little, and a
// text far past what a cell holds. Each is refused with the default limits before more than a few bytes past what
// a workbook may hold are unpacked.
TEST(Spreadsheet, ZipBombsAreRefused) {
    QTemporaryDir dir;
    const StoredPart spaces = bomb("", "<worksheet><sheetData>", ' ', 1000, "</sheetData></worksheet>");
    const StoredPart text = bomb("", "<sst><si><t>", 'A', 1000, "</t></si></sst>");
    ASSERT_LT(spaces.data.size(), 1200000);
    StoredPart claimsLittle = text;
    claimsLittle.claimedSize = 4096;
    const StoredPart shortText = bomb("", "<sst><si><t>", 'A', 1, "</t></si></sst>");
    const struct {
        const char* name;
        QList<StoredPart> parts;
        const char* error;
    } cases[] = {
        {"1,000 MB of spaces", workbook({spaces.data}, {spaces}), "the part xl/s1.xml is too large"},
        {"a shared string of 1,000 MB", withSharedStrings(text), "the part xl/strings.xml is too large"},
        {"claiming 4 KB", withSharedStrings(claimsLittle), "too large to be read"},
        {"a shared string of 1 MB", withSharedStrings(shortText), "a text longer than a cell holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<StoredPart> parts = c.parts;
        const QString path = dir.filePath("bomb.xlsx");
        ASSERT_TRUE(writeFile(path, storedZip(parts)));
        expectRefused(path, c.error);
    }
}

// Texts up to what a cell holds are read, in one run or two and in the escapes a workbook may write them with;
// one character more is refused.
TEST(Spreadsheet, TextsUpToACellsLengthAreRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("texts.xlsx");
    const struct {
        QByteArray xml;
        char16_t character;
    } pieces[] = {{"A", u'A'}, {"郑", u'郑'}, {"&#x90D1;", u'郑'}, {"_x0001_", u'\x01'}};
    for (const auto& piece : pieces) {
        for (int length : {spreadsheet::kMaxCellText, spreadsheet::kMaxCellText + 1}) {
            SCOPED_TRACE(piece.xml.toStdString() + " " + std::to_string(length));
            const QByteArray first = piece.xml.repeated(length / 2), second = piece.xml.repeated(length - length / 2);
            for (const QByteArray& cell :
                 {"<c t=\"inlineStr\"><is><t>" + first + second + "</t></is></c>",
                  "<c t=\"inlineStr\"><is><r><t>" + first + "</t></r><r><t>" + second + "</t></r></is></c>"}) {
                ASSERT_TRUE(writeFile(path, storedZip(workbook({sheetXml("<row>" + cell + "</row>")}))));
                if (length > spreadsheet::kMaxCellText) {
                    expectRefused(path, "a text longer than a cell holds");
                    continue;
                }
                const QVector<SheetCells> sheets = readBack(path);
                ASSERT_EQ(sheets.size(), 1);
                EXPECT_EQ(sheets[0].text(0, 0), QString(length, QChar(piece.character)));
            }
        }
    }
}

namespace {

// A small template: a three-row block with a bordered merged title, a tall second row and a wide column B, and a
// cell in column D that lies outside the block's columns.
QString writeTemplate(const QString& folder) {
    const QString path = folder + "/template.xlsx";
    spreadsheet::WorkbookWriter writer(path);
    const int sheet = writer.addSheet("卡片");
    spreadsheet::CellFormat bordered;
    bordered.border = true;
    const int format = writer.addFormat(bordered);
    writer.mergeCells(sheet, 0, 0, 0, 2, "标题", format);
    writer.writeText(sheet, 1, 0, "姓名", format);
    writer.writeText(sheet, 0, 3, "块外");
    writer.setRowHeight(sheet, 1, 30);
    writer.setColumnWidth(sheet, 1, 1, 20);
    EXPECT_TRUE(writer.close()) << writer.error().toStdString();
    return path;
}

} // namespace

TEST(TemplateWorkbook, RepeatsBlocksWritesTextAndPlacesPictures) {
    QTemporaryDir dir;
    spreadsheet::TemplateWorkbook book;
    ASSERT_TRUE(book.open(writeTemplate(dir.path()))) << book.error().toStdString();
    EXPECT_DOUBLE_EQ(book.rowHeight(1), 30);
    EXPECT_DOUBLE_EQ(book.rowHeight(2), 15);
    EXPECT_DOUBLE_EQ(book.columnWidth(1), 108.75); // 20 characters: 145 pixels
    EXPECT_DOUBLE_EQ(book.columnWidth(5), 48);     // Excel's default 64 pixels
    const int titleStyle = book.cellStyle(0, 0);
    EXPECT_NE(titleStyle, 0);

    book.repeatRows(3, 2, 2);
    book.setText(3, 1, "=1+1");
    book.setText(4, 1, QString("张三 \x01"));
    // 40 points down from B2 passes the 30-point row 2: the anchor moves to B3, 10 points in.
    book.placePicture(1, 1, 12.5, 40, 60, 80, pngPicture());
    const QString target = dir.path() + "/filled.xlsx";
    ASSERT_TRUE(book.save(target)) << book.error().toStdString();

    const auto sheets = readBack(target);
    ASSERT_EQ(sheets.size(), 1);
    const SheetCells& cells = sheets[0];
    for (int top : {0, 3, 6}) {
        EXPECT_EQ(cells.text(top, 0), "标题") << top;
        EXPECT_EQ(cells.text(top + 1, 0), "姓名") << top;
    }
    EXPECT_EQ(cells.cell(3, 1).kind, Cell::Kind::Text);
    EXPECT_EQ(cells.cell(3, 1).text, "=1+1");
    EXPECT_TRUE(cells.cell(3, 1).formula.isEmpty());
    EXPECT_EQ(cells.text(4, 1), "张三 ");
    EXPECT_EQ(cells.text(0, 3), "块外");
    EXPECT_EQ(cells.cell(3, 3).kind, Cell::Kind::Empty);

    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(target)) << filled.error().toStdString();
    const QVector<spreadsheet::CellRange> merges = filled.mergedRanges();
    EXPECT_EQ(merges.size(), 3);
    for (int top : {0, 3, 6}) {
        EXPECT_TRUE(merges.contains(spreadsheet::CellRange{top, 0, top, 2})) << top;
        EXPECT_DOUBLE_EQ(filled.rowHeight(top + 1), 30) << top;
        EXPECT_EQ(filled.cellStyle(top, 0), titleStyle) << top;
        EXPECT_EQ(filled.cellStyle(top + 1, 0), titleStyle) << top;
    }
    EXPECT_EQ(filled.cellStyle(3, 1), filled.cellStyle(0, 1)); // the written text keeps the template's style
    const auto pictures = filled.pictures();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].row, 2);
    EXPECT_EQ(pictures[0].column, 1);
    EXPECT_DOUBLE_EQ(pictures[0].xOffset, 12.5);
    EXPECT_DOUBLE_EQ(pictures[0].yOffset, 10);
    EXPECT_DOUBLE_EQ(pictures[0].width, 60);
    EXPECT_DOUBLE_EQ(pictures[0].height, 80);

    // Further pictures go into the same drawing, seen before the save too; the saved workbook can itself be filled
    // again.
    filled.placePicture(6, 0, 0, 0, 20, 20, pngPicture());
    filled.placePicture(7, 2, 0, 0, 20, 20, pngPicture());
    EXPECT_EQ(filled.pictures().size(), 3);
    ASSERT_TRUE(filled.save(target)) << filled.error().toStdString();
    spreadsheet::TemplateWorkbook again;
    ASSERT_TRUE(again.open(target));
    const auto all = again.pictures();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1].row, 6);
    EXPECT_EQ(all[2].row, 7);
    EXPECT_EQ(all[2].column, 2);
}

// A copied block replaces the cells of its columns in the rows it lands on and keeps those beside it; cells written
// between others take their place, since spreadsheet programs want a row's cells in the order of their columns.
TEST(TemplateWorkbook, CopiesKeepTheCellsBesideTheBlockInColumnOrder) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/template.xlsx";
    {
        spreadsheet::WorkbookWriter writer(path);
        const int sheet = writer.addSheet("卡片");
        writer.writeText(sheet, 1, 0, "姓名");
        writer.writeText(sheet, 4, 1, "块内");
        writer.writeText(sheet, 4, 3, "块外");
        ASSERT_TRUE(writer.close()) << writer.error().toStdString();
    }
    spreadsheet::TemplateWorkbook book;
    ASSERT_TRUE(book.open(path)) << book.error().toStdString();
    book.repeatRows(3, 2, 1);
    book.setText(4, 2, "中");
    book.setText(4, 5, "末");
    book.setText(1, 2, "新");
    const QString target = dir.path() + "/filled.xlsx";
    ASSERT_TRUE(book.save(target)) << book.error().toStdString();

    const auto sheets = readBack(target);
    ASSERT_EQ(sheets.size(), 1);
    const struct {
        int row, column;
        const char* text;
    } expected[] = {{1, 0, "姓名"}, {1, 2, "新"},   {4, 0, "姓名"}, {4, 1, ""},
                    {4, 2, "中"},   {4, 3, "块外"}, {4, 5, "末"}};
    for (const auto& e : expected)
        EXPECT_EQ(sheets[0].text(e.row, e.column), QString::fromUtf8(e.text)) << e.row << ',' << e.column;

    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(target).constData(), ZIP_RDONLY, &code);
    ASSERT_TRUE(zip);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st), 0);
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(zip_fread(file, xml.data(), st.size), zip_int64_t(st.size));
    zip_fclose(file);
    zip_discard(zip);
    const qsizetype rowStart = xml.indexOf("<row r=\"5\"");
    ASSERT_GE(rowStart, 0);
    const QByteArray row = xml.mid(rowStart, xml.indexOf("</row>", rowStart) - rowStart);
    QStringList references;
    for (qsizetype at = row.indexOf("<c r=\""); at >= 0; at = row.indexOf("<c r=\"", at + 1))
        references << QString::fromLatin1(row.mid(at + 6, row.indexOf('"', at + 6) - at - 6));
    EXPECT_EQ(references, QStringList({"A5", "C5", "D5", "F5"}));
}

TEST(TemplateWorkbook, FailuresLeaveTheTargetAsItWas) {
    QTemporaryDir dir;
    spreadsheet::TemplateWorkbook book;
    EXPECT_FALSE(book.open(dir.path() + "/missing.xlsx"));
    EXPECT_FALSE(book.error().isEmpty());
    QFile notAWorkbook(dir.path() + "/text.xlsx");
    ASSERT_TRUE(notAWorkbook.open(QIODevice::WriteOnly));
    notAWorkbook.write("not a zip");
    notAWorkbook.close();
    EXPECT_FALSE(book.open(notAWorkbook.fileName()));

    ASSERT_TRUE(book.open(writeTemplate(dir.path())));
    book.setText(1, 1, "x");
    ASSERT_TRUE(notAWorkbook.copy(dir.path() + "/taken")); // a plain file where the target's folder should be
    EXPECT_FALSE(book.save(dir.path() + "/taken/out.xlsx"));
    // Only the template and the two text files are there: no temporary file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The target's folder, deleted under the running program, is made again; folder and workbook are for the owner and
// group only whatever the umask.
TEST(TemplateWorkbook, SavingMakesTheFolderAgainForTheOwnerAndGroup) {
    const test::ScopedUmask umask(0022);
    QTemporaryDir dir;
    const test::ScopedInstallFolder install(dir.path());
    spreadsheet::TemplateWorkbook book;
    ASSERT_TRUE(book.open(writeTemplate(dir.path())));
    book.setText(1, 1, "x");
    const QString target = dir.path() + "/UserExcel/卡片.xlsx";
    ASSERT_TRUE(book.save(target)) << book.error().toStdString();
    EXPECT_EQ(modeOf(dir.path() + "/UserExcel"), 0770u);
    EXPECT_EQ(modeOf(target), 0660u);
}
