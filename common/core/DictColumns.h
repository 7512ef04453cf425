// The grid settings of a table's columns as the data dictionary (XDataDict) keeps them, and code-class values.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class DataSetModel;
class QTableView;

// The grid settings of one column of a table, as the data dictionary (XDataDict) keeps them.
struct DictColumn {
    QString fieldName;        // FieldName
    QString caption;          // FieldName_c
    int fieldIndex = 0;       // FieldIndex: display order
    bool visible = true;      // FieldVisibled non-zero
    int width = -1;           // FieldColWidth; -1 keeps the grid's default
    int dataCode = 0;         // FieldDataCode: ID of the header row of the pick-list class in XCodeData, when > 0
    QString dataType;         // FieldDataType: 文本, 日期, 数值, 图像
    QStringList pickList;     // the values of that class
    bool systemField = false; // SystemField non-zero: a key or bookkeeping column the user does not configure
    bool canIndex = false;    // CanIndex non-zero: offered as a sort order
};

// The dictionary rows of a table in FieldIndex order, each coded column with its pick list.
QList<DictColumn> readDictColumns(const QSqlDatabase& data, const QString& tableName);

// The values of the code class of this name, in the order they were made.
QStringList codeValuesOfType(const QSqlDatabase& data, const QString& typeName);
// The values of the code class whose header row (CodeValue "#Keep Kind#") has the given ID; empty when none has.
QStringList codeValuesOfClass(const QSqlDatabase& data, int headerId);

// Shapes a grid after the dictionary: columns in dictionary order with their captions, hidden columns and the
// dataset's columns without a dictionary row hidden, widths set, pick lists offered by a combo box, and text
// columns of the kind 日期 read as dates. The view may be null (model only).
void applyDictColumns(DataSetModel* model, QTableView* view, const QList<DictColumn>& columns);
