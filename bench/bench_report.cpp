// Printing a 3,000-row student list to PDF through the report generator and the list layout, against bare
// QPainter drawing the same texts, frames and fills into the same PDF pages.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "common/report/LRepGrid.h"
#include "common/report/LReportG.h"
#include "platform/Database.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char kConnection[] = "bench-report";
const char kQuery[] = "SELECT StudentNo, Name, Sex, BornDate, Folk, NativePlace, HomeAddress, Tel, InSchoolDate, "
                      "StudentKind FROM XStudents ORDER BY StudentNo LIMIT 3000";
const QStringList kFields{"StudentNo",   "Name",        "Sex", "BornDate",     "Folk",
                          "NativePlace", "HomeAddress", "Tel", "InSchoolDate", "StudentKind"};
const QStringList kCaptions{"学号", "姓名", "性别", "出生日期", "民族", "籍贯", "家庭住址", "电话", "入学日期", "类别"};
constexpr int kResolution = 600;

// What a user's print command does with the rows of an open list: the generator's copy and column fit, the
// layout, and the pages written to a PDF file.
void printReport(QSqlQueryModel& model, const QString& path) {
    TLRepGridF generator;
    generator.PrepareReport("报表管理器 -- 学生名册", 0, &model, kFields, kCaptions);
    TLReportGF layout(generator.reportSource());
    QPdfWriter pdf(path);
    pdf.setResolution(kResolution);
    layout.Print(&pdf);
}

// The pages of the printout as plain drawing: texts in their boxes, frames and fills, in report pixels.
struct PlainPages {
    QPageLayout layout;
    std::vector<QFont> fonts;
    struct Text {
        QRectF box;
        int flags;
        QString text;
        size_t font;
        QColor color;
    };
    struct Rect {
        QRectF box;
        QColor color;
        bool filled;
    };
    struct Page {
        std::vector<Text> texts;
        std::vector<Rect> rects;
    };
    std::vector<Page> pages;
};

size_t fontIndex(std::vector<QFont>& fonts, const QFont& font) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return i;
    fonts.push_back(font);
    return fonts.size() - 1;
}

PlainPages plainPages(QSqlQueryModel& model) {
    TLRepGridF generator;
    generator.PrepareReport("报表管理器 -- 学生名册", 0, &model, kFields, kCaptions);
    TLReportGF layout(generator.reportSource());
    const std::unique_ptr<qr::TQRPrinter> printout = layout.Prepare();
    PlainPages plain;
    plain.layout = printout->settings.pageLayout();
    for (const auto& ops : printout->pages) {
        PlainPages::Page page;
        for (const qr::DrawOp& op : ops) {
            if (op.kind == qr::DrawOp::Text)
                page.texts.push_back({op.rect, op.flags, op.text, fontIndex(plain.fonts, op.font), op.color});
            else if (op.kind == qr::DrawOp::Frame)
                page.rects.push_back({op.rect.adjusted(0.5, 0.5, -0.5, -0.5), op.color, false});
            else
                page.rects.push_back({op.rect, op.fill, true});
        }
        plain.pages.push_back(std::move(page));
    }
    return plain;
}

// The baseline: QPainter alone, each page's fills and frames, then its texts.
void drawPlain(const PlainPages& plain, const QString& path) {
    QPdfWriter pdf(path);
    pdf.setResolution(kResolution);
    pdf.setPageLayout(plain.layout);
    QPainter painter(&pdf);
    painter.scale(pdf.logicalDpiX() / 96.0, pdf.logicalDpiY() / 96.0);
    for (size_t i = 0; i < plain.pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.setBrush(Qt::NoBrush);
        for (const PlainPages::Rect& r : plain.pages[i].rects) {
            if (r.filled) {
                painter.fillRect(r.box, r.color);
            } else {
                painter.setPen(r.color);
                painter.drawRect(r.box);
            }
        }
        for (const PlainPages::Text& t : plain.pages[i].texts) {
            painter.setFont(plain.fonts[t.font]);
            painter.setPen(t.color);
            painter.drawText(t.box, t.flags, t.text);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    chooseBenchPlatform();
    Application app(argc, argv);

    QTemporaryDir dir;
    DistrictSize size;
    size.schools = 2;
    size.students = 3200;
    const QString data = makeBenchInstall(dir.path(), size);
    db::openDatabase(kConnection, data);
    const QString pdfPath = dir.path() + "/list.pdf";
    {
        // The open list: every row fetched.
        QSqlQueryModel model;
        model.setQuery(kQuery, QSqlDatabase::database(kConnection, false));
        while (model.canFetchMore())
            model.fetchMore();
        const PlainPages plain = plainPages(model);
        std::printf("%d rows on %zu pages\n", model.rowCount(), plain.pages.size());

        bench::addTimed(
            "print", [&] { printReport(model, pdfPath); }, 5);
        bench::addTimed(
            "qpainter", [&] { drawPlain(plain, pdfPath); }, 5);
        bench::run(&argc, argv);
        bench::printTimed("report_print_pdf_3000_rows", "print", "qpainter");
    }
    db::closeDatabase(kConnection);
    return bench::status();
}
