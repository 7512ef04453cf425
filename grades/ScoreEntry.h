// The rules of score entry apart from any window: the range test of a cell.
#pragma once

#include "markkeep/base/GradeTables.h"

#include <QString>
#include <QVariant>

// The rules of score entry that do not depend on a window: the range test of a scored cell.
namespace grades {

// How a cell is left: sideways (to another column of the row), or by leaving its row (the row is written).
enum class CellLeave { Sideways, Row };

struct RangeVerdict {
    bool clear = false; // the cell is emptied
    QString message;    // shown when not empty
    bool stay = false;  // the cursor goes back to the cell
};

// The test of a cell of field holding value, left as given. Only scored subjects with a value are tested; a value
// equal to a bound passes; above the full marks is tested before below the lowest score, so one message at most.
RangeVerdict RangeTest(const markkeep::TSubjectInfo& subject, const QString& field, const QVariant& value,
                       CellLeave how);

} // namespace grades
