// The result of one statistic, its columns and rows, built on a worker thread and then shown in a result tab.
#pragma once

#include "platform/DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The result of one statistic: its columns and rows, built away from the windows (on a worker thread) and then put
// into the result tab's dataset.
//
// A column is text with a width in GB2312 bytes (a Chinese character takes two) or an integer. Column names are the
// captions the grid and the saved file show; they are unique regardless of letter case, as a dataset wants them.
struct TotalColumn {
    QString name;
    DataSet::Type type = DataSet::Type::Text;
    int size = 0; // width of a text column in bytes
};

class TotalTable {
public:
    // Add a column and return the name it got. A name that is empty, or that an earlier column already has, is made
    // distinct ("(空白)" for an empty one, then a number: "三好学生2"), so that no data can make the table fail.
    QString addTextColumn(const QString& name, int bytes);
    QString addIntegerColumn(const QString& name);
    // The name a column would get, also avoiding the names given (of columns still to come).
    QString distinctName(const QString& name, const QStringList& alsoTaken = {}) const;

    const QList<TotalColumn>& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }

    // Appends a row: one value per column, in column order (texts for text columns, numbers for integer ones; a
    // missing or invalid value is null).
    void appendRow(const QVariantList& values) { rows_.append(values); }
    const QList<QVariantList>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }

    // Replaces the dataset's columns and rows by the table's; a text longer than its column is cut to the width,
    // at a character boundary. The rows are the dataset's data, not changes to be written anywhere.
    void fillDataSet(DataSet& set) const;

private:
    QString add(const QString& name, DataSet::Type type, int size);

    QList<TotalColumn> columns_;
    QList<QVariantList> rows_;
};

// The text of the caption that stands for an empty category.
extern const char* const kEmptyCategoryCaption;

// Reads a statistic-table file into a new dataset. Null, with *why telling the cause, when the file cannot be read,
// is damaged, of a newer version, or holds no statistic table (no columns, or a kind of column no statistic writes:
// only text and integer columns are).
std::unique_ptr<DataSet> readTotalFile(const QString& path, QString* why);
