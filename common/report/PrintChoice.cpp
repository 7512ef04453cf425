#include "common/report/PrintChoice.h"

#include "platform/Dialogs.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>

namespace {
QQueue<QString> g_answers;
int g_requests = 0;
} // namespace

bool choosePrinter(QWidget* parent, QPrinter* printer) {
    if (dialog_script::scripted()) {
        ++g_requests;
        const QString path = g_answers.isEmpty() ? QString() : g_answers.dequeue();
        if (path.isEmpty())
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
    } else {
        QPrintDialog dialog(printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Pages printed to a file are written where the clerk said.
    return printer->outputFileName().isEmpty() || !refuseWriteTarget(parent, printer->outputFileName());
}

namespace print_script {
void pushPdf(const QString& path) {
    g_answers.enqueue(path);
}
int requests() {
    return g_requests;
}
void clear() {
    g_answers.clear();
    g_requests = 0;
}
} // namespace print_script
