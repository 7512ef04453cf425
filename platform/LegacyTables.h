// Tables of other programs' files read as data: Excel worksheets, dBase, Paradox and Access tables.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Tables of other programs' files, read as data through their libraries: worksheets of Excel workbooks (.xls
// through libfreexl, .xlsx through the workbook reader), dBase/FoxPro tables (.dbf through shapelib), Paradox tables
// (.db through pxlib) and Access tables (.mdb through mdbtools). Nothing in a file is run; names of tables and
// columns are only looked up through the libraries' own calls. Texts of dBase and Paradox tables are decoded by the
// code page the table declares (GB18030 where it declares none); Access gives them as Unicode. One of the install's
// databases, or a file beside one (platform/DataFiles), is refused unopened, with its refusal text as the error.
namespace legacy_tables {

enum class Kind { Workbook, Access, Paradox, DBase };

// One table as read: its column names in order and its rows, each value a QVariant (null when the cell is empty;
// text, whole number, number, or date as the file stores it). Rows and columns count from 0.
struct Table {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    QVariant value(int row, int column) const {
        return row >= 0 && row < rows.size() && column >= 0 && column < rows[row].size() ? rows[row][column]
                                                                                         : QVariant();
    }
};

// What one read may keep at most.
constexpr qint64 kMaxCells = 8000000;

// The names of the tables of a file: the worksheets of a workbook, the user tables of an Access database, the
// table name of a Paradox or dBase file (its file name up to the first "."). False with *error when the file is
// not one of the kind.
bool tableNames(Kind kind, const QString& path, QStringList* names, QString* error = nullptr);

// Reads one table (a worksheet by name for workbooks; ignored for Paradox and dBase). False with *error, *table
// unchanged, when the file is not one of the kind, the table is missing or it holds more than kMaxCells values.
// Worksheet columns are named "1", "2", ... since worksheets have no column names.
bool readTable(Kind kind, const QString& path, const QString& tableName, Table* table, QString* error = nullptr);

// Reads the worksheet a workbook (.xls or .xlsx) opens on, as readTable reads a worksheet: the active tab its
// window record names (the first sheet when it names none). False with *error, *table unchanged, when the file is
// no readable workbook.
bool readActiveWorksheet(const QString& path, Table* table, QString* error = nullptr);

// The table name a Paradox or dBase file stands for: its file name up to the first ".".
QString tableNameOfFile(const QString& path);

} // namespace legacy_tables
