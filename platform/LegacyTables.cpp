#include "platform/LegacyTables.h"

#include "platform/DataFiles.h"
#include "platform/Spreadsheet.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <memory>

extern "C" {
#include <freexl.h>
#include <mdbtools.h>
#include <paradox.h>
#include <shapefil.h>
#include <zip.h>
}

namespace legacy_tables {
namespace {

QString fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return text;
}

// The readers open the file themselves: one of the install's databases, or a file beside one, is never opened here,
// since the close of a database or its shared memory would drop the locks SQLite holds on it for this process.
bool refused(const QString& path, QString* error) {
    if (!data_files::isDatabaseOrSideFile(path))
        return false;
    fail(error, data_files::refusalText(path));
    return true;
}

QByteArray fileStart(const QString& path, int bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// The texts of one table, decoded by the code page its file declares: the same decoder for every value, since a
// value's bytes alone cannot tell its code page (女 in GBK, C5 AE, is also valid UTF-8).
class TableText {
public:
    // A Windows or DOS code page number; 0 when the file declares none: the tables then come from the Chinese
    // systems that wrote them, in GBK and its superset GB18030.
    explicit TableText(int codePage) : decoder_(codecName(codePage), QStringConverter::Flag::Stateless) {
        if (!decoder_.isValid())
            decoder_ = QStringDecoder("GB18030", QStringConverter::Flag::Stateless);
    }
    // An encoding given by name, as a .cpg file beside a dBase table gives it ("UTF-8", "GBK", "936", "ANSI 1252").
    explicit TableText(const QByteArray& declared) : TableText(0) {
        bool number = false;
        const int codePage = QByteArray(declared).replace("ANSI", "").replace("CP", "").trimmed().toInt(&number);
        QStringDecoder named = number
                                   ? QStringDecoder(codecName(codePage), QStringConverter::Flag::Stateless)
                                   : QStringDecoder(declared.trimmed().constData(), QStringConverter::Flag::Stateless);
        if (named.isValid())
            decoder_ = std::move(named);
    }
    QString operator()(const char* bytes) const { return bytes ? decoder_.decode(QByteArrayView(bytes)) : QString(); }

private:
    static QByteArray codecName(int codePage) {
        switch (codePage) {
        case 0:
        case 936:
        case 54936:
            return "GB18030";
        case 950:
            return "Big5";
        case 932:
            return "Shift_JIS";
        case 949:
            return "windows-949";
        case 65001:
            return "UTF-8";
        case 10000:
            return "macintosh";
        default:
            // The ANSI pages (874, 1250-1258) and the DOS pages (437, 850, 866...).
            return (codePage == 874 || codePage / 10 == 125 ? "windows-" : "IBM") + QByteArray::number(codePage);
        }
    }

    mutable QStringDecoder decoder_;
};

// ---- Workbooks.

bool readWorkbookSheets(const QString& path, QVector<spreadsheet::SheetCells>* sheets, QString* error) {
    const QByteArray start = fileStart(path, 8);
    if (start.startsWith("PK"))
        return spreadsheet::readWorkbook(path, sheets, error);
    if (!start.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        fail(error, "not an Excel workbook");
        return false;
    }
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        fail(error, "not an Excel workbook");
        return false;
    }
    std::unique_ptr<const void, int (*)(const void*)> closer(handle, freexl_close);
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
        fail(error, "not an Excel workbook");
        return false;
    }
    QVector<spreadsheet::SheetCells> result;
    qint64 cells = 0;
    for (unsigned short s = 0; s < sheetCount; ++s) {
        spreadsheet::SheetCells sheet;
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
            fail(error, "unreadable worksheet");
            return false;
        }
        if (freexl_get_worksheet_name(handle, s, &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        cells += qint64(rows) * columns;
        if (cells > kMaxCells) {
            fail(error, "workbook too large");
            return false;
        }
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                    continue;
                spreadsheet::Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.kind = spreadsheet::Cell::Kind::Number;
                    cell.text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = spreadsheet::Cell::Kind::Number;
                    cell.text = QString::number(value.value.double_value, 'g', 15);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    // libfreexl gives them as "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", as the .xlsx reader does.
                    cell.kind = spreadsheet::Cell::Kind::Date;
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    cell.kind = spreadsheet::Cell::Kind::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    continue;
                }
                sheet.set(int(r), int(c), cell);
            }
        result.append(sheet);
    }
    *sheets = std::move(result);
    return true;
}

// The activeTab of an .xlsx workbook's first view; 0 when it names none or cannot be read.
int xlsxActiveTab(const QString& path) {
    constexpr zip_uint64_t kMaxWorkbookPart = 16 << 20;
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return 0;
    std::unique_ptr<zip_t, void (*)(zip_t*)> closer(zip, zip_discard);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, "xl/workbook.xml", 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxWorkbookPart)
        return 0;
    zip_file_t* part = zip_fopen(zip, "xl/workbook.xml", 0);
    if (!part)
        return 0;
    QByteArray bytes(qsizetype(st.size), '\0');
    const zip_int64_t read = zip_fread(part, bytes.data(), st.size);
    zip_fclose(part);
    if (read != zip_int64_t(st.size))
        return 0;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("workbookView"))
            return std::max(0, xml.attributes().value(QLatin1String("activeTab")).toInt());
    return 0;
}

// ---- The sheet an .xls workbook opens on. libfreexl reads the cells but not the workbook's window record, so
// the record is read here from the workbook stream of the compound file that holds it. Every number read from the
// file is checked against the file's size before it is used.

quint32 le32(const QByteArray& b, qsizetype at) {
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0xFFFFFFFF;
}
quint16 le16(const QByteArray& b, qsizetype at) {
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0xFFFF;
}

class CompoundFile {
public:
    explicit CompoundFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly))
            return;
        const QByteArray header = file_.read(512);
        const int shift = le16(header, 30);
        if (header.size() < 512 || !header.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")) ||
            (shift != 9 && shift != 12) || le16(header, 32) != 6)
            return;
        sectorSize_ = 1 << shift;
        sectorCount_ = quint32(qMin<qint64>(file_.size() / sectorSize_ - 1, 0x7FFFFFFF));
        // The allocation table's sectors: 109 named in the header, the rest in a chain of sectors that each name
        // sectorSize / 4 - 1 more and end with the next one's number.
        const quint32 fatSectors = qMin(le32(header, 44), sectorCount_);
        QVector<quint32> fatIds;
        for (int i = 0; i < 109 && quint32(fatIds.size()) < fatSectors; ++i)
            fatIds << le32(header, 76 + 4 * i);
        quint32 next = le32(header, 68);
        for (quint32 n = 0; n < sectorCount_ && next < sectorCount_ && quint32(fatIds.size()) < fatSectors; ++n) {
            const QByteArray difat = sector(next);
            for (int i = 0; i + 1 < sectorSize_ / 4 && quint32(fatIds.size()) < fatSectors; ++i)
                fatIds << le32(difat, 4 * i);
            next = le32(difat, sectorSize_ - 4);
        }
        for (quint32 id : fatIds) {
            const QByteArray part = sector(id);
            if (part.isEmpty())
                return;
            for (int i = 0; i < sectorSize_ / 4; ++i)
                fat_ << le32(part, 4 * i);
        }
        directory_ = readChain(fat_, le32(header, 48), sectorSize_, -1, [this](quint32 id) { return sector(id); });
        miniCutoff_ = le32(header, 56);
        miniFatStart_ = le32(header, 60);
    }

    // The first `limit` bytes at most of a stream of the root storage, its name compared ignoring letter case;
    // empty when there is none.
    QByteArray stream(const QStringList& names, qint64 limit) {
        const int entries = int(directory_.size() / 128);
        if (entries == 0)
            return {};
        // The root's children are a binary tree of siblings.
        QVector<quint32> pending{le32(directory_, 76)};
        for (int visits = 0; !pending.isEmpty() && visits < entries; ++visits) {
            const quint32 id = pending.takeLast();
            if (id >= quint32(entries))
                continue;
            const QByteArray entry = directory_.mid(qsizetype(id) * 128, 128);
            pending << le32(entry, 68) << le32(entry, 72);
            const int nameBytes = qBound(0, int(le16(entry, 64)) - 2, 62);
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.constData()), nameBytes / 2);
            if (entry.at(66) != 2 || !names.contains(name, Qt::CaseInsensitive))
                continue;
            // Sizes past 4 GiB are left to the high word, which files of 512-byte sectors may leave unset.
            const qint64 size = qMin<qint64>(le32(entry, 120), limit);
            const quint32 start = le32(entry, 116);
            if (le32(entry, 120) >= miniCutoff_)
                return readChain(fat_, start, sectorSize_, size,
                                 [this](quint32 sector) { return this->sector(sector); });
            // Small streams lie in 64-byte sectors of the mini stream, itself the root entry's stream.
            const QByteArray miniStream = readChain(fat_, le32(directory_, 116), sectorSize_, -1,
                                                    [this](quint32 sector) { return this->sector(sector); });
            const QByteArray miniFatBytes = readChain(fat_, miniFatStart_, sectorSize_, -1,
                                                      [this](quint32 sector) { return this->sector(sector); });
            QVector<quint32> miniFat;
            for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
                miniFat << le32(miniFatBytes, i);
            return readChain(miniFat, start, 64, size,
                             [&](quint32 sector) { return miniStream.mid(qsizetype(sector) * 64, 64); });
        }
        return {};
    }

private:
    QByteArray sector(quint32 id) {
        if (id >= sectorCount_ || !file_.seek((qint64(id) + 1) * sectorSize_))
            return {};
        const QByteArray bytes = file_.read(sectorSize_);
        return bytes.size() == sectorSize_ ? bytes : QByteArray();
    }
    // The sectors of a chain in the table from start, `limit` bytes at most (-1: all); a chain that loops or leads
    // out of the table ends there.
    static QByteArray readChain(const QVector<quint32>& table, quint32 start, int unit, qint64 limit,
                                const std::function<QByteArray(quint32)>& read) {
        QByteArray bytes;
        quint32 id = start;
        for (qsizetype steps = 0; id < quint32(table.size()) && steps < table.size(); ++steps) {
            if (limit >= 0 && bytes.size() >= limit)
                break;
            const QByteArray part = read(id);
            if (part.size() != unit)
                break;
            bytes += part;
            id = table[id];
        }
        return limit >= 0 ? bytes.left(limit) : bytes;
    }

    QFile file_;
    int sectorSize_ = 512;
    quint32 sectorCount_ = 0;
    quint32 miniCutoff_ = 4096;
    quint32 miniFatStart_ = 0xFFFFFFFE;
    QVector<quint32> fat_;
    QByteArray directory_;
};

// The index among libfreexl's sheetCount sheets of the one the workbook's window record names; 0 when it names
// none or the file cannot tell.
int xlsActiveTab(const QString& path, int sheetCount) {
    // The window record and the sheet list lie in the globals at the stream's start, before the shared strings.
    constexpr qint64 kGlobalsRead = 1 << 20;
    const QByteArray stream = CompoundFile(path).stream({"Workbook", "Book"}, kGlobalsRead);
    int active = -1;
    QVector<int> sheetTypes; // of each sheet of the sheet list: 0 worksheet, else a chart, macro or module sheet
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = le16(stream, at), length = le16(stream, at + 2);
        if (at + 4 + length > stream.size() || type == 0x002F) // cut short, or encrypted from here on
            break;
        if (type == 0x003D && length >= 12)
            active = le16(stream, at + 4 + 10);
        else if (type == 0x0085 && length >= 6)
            sheetTypes << quint8(stream.at(at + 4 + 5));
        else if (type == 0x000A)
            break;
        at += 4 + length;
    }
    if (active < 0 || active >= sheetTypes.size())
        return 0;
    if (sheetTypes.size() == sheetCount)
        return active;
    // libfreexl lists worksheets only: the active one among them.
    return sheetTypes[active] == 0 ? int(std::count(sheetTypes.begin(), sheetTypes.begin() + active, 0)) : 0;
}

// A worksheet cell as a value: numbers as numbers, the rest (dates as "yyyy-MM-dd") as text.
QVariant cellValue(const spreadsheet::Cell& cell) {
    switch (cell.kind) {
    case spreadsheet::Cell::Kind::Empty:
        return {};
    case spreadsheet::Cell::Kind::Number: {
        bool ok = false;
        const double number = cell.text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant(cell.text);
    }
    default:
        return cell.text;
    }
}

// A worksheet as a table: columns named "1", "2", ...
Table tableOfSheet(const spreadsheet::SheetCells& sheet) {
    Table result;
    for (int c = 0; c < sheet.columnCount(); ++c)
        result.columns << QString::number(c + 1);
    result.rows.resize(sheet.rowCount());
    for (int r = 0; r < sheet.rowCount(); ++r) {
        result.rows[r].resize(sheet.columnCount());
        for (int c = 0; c < sheet.columnCount(); ++c)
            result.rows[r][c] = cellValue(sheet.cell(r, c));
    }
    return result;
}

// ---- dBase / FoxPro.

// dBase language drivers (the header's byte 29) and their code pages. 0x00 declares none and 0x57 the writer's own
// ANSI code page, which on the Chinese systems these tables come from is GBK: both are left out, as are drivers
// not known here.
constexpr struct {
    quint8 driver;
    quint16 codePage;
} kLanguageDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865}, {0x09, 437},  {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437}, {0x12, 850},  {0x13, 932},  {0x14, 850},
    {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437}, {0x1A, 850},  {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860}, {0x25, 850},  {0x26, 866},  {0x37, 850},
    {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874}, {0x58, 1252}, {0x59, 1252}, {0x64, 852},
    {0x65, 866},  {0x66, 865},  {0x67, 861},  {0x6A, 737},   {0x6B, 857}, {0x6C, 863},  {0x78, 950},  {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x86, 737},   {0x87, 852}, {0x88, 857},  {0xC8, 1250}, {0xC9, 1251},
    {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};

int languageDriverCodePage(int driver) {
    for (const auto& d : kLanguageDrivers)
        if (d.driver == driver)
            return d.codePage;
    return 0;
}

// A dBase table's texts: by the .cpg file beside it when there is one, else by its language driver.
TableText dbfText(DBFHandle dbf) {
    const QByteArray declared(DBFGetCodePage(dbf) ? DBFGetCodePage(dbf) : "");
    if (declared.isEmpty())
        return TableText(0);
    if (declared.startsWith("LDID/"))
        return TableText(languageDriverCodePage(declared.mid(5).toInt()));
    return TableText(declared);
}

bool readDbf(const QString& path, Table* table, QString* error) {
    const QByteArray start = fileStart(path, 32);
    // A dBase header: version byte, date, record count, header and record lengths.
    if (start.size() < 32) {
        fail(error, "not a dBase table");
        return false;
    }
    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!dbf) {
        fail(error, "not a dBase table");
        return false;
    }
    std::unique_ptr<DBFInfo, void (*)(DBFHandle)> closer(dbf, DBFClose);
    const int fields = DBFGetFieldCount(dbf);
    const int records = DBFGetRecordCount(dbf);
    if (fields <= 0 || records < 0 || qint64(fields) * records > kMaxCells) {
        fail(error, fields <= 0 ? "not a dBase table" : "table too large");
        return false;
    }
    const TableText text = dbfText(dbf);
    Table result;
    QVector<DBFFieldType> types;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        types.append(DBFGetFieldInfo(dbf, f, name, &width, &decimals));
        result.columns << text(name);
    }
    result.rows.reserve(records);
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(dbf, r))
            continue;
        QVector<QVariant> row(fields);
        for (int f = 0; f < fields; ++f) {
            if (DBFIsAttributeNULL(dbf, r, f))
                continue;
            switch (types[f]) {
            case FTInteger:
                row[f] = qlonglong(DBFReadIntegerAttribute(dbf, r, f));
                break;
            case FTDouble:
                row[f] = DBFReadDoubleAttribute(dbf, r, f);
                break;
            case FTDate: {
                const QDate date = QDate::fromString(QString::fromLatin1(DBFReadStringAttribute(dbf, r, f)),
                                                     QStringLiteral("yyyyMMdd"));
                if (date.isValid())
                    row[f] = date;
                break;
            }
            default:
                row[f] = text(DBFReadStringAttribute(dbf, r, f)).trimmed();
            }
        }
        result.rows.append(row);
    }
    *table = std::move(result);
    return true;
}

// ---- Paradox.

// pxlib's complaints about a file that is no Paradox table become the read's failure, not lines on stderr.
void ignoreParadoxError(pxdoc_t*, int, const char*, void*) {}

bool readParadox(const QString& path, Table* table, QString* error) {
    pxdoc_t* doc = PX_new2(ignoreParadoxError, nullptr, nullptr, nullptr);
    if (!doc) {
        fail(error, "no memory");
        return false;
    }
    std::unique_ptr<pxdoc_t, void (*)(pxdoc_t*)> deleter(doc, PX_delete);
    if (fileStart(path, 2).size() < 2 || PX_open_file(doc, QFile::encodeName(path).constData()) < 0) {
        fail(error, "not a Paradox table");
        return false;
    }
    struct Closer {
        pxdoc_t* doc;
        ~Closer() { PX_close(doc); }
    } closer{doc};
    const int fields = PX_get_num_fields(doc);
    const int records = PX_get_num_records(doc);
    if (fields <= 0 || records < 0 || qint64(fields) * records > kMaxCells) {
        fail(error, fields <= 0 ? "not a Paradox table" : "table too large");
        return false;
    }
    // The code page the header declares (0 in tables older than Paradox 4, which declare none).
    const TableText text(doc->px_head->px_doscodepage);
    Table result;
    QVector<pxfield_t*> defs;
    for (int f = 0; f < fields; ++f) {
        pxfield_t* def = PX_get_field(doc, f);
        if (!def) {
            fail(error, "not a Paradox table");
            return false;
        }
        defs.append(def);
        result.columns << text(def->px_fname);
    }
    QByteArray record(doc->px_head->px_recordsize, '\0');
    result.rows.reserve(records);
    for (int r = 0; r < records; ++r) {
        if (!PX_get_record(doc, r, record.data())) {
            fail(error, "unreadable record");
            return false;
        }
        QVector<QVariant> row(fields);
        int offset = 0;
        for (int f = 0; f < fields; ++f) {
            char* data = record.data() + offset;
            const int length = defs[f]->px_flen;
            offset += length;
            switch (defs[f]->px_ftype) {
            case pxfAlpha: {
                char* chars = nullptr;
                if (PX_get_data_alpha(doc, data, length, &chars) > 0 && chars) {
                    row[f] = text(chars);
                    doc->free(doc, chars);
                }
                break;
            }
            case pxfShort: {
                short value = 0;
                if (PX_get_data_short(doc, data, length, &value) > 0)
                    row[f] = qlonglong(value);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long value = 0;
                if (PX_get_data_long(doc, data, length, &value) > 0)
                    row[f] = qlonglong(value);
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double value = 0;
                if (PX_get_data_double(doc, data, length, &value) > 0)
                    row[f] = value;
                break;
            }
            case pxfDate: {
                long value = 0;
                // Days since 1 January of year 1, day 1 being that date.
                if (PX_get_data_long(doc, data, length, &value) > 0)
                    row[f] = QDate(1, 1, 1).addDays(value - 1);
                break;
            }
            default:
                break;
            }
        }
        result.rows.append(row);
    }
    *table = std::move(result);
    return true;
}

// ---- Access.

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};

std::unique_ptr<MdbHandle, MdbCloser> openAccess(const QString& path, QString* error) {
    // A Jet database begins with its page header: 0x00 0x01 0x00 0x00 "Standard Jet DB" or "Standard ACE DB".
    const QByteArray start = fileStart(path, 20);
    if (start.size() < 20 || start.mid(4, 9) != "Standard ") {
        fail(error, "not an Access database");
        return {};
    }
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        fail(error, "not an Access database");
        return {};
    }
    return mdb;
}

bool accessTableNames(const QString& path, QStringList* names, QString* error) {
    auto mdb = openAccess(path, error);
    if (!mdb)
        return false;
    QStringList result;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            result << QString::fromUtf8(entry->object_name);
    }
    *names = result;
    return true;
}

bool readAccess(const QString& path, const QString& tableName, Table* table, QString* error) {
    auto mdb = openAccess(path, error);
    if (!mdb)
        return false;
    MdbTableDef* def = mdb_read_table_by_name(mdb.get(), tableName.toUtf8().data(), MDB_TABLE);
    if (!def) {
        fail(error, "no such table");
        return false;
    }
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> freer(def, mdb_free_tabledef);
    mdb_read_columns(def);
    mdb_rewind_table(def);
    const int fields = int(def->num_cols);
    if (qint64(fields) * def->num_rows > kMaxCells) {
        fail(error, "table too large");
        return false;
    }
    Table result;
    QVector<QByteArray> buffers(fields, QByteArray(MDB_BIND_SIZE, '\0'));
    QVector<int> lengths(fields, 0);
    for (int f = 0; f < fields; ++f) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, f));
        result.columns << QString::fromUtf8(column->name);
        mdb_bind_column(def, f + 1, buffers[f].data(), &lengths[f]);
    }
    while (mdb_fetch_row(def)) {
        QVector<QVariant> row(fields);
        for (int f = 0; f < fields; ++f)
            if (lengths[f] > 0)
                row[f] = QString::fromUtf8(buffers[f].constData(), qstrnlen(buffers[f].constData(), lengths[f]));
        result.rows.append(row);
    }
    *table = std::move(result);
    return true;
}

} // namespace

QString tableNameOfFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool tableNames(Kind kind, const QString& path, QStringList* names, QString* error) {
    if (refused(path, error))
        return false;
    switch (kind) {
    case Kind::Workbook: {
        QVector<spreadsheet::SheetCells> sheets;
        if (!readWorkbookSheets(path, &sheets, error))
            return false;
        names->clear();
        for (const auto& sheet : sheets)
            *names << sheet.name;
        return true;
    }
    case Kind::Access:
        return accessTableNames(path, names, error);
    case Kind::Paradox:
    case Kind::DBase: {
        Table table;
        if (!readTable(kind, path, {}, &table, error))
            return false;
        *names = QStringList{tableNameOfFile(path)};
        return true;
    }
    }
    return false;
}

bool readActiveWorksheet(const QString& path, Table* table, QString* error) {
    if (refused(path, error))
        return false;
    QVector<spreadsheet::SheetCells> sheets;
    if (!readWorkbookSheets(path, &sheets, error))
        return false;
    if (sheets.isEmpty()) {
        fail(error, "the workbook has no worksheet");
        return false;
    }
    const int active =
        fileStart(path, 2).startsWith("PK") ? xlsxActiveTab(path) : xlsActiveTab(path, int(sheets.size()));
    *table = tableOfSheet(sheets.value(active, sheets.first()));
    return true;
}

bool readTable(Kind kind, const QString& path, const QString& tableName, Table* table, QString* error) {
    if (refused(path, error))
        return false;
    switch (kind) {
    case Kind::Workbook: {
        QVector<spreadsheet::SheetCells> sheets;
        if (!readWorkbookSheets(path, &sheets, error))
            return false;
        const spreadsheet::SheetCells* sheet = nullptr;
        for (const auto& s : sheets)
            if (s.name == tableName || (tableName.isEmpty() && !sheet))
                sheet = &s;
        if (!sheet) {
            fail(error, "no such worksheet");
            return false;
        }
        *table = tableOfSheet(*sheet);
        return true;
    }
    case Kind::Access:
        return readAccess(path, tableName, table, error);
    case Kind::Paradox:
        return readParadox(path, table, error);
    case Kind::DBase:
        return readDbf(path, table, error);
    }
    return false;
}

} // namespace legacy_tables
