/*
 * Converts colours, character sets and fonts between their stored values and Qt, and writes and
 * reads a TRepInfo's properties as a tagged binary component stream. One list of properties,
 * visitProperties, drives every direction: WriteVisitor emits name and value records, ReadVisitor
 * takes them back out of the table fromStream fills, and AddressVisitor with MergeVisitor use the
 * same order to give properties still as read their stored values. toStream writes a signature,
 * the class name, an empty instance name, the records and two end markers. fromStream checks that
 * same structure and throws RepStreamError on unknown or leftover records, values with the wrong
 * tag, and layouts beyond the rep_limits bounds.
 */
#include "common/report/RepInfo.h"

#include "common/report/QuickRep.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// Colours and character sets

namespace {

// A stored number and its identifier, for the colour and character set tables.
struct NamedValue {
    qint32 value;
    const char* name;
};

constexpr qint32 sys(int index) {
    // A top byte of all ones marks a palette colour, with its index in the low byte; toQColor
    // tests that top byte.
    return qint32(0xFF000000u | unsigned(index));
}

// Looked up both ways, by exact value or by name; a value not in the table has no name and is
// written as a plain integer.
const NamedValue kColours[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {sys(10), "clActiveBorder"},
    {sys(2), "clActiveCaption"},
    {sys(12), "clAppWorkSpace"},
    {sys(1), "clBackground"},
    {sys(15), "clBtnFace"},
    {sys(20), "clBtnHighlight"},
    {sys(16), "clBtnShadow"},
    {sys(18), "clBtnText"},
    {sys(9), "clCaptionText"},
    {0x20000000, "clDefault"},
    {sys(27), "clGradientActiveCaption"},
    {sys(28), "clGradientInactiveCaption"},
    {sys(17), "clGrayText"},
    {sys(13), "clHighlight"},
    {sys(14), "clHighlightText"},
    {sys(26), "clHotLight"},
    {sys(11), "clInactiveBorder"},
    {sys(3), "clInactiveCaption"},
    {sys(19), "clInactiveCaptionText"},
    {sys(24), "clInfoBk"},
    {sys(23), "clInfoText"},
    {sys(4), "clMenu"},
    {sys(30), "clMenuBar"},
    {sys(29), "clMenuHighlight"},
    {sys(7), "clMenuText"},
    {0x1FFFFFFF, "clNone"},
    {sys(0), "clScrollBar"},
    {sys(21), "cl3DDkShadow"},
    {sys(22), "cl3DLight"},
    {sys(5), "clWindow"},
    {sys(6), "clWindowFrame"},
    {sys(8), "clWindowText"},
};

// Character set numbers and their identifiers, looked up the same way as the colours.
const NamedValue kCharsets[] = {
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},    {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},    {129, "HANGEUL_CHARSET"},    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},      {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},  {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},        {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

template <size_t N> QString nameOf(const NamedValue (&table)[N], qint32 value) {
    for (const NamedValue& e : table)
        if (e.value == value)
            return QString::fromLatin1(e.name);
    // An empty result means the value has no name; Writer::identOrInteger then writes the number.
    return {};
}

template <size_t N> bool valueOf(const NamedValue (&table)[N], const QString& name, qint32* value) {
    // Names match without regard to case; *value is left as it was when nothing matches.
    for (const NamedValue& e : table)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            *value = e.value;
            return true;
        }
    return false;
}

} // namespace

namespace tcolor {

QColor toQColor(TColor color) {
    // The constants clNone and clDefault are tested before the palette flag.
    if (color == clNone)
        return Qt::transparent;
    if (color == clDefault)
        return Qt::black;
    // The low byte picks a palette role; only the indices below are mapped, any other gives black.
    if ((quint32(color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 10:
        case 11:
            return palette.color(QPalette::Window);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);
        case 17:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 23:
            return palette.color(QPalette::ToolTipText);
        case 24:
            return palette.color(QPalette::ToolTipBase);
        default:
            return Qt::black; // window text and the frame colours
        }
    }
    // Plain colours keep red in the low byte and blue in the third: 0x00336699 gives red 0x99,
    // green 0x66, blue 0x33.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor fromQColor(const QColor& color) {
    // Alpha is dropped and the top byte stays 0, so the result is never read back as a palette
    // colour.
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QString name(TColor color) {
    return nameOf(kColours, color);
}

bool fromName(const QString& name, TColor* color) {
    return valueOf(kColours, name, color);
}

} // namespace tcolor

namespace tcharset {
QString name(int charset) {
    return nameOf(kCharsets, charset);
}
bool fromName(const QString& name, int* charset) {
    return valueOf(kCharsets, name, charset);
}
} // namespace tcharset

// ---------------------------------------------------------------------------------------------------------------
// Fonts

QString printedFace(const QString& name) {
    // An empty face or the default report face is replaced by kSongStandIn.
    if (name.isEmpty() || name == QString::fromUtf8(kDefaultReportFace))
        return QString::fromLatin1(kSongStandIn);
    return name;
}

QFont TRepFont::toQFont() const {
    QFont font(printedFace(Name));
    // The size is the absolute value of Height, taken in 64 bits so that the lowest int has an
    // absolute value, then clamped to 1 and above: Height -16 gives 16 px, 0 gives 1 px.
    font.setPixelSize(int(std::clamp<qint64>(std::abs(qint64(Height)), 1, std::numeric_limits<int>::max())));
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    // Only fpFixed changes the font; the other pitches leave Qt's default.
    if (Pitch == fpFixed)
        font.setFixedPitch(true);
    // Chinese and Latin need no shaping; shaped digits after a letter lose their text in a PDF's text layer.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void TRepFont::setFromQFont(const QFont& font) {
    Name = font.family();
    // A font set in pixels keeps its size; one set in points is converted at 96 dpi: 12 pt gives
    // 16 px, stored as -16. Charset, Color and Pitch keep their previous values.
    if (font.pixelSize() > 0)
        Height = -font.pixelSize();
    else
        Height = -qRound(font.pointSizeF() * 96.0 / 72.0);
    Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
            (font.strikeOut() ? fsStrikeOut : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The component stream

namespace {

// The byte before each value that says how it is encoded; any tag not listed here is refused by
// Reader::value.
enum Tag : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaSet = 11,
    vaLString = 12,
    vaWString = 18,
    vaUTF8String = 20,
};

// The position of a name is the value stored: bit i of Style for kStyleNames, the pitch number,
// the index of an enumeration.
const char* const kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
const char* const kPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
const char* const kTotalKindNames[] = {"tkSum", "tkAvrige"};
const char* const kDateBandNames[] = {"dbTitle", "dbFooter"};

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (uchar(c) > 0x7F)
            return false;
    return true;
}

class Writer {
public:
    QByteArray out;

    // A length in one byte, then the bytes.
    void shortString(const QByteArray& s) {
        out.append(char(s.size()));
        out.append(s);
    }
    void name(const QString& n) { shortString(n.toLatin1()); }
    // Little-endian, as every multi-byte number of the stream is.
    void int32(qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void integer(qint64 v) {
        // The shortest of three encodings: -5 takes vaInt8 and 1 byte, 200 takes vaInt16 and 2
        // bytes, 70000 takes vaInt32 and 4 bytes.
        if (v >= -128 && v <= 127) {
            out.append(char(vaInt8));
            out.append(char(qint8(v)));
        } else if (v >= -32768 && v <= 32767) {
            out.append(char(vaInt16));
            char b[2];
            qToLittleEndian(qint16(v), b);
            out.append(b, 2);
        } else {
            out.append(char(vaInt32));
            int32(qint32(v));
        }
    }
    void ident(const QString& id) {
        out.append(char(vaIdent));
        shortString(id.toLatin1());
    }
    // A value that has a standard name as that identifier, any other as an integer.
    void identOrInteger(const QString& id, qint64 v) {
        if (id.isEmpty())
            integer(v);
        else
            ident(id);
    }
    void boolean(bool v) { out.append(char(v ? vaTrue : vaFalse)); }
    void bytesValue(const QByteArray& bytes, Tag shortTag) {
        // Up to 255 bytes take the short tag with a one-byte length; longer ones take vaLString
        // with a four-byte length.
        if (bytes.size() <= 255) {
            out.append(char(shortTag));
            shortString(bytes);
        } else {
            out.append(char(vaLString));
            int32(qint32(bytes.size()));
            out.append(bytes);
        }
    }
    // A text property's value: its UTF-8 form when that is the shorter one, else UTF-16.
    void text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        // Example: "Total" is 5 bytes in UTF-8 against 10 in UTF-16, so it goes narrow; two
        // Chinese characters are 6 bytes against 4, so they go as UTF-16.
        if (utf8.size() < 2 * s.size()) {
            narrowText(utf8);
            return;
        }
        out.append(char(vaWString));
        // The count is in UTF-16 units, each written as two little-endian bytes.
        int32(qint32(s.size()));
        for (QChar c : s) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            out.append(b, 2);
        }
    }
    // A list entry: always its UTF-8 form.
    void listEntry(const QString& s) { narrowText(s.toUtf8()); }

private:
    // Plain bytes when ASCII, else UTF-8.
    void narrowText(const QByteArray& utf8) {
        // ASCII goes as plain bytes, which Reader::ansi reads back as Latin-1; anything else goes
        // as vaUTF8String, so it is not read back through a code page.
        if (isAscii(utf8)) {
            bytesValue(utf8, vaString);
            return;
        }
        out.append(char(vaUTF8String));
        int32(qint32(utf8.size()));
        out.append(utf8);
    }
};

// One value of the stream as read.
struct Value {
    // The tag decides which field holds the content; booleans carry nothing but the tag.
    Tag tag = vaNull;
    qint64 integer = 0;
    QString text;               // texts and identifiers
    QStringList names;          // sets
    std::vector<Value> entries; // lists
};

// Reads from the start of the bytes; every read is bounds-checked by need, and any fault throws
// RepStreamError through fail.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : data_(bytes) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    quint8 byte() {
        need(1);
        return quint8(data_[pos_++]);
    }
    QByteArray bytes(qint64 n) {
        // A negative length is refused before it can reach mid.
        if (n < 0)
            fail();
        need(n);
        QByteArray b = data_.mid(pos_, n);
        pos_ += n;
        return b;
    }
    qint16 int16() {
        need(2);
        const qint16 v = qFromLittleEndian<qint16>(data_.constData() + pos_);
        pos_ += 2;
        return v;
    }
    qint32 int32() {
        need(4);
        const qint32 v = qFromLittleEndian<qint32>(data_.constData() + pos_);
        pos_ += 4;
        return v;
    }
    QByteArray shortString() { return bytes(byte()); }

    // One value; inside a list, another list is refused (a layout's lists hold texts only).
    Value value(bool inList = false) {
        // A list is read up to its vaNull; refusing nested lists keeps the recursion at most one
        // level deep.
        Value v;
        v.tag = Tag(byte());
        switch (v.tag) {
        case vaList:
            if (inList)
                fail();
            while (peek() != vaNull)
                v.entries.push_back(value(true));
            // Steps over the vaNull that peek saw.
            ++pos_;
            break;
        case vaInt8:
            // The byte is read as signed, so 0xFF gives -1.
            v.integer = qint8(byte());
            break;
        case vaInt16:
            v.integer = int16();
            break;
        case vaInt32:
            v.integer = int32();
            break;
        case vaString:
            v.text = ansi(shortString());
            break;
        case vaLString:
            v.text = ansi(bytes(int32()));
            break;
        case vaIdent:
            v.text = QString::fromLatin1(shortString());
            break;
        case vaFalse:
        case vaTrue:
            break;
        case vaSet:
            // A set is a run of names ended by an empty name.
            for (QByteArray n = shortString(); !n.isEmpty(); n = shortString())
                v.names << QString::fromLatin1(n);
            break;
        case vaWString: {
            const qint32 units = int32();
            // The byte count is computed in 64 bits, so it cannot overflow, and a negative count
            // (-1 units gives -2) is refused by bytes.
            const QByteArray raw = bytes(qint64(units) * 2);
            // The text is sized only after the bytes were found to be there.
            v.text.resize(units);
            for (qint32 i = 0; i < units; ++i)
                v.text[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
            break;
        }
        case vaUTF8String:
            v.text = QString::fromUtf8(bytes(int32()));
            break;
        default:
            // Any other tag, including vaNull where a value is expected, is a format error.
            fail();
        }
        return v;
    }

    quint8 peek() {
        need(1);
        return quint8(data_[pos_]);
    }

    [[noreturn]] static void fail() { throw RepStreamError("Invalid stream format"); }

private:
    void need(qint64 n) const {
        // Written as a subtraction, so a large n cannot overflow the comparison.
        if (n > data_.size() - pos_)
            fail();
    }
    // Byte texts that are not plain ASCII come from the system's code page (GB2312 and its supersets).
    static QString ansi(const QByteArray& b) {
        // ASCII takes the fast path; other bytes are decoded as GB18030, or with the local 8-bit
        // codec when that decoder cannot be made.
        if (isAscii(b))
            return QString::fromLatin1(b);
        QStringDecoder decoder("GB18030");
        return decoder.isValid() ? decoder.decode(b) : QString::fromLocal8Bit(b);
    }

    // A reference: the byte array must outlive the Reader, as fromStream's argument does.
    const QByteArray& data_;
    qint64 pos_ = 0;
};

// Writes the properties in their declaration order.
class WriteVisitor {
public:
    Writer& w;

    void record(const QString& name) { w.name(name); }
    void integer(const char* name, qint32 v) {
        record(name);
        w.integer(v);
    }
    void word(const char* name, quint16 v) { integer(name, v); }
    // An empty text is not written; reading then leaves the property at the value the TRepInfo in
    // fromStream starts with.
    void text(const char* name, const QString& v) {
        if (v.isEmpty())
            return;
        record(name);
        w.text(v);
    }
    void boolean(const char* name, bool v) {
        record(name);
        w.boolean(v);
    }
    template <size_t N> void enumeration(const char* name, quint8 v, const char* const (&names)[N]) {
        record(name);
        // A value beyond the names is written as the first name.
        w.ident(QString::fromLatin1(names[v < N ? v : 0]));
    }
    void colour(const QString& name, TColor v) {
        record(name);
        w.identOrInteger(tcolor::name(v), v);
    }
    void font(const char* name, const TRepFont& f) {
        // Each part of a font is its own record, named after the property, as "TitleFont.Height".
        // Name is written only when set, Pitch only when not fpDefault, Style always.
        const QString p = QString::fromLatin1(name) + '.';
        record(p + "Charset");
        w.identOrInteger(tcharset::name(f.Charset), f.Charset);
        colour(p + "Color", f.Color);
        record(p + "Height");
        w.integer(f.Height);
        if (!f.Name.isEmpty()) {
            record(p + "Name");
            w.text(f.Name);
        }
        if (f.Pitch != TRepFont::fpDefault) {
            record(p + "Pitch");
            w.ident(QString::fromLatin1(kPitchNames[qBound(0, f.Pitch, 2)]));
        }
        record(p + "Style");
        w.out.append(char(vaSet));
        // Bit i of Style is written as kStyleNames[i]; ReadVisitor::font sets the same bit back.
        for (int i = 0; i < 4; ++i)
            if (f.Style & (1 << i))
                w.shortString(kStyleNames[i]);
        // The empty name that ends the set.
        w.shortString({});
    }
    void list(const char* name, const QStringList& v) {
        // An empty list is not written; the others go as "Name.Strings", their entries, then
        // vaNull.
        if (v.isEmpty())
            return;
        record(QString::fromLatin1(name) + ".Strings");
        w.out.append(char(vaList));
        for (const QString& s : v)
            w.listEntry(s);
        w.out.append(char(vaNull));
    }
};

// Takes the properties out of the records read; every record must be used by some property.
class ReadVisitor {
public:
    // Keyed by the lower-case name so that lookups ignore case; the name as read is kept for the
    // error message. A repeated name replaces the earlier record.
    QHash<QString, std::pair<QString, Value>> records; // name and value, by lower-case name

    std::optional<Value> take(const QString& name) {
        // A record taken is removed, so whatever is left after visitProperties has no property.
        auto it = records.find(name.toLower());
        if (it == records.end())
            return std::nullopt;
        Value v = std::move(it->second);
        records.erase(it);
        return v;
    }
    static qint64 integerOf(const Value& v) {
        // Only the three integer tags are accepted.
        if (v.tag != vaInt8 && v.tag != vaInt16 && v.tag != vaInt32)
            Reader::fail();
        return v.integer;
    }
    static QString textOf(const Value& v) {
        if (v.tag != vaString && v.tag != vaLString && v.tag != vaWString && v.tag != vaUTF8String)
            Reader::fail();
        return v.text;
    }
    static QString identOf(const Value& v) {
        if (v.tag != vaIdent)
            Reader::fail();
        return v.text;
    }
    // A value written as a standard name (fromName gives its value) or as an integer.
    static qint32 identOrInteger(const Value& v, bool (*fromName)(const QString&, qint32*)) {
        // An identifier that is not a known name is a format error.
        if (v.tag != vaIdent)
            return qint32(integerOf(v));
        qint32 value = 0;
        if (!fromName(v.text, &value))
            Reader::fail();
        return value;
    }
    template <size_t N> static int indexOf(const QString& id, const char* const (&names)[N]) {
        // Names match without regard to case; an unknown name fails, which throws, so the loop's
        // end needs no return.
        for (size_t i = 0; i < N; ++i)
            if (id.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
                return int(i);
        Reader::fail();
    }

    void integer(const char* name, qint32& v) {
        if (const auto r = take(name))
            v = qint32(integerOf(*r));
    }
    void word(const char* name, quint16& v) {
        if (const auto r = take(name)) {
            const qint64 n = integerOf(*r);
            // A word must lie in 0..65535.
            if (n < 0 || n > 0xFFFF)
                Reader::fail();
            v = quint16(n);
        }
    }
    void text(const char* name, QString& v) {
        if (const auto r = take(name))
            v = textOf(*r);
    }
    void boolean(const char* name, bool& v) {
        if (const auto r = take(name)) {
            if (r->tag != vaTrue && r->tag != vaFalse)
                Reader::fail();
            v = r->tag == vaTrue;
        }
    }
    template <class E, size_t N> void enumeration(const char* name, E& v, const char* const (&names)[N]) {
        if (const auto r = take(name))
            v = E(indexOf(identOf(*r), names));
    }
    void colour(const QString& name, TColor& v) {
        if (const auto r = take(name))
            v = identOrInteger(*r, tcolor::fromName);
    }
    void font(const char* name, TRepFont& f) {
        const QString p = QString::fromLatin1(name) + '.';
        if (const auto r = take(p + "Charset"))
            f.Charset = identOrInteger(*r, tcharset::fromName);
        colour(p + "Color", f.Color);
        if (const auto r = take(p + "Height"))
            f.Height = int(integerOf(*r));
        if (const auto r = take(p + "Name"))
            f.Name = textOf(*r);
        if (const auto r = take(p + "Pitch"))
            f.Pitch = indexOf(identOf(*r), kPitchNames);
        if (const auto r = take(p + "Style")) {
            if (r->tag != vaSet)
                Reader::fail();
            // Style is cleared and rebuilt from the set; a repeated name only sets its bit again.
            f.Style = 0;
            for (const QString& n : r->names)
                f.Style |= 1 << indexOf(n, kStyleNames);
        }
    }
    void list(const char* name, QStringList& v) {
        if (const auto r = take(QString::fromLatin1(name) + ".Strings")) {
            if (r->tag != vaList)
                Reader::fail();
            QStringList entries;
            for (const Value& e : r->entries)
                entries << textOf(e);
            // The list is replaced only once every entry has been read as text.
            v = entries;
        }
    }
};

// Every property in declaration order: the one list both the writer and the reader go by.
template <class Props, class Visitor> void visitProperties(Props& p, Visitor& v) {
    // Writing follows this order; reading finds records by name, so only the merge depends on it.
    // A property added here is written, read and merged alike.
    v.integer("PaperSize", p.PaperSize);
    v.integer("LeftMargin", p.LeftMargin);
    v.integer("RightMargin", p.RightMargin);
    v.integer("TopMargin", p.TopMargin);
    v.integer("BottomMargin", p.BottomMargin);
    v.integer("CustomLength", p.CustomLength);
    v.integer("CustomWidth", p.CustomWidth);
    v.word("Orientation", p.Orientation);
    v.text("PageHeaderText", p.PageHeaderText);
    v.font("PageHeaderFont", p.PageHeaderFont);
    v.word("PageHeaderLocation", p.PageHeaderLocation);
    v.text("TitleText", p.TitleText);
    v.font("TitleFont", p.TitleFont);
    v.colour("GridColor", p.GridColor);
    v.font("ColumnFont", p.ColumnFont);
    v.font("GridFont", p.GridFont);
    v.enumeration("TotalKind", p.TotalKind, kTotalKindNames);
    v.list("TotalFields", p.TotalFields);
    v.boolean("TotalValueReset", p.TotalValueReset);
    v.list("TotalFieldsChecked", p.TotalFieldsChecked);
    v.text("PageFooterText", p.PageFooterText);
    v.font("PageFooterFont", p.PageFooterFont);
    v.word("PageFooterLocation", p.PageFooterLocation);
    v.enumeration("DateLblBand", p.DateLblBand, kDateBandNames);
    v.word("DateLblLocation", p.DateLblLocation);
    v.font("DateLblFont", p.DateLblFont);
    v.boolean("PrintDateLbl", p.PrintDateLbl);
    v.enumeration("PageNoBand", p.PageNoBand, kDateBandNames);
    v.word("PageNoLocation", p.PageNoLocation);
    v.font("PageNoFont", p.PageNoFont);
    v.boolean("PrintPageNo", p.PrintPageNo);
    v.list("Columns", p.Columns);
    v.list("ColumnWidths", p.ColumnWidths);
}

// Collects the address of every property, in the order visitProperties goes by.
struct AddressVisitor {
    // One address for each property, in visitProperties' order.
    std::vector<const void*> at;
    void integer(const char*, const qint32& v) { at.push_back(&v); }
    void word(const char*, const quint16& v) { at.push_back(&v); }
    void text(const char*, const QString& v) { at.push_back(&v); }
    void boolean(const char*, const bool& v) { at.push_back(&v); }
    template <class E, size_t N> void enumeration(const char*, const E& v, const char* const (&)[N]) {
        at.push_back(&v);
    }
    void colour(const QString&, const TColor& v) { at.push_back(&v); }
    void font(const char*, const TRepFont& v) { at.push_back(&v); }
    void list(const char*, const QStringList& v) { at.push_back(&v); }
};

// Gives every property still as it was read the stored value; the addresses of both are in property order.
struct MergeVisitor {
    const std::vector<const void*>& read;
    const std::vector<const void*>& stored;
    size_t next = 0;
    // Both vectors were made by visitProperties over the same type, so the entry at next has type
    // T. Example: a margin read as 10 and still 10 takes the stored 15; one changed to 12 stays
    // 12.
    template <class T> void take(T& v) {
        const T& wasRead = *static_cast<const T*>(read[next]);
        const T& isStored = *static_cast<const T*>(stored[next]);
        ++next;
        if (v == wasRead)
            v = isStored;
    }
    void integer(const char*, qint32& v) { take(v); }
    void word(const char*, quint16& v) { take(v); }
    void text(const char*, QString& v) { take(v); }
    void boolean(const char*, bool& v) { take(v); }
    template <class E, size_t N> void enumeration(const char*, E& v, const char* const (&)[N]) { take(v); }
    void colour(const QString&, TColor& v) { take(v); }
    void font(const char*, TRepFont& v) { take(v); }
    void list(const char*, QStringList& v) { take(v); }
};

// Written as 4 bytes, without the terminating zero.
const char kSignature[] = "TPF0";
const char kClassName[] = "TRepInfo";

bool withinRange(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

// A file beyond the limits is damaged or made to harm: a font two thousand million pixels high, or a page a
// hundred metres long, would hold up every preview and print of its report.
bool isSaneLayout(const TRepInfoProps& p) {
    using namespace rep_limits;
    // Height may be negative (pixels) or positive, so both signs are bounded by kFontHeight.
    for (const TRepFont* f : {&p.PageHeaderFont, &p.TitleFont, &p.ColumnFont, &p.GridFont, &p.PageFooterFont,
                              &p.DateLblFont, &p.PageNoFont})
        if (!withinRange(f->Height, -kFontHeight, kFontHeight))
            return false;
    for (qint32 margin : {p.LeftMargin, p.RightMargin, p.TopMargin, p.BottomMargin})
        if (!withinRange(margin, 0, kMargin))
            return false;
    // The paper size may be kCustomPaper itself, the custom size.
    return withinRange(p.PaperSize, 0, qr::kCustomPaper) && withinRange(p.CustomLength, 0, kPaperSide) &&
           withinRange(p.CustomWidth, 0, kPaperSide);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TRepInfo

TRepInfo::TRepInfo(QObject* owner) : QObject(owner) {}

// mine keeps every property changed since read and takes stored for the rest; the three must be
// distinct objects of the same type.
void mergeUnchangedProperties(TRepInfoProps& mine, const TRepInfoProps& read, const TRepInfoProps& stored) {
    AddressVisitor wasRead, isStored;
    visitProperties(read, wasRead);
    visitProperties(stored, isStored);
    MergeVisitor merge{wasRead.at, isStored.at};
    visitProperties(mine, merge);
}

void TRepInfo::Assign(const QObject* source) {
    const auto* other = qobject_cast<const TRepInfo*>(source);
    // Only another TRepInfo can be assigned; a null source is named "nil" in the message.
    if (!other)
        throw RepStreamError(
            QString("Cannot assign a %1 to a TRepInfo").arg(source ? source->metaObject()->className() : "nil"));
    // Copies just the properties, leaving the QObject part (parent, object name) as it is.
    static_cast<TRepInfoProps&>(*this) = *other;
}

QByteArray TRepInfo::toStream() const {
    Writer w;
    w.out.append(kSignature, 4);
    w.shortString(kClassName);
    // Followed directly by the property records.
    w.shortString({}); // the instance has no name
    WriteVisitor v{w};
    visitProperties(*this, v);
    w.out.append(char(vaNull)); // end of the properties
    w.out.append(char(vaNull)); // no child components
    return w.out;
}

std::unique_ptr<TRepInfo> TRepInfo::fromStream(const QByteArray& bytes) {
    Reader r(bytes);
    // A stream shorter than 4 bytes fails inside bytes.
    if (r.bytes(4) != QByteArray(kSignature, 4))
        Reader::fail();
    const QByteArray className = r.shortString();
    // The class name is compared without regard to case, as the property names are.
    if (className.compare(kClassName, Qt::CaseInsensitive) != 0)
        throw RepStreamError(QString("Class %1 not found").arg(QString::fromLatin1(className)));
    r.shortString(); // the component's name
    ReadVisitor v;
    // Records run up to the vaNull that ends the properties; running out of bytes first fails in
    // peek.
    while (r.peek() != vaNull) {
        const QString name = QString::fromLatin1(r.shortString());
        v.records.insert(name.toLower(), {name, r.value()});
    }
    // Consumes the end of the properties.
    r.byte();
    if (r.byte() != vaNull) // child components: a layout has none
        Reader::fail();

    auto info = std::make_unique<TRepInfo>();
    // Each property found takes its record out of v.records.
    visitProperties(static_cast<TRepInfoProps&>(*info), v);
    if (!v.records.isEmpty())
        throw RepStreamError(
            QString("Error reading TRepInfo.%1: Property does not exist").arg(v.records.begin()->first));
    // The bounds are checked only after every property was read and set.
    if (!isSaneLayout(*info))
        throw RepStreamError("Invalid property value");
    return info;
}
