/*
 * Implements the range test of a scored cell and the reading of a typed score. EnterScore turns
 * the text into a stored value with markkeep::StoredScore and passes that value to RangeTest,
 * which builds its message through RangeMessage.
 */
#include "grades/ScoreEntry.h"

namespace grades {

RangeVerdict RangeTest(const markkeep::TSubjectInfo& subject, const QString& field, const QVariant& value,
                       CellLeave how) {
    // A subject with ID -2 or SubjectKind 1, a null value or an empty text gives the default
    // verdict: nothing is cleared, shown or kept.
    if (subject.ID == -2 || subject.SubjectKind == 1 || value.isNull() || value.toString().isEmpty())
        return {};
    bool ok = false;
    const double x = value.toDouble(&ok);
    if (!ok)
        return {};
    // With MaxValue 100 and MinValue 0, a score of 100 gives No, 101 gives AboveFullMarks and -1
    // gives BelowLowest.
    const OutOfRange why = x > subject.MaxValue   ? OutOfRange::AboveFullMarks
                           : x < subject.MinValue ? OutOfRange::BelowLowest
                                                  : OutOfRange::No;
    if (why == OutOfRange::No)
        return {};
    // An out-of-range cell is always emptied, but the cursor returns to it only when it was left
    // sideways.
    return {true, RangeMessage(why, field, how), how == CellLeave::Sideways, why};
}

QString RangeMessage(OutOfRange why, const QString& field, CellLeave how) {
    const bool sideways = how == CellLeave::Sideways;
    switch (why) {
    case OutOfRange::AboveFullMarks:
        // The sideways text names no field, while leaving the row puts the field name in brackets.
        return sideways ? QStringLiteral("录入的成绩分数大于科目满分！")
                        : "[" + field + QStringLiteral("]的值大于科目满分！");
    case OutOfRange::BelowLowest:
        return sideways ? QStringLiteral("录入的成绩分数小于科目最低分！")
                        : "[" + field + QStringLiteral("]的值小于科目最低分！");
    case OutOfRange::No:
        break;
    }
    return {};
}

std::optional<EnteredScore> EnterScore(const markkeep::TSubjectInfo& subject, const QString& field, const QString& text,
                                       CellLeave how) {
    EnteredScore entered;
    // A text StoredScore cannot read gives no score, so the caller keeps the text as typed.
    if (subject.ID == -2 || subject.SubjectKind == 1 ||
        !markkeep::StoredScore(text, subject.DecimalDigits, &entered.value))
        return std::nullopt;
    entered.verdict = RangeTest(subject, field, entered.value, how);
    return entered;
}

} // namespace grades
