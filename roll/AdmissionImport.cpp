/*
 * Reads the importable fields of XToSchool from the data dictionary, keeps a table of
 * source-column-to-field mappings, converts source rows into an in-memory trial table and writes
 * that table into XToSchool. Both runTrial and importTrial find each mapping's trial column by
 * name through TrialTable::fieldIndex. Each source value passes through storedValue, which uses
 * toDate for date fields, so the trial holds nulls, QDates, doubles or texts. A trial adds all its
 * rows or none.
 */
#include "roll/AdmissionImport.h"

#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/NumberTyping.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace admission_import {

// Fields come in data-dictionary ID order; ID and ClassID are left out whatever their letter case,
// so no mapping can target them. A null FieldColWidth becomes -1.
QList<Field> importFields(const QSqlDatabase& data) {
    QList<Field> fields;
    QSqlQuery q = db::run(data, "Select FieldName, FieldName_c, FieldDataType, FieldColWidth From XDataDict "
                                "Where TableName='XToSchool' Order By ID");
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.compare("ID", Qt::CaseInsensitive) == 0 || name.compare("ClassID", Qt::CaseInsensitive) == 0)
            continue;
        fields.append(
            {name, q.value(1).toString(), q.value(2).toString(), q.value(3).isNull() ? -1 : q.value(3).toInt()});
    }
    return fields;
}

QString worksheetColumnCaption(int column) {
    return QStringLiteral("第") + QString::number(column + 1) + "列";
}

// Checks existing rows in order and returns the first conflict's message; within a row the field,
// matched by caption rather than name, is checked before the source column, and column 2 is shown
// as 3.
QString MappingTable::add(const Mapping& mapping) {
    for (const Mapping& row : rows_) {
        if (row.field.caption == mapping.field.caption)
            return source_ == Source::Worksheet
                       ? QStringLiteral("你已经选择了字段【") + row.field.caption + "】的对应Excel列!"
                       : QStringLiteral("本系统字段【") + row.field.caption + "】已选择了对应外部字段!";
        if (row.column == mapping.column)
            return source_ == Source::Worksheet
                       ? QStringLiteral("你已经选择了Excel的第【") + QString::number(row.column + 1) + "】列!"
                       : QStringLiteral("你已经选择了外部数据字段【") + row.sourceName + "】!";
    }
    rows_.append(mapping);
    return {};
}

// Removes from the highest index down so earlier removals don't shift later ones: rows {1, 3, 1}
// become {3, 1}, removing row 3 then row 1. Indices outside the table are ignored.
void MappingTable::remove(const QList<int>& rows) {
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted)
        if (row >= 0 && row < rows_.size())
            rows_.removeAt(row);
}

int TrialTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QDate toDate(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int: {
        // An Excel day number: day 1 is 1900-01-01, counted as if 1900 had a 29 February.
        const double days = value.toDouble();
        if (days < 61 || days > 2958465)
            return {};
        // qint64 drops the fraction of a day: 100.75 gives 1899-12-30 plus 100 days, 9 April 1900.
        return QDate(1899, 12, 30).addDays(qint64(days));
    }
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // A date-time text keeps only its date. A date is read as every typed one is, or written out as yyyyMMdd as some
    // files keep it.
    const QString datePart = text.section(u' ', 0, 0).section(u'T', 0, 0);
    const QDate date = typedDate(datePart);
    return date.isValid() ? date : QDate::fromString(asciiNumberForms(datePart), QStringLiteral("yyyyMMdd"));
}

bool storedValue(const QVariant& value, const QString& type, QVariant* stored) {
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        *stored = QVariant();
        return true;
    }
    // A date that can't be read stores null rather than failing the row.
    if (type == QStringLiteral("日期")) {
        const QDate date = toDate(value);
        *stored = date.isValid() ? QVariant(date) : QVariant();
        return true;
    }
    if (type == QStringLiteral("数值")) {
        bool ok = true;
        // Text fails when typedNumber yields nothing; any other value fails when QVariant can't
        // convert it, leaving ok false.
        const std::optional<double> number =
            value.typeId() == QMetaType::QString ? typedNumber(value.toString()) : value.toDouble(&ok);
        if (!number || !ok)
            return false;
        *stored = *number;
        return true;
    }
    if (value.typeId() == QMetaType::Double) {
        // Whole numbers read from worksheets (telephone numbers, postal codes) keep no ".0".
        const double number = value.toDouble();
        *stored = number == double(qint64(number)) ? QString::number(qint64(number)) : QString::number(number, 'g', 15);
        return true;
    }
    if (value.typeId() == QMetaType::QDate) {
        *stored = value.toDate().toString(Qt::ISODate);
        return true;
    }
    *stored = value.toString();
    return true;
}

TrialOutcome runTrial(const legacy_tables::Table& source, int first, int last, const QList<Mapping>& mappings,
                      TrialTable* trial, const std::function<void(int)>& progress) {
    TrialOutcome outcome;
    // targets[m] is the trial column for mappings[m], or -1 when the trial has no field of that
    // name.
    QVector<int> targets;
    for (const Mapping& mapping : mappings)
        targets.append(trial->fieldIndex(mapping.field.name));
    // Rows are gathered apart and appended only after every row converted, so a failing row leaves
    // the trial as it was.
    QVector<QVector<QVariant>> added;
    added.reserve(qMax(0, last - first + 1));
    for (int row = first; row <= last; ++row) {
        if (progress)
            progress(row - first);
        QVector<QVariant> values(trial->fields.size());
        // There is no row 0 and no column 0; rows beyond the data read as empty, as in the worksheet.
        bool ok = row >= 1;
        for (int m = 0; ok && m < mappings.size(); ++m) {
            // A mapping whose field the trial lacks, or a negative column, fails the row.
            if (targets[m] < 0 || mappings[m].column < 0)
                ok = false;
            else
                ok =
                    storedValue(source.value(row - 1, mappings[m].column), mappings[m].field.type, &values[targets[m]]);
        }
        if (!ok) {
            outcome.failedRow = row;
            return outcome;
        }
        added.append(std::move(values));
    }
    trial->rows += added;
    outcome.added = int(added.size());
    return outcome;
}

int importTrial(const QSqlDatabase& data, const QList<Mapping>& mappings, TrialTable* trial,
                const std::function<void(int)>& progress) {
    QStringList names, marks;
    QVector<int> sources;
    for (const Mapping& mapping : mappings) {
        const int index = trial->fieldIndex(mapping.field.name);
        // Unknown fields are skipped and a field mapped twice is inserted once, keeping sources
        // and placeholders the same length.
        if (index < 0 || sources.contains(index))
            continue;
        sources.append(index);
        names << db::quoteName(trial->fields[index].name);
        marks << "?";
    }
    if (trial->rows.isEmpty())
        return 0;
    db::Transaction transaction(data);
    QSqlQuery insert(data);
    const QString sql = names.isEmpty()
                            ? QStringLiteral("Insert Into XToSchool Default Values")
                            : "Insert Into XToSchool (" + names.join(", ") + ") Values (" + marks.join(", ") + ")";
    if (!insert.prepare(sql))
        throw DbError(db::errorText(insert.lastError()));
    for (int row = 0; row < trial->rows.size(); ++row) {
        // Values bind by position, matching the column order in names.
        for (int i = 0; i < sources.size(); ++i)
            insert.bindValue(i, db::boundValue(trial->rows[row][sources[i]]));
        if (!insert.exec())
            throw DbError(db::errorText(insert.lastError()));
        if (progress)
            progress(row);
    }
    // The commit follows every row; a throw leaves before it and before the trial is cleared, so
    // the rows stay for another attempt.
    transaction.commit();
    const int written = int(trial->rows.size());
    trial->rows.clear();
    return written;
}

} // namespace admission_import
