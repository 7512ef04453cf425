#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace test {

// One worksheet of an .xls workbook: its name and its rows of cells (text, a number, or null for an empty cell).
struct XlsSheet {
    QString name;
    QVector<QVector<QVariant>> rows;
};

// Writes an Excel 97-2003 workbook (BIFF8 records in a compound file, as Excel lays them out: globals with the
// window record, the sheet list and the shared strings, then each sheet's cells), opening on the sheet activeSheet.
// A workbook stream under 4096 bytes lies in the compound file's mini stream, as the format requires.
bool writeXls(const QString& path, const QVector<XlsSheet>& sheets, int activeSheet);

} // namespace test
