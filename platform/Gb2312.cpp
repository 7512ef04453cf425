#include "platform/Gb2312.h"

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

} // namespace gb2312
