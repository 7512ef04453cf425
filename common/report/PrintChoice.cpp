#include "common/report/PrintChoice.h"

#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QQueue>
#include <QSaveFile>

namespace {

QQueue<QString> g_answers;
int g_requests = 0;

// The print dialog's result when the clerk asks for a PDF file instead of a printer.
constexpr int kToFile = 2;

const char kPrintToFileFailed[] = "打印到文件失败！请重试。";

// The PDF file the pages go to, chosen as every file the programs save is chosen; empty when cancelled.
QString choosePdf(QWidget* parent) {
    return chooseSaveFile(parent, QStringLiteral("打印到文件"), QDir::homePath(), QStringLiteral("PDF文件(*.pdf)"),
                          QStringLiteral("pdf"));
}

} // namespace

PrintOutput askPrintOutput(QWidget* parent, QPrinter* printer) {
    QPrintDialog dialog(printer, parent);
    // Without its printer "Print to File (PDF)", the file line and its "…".
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPushButton* toFile = buttons->addButton(QStringLiteral("打印到文件…"), QDialogButtonBox::ActionRole);
        toFile->setObjectName("PrintToFileButton");
        QObject::connect(toFile, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kToFile); });
    }
    const int result = dialog.exec();
    if (result == kToFile)
        return PrintOutput::PdfFile;
    return result == QDialog::Accepted ? PrintOutput::Printer : PrintOutput::Cancelled;
}

bool writePdf(const QString& path, const QPageLayout& layout, const PaintPages& paint, QString* cause) {
    data_files::checkWriteTarget(path);
    QSaveFile file(path);
    bool written = openForOwnerAndGroup(file);
    if (written) {
        {
            QPdfWriter writer(&file);
            writer.setPageLayout(layout);
            paint(&writer);
        }
        // A link put in the target's place while the pages were drawn is refused before it is followed.
        data_files::checkWriteTarget(path);
        written = file.commit();
    }
    if (!written && cause)
        *cause = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return written;
}

void printPages(QWidget* parent, const QPageLayout& layout, const PaintPages& paint) {
    QString pdf;
    if (dialog_script::scripted()) {
        ++g_requests;
        pdf = g_answers.isEmpty() ? QString() : g_answers.dequeue();
    } else {
        if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(layout);
            const PrintOutput output = askPrintOutput(parent, &printer);
            if (output == PrintOutput::Printer)
                paint(&printer);
            if (output != PrintOutput::PdfFile)
                return;
        }
        pdf = choosePdf(parent);
    }
    if (pdf.isEmpty())
        return;
    try {
        QString cause;
        if (!writePdf(pdf, layout, paint, &cause))
            showFailure(parent, QString::fromUtf8(kPrintToFileFailed), cause);
    } catch (const data_files::RefusedWrite& refused) {
        showInfo(parent, refused.text());
    }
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
