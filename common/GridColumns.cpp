/*
 * Finds what lies behind a grid column. The model's header roles are read first; a
 * QSqlQueryModel's record is the fallback. A null grid, a null model or a model that gives neither
 * returns an empty name or an unknown type.
 */
#include "common/GridColumns.h"

#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

namespace grid_columns {

QString fieldName(const QTableView* grid, int column) {
    if (!grid || !grid->model())
        return QString();
    const QVariant name = grid->model()->headerData(column, Qt::Horizontal, FieldNameRole);
    // Any valid header value wins, an empty string included, and then the SQL record is not
    // consulted.
    if (name.isValid())
        return name.toString();
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(grid->model()))
        return sql->record().fieldName(column);
    return QString();
}

QMetaType fieldType(const QTableView* grid, int column) {
    if (!grid || !grid->model())
        return QMetaType();
    const QVariant type = grid->model()->headerData(column, Qt::Horizontal, FieldTypeRole);
    // The header value is read as an int QMetaType id.
    if (type.isValid())
        return QMetaType(type.toInt());
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(grid->model()))
        return sql->record().field(column).metaType();
    return QMetaType();
}

} // namespace grid_columns
