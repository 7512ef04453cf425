#include "platform/ChineseOrder.h"

#include <QLocale>
#include <QStringView>
#include <sqlite3.h>

namespace chinese_order {

QCollator collator() {
    return QCollator(QLocale(QLocale::Chinese, QLocale::China));
}

namespace {
// SQLite hands both texts over in UTF-16 (native byte order), as QString holds them; lengths are in bytes.
int compareTexts(void* state, int length1, const void* text1, int length2, const void* text2) {
    const auto* order = static_cast<const QCollator*>(state);
    return order->compare(QStringView(static_cast<const QChar*>(text1), length1 / 2),
                          QStringView(static_cast<const QChar*>(text2), length2 / 2));
}

void freeCollator(void* state) {
    delete static_cast<QCollator*>(state);
}
} // namespace

void registerCollation(sqlite3* handle) {
    if (!handle)
        return;
    auto* order = new QCollator(collator());
    // SQLite frees the collator with the connection, or at once when the registration fails.
    sqlite3_create_collation_v2(handle, kCollation, SQLITE_UTF16, order, compareTexts, freeCollator);
}

} // namespace chinese_order
