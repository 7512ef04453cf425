/*
 * Reads a grid's horizontal header and its DataSetModel to tell which columns show, the field and
 * type behind each, and whether the user resized or reordered them; a grid on any other model
 * counts as changed throughout.
 */
#include "common/core/GridColumns.h"

#include "platform/DataSetModel.h"

#include <QHeaderView>
#include <QTableView>

namespace grid_columns {

namespace {
// Null for a null grid or a model that is no DataSetModel.
const DataSetModel* modelOf(const QTableView* grid) {
    return grid ? qobject_cast<const DataSetModel*>(grid->model()) : nullptr;
}
} // namespace

QList<int> shownColumns(const QTableView* grid) {
    QList<int> columns;
    if (!grid || !grid->model())
        return columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Visual position to logical column; hidden columns are left out.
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
    // A negative field means the column has no dataset field behind it.
    const int field = model ? model->fieldColumn(column) : -1;
    if (field < 0)
        return std::nullopt;
    return model->dataSet()->column(field).type;
}

QList<int> resizedColumns(const QTableView* grid) {
    const DataSetModel* model = modelOf(grid);
    QList<int> columns;
    for (int column : shownColumns(grid)) {
        const int set = model ? model->columnWidth(column) : -1;
        // A stored width of 0 or less falls back to the header default: stored 0, default 100,
        // current 120 counts as resized.
        const int built = set > 0 ? set : grid->horizontalHeader()->defaultSectionSize();
        if (!model || grid->columnWidth(column) != built)
            columns << column;
    }
    return columns;
}

bool columnsMoved(const QTableView* grid) {
    if (!modelOf(grid))
        return true;
    const QHeaderView* header = grid->horizontalHeader();
    // Any position showing another logical column means a move.
    for (int visual = 0; visual < header->count(); ++visual)
        if (header->logicalIndex(visual) != visual)
            return true;
    return false;
}

} // namespace grid_columns
