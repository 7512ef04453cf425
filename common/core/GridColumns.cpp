#include "common/core/GridColumns.h"

#include "platform/DataSetModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVariantMap>

namespace grid_columns {

namespace {
const DataSetModel* modelOf(const QTableView* grid) {
    return grid ? qobject_cast<const DataSetModel*>(grid->model()) : nullptr;
}

// The grid's built layout, kept on the grid itself: the shown fields in order and their widths.
const char* const kBuiltFields = "gridColumnsBuiltFields";
const char* const kBuiltWidths = "gridColumnsBuiltWidths";

QStringList shownFields(const QTableView* grid) {
    QStringList fields;
    for (int column : shownColumns(grid))
        fields << fieldName(grid, column);
    return fields;
}
} // namespace

QList<int> shownColumns(const QTableView* grid) {
    QList<int> columns;
    if (!grid || !grid->model())
        return columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && !grid->isColumnHidden(column))
            columns << column;
    }
    return columns;
}

QString fieldName(const QTableView* grid, int column) {
    const DataSetModel* model = modelOf(grid);
    return model ? model->fieldName(column) : QString();
}

std::optional<DataSet::Type> fieldType(const QTableView* grid, int column) {
    const DataSetModel* model = modelOf(grid);
    const int field = model ? model->fieldColumn(column) : -1;
    if (field < 0)
        return std::nullopt;
    return model->dataSet()->column(field).type;
}

void rememberBuiltLayout(QTableView* grid) {
    if (!grid)
        return;
    QVariantMap widths;
    for (int column : shownColumns(grid))
        widths.insert(fieldName(grid, column).toLower(), grid->columnWidth(column));
    grid->setProperty(kBuiltFields, shownFields(grid));
    grid->setProperty(kBuiltWidths, widths);
}

QList<int> resizedColumns(const QTableView* grid) {
    QList<int> columns;
    if (!grid)
        return columns;
    const QVariant built = grid->property(kBuiltWidths);
    const QVariantMap widths = built.toMap();
    for (int column : shownColumns(grid)) {
        const QVariant width = widths.value(fieldName(grid, column).toLower());
        if (!built.isValid() || !width.isValid() || width.toInt() != grid->columnWidth(column))
            columns << column;
    }
    return columns;
}

bool columnsMoved(const QTableView* grid) {
    const QVariant built = grid ? grid->property(kBuiltFields) : QVariant();
    return !built.isValid() || built.toStringList() != shownFields(grid);
}

} // namespace grid_columns
