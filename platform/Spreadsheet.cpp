#include "platform/Spreadsheet.h"

#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <cmath>
#include <new>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace spreadsheet {

namespace {

// The first n code points of s (a character outside the BMP is never split).
QString leftCodePoints(const QString& s, int n) {
    int i = 0;
    for (int count = 0; i < s.size() && count < n; ++count)
        i += (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return s.left(i);
}

QString withoutEdgeApostrophes(QString s) {
    while (s.startsWith('\''))
        s.remove(0, 1);
    while (s.endsWith('\''))
        s.chop(1);
    return s;
}

} // namespace

QString validSheetName(const QString& wanted, const QStringList& taken) {
    static const QString refused = QStringLiteral("[]:*?/\\");
    QString name;
    for (QChar c : wanted)
        name += refused.contains(c) ? QChar('_') : c;
    name = withoutEdgeApostrophes(leftCodePoints(withoutEdgeApostrophes(name), kMaxSheetNameLength));

    // "History" is reserved by Excel.
    auto isTaken = [&taken](const QString& n) {
        if (n.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
            return true;
        for (const QString& t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (name.isEmpty()) {
        for (int n = 1;; ++n)
            if (!isTaken(QStringLiteral("Sheet%1").arg(n)))
                return QStringLiteral("Sheet%1").arg(n);
    }
    if (!isTaken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        const QString candidate =
            withoutEdgeApostrophes(leftCodePoints(name, kMaxSheetNameLength - int(suffix.size()))) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

struct WorkbookWriter::Impl {
    lxw_workbook* workbook = nullptr;
    QVector<lxw_worksheet*> sheets;
    QStringList names;
    QVector<lxw_format*> formats;
    QString error;
    QString path;
    bool existedBefore = false;
    bool closed = false;

    bool usable() const { return workbook && error.isEmpty() && !closed; }
    void fail(const QString& what) {
        if (error.isEmpty())
            error = what;
    }
    bool check(lxw_error result, const char* what) {
        if (result == LXW_NO_ERROR)
            return true;
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(result))));
        return false;
    }
    lxw_worksheet* sheet(int index) {
        if (!usable())
            return nullptr;
        if (index < 0 || index >= sheets.size()) {
            fail(QStringLiteral("no sheet %1").arg(index));
            return nullptr;
        }
        return sheets[index];
    }
    lxw_format* format(int index) { return index >= 0 && index < formats.size() ? formats[index] : nullptr; }
};

WorkbookWriter::WorkbookWriter(const QString& path, const Options& options) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->existedBefore = QFile::exists(path);
    if (const QString refusal = data_files::writeRefusal(path); !refusal.isEmpty()) {
        d->fail(refusal);
        return;
    }
    lxw_workbook_options lxwOptions{};
    lxwOptions.constant_memory = options.rowsInOrder ? LXW_TRUE : LXW_FALSE;
    lxwOptions.use_zip64 = LXW_TRUE; // sheets of many rows may pass 4 GB uncompressed
    d->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &lxwOptions);
    if (!d->workbook)
        d->fail(QStringLiteral("the workbook could not be created"));
}

WorkbookWriter::~WorkbookWriter() {
    if (d->workbook && !d->closed)
        workbook_close(d->workbook);
}

int WorkbookWriter::addSheet(const QString& wantedName) {
    if (!d->usable())
        return -1;
    const QString name = validSheetName(wantedName, d->names);
    lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    if (!sheet) {
        d->fail(QStringLiteral("the sheet %1 could not be added").arg(name));
        return -1;
    }
    d->sheets.push_back(sheet);
    d->names.push_back(name);
    return int(d->sheets.size()) - 1;
}

QString WorkbookWriter::sheetName(int sheet) const {
    return d->names.value(sheet);
}

int WorkbookWriter::sheetCount() const {
    return int(d->sheets.size());
}

int WorkbookWriter::addFormat(const CellFormat& f) {
    if (!d->usable())
        return -1;
    lxw_format* format = workbook_add_format(d->workbook);
    if (!format) {
        d->fail(QStringLiteral("a format could not be added"));
        return -1;
    }
    if (!f.numberFormat.isEmpty())
        format_set_num_format(format, f.numberFormat.toUtf8().constData());
    if (!f.fontName.isEmpty())
        format_set_font_name(format, f.fontName.toUtf8().constData());
    if (f.fontSize > 0)
        format_set_font_size(format, f.fontSize);
    if (f.bold)
        format_set_bold(format);
    if (f.fontColor.isValid())
        format_set_font_color(format, lxw_color_t(f.fontColor.rgb() & 0xFFFFFF));
    switch (f.align) {
    case CellFormat::Align::Left:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case CellFormat::Align::Center:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case CellFormat::Align::Right:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    case CellFormat::Align::Default:
        break;
    }
    if (f.verticalCenter)
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    if (f.wrap)
        format_set_text_wrap(format);
    if (f.border)
        format_set_border(format, LXW_BORDER_THIN);
    d->formats.push_back(format);
    return int(d->formats.size()) - 1;
}

void WorkbookWriter::writeText(int sheet, int row, int column, const QString& text, int format) {
    if (lxw_worksheet* ws = d->sheet(sheet))
        d->check(
            worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), d->format(format)),
            "writing a text");
}

void WorkbookWriter::writeNumber(int sheet, int row, int column, double value, int format) {
    if (lxw_worksheet* ws = d->sheet(sheet))
        d->check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, d->format(format)),
                 "writing a number");
}

void WorkbookWriter::mergeCells(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                                const QString& text, int format) {
    if (lxw_worksheet* ws = d->sheet(sheet))
        d->check(worksheet_merge_range(ws, lxw_row_t(firstRow), lxw_col_t(firstColumn), lxw_row_t(lastRow),
                                       lxw_col_t(lastColumn), text.toUtf8().constData(), d->format(format)),
                 "merging cells");
}

void WorkbookWriter::setColumnWidth(int sheet, int firstColumn, int lastColumn, double width, int format) {
    if (lxw_worksheet* ws = d->sheet(sheet))
        d->check(worksheet_set_column(ws, lxw_col_t(firstColumn), lxw_col_t(lastColumn), width, d->format(format)),
                 "setting a column width");
}

void WorkbookWriter::insertPicture(int sheet, int row, int column, const QByteArray& image, double xScale,
                                   double yScale) {
    lxw_worksheet* ws = d->sheet(sheet);
    if (!ws)
        return;
    lxw_image_options options{};
    options.x_scale = xScale;
    options.y_scale = yScale;
    d->check(worksheet_insert_image_buffer_opt(ws, lxw_row_t(row), lxw_col_t(column),
                                               reinterpret_cast<const unsigned char*>(image.constData()),
                                               size_t(image.size()), &options),
             "inserting a picture");
}

void WorkbookWriter::setRowHeight(int sheet, int row, double height, int format) {
    if (lxw_worksheet* ws = d->sheet(sheet))
        d->check(worksheet_set_row(ws, lxw_row_t(row), height, d->format(format)), "setting a row height");
}

bool WorkbookWriter::close() {
    if (!d->workbook || d->closed)
        return d->error.isEmpty() && d->workbook;
    d->closed = true;
    // The library writes the file only now. Its folder (one of the install's, which may have been deleted while the
    // workbook was filled) is made again first, as every writer makes its own, and a file that is not there is made
    // for its owner and group only; when either cannot be made, the library's own failure to write says so.
    if (d->error.isEmpty() && !QFileInfo::exists(d->path) && makeFolderForFile(d->path)) {
        QFile file(d->path);
        if (openForOwnerAndGroup(file, QIODevice::WriteOnly | QIODevice::NewOnly))
            d->existedBefore = false;
    }
    const lxw_error result = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (result != LXW_NO_ERROR)
        d->fail(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(d->path), QString::fromUtf8(lxw_strerror(result))));
    // After a failure nothing incomplete is left behind: a file this writer wrote, or one that was not there before.
    // A file that was there and that the library could not open stays as it was.
    if (!d->error.isEmpty() && (result == LXW_NO_ERROR || !d->existedBefore))
        QFile::remove(d->path);
    return d->error.isEmpty();
}

bool WorkbookWriter::ok() const {
    return d->error.isEmpty() && (d->workbook || d->closed);
}

QString WorkbookWriter::error() const {
    return d->error;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading

void SheetCells::set(int row, int column, const Cell& cell) {
    cells_.insert(key(row, column), cell);
    rows_ = qMax(rows_, row + 1);
    columns_ = qMax(columns_, column + 1);
}

namespace {

struct ReadError {
    QString text;
};

// Deflate, the only compression Excel uses, cannot inflate a part to more than about 1,032 times its packed size:
// a part that claims more is damaged.
constexpr quint64 kMaxInflation = 1100;
constexpr quint64 kInflationSlack = 4096;

// The longest run of a part's bytes without markup that a cell's text may need: each of its characters written as
// a character reference or an escape ("&#x2000B;", "_x0001_") and the tag before it.
constexpr qint64 kMaxTextRunBytes = qint64(kMaxCellText) * 10 + 4096;

// One part's inflated bytes, read in chunks as the XML reader asks for them. Every byte is taken from the
// workbook's budget and from what the part claims to hold, and reading stops at the first byte over either, or
// at the first run of bytes without markup longer than a cell's text can be: the XML reader would hold it whole.
class PartDevice : public QIODevice {
public:
    PartDevice(zip_file_t* file, qint64* bytesLeft, qint64 claimed)
        : file_(file), bytesLeft_(bytesLeft), claimLeft_(claimed) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }
    bool overBudget() const { return overBudget_; }
    bool textTooLong() const { return textTooLong_; }
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (overBudget_ || textTooLong_ || failed_)
            return -1;
        // One byte past what is left shows that the part goes over.
        const qint64 left = qMin(*bytesLeft_, claimLeft_);
        const zip_int64_t got = zip_fread(file_, data, zip_uint64_t(qMin(maxSize, left + 1)));
        if (got < 0) {
            failed_ = true;
            return -1;
        }
        if (got > left) {
            overBudget_ = true;
            return -1;
        }
        *bytesLeft_ -= got;
        claimLeft_ -= got;
        for (const char* p = data; p < data + got;) {
            const auto* markup = static_cast<const char*>(memchr(p, '<', size_t(data + got - p)));
            if (!markup) {
                textRun_ += data + got - p;
                break;
            }
            textRun_ = 0;
            p = markup + 1;
        }
        if (textRun_ > kMaxTextRunBytes) {
            textTooLong_ = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_;
    qint64* bytesLeft_;
    qint64 claimLeft_;
    qint64 textRun_ = 0;
    bool overBudget_ = false;
    bool textTooLong_ = false;
    bool failed_ = false;
};

// The workbook's zip package, with what is left of its budgets. Each part is read once at most: a workbook that
// names one part for two purposes (two sheets on one part) is refused.
class Package {
public:
    Package(const QString& path, const ReadLimits& limits)
        : bytesLeft_(limits.inflatedBytes), cellsLeft_(limits.cells) {
        int code = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw ReadError{text};
        }
    }
    ~Package() { zip_discard(zip_); }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool contains(const QString& name) const {
        return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // Opens a part for reading; throws ReadError when it is missing, was read before, or claims more bytes than
    // are left or than its packed size can hold.
    std::unique_ptr<PartDevice> open(const QString& name) {
        const QByteArray entry = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, entry.constData(), ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_INDEX))
            throw ReadError{QStringLiteral("the part %1 is missing").arg(name)};
        if (partsRead_.contains(st.index))
            throw ReadError{QStringLiteral("the part %1 is named twice").arg(name)};
        partsRead_.insert(st.index);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > quint64(qMax<qint64>(bytesLeft_, 0)))
            throw ReadError{QStringLiteral("the part %1 is too large").arg(name)};
        if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) && st.size > kInflationSlack &&
            (st.size - kInflationSlack) / kMaxInflation > st.comp_size)
            throw ReadError{QStringLiteral("the part %1 is damaged").arg(name)};
        zip_file_t* file = zip_fopen_index(zip_, st.index, 0);
        if (!file)
            throw ReadError{QStringLiteral("the part %1 cannot be read").arg(name)};
        const qint64 claimed = (st.valid & ZIP_STAT_SIZE) ? qint64(qMin<quint64>(st.size, INT64_MAX)) : INT64_MAX;
        return std::make_unique<PartDevice>(file, &bytesLeft_, claimed);
    }
    // Counts one more cell (or shared string) kept.
    void takeCell(const QString& part) {
        if (--cellsLeft_ < 0)
            throw ReadError{QStringLiteral("%1: too many cells").arg(part)};
    }

private:
    zip_t* zip_ = nullptr;
    qint64 bytesLeft_;
    qint64 cellsLeft_;
    QSet<zip_uint64_t> partsRead_;
};

// The XML of one part, parsed as its bytes are inflated.
struct PartXml {
    PartXml(Package& package, const QString& name) : part(name), device(package.open(name)), xml(device.get()) {}
    // Throws ReadError when reading or parsing has failed so far.
    void check() const {
        if (device->overBudget())
            throw ReadError{QStringLiteral("the workbook is too large to be read")};
        if (device->textTooLong())
            throw ReadError{QStringLiteral("%1: a text longer than a cell holds").arg(part)};
        if (device->failed())
            throw ReadError{QStringLiteral("the part %1 cannot be read").arg(part)};
        if (xml.hasError())
            throw ReadError{QStringLiteral("%1: %2").arg(part, xml.errorString())};
    }
    const QString part;
    const std::unique_ptr<PartDevice> device;
    QXmlStreamReader xml;
};

// Excel writes characters that XML cannot carry as "_xHHHH_".
QString decodeEscapes(const QString& s) {
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == '_' && i + 6 < s.size() && s.at(i + 1) == 'x' && s.at(i + 6) == '_') {
            bool ok = false;
            const ushort code = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// A text read from a part; throws ReadError when it is longer than a cell holds (limit: kMaxCellText, or
// kMaxTextRunBytes for a text whose escapes are not yet decoded).
const QString& checkedText(const QString& text, qsizetype limit = kMaxCellText) {
    if (text.size() > limit)
        throw ReadError{QStringLiteral("a text longer than a cell holds")};
    return text;
}

// The text of a rich or plain string (<si> or <is>): its <t> runs, without phonetic runs.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("t")) {
            text += xml.readElementText();
        } else if (xml.name() == QLatin1String("r")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("t"))
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
                checkedText(text, kMaxTextRunBytes);
            }
        } else {
            xml.skipCurrentElement(); // rPh, phoneticPr
        }
        checkedText(text, kMaxTextRunBytes);
    }
    return checkedText(decodeEscapes(text));
}

// Every shared string counts as a cell kept.
QStringList readSharedStrings(Package& package, const QString& name) {
    QStringList strings;
    PartXml p(package, name);
    while (!p.xml.atEnd()) {
        if (p.xml.readNext() == QXmlStreamReader::StartElement && p.xml.name() == QLatin1String("si")) {
            package.takeCell(name);
            strings.push_back(readStringItem(p.xml));
        }
    }
    p.check();
    return strings;
}

// Id -> (relationship type, target part); a relative target is resolved against the folder of the part the
// relationships belong to.
QHash<QString, QPair<QString, QString>> readRelationships(Package& package, const QString& name,
                                                          const QString& baseFolder) {
    QHash<QString, QPair<QString, QString>> targets;
    PartXml p(package, name);
    while (!p.xml.atEnd()) {
        if (p.xml.readNext() == QXmlStreamReader::StartElement && p.xml.name() == QLatin1String("Relationship")) {
            const auto a = p.xml.attributes();
            QString target = a.value("Target").toString();
            target = target.startsWith('/') ? target.mid(1) : QDir::cleanPath(baseFolder + '/' + target);
            targets.insert(a.value("Id").toString(), {a.value("Type").toString(), target});
        }
    }
    p.check();
    return targets;
}

// "12" -> row 11; false when it is no row number inside Excel's limits.
bool parseRowNumber(QStringView digits, int* row) {
    bool ok = false;
    const qint64 r = digits.toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *row = int(r - 1);
    return true;
}

// "BC12" -> row 11, column 54; false when it is no cell reference inside Excel's limits.
bool parseCellReference(QStringView ref, int* row, int* column) {
    int i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || !parseRowNumber(ref.mid(i), row))
        return false;
    *column = int(col - 1);
    return true;
}

// ---- Dates: which cell formats show a number as a date, and the date a number stands for.

// What a cell's number format shows of its number.
enum class Shows : quint8 { Number, Date, DateAndTime };

// The built-in formats (ids a workbook uses without a format code of its own). The East Asian ids 27-58 read
// differently from one language to another, but which of them show dates and which only times of day does not.
Shows builtInFormat(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return Shows::Date;
    if (id == 22)
        return Shows::DateAndTime;
    return Shows::Number; // General, the number formats, and the times of day 18-21, 32-35, 45-47, 55-56
}

// What a format code shows, from the date and time parts of its first section: y (and e, the era's year), d, and
// m as a month are date parts; h, s, m as minutes (right after an hour or right before seconds), AM/PM, A/P and
// the elapsed [h], [m], [s] are time parts. Quoted text, escaped characters, spacing (_x) and fill (*x)
// characters and other bracketed parts (colours, conditions, locales) are no parts. Without a date part the
// number is shown as a number (a time of day or a duration such as "[h]:mm").
Shows formatCodeShows(QStringView code) {
    QVarLengthArray<char, 16> parts; // 'y', 'd', 'h', 's', 'm' (month or minutes), 'M' (elapsed minutes)
    const auto add = [&parts](char part) {
        if (parts.isEmpty() || parts.back() != part)
            parts.push_back(part);
    };
    const auto at = [code](qsizetype i, QLatin1StringView word) {
        return code.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    };
    bool time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = QChar::toLower(code[i].unicode());
        if (c == u';')
            break;
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inside = code.mid(i + 1, end - i - 1).toString().toLower();
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside[0]) &&
                inside.count(inside[0]) == inside.size())
                add(inside[0] == u'm' ? 'M' : char(inside[0].unicode()));
            i = end;
        } else if (at(i, QLatin1StringView("am/pm"))) {
            time = true;
            i += 4;
        } else if (at(i, QLatin1StringView("a/p"))) {
            time = true;
            i += 2;
        } else if (at(i, QLatin1StringView("general"))) {
            i += 6;
        } else if (c == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            ++i; // an exponent: 0.00E+00
        } else if (c == u'y' || c == u'e') {
            add('y');
        } else if (c == u'd' || c == u'h' || c == u's' || c == u'm') {
            add(char(c));
        }
    }
    bool date = false;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (parts[k] == 'y' || parts[k] == 'd')
            date = true;
        else if (parts[k] != 'm')
            time = true;
        else if ((k > 0 && parts[k - 1] == 'h') || (k + 1 < parts.size() && parts[k + 1] == 's'))
            time = true;
        else
            date = true;
    }
    return !date ? Shows::Number : time ? Shows::DateAndTime : Shows::Date;
}

QString dateText(const QDate& date, qint64 secondOfDay, bool withTime) {
    QString text = date.toString(u"yyyy-MM-dd");
    if (withTime && secondOfDay != 0)
        text += QTime::fromMSecsSinceStartOfDay(int(secondOfDay * 1000)).toString(u" HH:mm:ss");
    return text;
}

// The text of a serial date (whole days since the workbook's first day, the time of day as the fraction), rounded
// to the second; empty when no date stands for it: before the first day, the 29 February 1900 that the 1900
// system counts but that never was, after 9999.
QString serialDateText(double serial, bool date1904, bool withTime) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    const qint64 seconds = std::llround(serial * 86400);
    const qint64 day = seconds / 86400;
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(day);
    else if (day >= 1 && day < 60)
        date = QDate(1899, 12, 31).addDays(day);
    else if (day > 60)
        date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() > 9999)
        return {};
    return dateText(date, seconds % 86400, withTime);
}

// Excel allows some 64,000 cell formats and a few hundred number formats; a styles part naming more is read no
// further than this.
constexpr qsizetype kMaxStyles = 65536;

// What each cell format of the styles part (a cell's "s" attribute) shows: cellXfs' number formats, each a
// format code of numFmts or a built-in format.
QVector<Shows> readCellStyles(Package& package, const QString& name) {
    QHash<int, Shows> codes;
    QVector<int> formats;
    PartXml p(package, name);
    QXmlStreamReader& xml = p.xml;
    bool inNumFmts = false, inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("numFmts"))
                inNumFmts = false;
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("numFmts"))
            inNumFmts = true;
        else if (xml.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (inNumFmts && xml.name() == QLatin1String("numFmt") && codes.size() < kMaxStyles)
            codes.insert(a.value("numFmtId").toInt(), formatCodeShows(a.value("formatCode")));
        else if (inCellXfs && xml.name() == QLatin1String("xf") && formats.size() < kMaxStyles)
            formats.push_back(a.value("numFmtId").toInt());
    }
    p.check();
    QVector<Shows> styles;
    styles.reserve(formats.size());
    for (int id : formats)
        styles.push_back(codes.value(id, builtInFormat(id)));
    return styles;
}

// What the sheets' cells are read with.
struct CellContext {
    QStringList shared;
    QVector<Shows> styles;
    bool date1904 = false;
};

// A number cell: a Date when its format shows a date and a date stands for the number.
Cell numberCell(const QString& value, int style, const CellContext& context) {
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.text = value;
    const Shows shows = context.styles.value(style, Shows::Number);
    if (shows == Shows::Number)
        return cell;
    bool ok = false;
    const QString date = serialDateText(value.toDouble(&ok), context.date1904, shows == Shows::DateAndTime);
    if (ok && !date.isEmpty()) {
        cell.kind = Cell::Kind::Date;
        cell.text = date;
    }
    return cell;
}

// A cell that holds its date as ISO 8601 text (t="d"); one without a date (a time alone) stays text.
Cell isoDateCell(const QString& value) {
    const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    const QDate date = moment.isValid() ? moment.date() : QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        return {Cell::Kind::Text, decodeEscapes(value), {}};
    return {
        Cell::Kind::Date, dateText(date, moment.isValid() ? moment.time().msecsSinceStartOfDay() / 1000 : 0, true), {}};
}

void readSheet(Package& package, const QString& part, const CellContext& context, SheetCells* sheet) {
    PartXml p(package, part);
    QXmlStreamReader& xml = p.xml;
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            const auto r = xml.attributes().value("r");
            if (r.isEmpty() ? ++row >= kMaxRows : !parseRowNumber(r, &row))
                throw ReadError{QStringLiteral("%1: bad row number %2").arg(part, r.toString())};
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto attributes = xml.attributes();
        const QStringView ref = attributes.value("r");
        int cellRow = row, cellColumn = column + 1;
        if (!ref.isEmpty() && !parseCellReference(ref, &cellRow, &cellColumn))
            throw ReadError{QStringLiteral("%1: bad cell reference %2").arg(part, ref.toString())};
        if (cellRow < 0 || cellColumn >= kMaxColumns)
            throw ReadError{QStringLiteral("%1: a cell outside its row").arg(part)};
        row = cellRow;
        column = cellColumn;
        const QString type = attributes.value("t").toString();
        const int style = attributes.value("s").toInt();

        QString value, formula, inlineText;
        bool hasInline = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = checkedText(xml.readElementText(), kMaxTextRunBytes);
            else if (xml.name() == QLatin1String("f"))
                formula = checkedText(xml.readElementText());
            else if (xml.name() == QLatin1String("is")) {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else
                xml.skipCurrentElement();
        }
        p.check();

        Cell cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= context.shared.size())
                throw ReadError{QStringLiteral("%1: bad shared string %2").arg(part, value)};
            cell.kind = Cell::Kind::Text;
            cell.text = context.shared[index];
        } else if (type == QLatin1String("inlineStr")) {
            cell.kind = hasInline ? Cell::Kind::Text : Cell::Kind::Empty;
            cell.text = inlineText;
        } else if (type == QLatin1String("str")) {
            cell.kind = Cell::Kind::Text;
            cell.text = checkedText(decodeEscapes(value));
        } else if (type == QLatin1String("d")) {
            if (!value.isEmpty())
                cell = isoDateCell(value);
        } else if (type == QLatin1String("b")) {
            cell.kind = Cell::Kind::Boolean;
            cell.text = value;
        } else if (type == QLatin1String("e")) {
            cell.kind = Cell::Kind::Error;
            cell.text = value;
        } else if (!value.isEmpty()) {
            cell = numberCell(value, style, context);
        }
        cell.formula = formula;
        if (cell.kind != Cell::Kind::Empty || !cell.formula.isEmpty()) {
            package.takeCell(part);
            sheet->set(cellRow, cellColumn, cell);
        }
    }
    p.check();
}

// The sheets of the workbook in its order; throws ReadError.
QVector<SheetCells> readSheets(Package& package) {
    const auto rels = readRelationships(package, "xl/_rels/workbook.xml.rels", "xl");

    // The workbook's part of a relationship type ("" when it has none).
    const auto partOfType = [&](QLatin1String typeEnd) {
        QString part;
        for (const auto& rel : rels)
            if (rel.first.endsWith(typeEnd) && package.contains(rel.second))
                part = rel.second;
        return part;
    };
    CellContext context;
    const QString sharedPart = partOfType(QLatin1String("/sharedStrings"));
    if (!sharedPart.isEmpty())
        context.shared = readSharedStrings(package, sharedPart);
    const QString stylesPart = partOfType(QLatin1String("/styles"));
    if (!stylesPart.isEmpty())
        context.styles = readCellStyles(package, stylesPart);

    // The sheets' names and parts first, then their cells: the workbook's properties (its date system) may come
    // anywhere in its part.
    QVector<SheetCells> sheets;
    QStringList sheetParts;
    QSet<QString> partsNamed;
    PartXml workbook(package, QStringLiteral("xl/workbook.xml"));
    QXmlStreamReader& xml = workbook.xml;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto date1904 = xml.attributes().value("date1904");
            context.date1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
            continue;
        }
        if (xml.name() != QLatin1String("sheet"))
            continue;
        SheetCells sheet;
        QString id;
        for (const auto& a : xml.attributes()) {
            if (a.name() == QLatin1String("name"))
                sheet.name = a.value().toString();
            else if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                id = a.value().toString();
        }
        if (!rels.contains(id))
            throw ReadError{QStringLiteral("the sheet %1 has no part").arg(sheet.name)};
        const QString part = rels.value(id).second;
        if (partsNamed.contains(part))
            throw ReadError{QStringLiteral("the part %1 is named twice").arg(part)};
        sheets.push_back(std::move(sheet));
        sheetParts.push_back(part);
        partsNamed.insert(part);
    }
    workbook.check();
    for (qsizetype i = 0; i < sheets.size(); ++i)
        readSheet(package, sheetParts[i], context, &sheets[i]);
    return sheets;
}

} // namespace

bool readWorkbook(const QString& path, QVector<SheetCells>* sheets, QString* error, const ReadLimits& limits) {
    auto failed = [&](const QString& text) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), text);
        return false;
    };
    if (!QFile::exists(path))
        return failed(QStringLiteral("the file does not exist"));
    try {
        Package package(path, limits);
        *sheets = readSheets(package);
    } catch (const ReadError& e) {
        return failed(e.text);
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("there is not enough memory to read it"));
    }
    return true;
}

} // namespace spreadsheet

namespace {
bool g_recording = false;
bool g_recordedResult = true;
QString g_lastOpened;
int g_openersRunning = 0;
} // namespace

namespace spreadsheet_program {
void open(const QString& path, const std::function<void(const QString& why)>& failed) {
    g_lastOpened = path;
    const auto tell = [failed](const QString& why) {
        if (failed)
            failed(why);
    };
    if (g_recording) {
        if (!g_recordedResult)
            QTimer::singleShot(0, qApp, [tell] { tell(QStringLiteral("the recorded opening fails")); });
        return;
    }
    // The opener Qt's own opening of a document runs first; without it, Qt's opening is all there is, and only its
    // start is known.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            tell(QStringLiteral("no opener of documents was found"));
        return;
    }
    // No parent: the process is never stopped by this program, not even when it ends (a QProcess that is destroyed
    // stops what it runs); it is deleted once the opener has ended.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A session of its own, as a detached start gives: the program it opens is no part of this program's terminal.
    process->setChildProcessModifier([] { ::setsid(); });
    ++g_openersRunning;
    QObject::connect(process, &QProcess::finished, process,
                     [process, opener, tell](int code, QProcess::ExitStatus status) {
                         --g_openersRunning;
                         process->deleteLater();
                         if (status != QProcess::NormalExit)
                             tell(QStringLiteral("%1 ended by a signal").arg(opener));
                         else if (code != 0)
                             tell(QStringLiteral("%1 ended with status %2").arg(opener).arg(code));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, opener, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        --g_openersRunning;
        process->deleteLater();
        tell(QStringLiteral("%1 could not be started: %2").arg(opener, process->errorString()));
    });
    process->start();
}
void setRecording(bool on, bool succeeds) {
    g_recording = on;
    g_recordedResult = succeeds;
    g_lastOpened.clear();
}
QString lastOpened() {
    return g_lastOpened;
}
int openersRunning() {
    return g_openersRunning;
}
} // namespace spreadsheet_program
