#include "platform/Gb2312.h"

#include <iconv.h>
#include <vector>

namespace gb2312 {

namespace {
// Bytes of the character that begins at i, and how many UTF-16 units it takes.
int charBytes(const QString& text, qsizetype i, qsizetype* units) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return 2;
    }
    *units = 1;
    return c.unicode() < 0x80 ? 1 : 2;
}
} // namespace

int byteLength(const QString& text) {
    int n = 0;
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        n += charBytes(text, i, &units);
    return n;
}

QString leftBytes(const QString& text, int maxBytes) {
    int n = 0;
    qsizetype units = 1;
    qsizetype i = 0;
    for (; i < text.size(); i += units) {
        const int bytes = charBytes(text, i, &units);
        if (n + bytes > maxBytes)
            break;
        n += bytes;
    }
    return text.left(i);
}

namespace {
// The GB2312 code of every UTF-16 unit that has one (0 for none), read once from the C library's converter.
const std::vector<quint16>& codeTable() {
    static const std::vector<quint16> table = [] {
        std::vector<quint16> codes(0x10000, 0);
        iconv_t cd = iconv_open("UTF-16LE", "GB2312");
        if (cd == iconv_t(-1))
            return codes;
        for (int lead = 0xA1; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                char in[2] = {char(lead), char(trail)};
                char out[4] = {};
                char* inPtr = in;
                char* outPtr = out;
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 2)
                    continue;
                const quint16 unit = quint16(uchar(out[0]) | uchar(out[1]) << 8);
                if (!codes[unit])
                    codes[unit] = quint16(lead << 8 | trail);
            }
        iconv_close(cd);
        return codes;
    }();
    return table;
}
} // namespace

namespace {
// The rank of the character that begins at i in the order of compare, and how many UTF-16 units it takes: ASCII
// first, then the characters of the code page, then the others.
quint32 rankAt(QStringView text, qsizetype i, qsizetype* units, const std::vector<quint16>& codes) {
    const char16_t c = text[i].unicode();
    *units = 1;
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    if (const quint16 code = codes[c])
        return 0x10000u + code;
    char32_t point = c;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        point = QChar::surrogateToUcs4(c, text[i + 1].unicode());
        *units = 2;
    }
    return 0x1000000u + point;
}
} // namespace

int compare(QStringView a, QStringView b) {
    const std::vector<quint16>& codes = codeTable();
    qsizetype i = 0, j = 0, ua = 1, ub = 1;
    for (; i < a.size() && j < b.size(); i += ua, j += ub) {
        const quint32 ra = rankAt(a, i, &ua, codes), rb = rankAt(b, j, &ub, codes);
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace gb2312
