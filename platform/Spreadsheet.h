// Excel workbooks (.xlsx): writing new ones, reading cells, filling templates, opening with the desktop.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// Excel workbooks (.xlsx): writing a new workbook, reading the cells of an existing one, and opening a file with
// the desktop's spreadsheet program. Rows and columns count from 0 (row 0, column 0 is cell A1).
namespace spreadsheet {

// The cell formats the programs use.
struct CellFormat {
    enum class Align { Default, Left, Center, Right };
    QString numberFormat; // Excel's number format: "@" text, "0.00", "yyyy-mm-dd"; empty: General
    QString fontName;     // empty: the workbook's default font
    double fontSize = 0;  // points; 0: default
    bool bold = false;
    QColor fontColor; // invalid: automatic
    Align align = Align::Default;
    bool verticalCenter = false;
    bool wrap = false;
    bool border = false; // a thin border on all four sides
};

// Excel's limits.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetNameLength = 31;
constexpr double kDefaultColumnWidth = 8.43;

// A valid sheet name as close to wanted as may be: characters Excel refuses ([]:*?/\) become '_', a leading or
// trailing apostrophe is dropped, the name is cut to 31 characters and, when it is taken (letter case ignored, as
// Excel does) or empty, numbered "Name(2)", "Name(3)"... ("Sheet1" when nothing is left).
QString validSheetName(const QString& wanted, const QStringList& taken);

// A new workbook, written to its file by close(). The first error is kept; calls after it do nothing, and close()
// then reports it. A file the programs may not write (data_files::writeRefusal) is the first error, with that text.
class WorkbookWriter {
public:
    struct Options {
        // Each row is written out as soon as a later row is begun: much less memory for large sheets, but cells
        // must be written row by row, top to bottom. Strings are then stored inline in the sheet.
        bool rowsInOrder = false;
    };

    explicit WorkbookWriter(const QString& path, const Options& options);
    explicit WorkbookWriter(const QString& path) : WorkbookWriter(path, Options{}) {}
    // Without close(), the file is still written (errors unreported).
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Adds a sheet at the end; the name is made valid and unique (validSheetName). Returns its index, -1 on error.
    int addSheet(const QString& wantedName);
    QString sheetName(int sheet) const;
    int sheetCount() const;

    // A format to pass to the writing calls; -1 on error. Passing -1 to them means the default format.
    int addFormat(const CellFormat& format);

    // Text is always stored as text, whatever it looks like (a leading "=" makes no formula).
    void writeText(int sheet, int row, int column, const QString& text, int format = -1);
    void writeNumber(int sheet, int row, int column, double value, int format = -1);
    // Merges the range and puts the text in it.
    void mergeCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
                    int format = -1);
    // Width in Excel's character units, and the columns' default format.
    void setColumnWidth(int sheet, int firstColumn, int lastColumn, double width, int format = -1);
    // A PNG, JPEG, BMP or GIF picture whose top left corner sits in the cell, scaled by the factors.
    void insertPicture(int sheet, int row, int column, const QByteArray& image, double xScale = 1, double yScale = 1);
    // Height in points, and the row's default format.
    void setRowHeight(int sheet, int row, double height, int format = -1);

    // Writes the file, its folder made again first when it is missing and a new file made for its owner and group only
    // (platform/DatabaseTools). False (see error()) when something failed before or the file cannot be written.
    bool close();
    bool ok() const;
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One cell as read back. A number whose cell format shows a date (a built-in date format, or a format code with
// years, months or days, in the workbook's 1900 or 1904 date system) is a Date, and so is a date kept as ISO 8601
// text; numbers in formats of times of day or durations stay numbers.
struct Cell {
    enum class Kind { Empty, Text, Number, Boolean, Error, Date };
    Kind kind = Kind::Empty;
    // The value as stored: the text, the number's digits, "1"/"0", the error code; for a Date "yyyy-MM-dd", or
    // "yyyy-MM-dd HH:mm:ss" when its format shows the time of day and the value has one.
    QString text;
    QString formula; // the formula when the cell holds one ("" otherwise); text is then its last result
};

// The cells of one sheet, kept sparse.
class SheetCells {
public:
    QString name;
    int rowCount() const { return rows_; }       // last used row + 1
    int columnCount() const { return columns_; } // last used column + 1
    Cell cell(int row, int column) const { return cells_.value(key(row, column)); }
    QString text(int row, int column) const { return cell(row, column).text; }
    void set(int row, int column, const Cell& cell);

private:
    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    QHash<quint64, Cell> cells_;
    int rows_ = 0;
    int columns_ = 0;
};

// The most characters a cell holds, as Excel allows.
constexpr int kMaxCellText = 32767;

// What reading one workbook may cost at most; the defaults leave room for workbooks of a hundred thousand rows of
// fifty columns, and for the bytes that so many cells take in a workbook's parts: some 64 unpacked bytes a cell,
// its markup and its shared string together.
struct ReadLimits {
    qint64 inflatedBytes = qint64(8000000) * 64; // the bytes of all its parts, unpacked
    qint64 cells = 8000000;                      // the cells kept, all sheets together, and the shared strings
};

// Reads every sheet of an .xlsx workbook, in the workbook's order. False with *error, and *sheets as it was, when
// the file is missing, is no readable workbook, or would cost more than the limits allow: its parts claim or unpack
// to more bytes than the budget (a part unpacking past what it claims included), or a text in it is longer than a
// cell holds.
bool readWorkbook(const QString& path, QVector<SheetCells>* sheets, QString* error = nullptr,
                  const ReadLimits& limits = {});

} // namespace spreadsheet

namespace spreadsheet {

// A cell range, inclusive, counted from 0.
struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool operator==(const CellRange&) const = default;
};

// True for a picture a workbook holds with its bytes as they are (PNG, JPEG, BMP, GIF), known by its first bytes.
bool isWorkbookPicture(const QByteArray& bytes);

// Where a picture sits: its top left corner in a cell, offset within it, and its size (all in points).
struct PictureAnchor {
    int row = 0;
    int column = 0;
    double xOffset = 0;
    double yOffset = 0;
    double width = 0;
    double height = 0;
};

// Fills a copy of a template workbook: the first sheet of an existing .xlsx is read whole into memory, changed by
// the calls below and written to a new file by save(). Everything else in the package (styles, shared strings,
// page setup, other sheets) is kept as the template has it.
class TemplateWorkbook {
public:
    TemplateWorkbook();
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook&) = delete;
    TemplateWorkbook& operator=(const TemplateWorkbook&) = delete;

    // False (see error()) when the file is missing or is no workbook this class can fill, and unopened when a link or
    // another name of a file stands at path: a template is read by its own name (own_files).
    bool open(const QString& path);
    QString error() const;

    // Row height and column width in points; the sheet's defaults where the template sets none.
    double rowHeight(int row) const;
    double columnWidth(int column) const;
    // The style index of a cell (0: the default style).
    int cellStyle(int row, int column) const;
    QVector<CellRange> mergedRanges() const;
    QVector<PictureAnchor> pictures() const;

    // Copies rows 0..blockRows-1 of columns 0..lastColumn (cells with their values and styles, row heights and the
    // merges inside the block) to blocks 1..copies, block p starting at row p * blockRows.
    void repeatRows(int blockRows, int lastColumn, int copies);
    // Writes text as text (a leading "=" makes no formula), keeping the cell's style.
    void setText(int row, int column, const QString& text);
    // Places a PNG, JPEG, BMP or GIF picture, its bytes kept as they are, with its top left corner in the cell,
    // offset by (xOffset, yOffset) points, scaled to width x height points.
    void placePicture(int row, int column, double xOffset, double yOffset, double width, double height,
                      const QByteArray& picture);

    // Writes the filled workbook to path, for its owner and group only, making its folder again when missing: to a
    // temporary file beside it first, renamed over path once complete, so a failure leaves an existing file as it
    // was. False with error() on failure, and on a file the programs may not write (data_files::writeRefusal), with
    // that text.
    bool save(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace spreadsheet

// Opens a file with the desktop's spreadsheet program.
namespace spreadsheet_program {
// Hands the file at path to the desktop's opener, as Qt's own opening of a document does (xdg-open; where there is
// none, Qt's opening), and returns at once. The opener is watched, without the caller waiting for it: failed(why) is
// called once, on the calling thread, when the desktop did not open the file: the opener could not be started or ended
// with a status other than 0 (xdg-open ends with 3 or 4 where no program handles the file, although it started). On
// some desktops the opener ends only when the program it started ends, and its status is known only then. The opener
// runs in a session of its own, as a detached program does, and is never stopped by this program: what it opened
// stays open when the program ends.
void open(const QString& path, const std::function<void(const QString& why)>& failed = {});
// Tests: record instead of opening; a recorded opening fails (failed is called once the caller is back in the event
// loop) unless `succeeds`.
void setRecording(bool on, bool succeeds = true);
QString lastOpened();
// Tests: the openers started here that have not yet been seen to end.
int openersRunning();
} // namespace spreadsheet_program
