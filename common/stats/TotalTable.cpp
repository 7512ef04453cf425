/*
 * Collects a statistic's columns and rows in memory and copies them into a dataset, and reads a
 * saved statistic table back. Column names go through distinctName, so that names never clash
 * without regard to letter case. fillDataSet rebuilds the target dataset from scratch each time;
 * readTotalFile accepts only files whose columns are all text or integer.
 */
#include "common/stats/TotalTable.h"

#include "platform/Gb2312.h"

const char* const kEmptyCategoryCaption = "(空白)";

QString TotalTable::addTextColumn(const QString& name, int bytes) {
    return add(name, DataSet::Type::Text, bytes);
}

QString TotalTable::addIntegerColumn(const QString& name) {
    return add(name, DataSet::Type::Integer, 0);
}

QString TotalTable::distinctName(const QString& name, const QStringList& alsoTaken) const {
    // A blank or spaces-only name is captioned kEmptyCategoryCaption, and that caption is then
    // made distinct like any other name.
    const QString base = name.trimmed().isEmpty() ? QString::fromUtf8(kEmptyCategoryCaption) : name;
    // Existing columns and the caller's list both count, each compared without regard to case.
    const auto taken = [&](const QString& candidate) {
        for (const TotalColumn& c : columns_)
            if (c.name.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return alsoTaken.contains(candidate, Qt::CaseInsensitive);
    };
    QString unique = base;
    // Numbering starts at 2: "三好学生" taken gives "三好学生2", then "三好学生3" if that is taken as well.
    for (int k = 2; taken(unique); ++k)
        unique = base + QString::number(k);
    return unique;
}

QString TotalTable::add(const QString& name, DataSet::Type type, int size) {
    const QString unique = distinctName(name);
    columns_.append({unique, type, size});
    return unique;
}

void TotalTable::fillDataSet(DataSet& set) const {
    // The grid is kept from following each appended row, and the old columns and rows are dropped
    // before the new ones come in.
    set.disableControls();
    set.clear();
    const bool logging = set.logChanges();
    // Change logging is off while rows are appended, so they become the dataset's data and not
    // pending changes; the caller's setting is restored afterwards.
    set.setLogChanges(false);
    for (const TotalColumn& c : columns_)
        set.addColumn(c.name, c.type, c.size);
    for (const QVariantList& row : rows_) {
        QVariantMap values;
        // A row shorter than the columns leaves the rest null, and extra values past the last
        // column are ignored.
        for (int i = 0; i < columns_.size() && i < row.size(); ++i) {
            const QVariant& v = row[i];
            // Invalid and null values are not inserted, so the cell stays null in the dataset.
            if (!v.isValid() || v.isNull())
                continue;
            const TotalColumn& c = columns_[i];
            if (c.type == DataSet::Type::Text)
                values.insert(c.name, c.size > 0 ? gb2312::leftBytes(v.toString(), c.size) : v.toString());
            else
                values.insert(c.name, v);
        }
        set.appendRow(values);
    }
    set.setLogChanges(logging);
    // The cursor is placed on the first row before the grid is updated again.
    set.first();
    set.enableControls();
}

std::unique_ptr<DataSet> readTotalFile(const QString& path, QString* why) {
    auto set = std::make_unique<DataSet>();
    try {
        // A file that cannot be read, is damaged or is of a newer version shows up as a
        // DataSetError; its message is passed on through why.
        set->LoadFromFile(path);
    } catch (const DataSetError& e) {
        if (why)
            *why = e.message();
        return nullptr;
    }
    // A table needs at least one column; the loop stops at the first column that is neither text
    // nor integer.
    bool table = set->columnCount() > 0;
    for (int i = 0; table && i < set->columnCount(); ++i)
        table = set->column(i).type == DataSet::Type::Text || set->column(i).type == DataSet::Type::Integer;
    if (!table) {
        if (why)
            *why = QStringLiteral("%1: no statistic table").arg(path);
        return nullptr;
    }
    return set;
}
