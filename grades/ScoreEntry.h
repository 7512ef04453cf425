// The rules of score entry apart from any window: the range test of a cell and the score a typed text gives.
#pragma once

#include "markkeep/base/GradeTables.h"

#include <QString>
#include <QVariant>
#include <optional>

// The rules of score entry that do not depend on a window: the range test of a scored cell, and the score a text
// typed into it gives.
namespace grades {

// How a cell is left: sideways (to another column of the row), or by leaving its row (the row is written).
enum class CellLeave { Sideways, Row };

// Where a score stands against its subject's range.
enum class OutOfRange { No, AboveFullMarks, BelowLowest };

struct RangeVerdict {
    bool clear = false; // the cell is emptied
    QString message;    // shown when not empty
    bool stay = false;  // the cursor goes back to the cell
    OutOfRange why = OutOfRange::No;
};

// The test of a cell of field holding value, left as given. Only scored subjects with a value are tested; a value
// equal to a bound passes; above the full marks is tested before below the lowest score, so one message at most.
RangeVerdict RangeTest(const markkeep::TSubjectInfo& subject, const QString& field, const QVariant& value,
                       CellLeave how);

// The message of a score of field out of its range as why says, its cell left as given (empty for none).
QString RangeMessage(OutOfRange why, const QString& field, CellLeave how);

// A score typed into a cell, as the cell takes it: rounded to its subject's decimals as the subject's column keeps
// it, and the range test of that value.
struct EnteredScore {
    QVariant value; // the score rounded, or no score for an empty text
    RangeVerdict verdict;
};

// The score a scored subject's cell takes from text, left as given; none for a subject that is no scored one or a
// text that is no number (the cell takes such a text as it is).
std::optional<EnteredScore> EnterScore(const markkeep::TSubjectInfo& subject, const QString& field, const QString& text,
                                       CellLeave how);

} // namespace grades
