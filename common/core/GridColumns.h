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

// Remembers the layout the grid's columns were just built with from their stored settings (the shown fields in
// order, and their widths), so that a later save writes back only what the user changed since, never the rest of
// a layout another program may have stored meanwhile.
void rememberBuiltLayout(QTableView* grid);
// The shown columns (logical indexes) whose width differs from the one they were built with; every shown column
// of a grid whose layout was never remembered.
QList<int> resizedColumns(const QTableView* grid);
// True when the shown columns stand in another order than they were built in, or the layout was never remembered.
bool columnsMoved(const QTableView* grid);

} // namespace grid_columns
