// What stands behind the columns of a grid on a dataset: shown columns, field names and kinds.
#pragma once

#include "platform/DataSet.h"

#include <QList>
#include <QString>
#include <optional>

class QTableView;

// What stands behind the columns of a grid on a dataset (DataSetModel).
namespace grid_columns {

// The columns the grid shows (logical indexes), in the order the user sees them.
QList<int> shownColumns(const QTableView* grid);
// The field name of a column (logical index), or empty when the grid shows no dataset.
QString fieldName(const QTableView* grid, int column);
// The kind of a column's values, or nothing when the grid shows no dataset.
std::optional<DataSet::Type> fieldType(const QTableView* grid, int column);

// The shown columns (logical indexes) whose width the user changed: it differs from the width the grid's model gave
// them when their columns were built from the stored settings. Every shown column of a grid on another model.
// A save that writes back only these never puts back a layout another program stored meanwhile.
QList<int> resizedColumns(const QTableView* grid);
// True when the user moved columns away from the order the model built them in, or the grid is on another model.
bool columnsMoved(const QTableView* grid);

} // namespace grid_columns
