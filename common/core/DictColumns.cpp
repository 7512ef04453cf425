/*
 * Reads a table's column settings from the XDataDict dictionary and its code-class values from
 * XCodeData, then shapes a dataset model and optional view with them. readDictColumns makes one
 * DictColumn per dictionary row and fills each coded column's pick list through codeValuesOfClass,
 * which finds the class name from its header row and passes it to codeValuesOfType.
 * applyDictColumns then takes that list: it hides the dataset columns the dictionary does not
 * name, then sets each named column's caption, visibility, width, pick list and date type, and
 * lastly the column order.
 */
#include "common/core/DictColumns.h"

#include "platform/DataSetModel.h"
#include "platform/Database.h"

#include <QHash>
#include <QSqlQuery>
#include <QTableView>

QStringList codeValuesOfType(const QSqlDatabase& data, const QString& typeName) {
    // The class's own header row, whose CodeValue is '#Keep Kind#', is left out, and the values
    // come in ID order.
    QSqlQuery q = db::run(data,
                          "Select CodeValue From XCodeData where CodeTypeName =:ACodeTypeName and "
                          "CodeValue <> '#Keep Kind#' order by ID",
                          {{"ACodeTypeName", typeName}});
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QStringList codeValuesOfClass(const QSqlDatabase& data, int headerId) {
    const QVariant className = db::scalar(
        data, "Select CodeTypeName from XCodeData where ID=:AID and CodeValue='#Keep Kind#'", {{"AID", headerId}});
    // An invalid result means no header row has this ID, and the column then gets an empty pick
    // list.
    if (!className.isValid())
        return {};
    return codeValuesOfType(data, className.toString());
}

QList<DictColumn> readDictColumns(const QSqlDatabase& data, const QString& tableName) {
    QList<DictColumn> columns;
    QHash<int, QStringList> classes; // several columns may share one code class
    QSqlQuery q =
        db::run(data,
                "Select FieldName, FieldName_c, FieldIndex, FieldVisibled, FieldColWidth, FieldDataCode, "
                "FieldDataType, SystemField, CanIndex from XDataDict Where TableName=:ATableName Order by FieldIndex",
                {{"ATableName", tableName}});
    while (q.next()) {
        DictColumn c;
        c.fieldName = q.value(0).toString();
        c.caption = q.value(1).toString();
        c.fieldIndex = q.value(2).toInt();
        c.visible = q.value(3).toInt() != 0;
        // A null width becomes -1, the grid's default; a stored 0 is kept here and turned into -1
        // by applyDictColumns.
        c.width = q.value(4).isNull() ? -1 : q.value(4).toInt();
        c.dataCode = q.value(5).toInt();
        c.dataType = q.value(6).toString();
        c.systemField = q.value(7).toInt() != 0;
        c.canIndex = q.value(8).toInt() != 0;
        columns << c;
    }
    // Each class is queried once: two columns with FieldDataCode 7 share one query's values. A
    // code of 0 or less gives no pick list.
    for (DictColumn& c : columns) {
        if (c.dataCode <= 0)
            continue;
        if (!classes.contains(c.dataCode))
            classes.insert(c.dataCode, codeValuesOfClass(data, c.dataCode));
        c.pickList = classes.value(c.dataCode);
    }
    return columns;
}

void applyDictColumns(DataSetModel* model, QTableView* view, const QList<DictColumn>& columns) {
    DataSet* set = model->dataSet();
    QStringList order;
    for (const DictColumn& c : columns)
        order << c.fieldName;
    // Field names are compared without letter case; columns hidden here stay hidden, since the
    // loop below touches only dictionary fields.
    for (const QString& field : set->columnNames())
        if (!order.contains(field, Qt::CaseInsensitive))
            model->setColumnVisible(field, false);
    for (const DictColumn& c : columns) {
        model->setCaption(c.fieldName, c.caption);
        model->setColumnVisible(c.fieldName, c.visible);
        model->setColumnWidth(c.fieldName, c.width > 0 ? c.width : -1);
        model->setPickList(c.fieldName, c.pickList);
        const int column = set->columnIndex(c.fieldName);
        // Only a Text column is retyped; a field the dataset lacks gives -1 and is skipped here,
        // though the model calls above still get its name.
        if (column >= 0 && c.dataType == QStringLiteral("日期") && set->column(column).type == DataSet::Type::Text)
            set->setColumnType(column, DataSet::Type::Date);
    }
    // The order holds every dictionary field, hidden ones included.
    model->setColumnOrder(order);
    if (view)
        model->applyToView(view);
}
