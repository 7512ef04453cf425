// Imports of entrants into the admission list: column mappings, an editable trial table, the import.
#pragma once

#include "platform/LegacyTables.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

// Imports of entrants into the admission list XToSchool from a worksheet or a table of another database: a table
// of mappings (source column -> admission field), a trial into an editable in-memory table, and the import of the
// trial rows. Source values only ever reach the database as bound parameters.
namespace admission_import {

// One importable field of the admission list, from the data dictionary (every field but ID and ClassID).
struct Field {
    QString name;    // FieldName
    QString caption; // FieldName_c
    QString type;    // FieldDataType: "文本", "日期", "数值"
    int width = -1;  // FieldColWidth
};
QList<Field> importFields(const QSqlDatabase& data);

// One row of the mapping table: the source column (0-based) feeding an admission field.
struct Mapping {
    int column = 0;
    QString sourceName; // the source column's name ("第N列" for worksheets)
    Field field;
};

// Which messages a mapping refusal uses: the worksheet import's or the database import's.
enum class Source { Worksheet, Database };

// The mapping table. add() refuses a second mapping of a field or of a source column with the program's message.
class MappingTable {
public:
    explicit MappingTable(Source source) : source_(source) {}
    // Empty when added; else the refusal message (nothing added).
    QString add(const Mapping& mapping);
    void remove(const QList<int>& rows);
    void clear() { rows_.clear(); }
    const QList<Mapping>& rows() const { return rows_; }
    bool isEmpty() const { return rows_.isEmpty(); }

private:
    Source source_;
    QList<Mapping> rows_;
};

// "第" + N + "列": a worksheet column's caption (N counts from 1).
QString worksheetColumnCaption(int column);

// The trial table: one value per importable field for each row, editable before the import.
struct TrialTable {
    QList<Field> fields;
    QVector<QVector<QVariant>> rows;
    int fieldIndex(const QString& name) const;
};

// A trial's outcome. failedRow is the source row that could not be stored (worksheet rows count from 1, table rows
// from 1 as well), -1 when the trial succeeded.
struct TrialOutcome {
    int added = 0;
    int failedRow = -1;
};

// Appends the source rows first..last (counting from 1, both included; for tables pass 1 and the row count) to the
// trial, each mapped value converted for its field: a date field takes the value read as a date (left empty when
// it is none), a number field a number (a value that is none fails the row), a text field the text. A failing row
// adds nothing of this trial; rows of earlier trials and their corrections stay. progress(done) is called as rows
// are read.
TrialOutcome runTrial(const legacy_tables::Table& source, int first, int last, const QList<Mapping>& mappings,
                      TrialTable* trial, const std::function<void(int)>& progress = {});

// A value as a date: a QDate, a date-time, an Excel day number, or a text in one of the usual short date forms;
// an invalid date when it is none.
QDate toDate(const QVariant& value);

// The value a field of the type stores (a date field: a QDate or null; a number field: a double; a text field:
// the text, whole numbers without ".0"). False when the value cannot be stored there (no number for a number field).
bool storedValue(const QVariant& value, const QString& type, QVariant* stored);

// Writes every trial row into XToSchool in one transaction, only the mapped fields (the others take the table's
// defaults: unplaced, no number). On success the trial is emptied and the number of rows written returned; when
// the database refuses, nothing is written, the trial is unchanged and DbError is thrown.
int importTrial(const QSqlDatabase& data, const QList<Mapping>& mappings, TrialTable* trial,
                const std::function<void(int)>& progress = {});

} // namespace admission_import
