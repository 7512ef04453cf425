// Filling a card workbook: the health-card template repeated for a class of 50 students, each block with its
// texts and a photo, against writing the same cells and pictures into a new workbook.
#include "BenchRun.h"
#include "common/setup/CardTemplates.h"
#include "platform/Spreadsheet.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kStudents = 50;
constexpr int kBlockRows = 27;

QByteArray photo() {
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The cells of one block: (row, column) from the block's top.
const QList<QPair<int, int>>& blockCells() {
    static const QList<QPair<int, int>> cells = [] {
        QList<QPair<int, int>> c{{2, 1}, {2, 6}, {2, 10}, {4, 1}, {4, 4}, {4, 6}, {4, 9}, {5, 1}, {5, 4}, {5, 7}};
        for (int r = 14; r < 20; ++r)
            for (int col : {2, 3, 4, 5, 7, 9, 11})
                c.append({r, col});
        return c;
    }();
    return cells;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!card_templates::writeMissing(dir.path()).isEmpty())
        return 1;
    const QString templatePath = QDir(dir.path()).filePath(card_templates::healthCardFileName());
    const QByteArray picture = photo();

    bench::addTimed("fill_health_cards_50", [&] {
        spreadsheet::TemplateWorkbook book;
        book.open(templatePath);
        book.repeatRows(kBlockRows, 11, kStudents - 1);
        for (int p = 0; p < kStudents; ++p) {
            for (const auto& [r, c] : blockCells())
                book.setText(p * kBlockRows + r, c, QStringLiteral("文字%1").arg(p));
            book.placePicture(p * kBlockRows + 4, 11, 10, 8, 90, 120, picture);
        }
        if (!book.save(dir.filePath("filled.xlsx")))
            qFatal("%s", qPrintable(book.error()));
    });
    bench::addTimed("baseline_writer_50", [&] {
        spreadsheet::WorkbookWriter writer(dir.filePath("written.xlsx"));
        const int sheet = writer.addSheet("健康卡");
        for (int p = 0; p < kStudents; ++p) {
            for (const auto& [r, c] : blockCells())
                writer.writeText(sheet, p * kBlockRows + r, c, QStringLiteral("文字%1").arg(p));
            writer.insertPicture(sheet, p * kBlockRows + 4, 11, picture, 0.75, 0.75);
        }
        if (!writer.close())
            qFatal("%s", qPrintable(writer.error()));
    });
    bench::run(&argc, argv);
    bench::printTimed("fill_health_cards_50", "fill_health_cards_50", "baseline_writer_50");
    return 0;
}
