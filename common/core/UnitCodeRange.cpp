#include "common/core/UnitCodeRange.h"

#include <QByteArray>
#include <QList>

namespace {

// The prefix as NOCASE compares it: ASCII letters in lower case, everything else as it is.
QString folded(const QString& prefix) {
    QString text = prefix;
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

QVariant unitCodeLow(const QString& prefix) {
    return folded(prefix);
}

QVariant unitCodeHigh(const QString& prefix) {
    // UTF-8 orders as code points do, so the smallest text above every text with the prefix is the prefix with its
    // last code point raised; a last code point that cannot rise is dropped and the one before it raised.
    QList<uint> points = folded(prefix).toUcs4();
    while (!points.isEmpty()) {
        uint last = points.takeLast() + 1;
        if (last == 0xD800) // no text holds a surrogate
            last = 0xE000;
        if (last > 0x10FFFF)
            continue;
        // NOCASE would read an upper-case letter as its lower case, which sorts elsewhere; no folded text holds
        // 'A'..'Z', so the next folded character after '@' is '['.
        if (last >= 'A' && last <= 'Z')
            last = '[';
        points.append(last);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
    }
    return QByteArray("\xff"); // every text sorts before a BLOB
}

UnitCodeRange unitCodeRange(const QString& prefix, const QString& name, const QString& column) {
    const QString next = name + QStringLiteral("_next");
    return {QStringLiteral("(%1 >= :%2 AND %1 < :%3)").arg(column, name, next),
            {{name, unitCodeLow(prefix)}, {next, unitCodeHigh(prefix)}}};
}

UnitCodeRange unitCodeRanges(const QStringList& prefixes, const QString& name, const QString& column) {
    UnitCodeRange ranges;
    QStringList conditions;
    for (qsizetype i = 0; i < prefixes.size(); ++i) {
        const UnitCodeRange range = unitCodeRange(prefixes[i], name + QString::number(i), column);
        conditions << range.condition;
        ranges.values.insert(range.values);
    }
    while (conditions.size() > 1) {
        QStringList pairs;
        for (qsizetype i = 0; i < conditions.size(); i += 2)
            pairs << (i + 1 < conditions.size() ? '(' + conditions[i] + " OR " + conditions[i + 1] + ')'
                                                : conditions[i]);
        conditions = pairs;
    }
    ranges.condition = conditions.isEmpty() ? QStringLiteral("0") : conditions.first();
    return ranges;
}
