// Filling a copy of a template workbook (.xlsx): repeated row blocks, texts and pictures on its first sheet.
#include "platform/Spreadsheet.h"

#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>
#include <zip.h>

namespace spreadsheet {

namespace {

constexpr double kEmuPerPoint = 12700;
constexpr double kDefaultRowHeight = 15;
constexpr qint64 kMaxPartBytes = qint64(64) << 20;
constexpr qint64 kMaxPackageBytes = qint64(256) << 20;

const QString kRelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kDrawingType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing");
const QString kImageType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");

const QString kEmptyRelationships =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "</Relationships>");

QString columnName(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

bool parseCellName(QStringView ref, int* row, int* column) {
    int i = 0, c = 0;
    while (i < ref.size() && ref[i].isLetter() && i < 3) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > kMaxRows || c > kMaxColumns)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

bool parseRange(QStringView ref, CellRange* range) {
    const qsizetype colon = ref.indexOf(u':');
    if (colon < 0)
        return parseCellName(ref, &range->firstRow, &range->firstColumn) &&
               parseCellName(ref, &range->lastRow, &range->lastColumn);
    return parseCellName(ref.left(colon), &range->firstRow, &range->firstColumn) &&
           parseCellName(ref.mid(colon + 1), &range->lastRow, &range->lastColumn);
}

// The text as XML holds it; most texts need no escape and are shared as they are.
QString escaped(const QString& s) {
    for (QChar c : s)
        if (c == u'<' || c == u'>' || c == u'&' || c == u'"')
            return s.toHtmlEscaped();
    return s;
}

// How a picture is kept in the package: the extension of its media part and its content type, known by its first
// bytes; none for a format the package does not hold as it is.
struct PictureFormat {
    QLatin1StringView extension;
    QLatin1StringView contentType;
};
std::optional<PictureFormat> pictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureFormat{QLatin1StringView("png"), QLatin1StringView("image/png")};
    if (bytes.startsWith("\xFF\xD8"))
        return PictureFormat{QLatin1StringView("jpeg"), QLatin1StringView("image/jpeg")};
    if (bytes.startsWith("BM"))
        return PictureFormat{QLatin1StringView("bmp"), QLatin1StringView("image/bmp")};
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureFormat{QLatin1StringView("gif"), QLatin1StringView("image/gif")};
    return std::nullopt;
}

// Media whose format compresses its data already: packing it again gains nothing.
bool compressedMedia(const QString& part) {
    static const QStringList suffixes{".png", ".jpeg", ".jpg", ".gif"};
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
                       [&](const QString& suffix) { return part.endsWith(suffix, Qt::CaseInsensitive); });
}

// The folder of a part ("xl/worksheets/sheet1.xml" -> "xl/worksheets").
QString partFolder(const QString& part) {
    const qsizetype slash = part.lastIndexOf('/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relationshipsOf(const QString& part) {
    const QString folder = partFolder(part);
    return (folder.isEmpty() ? QString() : folder + '/') + QStringLiteral("_rels/") + QFileInfo(part).fileName() +
           QStringLiteral(".rels");
}

// A relationship target resolved against the folder of the part that names it.
QString resolvedTarget(const QString& fromPart, const QString& target) {
    if (target.startsWith('/'))
        return target.mid(1);
    return QDir::cleanPath(partFolder(fromPart) + '/' + target);
}

// Pixels of a column stored with the given width in character units, as Excel draws it (7-pixel digits).
double columnPoints(double storedWidth) {
    const double pixels = std::trunc((256 * storedWidth + std::trunc(128.0 / 7)) / 256 * 7);
    return pixels * 0.75;
}

// A cell as the sheet's XML holds it, in UTF-8, so writing the sheet copies bytes only: the element is
// '<c r="' + its column's name + its row's number + rest, the same for a cell and its copies in other blocks.
struct CellData {
    int column = 0;
    QByteArray style; // the s attribute; empty: default style
    QByteArray rest;  // the element after its reference: '" s="3"/>', '" t="inlineStr"><is>...</is></c>'
};

// The rest of a cell element with the given style, type (the t attribute) and inner XML.
QByteArray cellRest(QByteArrayView style, QByteArrayView type, QByteArrayView inner) {
    QByteArray rest;
    rest.reserve(style.size() + type.size() + inner.size() + 20);
    rest += '"';
    if (!style.isEmpty()) {
        rest += " s=\"";
        rest += style;
        rest += '"';
    }
    if (!type.isEmpty()) {
        rest += " t=\"";
        rest += type;
        rest += '"';
    }
    if (inner.isEmpty()) {
        rest += "/>";
    } else {
        rest += '>';
        rest += inner;
        rest += "</c>";
    }
    return rest;
}

struct RowData {
    QList<QPair<QString, QString>> attributes; // without r and spans
    QByteArray attributeXml;                   // the attributes as written: ' name="value"' each
    QList<CellData> cells;                     // in the order of their columns, each column once

    // The first cell at or after the column.
    QList<CellData>::const_iterator from(int column) const {
        return std::lower_bound(cells.cbegin(), cells.cend(), column,
                                [](const CellData& c, int value) { return c.column < value; });
    }
    const CellData* find(int column) const {
        const auto at = from(column);
        return at != cells.cend() && at->column == column ? &*at : nullptr;
    }
    // The cell of the column, added with the default style when the row has none.
    CellData& cell(int column) {
        const qsizetype at = from(column) - cells.cbegin();
        if (at == cells.size() || cells[at].column != column)
            cells.insert(at, CellData{column, {}, {}});
        return cells[at];
    }
};

struct ColumnData {
    int first = 0;
    int last = 0;
    double width = -1;
};

struct SheetPart {
    QString name;
    QString xml;
};

// The name of a column after a prefix, made the first time it is asked for and kept in names.
const QByteArray& prefixedColumnName(std::vector<QByteArray>& names, int column, const char* prefix) {
    if (size_t(column) >= names.size())
        names.resize(size_t(column) + 1);
    QByteArray& name = names[size_t(column)];
    if (name.isEmpty())
        name = prefix + columnName(column).toLatin1();
    return name;
}

// The bytes of a sheet as they are written: copied into one buffer sized for the sheet at the start (growing a
// buffer of megabytes step by step copies it again and again), grown only when the estimate fell short.
class SheetOutput {
public:
    explicit SheetOutput(qsizetype size) : bytes_(size, Qt::Uninitialized), at_(bytes_.data()), end_(at_ + size) {}
    SheetOutput& operator+=(QByteArrayView part) {
        // An empty part may have no data at all, and memcpy must not be given a null source even for no bytes.
        if (part.isEmpty())
            return *this;
        if (end_ - at_ < part.size())
            grow(part.size());
        std::memcpy(at_, part.data(), size_t(part.size()));
        at_ += part.size();
        return *this;
    }
    SheetOutput& operator+=(char c) { return *this += QByteArrayView(&c, 1); }
    SheetOutput& operator+=(const char* text) { return *this += QByteArrayView(text); }
    SheetOutput& operator+=(const QByteArray& part) { return *this += QByteArrayView(part); }
    QByteArray take() {
        bytes_.truncate(at_ - bytes_.data());
        return std::move(bytes_);
    }

private:
    void grow(qsizetype needed) {
        const qsizetype used = at_ - bytes_.data();
        bytes_.resize(qMax(2 * bytes_.size(), used + needed));
        at_ = bytes_.data() + used;
        end_ = bytes_.data() + bytes_.size();
    }
    QByteArray bytes_;
    char* at_;
    char* end_;
};

} // namespace

bool isWorkbookPicture(const QByteArray& bytes) {
    return pictureFormat(bytes).has_value();
}

struct TemplateWorkbook::Impl {
    QStringList order;
    QHash<QString, QByteArray> parts;
    QString error;
    QString sheetPart;
    QString head;
    QString tail;
    QVector<SheetPart> sheetParts;
    QMap<int, RowData> rows;
    QVector<CellRange> merges;
    QVector<ColumnData> columns;
    double defaultRowHeight = kDefaultRowHeight;
    double defaultColumnPoints = 48;
    QString drawingPart; // the sheet's drawing, once it has one
    bool drawingAdded = false;
    int nextShapeId = 0;
    bool opened = false;
    // Pictures placed since the drawing part was last written: their anchors and their relationships, put into the
    // parts in one go (flushPictures) rather than rewriting both parts for each picture.
    QString pendingAnchors;
    QString pendingRelationships;
    QSet<QString> drawingIds; // the relationship ids the drawing uses, once a picture was placed
    int nextPictureId = 1;
    int nextMedia = 1;

    bool fail(const QString& message) {
        if (error.isEmpty())
            error = message;
        return false;
    }

    QString text(const QString& part) const { return QString::fromUtf8(parts.value(part)); }

    void setPart(const QString& part, const QString& xml) { setPart(part, xml.toUtf8()); }
    void setPart(const QString& part, const QByteArray& bytes) {
        if (!parts.contains(part))
            order.push_back(part);
        parts.insert(part, bytes);
    }

    // Id -> (type, target part) of a part's relationships.
    QHash<QString, QPair<QString, QString>> relationships(const QString& part) const {
        QHash<QString, QPair<QString, QString>> result;
        QXmlStreamReader xml(text(relationshipsOf(part)));
        while (xml.readNextStartElement() || !xml.atEnd()) {
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                result.insert(a.value("Id").toString(),
                              {a.value("Type").toString(), resolvedTarget(part, a.value("Target").toString())});
            }
            if (xml.isStartElement() && xml.name() != QLatin1String("Relationships"))
                xml.skipCurrentElement();
        }
        return result;
    }

    // Adds a relationship to a part; returns its id (fixedId when given, else a free one).
    QString addRelationship(const QString& part, const QString& type, const QString& target,
                            const QString& fixedId = {}) {
        const QString relsPart = relationshipsOf(part);
        QString xml = text(relsPart);
        if (xml.isEmpty())
            xml = kEmptyRelationships;
        const auto taken = relationships(part);
        QString id = fixedId;
        for (int n = 1; id.isEmpty() || (fixedId.isEmpty() && taken.contains(id)); ++n)
            id = QStringLiteral("rIdQm%1").arg(n);
        const qsizetype end = xml.lastIndexOf(QLatin1String("</Relationships>"));
        xml.insert(
            end, QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>").arg(id, type, escaped(target)));
        setPart(relsPart, xml);
        return id;
    }

    bool partTaken(const QString& name) const {
        for (const QString& part : order)
            if (part.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QString unusedPart(const QString& pattern) const {
        for (int n = 1;; ++n)
            if (const QString name = pattern.arg(n); !partTaken(name))
                return name;
    }

    void addContentType(const QString& element) {
        QString xml = text(QStringLiteral("[Content_Types].xml"));
        const qsizetype end = xml.lastIndexOf(QLatin1String("</Types>"));
        if (end < 0)
            return;
        xml.insert(end, element);
        setPart(QStringLiteral("[Content_Types].xml"), xml);
    }

    // The part's text with the pending pictures in it (the drawing and its relationships).
    QString withPending(const QString& part) const {
        const bool drawing = !drawingPart.isEmpty() && part == drawingPart;
        QString xml = text(part);
        if (xml.isEmpty() && !drawing)
            xml = kEmptyRelationships;
        const QString& pending = drawing ? pendingAnchors : pendingRelationships;
        if (pending.isEmpty() || (!drawing && part != relationshipsOf(drawingPart)))
            return xml;
        const qsizetype end =
            drawing ? xml.lastIndexOf(QLatin1String("</")) : xml.lastIndexOf(QLatin1String("</Relationships>"));
        if (end >= 0)
            xml.insert(end, pending);
        return xml;
    }
    void flushPictures() {
        if (pendingAnchors.isEmpty() && pendingRelationships.isEmpty())
            return;
        const QString rels = relationshipsOf(drawingPart);
        setPart(rels, withPending(rels));
        setPart(drawingPart, withPending(drawingPart));
        pendingAnchors.clear();
        pendingRelationships.clear();
    }

    // Reads the parts of package, the bytes of the workbook at path.
    bool readPackage(const QString& path, const QByteArray& package);
    bool findFirstSheet();
    bool readSheet();
    QByteArray writeSheet() const;
    void ensureDrawing();
};

bool TemplateWorkbook::Impl::readPackage(const QString& path, const QByteArray& package) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &zipError);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return fail(QStringLiteral("%1 is no workbook").arg(path));
    }
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(zip);
            return fail(QStringLiteral("%1: a part cannot be read").arg(path));
        }
        total += qint64(st.size);
        if (qint64(st.size) > kMaxPartBytes || total > kMaxPackageBytes) {
            zip_discard(zip);
            return fail(QStringLiteral("%1 is too large for a template").arg(path));
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const zip_int64_t got = file ? zip_fread(file, data.data(), st.size) : -1;
        if (file)
            zip_fclose(file);
        if (got != zip_int64_t(st.size)) {
            zip_discard(zip);
            return fail(QStringLiteral("%1: a part cannot be read").arg(path));
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith('/'))
            continue;
        order.push_back(name);
        parts.insert(name, data);
    }
    zip_discard(zip);
    return true;
}

bool TemplateWorkbook::Impl::findFirstSheet() {
    QXmlStreamReader xml(text(QStringLiteral("xl/workbook.xml")));
    QString id;
    while (!xml.atEnd() && id.isEmpty())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
            id = xml.attributes().value(kRelationshipsNs, QLatin1String("id")).toString();
    const auto rels = relationships(QStringLiteral("xl/workbook.xml"));
    if (id.isEmpty() || !rels.contains(id) || !parts.contains(rels.value(id).second))
        return fail(QStringLiteral("the template has no sheet"));
    sheetPart = rels.value(id).second;
    return true;
}

bool TemplateWorkbook::Impl::readSheet() {
    const QString sheet = text(sheetPart);
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    if (xml.name() != QLatin1String("worksheet"))
        return fail(QStringLiteral("the template's first sheet is no worksheet"));
    head = sheet.left(xml.characterOffset());
    if (!head.contains(QLatin1String("xmlns:r=")))
        head.insert(head.lastIndexOf('>'), QStringLiteral(" xmlns:r=\"%1\"").arg(kRelationshipsNs));
    const auto sheetRels = relationships(sheetPart);
    for (;;) {
        const qint64 start = xml.characterOffset();
        const auto token = xml.readNext();
        if (xml.hasError())
            return fail(QStringLiteral("the template's sheet cannot be read: %1").arg(xml.errorString()));
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument) {
            tail = sheet.mid(start);
            break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("sheetData")) {
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("row")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const int r = xml.attributes().value("r").toInt() - 1;
                if (r < 0 || r >= kMaxRows)
                    return fail(QStringLiteral("the template's sheet has a row without its number"));
                RowData& row = rows[r];
                for (const auto& a : xml.attributes())
                    if (a.qualifiedName() != QLatin1String("r") && a.qualifiedName() != QLatin1String("spans")) {
                        row.attributes.push_back({a.qualifiedName().toString(), a.value().toString()});
                        row.attributeXml +=
                            ' ' + a.qualifiedName().toUtf8() + "=\"" + escaped(a.value().toString()).toUtf8() + '"';
                    }
                while (xml.readNextStartElement()) {
                    if (xml.name() != QLatin1String("c")) {
                        xml.skipCurrentElement();
                        continue;
                    }
                    int cr = 0, cc = 0;
                    if (!parseCellName(xml.attributes().value("r"), &cr, &cc) || cr != r)
                        return fail(QStringLiteral("the template's sheet has a cell without its reference"));
                    CellData& cell = row.cell(cc);
                    cell.style = xml.attributes().value("s").toUtf8();
                    const QByteArray type = xml.attributes().value("t").toUtf8();
                    const qint64 innerStart = xml.characterOffset();
                    xml.skipCurrentElement();
                    const QString rest = sheet.mid(innerStart, xml.characterOffset() - innerStart);
                    cell.rest =
                        cellRest(cell.style, type, rest.left(qMax<qsizetype>(0, rest.lastIndexOf('<'))).toUtf8());
                }
            }
        } else if (name == QLatin1String("mergeCells")) {
            while (xml.readNextStartElement()) {
                CellRange range;
                if (xml.name() == QLatin1String("mergeCell") && parseRange(xml.attributes().value("ref"), &range))
                    merges.push_back(range);
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("cols")) {
            while (xml.readNextStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("col")) {
                    ColumnData column;
                    column.first = a.value("min").toInt() - 1;
                    column.last = a.value("max").toInt() - 1;
                    bool ok = false;
                    const double width = a.value("width").toDouble(&ok);
                    column.width = a.value("hidden") == QLatin1String("1") ? 0 : ok ? width : -1;
                    columns.push_back(column);
                }
                xml.skipCurrentElement();
            }
        } else {
            const auto a = xml.attributes();
            if (name == QLatin1String("sheetFormatPr")) {
                bool ok = false;
                const double height = a.value("defaultRowHeight").toDouble(&ok);
                if (ok && height > 0)
                    defaultRowHeight = height;
                const double width = a.value("defaultColWidth").toDouble(&ok);
                if (ok && width > 0)
                    defaultColumnPoints = columnPoints(width);
            } else if (name == QLatin1String("drawing")) {
                drawingPart = sheetRels.value(a.value(kRelationshipsNs, QLatin1String("id")).toString()).second;
            }
            xml.skipCurrentElement();
        }
        if (xml.hasError())
            return fail(QStringLiteral("the template's sheet cannot be read: %1").arg(xml.errorString()));
        sheetParts.push_back({name, sheet.mid(start, xml.characterOffset() - start)});
    }
    return true;
}

QByteArray TemplateWorkbook::Impl::writeSheet() const {
    // Elements the schema places after mergeCells, and after drawing.
    static const QStringList afterMerges{"phoneticPr",
                                         "conditionalFormatting",
                                         "dataValidations",
                                         "hyperlinks",
                                         "printOptions",
                                         "pageMargins",
                                         "pageSetup",
                                         "headerFooter",
                                         "rowBreaks",
                                         "colBreaks",
                                         "customProperties",
                                         "cellWatches",
                                         "ignoredErrors",
                                         "smartTags",
                                         "drawing",
                                         "legacyDrawing",
                                         "legacyDrawingHF",
                                         "picture",
                                         "oleObjects",
                                         "controls",
                                         "webPublishItems",
                                         "tableParts",
                                         "extLst"};
    static const QStringList afterDrawing{"legacyDrawing", "legacyDrawingHF", "picture",    "oleObjects",
                                          "controls",      "webPublishItems", "tableParts", "extLst"};
    // The sheet is written as UTF-8, the cells' bytes copied as they are: a filled card has tens of thousands of
    // cells, and anything more per cell costs more than the cell.
    const QByteArray headBytes = head.toUtf8();
    const QByteArray tailBytes = tail.toUtf8();
    qsizetype size = headBytes.size() + tailBytes.size() + merges.size() * 40 + 1024;
    for (const SheetPart& part : sheetParts)
        size += part.name == QLatin1String("sheetData") ? 0 : part.xml.size() * 3;
    for (const RowData& row : rows) {
        size += 32 + row.attributeXml.size();
        for (const CellData& cell : row.cells)
            size += cell.rest.size() + 16;
    }
    SheetOutput out(size);
    out += headBytes;
    bool mergesWritten = false;
    bool drawingWritten = !drawingAdded;
    auto writeMerges = [&] {
        mergesWritten = true;
        if (merges.isEmpty())
            return;
        out += "<mergeCells count=\"" + QByteArray::number(merges.size()) + "\">";
        // A card has hundreds of merges a block: column names are made once, row numbers in a small buffer.
        std::vector<QByteArray> columnNames;
        auto cell = [&](int row, int column) {
            out += prefixedColumnName(columnNames, column, "");
            char number[16];
            const auto digits = std::to_chars(number, number + sizeof number, row + 1);
            out += QByteArrayView(number, digits.ptr - number);
        };
        for (const CellRange& m : merges) {
            out += "<mergeCell ref=\"";
            cell(m.firstRow, m.firstColumn);
            out += ':';
            cell(m.lastRow, m.lastColumn);
            out += "\"/>";
        }
        out += "</mergeCells>";
    };
    auto writeDrawing = [&] {
        drawingWritten = true;
        out += "<drawing r:id=\"rIdQmDrawing\"/>";
    };
    for (const SheetPart& part : sheetParts) {
        if (part.name == QLatin1String("mergeCells") || part.name == QLatin1String("dimension"))
            continue;
        if (!mergesWritten && afterMerges.contains(part.name))
            writeMerges();
        if (!drawingWritten && afterDrawing.contains(part.name))
            writeDrawing();
        if (part.name != QLatin1String("sheetData")) {
            out += part.xml.toUtf8();
            continue;
        }
        out += "<sheetData>";
        // A cell is three copies: the start of its element up to its column's name (made once per column), its
        // row's number (made once per row) and the rest of the element as kept.
        std::vector<QByteArray> cellStarts;
        char number[16];
        for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
            const auto digits = std::to_chars(number, number + sizeof number, r.key() + 1);
            const QByteArrayView rowNumber(number, digits.ptr - number);
            out += "<row r=\"";
            out += rowNumber;
            out += '"';
            out += r->attributeXml;
            out += '>';
            for (const CellData& c : r->cells) {
                out += prefixedColumnName(cellStarts, c.column, "<c r=\"");
                out += rowNumber;
                out += c.rest;
            }
            out += "</row>";
        }
        out += "</sheetData>";
    }
    if (!mergesWritten)
        writeMerges();
    if (!drawingWritten)
        writeDrawing();
    out += tailBytes;
    return out.take();
}

void TemplateWorkbook::Impl::ensureDrawing() {
    if (!drawingPart.isEmpty())
        return;
    drawingPart = unusedPart(QStringLiteral("xl/drawings/drawing%1.xml"));
    setPart(drawingPart, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                                        "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/"
                                        "drawingml/2006/main\"></xdr:wsDr>"));
    // The sheet names its drawing by a fixed id (open() refuses a sheet whose relationships already use it).
    addRelationship(sheetPart, kDrawingType, QLatin1Char('/') + drawingPart, QStringLiteral("rIdQmDrawing"));
    addContentType(QStringLiteral("<Override PartName=\"/%1\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.drawing+xml\"/>")
                       .arg(drawingPart));
    drawingAdded = true;
}

TemplateWorkbook::TemplateWorkbook() : d(std::make_unique<Impl>()) {}
TemplateWorkbook::~TemplateWorkbook() = default;

bool TemplateWorkbook::open(const QString& path) {
    d = std::make_unique<Impl>();
    // A template is opened by its own name in a folder others of the install's group may write: a link there, or
    // another name of a file (one of the install's databases, whose locks the close would drop), is not read.
    const own_files::Contents package = own_files::read(path, kMaxPackageBytes);
    if (package.found != own_files::Found::File)
        return d->fail(package.found == own_files::Found::Absent ? QStringLiteral("%1 does not exist").arg(path)
                                                                 : package.why);
    if (!d->readPackage(path, package.bytes) || !d->findFirstSheet() || !d->readSheet())
        return false;
    if (d->text(relationshipsOf(d->sheetPart)).contains(QLatin1String("\"rIdQmDrawing\"")) && d->drawingPart.isEmpty())
        return d->fail(QStringLiteral("the template's sheet has a broken drawing"));
    d->opened = true;
    return true;
}

QString TemplateWorkbook::error() const {
    return d->error;
}

double TemplateWorkbook::rowHeight(int row) const {
    for (const auto& a : d->rows.value(row).attributes)
        if (a.first == QLatin1String("ht")) {
            bool ok = false;
            const double height = a.second.toDouble(&ok);
            if (ok)
                return height;
        }
    return d->defaultRowHeight;
}

double TemplateWorkbook::columnWidth(int column) const {
    for (const ColumnData& c : d->columns)
        if (column >= c.first && column <= c.last && c.width >= 0)
            return columnPoints(c.width);
    return d->defaultColumnPoints;
}

int TemplateWorkbook::cellStyle(int row, int column) const {
    const auto found = d->rows.constFind(row);
    const CellData* cell = found == d->rows.cend() ? nullptr : found->find(column);
    return cell ? cell->style.toInt() : 0;
}

QVector<CellRange> TemplateWorkbook::mergedRanges() const {
    return d->merges;
}

QVector<PictureAnchor> TemplateWorkbook::pictures() const {
    QVector<PictureAnchor> result;
    if (d->drawingPart.isEmpty())
        return result;
    QXmlStreamReader xml(d->withPending(d->drawingPart));
    PictureAnchor anchor;
    bool inFrom = false;
    bool inAnchor = false;
    auto number = [&xml] { return xml.readElementText().toDouble(); };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("oneCellAnchor") || name == QLatin1String("twoCellAnchor") ||
                name == QLatin1String("absoluteAnchor")) {
                anchor = PictureAnchor{};
                inAnchor = true;
            } else if (name == QLatin1String("from"))
                inFrom = true;
            else if (inFrom && name == QLatin1String("col"))
                anchor.column = int(number());
            else if (inFrom && name == QLatin1String("row"))
                anchor.row = int(number());
            else if (inFrom && name == QLatin1String("colOff"))
                anchor.xOffset = number() / kEmuPerPoint;
            else if (inFrom && name == QLatin1String("rowOff"))
                anchor.yOffset = number() / kEmuPerPoint;
            else if (inAnchor && name == QLatin1String("ext") && anchor.width == 0) {
                anchor.width = xml.attributes().value("cx").toDouble() / kEmuPerPoint;
                anchor.height = xml.attributes().value("cy").toDouble() / kEmuPerPoint;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("from"))
                inFrom = false;
            else if (name.endsWith(QLatin1String("Anchor"))) {
                inAnchor = false;
                result.push_back(anchor);
            }
        }
    }
    return result;
}

void TemplateWorkbook::repeatRows(int blockRows, int lastColumn, int copies) {
    if (!d->opened || blockRows <= 0 || copies <= 0)
        return;
    if (qint64(blockRows) * (copies + 1) > kMaxRows) {
        d->fail(QStringLiteral("the workbook would have more rows than a sheet can hold"));
        return;
    }
    QVector<CellRange> blockMerges;
    for (const CellRange& m : d->merges)
        if (m.lastRow < blockRows && m.lastColumn <= lastColumn)
            blockMerges.push_back(m);
    const QMap<int, RowData> source = d->rows;
    // The merges the copies cover go, all in one pass over the merges.
    const int copiesBottom = (copies + 1) * blockRows - 1;
    d->merges.erase(std::remove_if(d->merges.begin(), d->merges.end(),
                                   [&](const CellRange& m) {
                                       return m.firstRow <= copiesBottom && m.lastRow >= blockRows &&
                                              m.firstColumn <= lastColumn;
                                   }),
                    d->merges.end());
    d->merges.reserve(d->merges.size() + blockMerges.size() * copies);
    for (int p = 1; p <= copies; ++p) {
        const int top = p * blockRows;
        for (CellRange m : blockMerges) {
            m.firstRow += top;
            m.lastRow += top;
            d->merges.push_back(m);
        }
        for (int r = 0; r < blockRows; ++r) {
            const auto from = source.constFind(r);
            auto to = d->rows.find(top + r);
            if (from == source.cend() && to == d->rows.end())
                continue;
            // A row the sheet does not have yet, whose cells all lie in the block, is the source row as it is: one
            // shared copy rather than one per cell.
            if (to == d->rows.end() && (from->cells.isEmpty() || from->cells.last().column <= lastColumn)) {
                d->rows.insert(top + r, *from);
                continue;
            }
            if (to == d->rows.end())
                to = d->rows.insert(top + r, RowData{});
            to->attributes = from == source.cend() ? QList<QPair<QString, QString>>{} : from->attributes;
            to->attributeXml = from == source.cend() ? QByteArray() : from->attributeXml;
            // The block's columns come first in a row: the source's cells there, then the row's own beyond them.
            QList<CellData> cells;
            if (from != source.cend())
                cells = from->cells.mid(0, from->from(lastColumn + 1) - from->cells.cbegin());
            for (auto c = to->from(lastColumn + 1); c != to->cells.cend(); ++c)
                cells.push_back(*c);
            to->cells = std::move(cells);
        }
    }
}

void TemplateWorkbook::setText(int row, int column, const QString& text) {
    if (!d->opened)
        return;
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        d->fail(QStringLiteral("a cell outside the sheet"));
        return;
    }
    CellData& cell = d->rows[row].cell(column);
    // XML cannot hold control characters other than tab and line breaks: they are left out.
    const auto control = [](QChar c) { return c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
    QString clean = text;
    if (std::any_of(text.cbegin(), text.cend(), control))
        clean.removeIf(control);
    cell.rest =
        cellRest(cell.style, "inlineStr", "<is><t xml:space=\"preserve\">" + escaped(clean).toUtf8() + "</t></is>");
}

void TemplateWorkbook::placePicture(int row, int column, double xOffset, double yOffset, double width, double height,
                                    const QByteArray& picture) {
    if (!d->opened)
        return;
    // Excel wants the offsets inside the anchor cell: move the anchor on by whole columns and rows.
    while (xOffset > 0 && columnWidth(column) > 0 && xOffset >= columnWidth(column) && column + 1 < kMaxColumns)
        xOffset -= columnWidth(column++);
    while (yOffset > 0 && rowHeight(row) > 0 && yOffset >= rowHeight(row) && row + 1 < kMaxRows)
        yOffset -= rowHeight(row++);
    d->ensureDrawing();
    if (d->text(d->drawingPart).lastIndexOf(QLatin1String("</")) < 0) {
        d->fail(QStringLiteral("the template's drawing cannot be read"));
        return;
    }
    // Media names go on from the last one given, so each picture looks at the parts once.
    // Anything else is taken for a PNG, as callers make a PNG of what the package does not hold as it is.
    const PictureFormat format =
        pictureFormat(picture).value_or(PictureFormat{QLatin1StringView("png"), QLatin1StringView("image/png")});
    QString media;
    do
        media = QStringLiteral("xl/media/qmimage%1.%2").arg(d->nextMedia++).arg(format.extension);
    while (d->partTaken(media));
    d->parts.insert(media, picture);
    d->order.push_back(media);
    if (!d->parts.value(QStringLiteral("[Content_Types].xml"))
             .contains(QByteArray("Extension=\"") + format.extension.data() + '"'))
        d->addContentType(
            QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>").arg(format.extension, format.contentType));
    // The ids the drawing's relationships hold are read once; ours take the free ones after them.
    if (d->nextShapeId == 0) {
        const auto taken = d->relationships(d->drawingPart);
        for (auto it = taken.cbegin(); it != taken.cend(); ++it)
            d->drawingIds.insert(it.key());
    }
    QString id;
    do
        id = QStringLiteral("rIdQm%1").arg(d->nextPictureId++);
    while (d->drawingIds.contains(id));
    d->drawingIds.insert(id);
    d->pendingRelationships += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                                   .arg(id, kImageType, escaped(QLatin1Char('/') + media));
    // Shape ids must differ within the drawing: ours count on from those of the template.
    if (d->nextShapeId == 0)
        d->nextShapeId = 1000 + int(pictures().size());
    const int shapeId = d->nextShapeId++;
    auto emu = [](double points) { return QString::number(qint64(std::llround(points * kEmuPerPoint))); };
    const QString anchor =
        QStringLiteral(
            "<xdr:oneCellAnchor xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"%1\">"
            "<xdr:from><xdr:col>%2</xdr:col><xdr:colOff>%3</xdr:colOff><xdr:row>%4</xdr:row>"
            "<xdr:rowOff>%5</xdr:rowOff></xdr:from><xdr:ext cx=\"%6\" cy=\"%7\"/>"
            "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%8\" name=\"Picture %8\"/><xdr:cNvPicPr>"
            "<a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
            "<xdr:blipFill><a:blip r:embed=\"%9\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
            "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%6\" cy=\"%7\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
            "</xdr:oneCellAnchor>")
            .arg(kRelationshipsNs, QString::number(column), emu(xOffset), QString::number(row), emu(yOffset),
                 emu(width), emu(height), QString::number(shapeId), id);
    d->pendingAnchors += anchor;
}

bool TemplateWorkbook::save(const QString& path) {
    if (!d->opened || !d->error.isEmpty())
        return d->fail(QStringLiteral("the workbook was not filled"));
    if (const QString refusal = data_files::writeRefusal(path); !refusal.isEmpty())
        return d->fail(refusal);
    d->flushPictures();
    d->setPart(d->sheetPart, d->writeSheet());

    // The temporary file, and so the workbook, is for the owner and group only; the folder (one of the install's,
    // which may have been deleted) is made again first.
    const QFileInfo target(path);
    makeFolderForFile(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                             QStringLiteral(".XXXXXX.part"));
    if (!openForOwnerAndGroup(temporary, QIODevice::ReadWrite))
        return d->fail(QStringLiteral("%1 cannot be written: %2").arg(path, temporary.errorString()));
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(temporaryPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    bool ok = zip != nullptr;
    for (const QString& name : d->order) {
        if (!ok)
            break;
        const QByteArray& data = d->parts[name];
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        ok = index >= 0;
        // Pictures compressed already are stored as they are; the other parts (bitmaps too) are packed quickly.
        const bool picture = name.startsWith(QLatin1String("xl/media/")) && compressedMedia(name);
        if (ok)
            ok = zip_set_file_compression(zip, zip_uint64_t(index), picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                          picture ? 0 : 1) == 0;
        if (index < 0 && source)
            zip_source_free(source);
    }
    if (zip && ok && zip_close(zip) != 0)
        ok = false;
    else if (zip && ok)
        zip = nullptr;
    if (zip)
        zip_discard(zip);
    QString cause = QStringLiteral("%1 cannot be written").arg(path);
    try {
        // The target is checked again as the whole workbook takes its name.
        if (ok && placeFinishedFile(temporaryPath, path, true, &cause))
            return true;
    } catch (const data_files::RefusedWrite& refused) {
        cause = refused.text();
    }
    QFile::remove(temporaryPath);
    return d->fail(cause);
}

} // namespace spreadsheet
