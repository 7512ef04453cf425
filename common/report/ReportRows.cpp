/*
 * TReportRows copies chosen fields of any item model into an in-memory table that the report
 * reads. load fetches every source row, matches each field name to a source column, copies the
 * EditRole values, and then settles each field's kind. The kind comes from a stated FieldType
 * header, a DataSetModel column or a QSqlQueryModel field, and otherwise from the copied values
 * themselves. displayText renders a cell for printing. data and headerData expose the rows,
 * captions, names and kinds through the standard roles and the report roles.
 */
#include "common/report/ReportRows.h"

#include "platform/DataSetModel.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

// withAutoInc decides whether ftAutoInc counts as numeric; booleans, dates, text and blobs never
// do.
bool isNumericField(TFieldType type, bool withAutoInc) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
        return true;
    case ftAutoInc:
        return withAutoInc;
    default:
        return false;
    }
}

QString formatTwoDecimals(double value) {
    QString text = QString::number(value, 'f', 2);
    // Rounding a small negative such as -0.001 gives "-0.00", which prints as "0.00" instead.
    return text == "-0.00" ? QStringLiteral("0.00") : text;
}

// Lazy models such as query models hand over rows in batches; fetching until canFetchMore is false
// makes rowCount the full count.
int fetchAllRows(QAbstractItemModel* model) {
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model->rowCount();
}

namespace {

// Unsigned 32-bit and all 64-bit integers map to ftLargeint; any unlisted type gives ftUnknown.
TFieldType typeOfMetaType(int id) {
    switch (id) {
    case QMetaType::Short:
    case QMetaType::SChar:
        return ftSmallint;
    case QMetaType::Int:
        return ftInteger;
    case QMetaType::UShort:
    case QMetaType::UChar:
        return ftWord;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QString:
        return ftString;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

// Datasets and query models are asked directly. Other models are searched by header, first by the
// FieldName role across all columns and then by display captions, ignoring letter case. The result
// is -1 when nothing matches.
int sourceColumnOf(QAbstractItemModel* source, const QString& name) {
    if (auto* grid = qobject_cast<DataSetModel*>(source))
        return grid->modelColumn(name);
    if (auto* sql = qobject_cast<QSqlQueryModel*>(source))
        return sql->record().indexOf(name);
    for (int role : {report_roles::FieldName, int(Qt::DisplayRole)})
        for (int c = 0; c < source->columnCount(); ++c) {
            const QVariant header = source->headerData(c, Qt::Horizontal, role);
            if (header.isValid() && header.toString().compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
    return -1;
}

TFieldType typeOfDataSetColumn(const DataSet::Column& column) {
    switch (column.type) {
    case DataSet::Type::Integer:
        return column.autoIncrement ? ftAutoInc : ftInteger;
    case DataSet::Type::Float:
        return ftFloat;
    case DataSet::Type::Date:
        return ftDate;
    case DataSet::Type::Bool:
        return ftBoolean;
    case DataSet::Type::Blob:
        return ftBlob;
    default:
        return ftString;
    }
}

// The kind a source states; else the kind of a dataset's column or the declared kind of a query's field; else
// the kind of its values.
TFieldType fieldTypeOf(QAbstractItemModel* source, int column, const QVector<QVector<QVariant>>& rows, int field) {
    const QVariant stated = source->headerData(column, Qt::Horizontal, report_roles::FieldType);
    if (stated.isValid())
        return TFieldType(stated.toInt());
    if (auto* grid = qobject_cast<DataSetModel*>(source))
        return typeOfDataSetColumn(grid->dataSet()->column(grid->fieldColumn(column)));
    if (auto* sql = qobject_cast<QSqlQueryModel*>(source)) {
        const QSqlField f = sql->record().field(column);
        const TFieldType declared = typeOfMetaType(f.metaType().id());
        // A numeric auto-value field becomes ftAutoInc; a declared string or unknown kind falls
        // through to the value scan.
        if (f.isAutoValue() && isNumericField(declared, false))
            return ftAutoInc;
        if (declared != ftString && declared != ftUnknown)
            return declared;
    }
    // The first non-null value sets the kind. A float among integers widens it, so Int then Double
    // gives ftFloat; other numeric mixes keep the first kind. Any non-numeric mismatch gives
    // ftString, and a column of only nulls also ends as ftString.
    TFieldType seen = ftUnknown;
    for (const QVector<QVariant>& row : rows) {
        const QVariant& v = row[field];
        if (v.isNull())
            continue;
        const TFieldType t = typeOfMetaType(v.metaType().id());
        if (seen == ftUnknown || (seen != ftFloat && t == ftFloat && isNumericField(seen, false)))
            seen = t;
        else if (t != seen && !(isNumericField(t, false) && isNumericField(seen, false)))
            return ftString;
    }
    return seen == ftUnknown ? ftString : seen;
}

} // namespace

bool isPictureColumn(QAbstractItemModel* model, int column) {
    // With no rows, only a stated, dataset or query kind can give ftBlob; a plain model without a
    // stated kind yields ftString.
    return fieldTypeOf(model, column, {}, 0) == ftBlob;
}

TReportRows::TReportRows(QObject* parent) : QAbstractTableModel(parent) {}

// Fields missing from the source keep sourceColumn -1, invalid cells and kind ftUnknown. Kinds are
// computed only after every row is copied, because the value scan reads rows_.
void TReportRows::load(QAbstractItemModel* source, const QStringList& fieldNames, const QStringList& captions) {
    beginResetModel();
    fields_.clear();
    rows_.clear();
    captions_ = captions;
    const int count = fetchAllRows(source);
    for (const QString& name : fieldNames)
        fields_.push_back({name, ftUnknown, sourceColumnOf(source, name)});
    rows_.reserve(count);
    for (int r = 0; r < count; ++r) {
        QVector<QVariant> row(fields_.size());
        for (int f = 0; f < fields_.size(); ++f)
            if (fields_[f].sourceColumn >= 0)
                row[f] = source->index(r, fields_[f].sourceColumn).data(Qt::EditRole);
        rows_.push_back(std::move(row));
    }
    for (int f = 0; f < fields_.size(); ++f)
        fields_[f].type =
            fields_[f].sourceColumn < 0 ? ftUnknown : fieldTypeOf(source, fields_[f].sourceColumn, rows_, f);
    endResetModel();
}

// Only the rows go; fields and captions stay, so the headers still show.
void TReportRows::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int TReportRows::fieldIndex(const QString& name) const {
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f].name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

// row and field are not range-checked. Any non-empty mask on a numeric or auto-increment field
// gives two decimals, whatever the mask says. Otherwise doubles keep 15 significant digits.
QString TReportRows::displayText(int row, int field, const QString& mask) const {
    const QVariant& v = rows_[row][field];
    // A picture prints as an empty cell, never as its bytes.
    if (v.isNull() || fields_[field].type == ftBlob || v.metaType().id() == QMetaType::QByteArray)
        return {};
    if (!mask.isEmpty() && isNumericField(fields_[field].type, true))
        return formatTwoDecimals(v.toDouble());
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    default:
        return v.toString();
    }
}

// A valid parent gets 0, so the table stays flat.
int TReportRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TReportRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant TReportRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // DisplayRole gives the printed text, EditRole the copied value, and numeric fields align
    // right.
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::EditRole)
        return rows_[index.row()][index.column()];
    if (role == Qt::TextAlignmentRole && isNumericField(fields_[index.column()].type, true))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TReportRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section < captions_.size() ? captions_[section] : fields_[section].name;
    if (role == report_roles::FieldName)
        return fields_[section].name;
    if (role == report_roles::FieldType)
        return int(fields_[section].type);
    return {};
}
