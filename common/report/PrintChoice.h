// The print dialog of the report windows, which tests answer with a PDF file.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The print dialog of the report windows: every choice of a printer goes through here. In scripted mode
// (tests) nothing is shown: the next pre-set answer sends the pages to a PDF file, or cancels. Output to a file the
// programs may not write is refused as the save dialogs refuse it, and the choice is then cancelled.
bool choosePrinter(QWidget* parent, QPrinter* printer);

namespace print_script {
// The next print dialog answers OK with output to this PDF file ("" cancels). Without an answer it cancels.
void pushPdf(const QString& path);
// How many print dialogs were asked for since the last clear.
int requests();
void clear();
} // namespace print_script
