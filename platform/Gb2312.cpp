#include "platform/Gb2312.h"

#include <cstring>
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

QByteArray sortKey(const QString& text) {
    const std::vector<quint16>& codes = codeTable();
    QByteArray key;
    key.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            key.append(char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            continue;
        }
        if (const quint16 code = codes[c]) {
            key.append(char(code >> 8)).append(char(code & 0xFF));
            continue;
        }
        // Not in the code page: after every character that is, by its code point.
        char32_t point = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text.at(++i).unicode());
        key.append(char(0xFF)).append(char(point >> 16)).append(char(point >> 8 & 0xFF)).append(char(point & 0xFF));
    }
    return key;
}

int compare(const QString& a, const QString& b) {
    const QByteArray ka = sortKey(a), kb = sortKey(b);
    const int n = std::memcmp(ka.constData(), kb.constData(), size_t(qMin(ka.size(), kb.size())));
    if (n != 0)
        return n;
    return ka.size() < kb.size() ? -1 : ka.size() > kb.size() ? 1 : 0;
}

} // namespace gb2312
