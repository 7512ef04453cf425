// Score import from spreadsheets: a sheet's cells, the staging rows of a trial, the import by StudentNo.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// Score import from spreadsheets: the cells of a workbook's sheet as texts, the staging rows a trial import reads
// from them, and the import of those rows into an examination's score table by StudentNo.
namespace grades {

struct TransferLog;

// The cells of a sheet as the import sees them: texts, row and column counting from 0.
using SheetTexts = QVector<QStringList>;

// A cell's value as text: whole numbers without a decimal point, other numbers in their shortest form, dates
// yyyy-MM-dd, empty cells "".
QString CellText(const QVariant& value);

// The cells of the sheet a workbook (.xls or .xlsx) opens on. False with *error when it cannot be read.
bool ReadWorkbookTexts(const QString& path, SheetTexts* texts, QString* error = nullptr);

// A field of the staging table: a column of the examination's score table.
struct StagingField {
    QString name;
    bool numeric = false; // a scored subject: the value must read as a number
    int decimals = -1;    // its decimals, -1 for a column that is not a scored subject
    bool subject = false; // a subject column (the only kind the import writes)
};

// The fields of an examination's staging table: every column of its score table, with the subjects' kinds.
// Throws DbError.
QList<StagingField> StagingFields(const QSqlDatabase& data, int examId, const QString& gradeTable);

// One mapping: a sheet column (counting from 1, as the sheet shows it) to a field.
struct ColumnMapping {
    int column = 1;
    QString field;
};

// The staging rows: one value per field, in the fields' order.
using StagingRow = QVector<QVariant>;

// Converts a cell's text for a field: empty is no value; a scored subject takes a number (read as typedNumber reads a
// typed one, full-width forms too), rounded to its decimals. False when the text is not a value of the field.
bool ConvertForField(const StagingField& field, const QString& text, QVariant* value);

// Reads the rows first..last (counting from 1) of the sheet into staging rows, each mapped column into its field.
// False, with rows untouched, when a cell does not fit its field or a mapping names no field.
bool TrialImport(const SheetTexts& sheet, int first, int last, const QList<ColumnMapping>& mappings,
                 const QList<StagingField>& fields, QList<StagingRow>* rows);

// The examination written into.
struct ExcelImportTarget {
    int examId = -2;
    QString examName;
    QString gradeTable;
};

// Writes the staging rows into the score table, each in one transaction: the row whose StudentNo equals the
// staging row's takes the mapped subject fields, and its computed subjects are computed anew from them; each row
// processed (matched or not) leaves the staging rows and is logged by the student's name as the sheet gives it, or as
// the roll gives it when the sheet gives none. A formula that does not pass its check stops the import
// before any row is written.
// Throws DbError when a statement fails: the rows done before stay written, the rest stay staged.
void ImportStagedRows(const QSqlDatabase& data, const ExcelImportTarget& target, const QList<StagingField>& fields,
                      const QList<ColumnMapping>& mappings, QList<StagingRow>* rows, const TransferLog& log);

} // namespace grades
