// The subtree of a unit as a range of unit codes: the form of selection that the UnitCode index serves.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A condition on a unit-code column that holds for the codes starting with a prefix, and the values bound to its
// parameters. The codes under a unit are those from the prefix up to, not including, the prefix with its last
// character raised by one, so SQLite reads them off the UnitCode index instead of testing every unit. The column
// compares without regard to ASCII case (COLLATE NOCASE, as LIKE does), so the bounds are made from the prefix in
// lower case. An empty prefix selects every unit with a code.
struct UnitCodeRange {
    QString condition;  // "(UnitCode >= :Unit AND UnitCode < :Unit_next)"
    QVariantMap values; // {"Unit": low bound, "Unit_next": high bound}
};

// column: the unit-code column as the statement names it ("UnitCode", "C.UnitCode"); name: the parameter's name
// without ':' (a second parameter name + "_next" is used too).
UnitCodeRange unitCodeRange(const QString& prefix, const QString& name = QStringLiteral("Unit"),
                            const QString& column = QStringLiteral("UnitCode"));

// The two bounds alone, for statements that bind by position: the lower bound and the upper one (a BLOB, which
// sorts after every text, when the prefix is empty or has no text after it).
QVariant unitCodeLow(const QString& prefix);
QVariant unitCodeHigh(const QString& prefix);

// The codes under any of several units: one range per prefix, the parameters named name0, name1, ... (each with its
// "_next"), the ranges joined by OR in a balanced tree so that a thousand units stay far below SQLite's limit on the
// depth of an expression. No prefix gives a condition that holds for no code.
UnitCodeRange unitCodeRanges(const QStringList& prefixes, const QString& name = QStringLiteral("Unit"),
                             const QString& column = QStringLiteral("UnitCode"));
