// The print dialog of the report windows and the writing of a report's pages to a PDF file, which tests answer.
#pragma once

#include <QString>
#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Draws every page of a report onto a printer or a PDF writer.
using PaintPages = std::function<void(QPagedPaintDevice*)>;

// Prints a report's pages where the clerk says: to a printer chosen in the print dialog, or to a PDF file chosen
// through the programs' own save choice, which the print dialog's button "打印到文件…" opens, and which printing goes
// to at once when no printer is installed. Qt's own output to a file is not offered: it opens the file typed to test
// it, and its file dialog types files by their content, both dropping the locks SQLite holds on a database's files.
// The PDF is written through writePdf; a file the programs may not write is refused in the words the save choices use,
// and a failed write is reported (its cause to the error log), with nothing printed. In scripted mode (tests) no
// dialog is shown: the next pre-set answer names the PDF file, or cancels.
void printPages(QWidget* parent, const QPageLayout& layout, const PaintPages& paint);

// What the print dialog chose.
enum class PrintOutput { Cancelled, Printer, PdfFile };
// The print dialog over printer, without Qt's own output to a file and with the button "打印到文件…". Printer: the
// printer and its settings are in printer.
PrintOutput askPrintOutput(QWidget* parent, QPrinter* printer);

// Writes the pages as a PDF file at path, for its owner and group only. The target is checked right before it is
// written (data_files::checkWriteTarget, which throws RefusedWrite) and again before it is replaced; the pages go to a
// temporary file beside it, which takes its place only once whole, so that a failure (an exception from paint among
// them) leaves no part of a PDF and an existing file as it was. False with *cause (the system's own words, for the
// error log) when the file cannot be written.
bool writePdf(const QString& path, const QPageLayout& layout, const PaintPages& paint, QString* cause);

namespace print_script {
// The next print request answers with output to this PDF file ("" cancels). Without an answer it cancels.
void pushPdf(const QString& path);
// How many print requests were made since the last clear.
int requests();
void clear();
} // namespace print_script
