#include "grades/ScoreEntry.h"

namespace grades {

RangeVerdict RangeTest(const markkeep::TSubjectInfo& subject, const QString& field, const QVariant& value,
                       CellLeave how) {
    if (subject.ID == -2 || subject.SubjectKind == 1 || value.isNull() || value.toString().isEmpty())
        return {};
    bool ok = false;
    const double x = value.toDouble(&ok);
    if (!ok)
        return {};
    const bool sideways = how == CellLeave::Sideways;
    if (x > subject.MaxValue)
        return {true,
                sideways ? QStringLiteral("录入的成绩分数大于科目满分！")
                         : "[" + field + QStringLiteral("]的值大于科目满分！"),
                sideways};
    if (x < subject.MinValue)
        return {true,
                sideways ? QStringLiteral("录入的成绩分数小于科目最低分！")
                         : "[" + field + QStringLiteral("]的值小于科目最低分！"),
                sideways};
    return {};
}

std::optional<EnteredScore> EnterScore(const markkeep::TSubjectInfo& subject, const QString& field, const QString& text,
                                       CellLeave how) {
    EnteredScore entered;
    if (subject.ID == -2 || subject.SubjectKind == 1 ||
        !markkeep::StoredScore(text, subject.DecimalDigits, &entered.value))
        return std::nullopt;
    entered.verdict = RangeTest(subject, field, entered.value, how);
    return entered;
}

} // namespace grades
