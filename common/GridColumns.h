#pragma once

#include <QMetaType>
#include <QString>

class QTableView;

// What stands behind a grid's columns. A model names the field of a column and the type of its values through
// header roles; a model without them (a QSqlQueryModel) is read through its SQL record.
namespace grid_columns {

constexpr int FieldNameRole = Qt::UserRole + 101; // QString
constexpr int FieldTypeRole = Qt::UserRole + 102; // int: the QMetaType id of the column's values

// The field name of a column (logical index), or empty when the model names none.
QString fieldName(const QTableView* grid, int column);
// The type of a column's values; an unknown type when the model names none.
QMetaType fieldType(const QTableView* grid, int column);

} // namespace grid_columns
