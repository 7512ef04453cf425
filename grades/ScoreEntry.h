// The rules of score entry apart from any window: the range test of a cell and where the Enter key moves.
#pragma once

#include "markkeep/base/GradeTables.h"

#include <QString>
#include <QVariant>

// The rules of score entry that do not depend on a window: the range test of a scored cell and where the Enter key
// moves.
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

// Where the Enter key goes from (row, column) in a grid of rows x columns, with editable(column) telling which
// columns take entries. mode 0 moves right, then to the 考号 column (2) of the next row, from the last row to the
// first; mode 1 moves down, and from the last row to the first row's next column.
struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};
template <class Editable> GridCell EnterTarget(GridCell at, int rows, int columns, int mode, Editable editable) {
    auto nextColumn = [&](int column) {
        const int target = column + 1;
        return target >= columns || !editable(target) ? 2 : target;
    };
    if (mode == 0) {
        const int target = at.column + 1;
        if (target >= columns || !editable(target))
            return {at.row + 1 < rows ? at.row + 1 : 0, 2};
        return {at.row, target};
    }
    if (at.row + 1 < rows)
        return {at.row + 1, at.column};
    return {0, nextColumn(at.column)};
}

} // namespace grades
