#include "platform/ChineseOrder.h"

#include <QLocale>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace chinese_order {

QCollator collator() {
    return QCollator(QLocale(QLocale::Chinese, QLocale::China));
}

bool sortsAsBytes(const char* text, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

namespace {

bool utf16SortsAsBytes(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

// SQLite hands both texts over in UTF-16 (native byte order), as QString holds them; lengths are in bytes.
int compareTexts(void* state, int length1, const void* text1, int length2, const void* text2) {
    const QStringView a(static_cast<const QChar*>(text1), length1 / 2);
    const QStringView b(static_cast<const QChar*>(text2), length2 / 2);
    if (utf16SortsAsBytes(a) && utf16SortsAsBytes(b))
        return a.compare(b);
    return static_cast<const QCollator*>(state)->compare(a, b);
}

// The same order for texts handed over in UTF-8 (a database's own encoding, so SQLite need not convert each text
// for each comparison).
int compareUtf8Texts(void* state, int length1, const void* text1, int length2, const void* text2) {
    const auto* a = static_cast<const char*>(text1);
    const auto* b = static_cast<const char*>(text2);
    if (sortsAsBytes(a, size_t(length1)) && sortsAsBytes(b, size_t(length2))) {
        const int c = std::memcmp(a, b, size_t(std::min(length1, length2)));
        return c != 0 ? c : (length1 < length2 ? -1 : (length1 > length2 ? 1 : 0));
    }
    return static_cast<const QCollator*>(state)->compare(QString::fromUtf8(a, length1), QString::fromUtf8(b, length2));
}

void freeCollator(void* state) {
    delete static_cast<QCollator*>(state);
}

} // namespace

void registerCollation(sqlite3* handle) {
    if (!handle)
        return;
    // One version per encoding: SQLite calls the one that matches the texts it compares. Each has a collator of its
    // own, which SQLite frees with the connection, or at once when the registration fails.
    sqlite3_create_collation_v2(handle, kCollation, SQLITE_UTF16, new QCollator(collator()), compareTexts,
                                freeCollator);
    sqlite3_create_collation_v2(handle, kCollation, SQLITE_UTF8, new QCollator(collator()), compareUtf8Texts,
                                freeCollator);
}

} // namespace chinese_order
