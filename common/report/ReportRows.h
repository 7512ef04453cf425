// The rows a report prints: a copy of the named fields of a dataset's rows, taken once.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QAbstractItemModel;

// Kinds of the fields of a dataset, as the report engine tells them apart.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftAutoInc,
    ftLargeint,
    ftBlob, // pictures and other binary values: printed and exported as empty cells
};

// Numeric kinds: small integer, integer, word, float, currency, BCD, large integer, and auto-increment when
// withAutoInc.
bool isNumericField(TFieldType type, bool withAutoInc);

// Header data (horizontal) through which a source model may name a column's field and state its kind. Without
// them, a grid's dataset (DataSetModel) or a QSqlQueryModel's record gives the names and kinds; any other
// model's header texts name the fields and the values tell their kind.
namespace report_roles {
constexpr int FieldName = Qt::UserRole + 0x501;
constexpr int FieldType = Qt::UserRole + 0x502;
} // namespace report_roles

// The rows a report prints: a copy of the named fields of every row of a dataset, taken once. Column i of the
// model is field i; the header shows the captions.
class TReportRows : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Field {
        QString name;
        TFieldType type = ftUnknown;
        int sourceColumn = -1; // -1: the dataset has no such field (the column stays empty)
    };

    explicit TReportRows(QObject* parent = nullptr);

    // Copies every row of the source (fetching what it has not fetched yet) for the named fields.
    void load(QAbstractItemModel* source, const QStringList& fieldNames, const QStringList& captions);
    void clear();

    const QVector<Field>& fields() const { return fields_; }
    // The first field of this name (letter case does not count), or -1.
    int fieldIndex(const QString& name) const;
    QVariant value(int row, int field) const { return rows_[row][field]; }
    // The value as a report prints it; mask "0.00" gives two decimals.
    QString displayText(int row, int field, const QString& mask = QString()) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<Field> fields_;
    QStringList captions_;
    QVector<QVector<QVariant>> rows_;
};

// True when the model's column holds pictures or other binary values: a dataset's blob column, a query's BLOB
// field, or a column whose stated kind is ftBlob. Reports and exports leave its cells empty.
bool isPictureColumn(QAbstractItemModel* model, int column);

// A number in the mask "0.00".
QString formatTwoDecimals(double value);

// Fetches every row the model has not handed out yet (a query model hands them out in portions); returns the
// model's row count.
int fetchAllRows(QAbstractItemModel* model);
