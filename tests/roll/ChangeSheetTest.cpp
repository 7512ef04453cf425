#include "roll/ChangeSheet.h"
#include "common/report/Formyl.h"
#include "common/report/QRPreview.h"
#include "roll/LStuMang.h"
#include "tests/roll/RollTest.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace rolltest;

namespace {

// A word the PDF prints and its box, in millimetres from the page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

QList<PdfWord> pdfWords(const QString& pdf, int page) {
    QProcess p;
    p.start("pdftotext",
            {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> words;
    constexpr double kMm = 25.4 / 72;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble() * kMm, m.captured(2).toDouble() * kMm),
                                            QPointF(m.captured(3).toDouble() * kMm, m.captured(4).toDouble() * kMm))});
    }
    return words;
}

int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(p.readAllStandardOutput());
    return m.captured(1).toInt();
}

class ChangeSheets : public RollFixture {
protected:
    QTemporaryDir dir;

    QString printToPdf(const ChangeSheet& sheet, const QString& name) {
        const QString path =
            (qEnvironmentVariableIsSet("CHANGE_SHEET_DIR") ? qEnvironmentVariable("CHANGE_SHEET_DIR") : dir.path()) +
            "/" + name;
        QPdfWriter writer(path);
        writer.setResolution(300);
        sheet.prepare()->print(&writer);
        return path;
    }
    // The first word with this text; an empty box when there is none.
    static PdfWord find(const QList<PdfWord>& words, const QString& text) {
        for (const PdfWord& w : words)
            if (w.text == text)
                return w;
        ADD_FAILURE() << "no word " << text.toStdString();
        return {};
    }
    // True when the word lies between two vertical lines of the frame (millimetres from the frame's left edge).
    static bool between(const PdfWord& w, double left, double right) {
        constexpr double kFrameLeft = 15; // the page's left margin
        return w.box.left() >= kFrameLeft + left - 0.2 && w.box.right() <= kFrameLeft + right + 0.2;
    }
};

} // namespace

// The secondary sheet from the roster: unsaved edits print, the order is by number whatever the grid's, and every
// value stands in its own box; a value too long for its box is cut inside it.
TEST_F(ChangeSheets, TheSecondarySheetPutsEachFieldInItsBox) {
    db::run(data(), "UPDATE XStudents SET BornDate='2012-05-01', Folk='汉族', NativePlace='湖南长沙', "
                    "HomeAddress='人民路' || ID || '号'");
    db::run(data(), "UPDATE XStudents SET HomeAddress=:A WHERE ID=:ID",
            {{"A", QString("湖南省长沙市岳麓区麓山南路").repeated(3)}, {"ID", d.studentsA1[1]}});
    TLStuMangF w;
    w.TreeView1->setCurrentItem(node(w.TreeView1, "第一中学"));
    w.Students->finishLoading();
    w.ClientDataSet1->setValue(0, "Name", "张三丰"); // as the batch entry leaves it: not saved yet
    w.ClientDataSet1->setIndexFieldNames("Name");

    TDStuDataPrintF sheet(*w.ClientDataSet1);
    const TReportRows& rows = sheet.ClientDataSet1;
    ASSERT_EQ(rows.rowCount(), 5);
    QStringList numbers, printedNames;
    for (int r = 0; r < rows.rowCount(); ++r) {
        numbers << rows.displayText(r, 0);
        printedNames << rows.displayText(r, 1);
    }
    EXPECT_EQ(numbers, QStringList({"010240001", "010240002", "010240003", "010240004", "010240005"}));
    EXPECT_EQ(printedNames.first(), "张三丰");

    const QString pdf = printToPdf(sheet, "secondary.pdf");
    ASSERT_EQ(pdfPages(pdf), 1);
    const QList<PdfWord> words = pdfWords(pdf, 1);
    EXPECT_TRUE(between(find(words, "010240001"), 0, 25.7));
    EXPECT_TRUE(between(find(words, "张三丰"), 25.7, 46.3));
    EXPECT_TRUE(between(find(words, "2012-05-01"), 57.4, 82.8));
    EXPECT_TRUE(between(find(words, "汉族"), 82.8, 97.1));
    EXPECT_TRUE(between(find(words, "湖南长沙"), 97.1, 119.1));
    EXPECT_TRUE(between(find(words, "学籍变动情况"), 167.7, 266.7));
    const char* terms[] = {"第一学期", "第二学期", "第三学期", "第四学期", "第五学期", "第六学期"};
    const double edges[] = {167.7, 184.2, 200.6, 217.2, 233.6, 250.3, 266.7};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(between(find(words, terms[i]), edges[i], edges[i + 1])) << terms[i];
    // The rows follow each other down the page, 6.35 mm apart.
    EXPECT_NEAR(find(words, "010240002").box.top() - find(words, "010240001").box.top(), 6.35, 0.3);
    // The long address ends inside its box, cut short.
    bool cut = false;
    for (const PdfWord& word : words)
        if (word.text.startsWith("湖南省长沙市")) {
            cut = word.text.endsWith("…");
            EXPECT_TRUE(between(word, 119.1, 167.7)) << word.box.right();
        }
    EXPECT_TRUE(cut);
    EXPECT_TRUE(between(find(words, "页号：1"), 226.8, 266.7));
}

// The primary sheet splits each school year into an upper and a lower half; a long list goes on over pages, each
// with the column header and the page number; no students still give the header and the page number.
TEST_F(ChangeSheets, ThePrimarySheetAndItsPages) {
    DataSet students;
    students.addColumn("StudentNo", DataSet::Type::Text);
    students.addColumn("Name", DataSet::Type::Text);
    for (int i = 60; i >= 1; --i)
        students.appendRow(
            {{"StudentNo", QString("S%1").arg(i, 3, 10, QChar('0'))}, {"Name", QString("学生%1").arg(i)}});
    students.MergeChangeLog();

    TDXiaoStuDataPrintF sheet(students);
    const QString pdf = printToPdf(sheet, "primary.pdf");
    const int pages = pdfPages(pdf);
    ASSERT_GT(pages, 1);
    int rowsPrinted = 0;
    for (int page = 1; page <= pages; ++page) {
        const QList<PdfWord> words = pdfWords(pdf, page);
        int upper = 0, lower = 0;
        for (const PdfWord& w : words) {
            upper += w.text == "上期";
            lower += w.text == "下期";
            rowsPrinted += w.text.startsWith("S0") || w.text.startsWith("S1") ? 1 : 0;
        }
        EXPECT_EQ(upper, 6) << page;
        EXPECT_EQ(lower, 6) << page;
        EXPECT_TRUE(between(find(words, "第一学年"), 167.7, 184.2)) << page;
        EXPECT_TRUE(between(find(words, "页号：" + QString::number(page)), 226.8, 266.7)) << page;
    }
    EXPECT_EQ(rowsPrinted, 60);
    EXPECT_EQ(find(pdfWords(pdf, 1), "S001").text, "S001");

    DataSet none;
    none.addColumn("StudentNo", DataSet::Type::Text);
    const std::unique_ptr<qr::TQRPrinter> empty = TDXiaoStuDataPrintF(none).prepare();
    ASSERT_EQ(empty->pageCount(), 1);
    const QStringList texts = empty->pageTexts(0);
    EXPECT_TRUE(texts.contains("学  号"));
    EXPECT_TRUE(texts.contains("页号："));
    EXPECT_TRUE(texts.contains("1"));
}

// The roster's two buttons preview the sheets of its rows.
TEST_F(ChangeSheets, TheRosterPreviewsBothSheets) {
    TLStuMangF w;
    for (const char* name : {"ToolButton25", "ToolButton13"}) {
        auto* button = w.findChild<QToolButton*>(name);
        ASSERT_TRUE(button->isEnabled()) << name;
        QStringList texts;
        test::ModalScript script;
        script.then("TFormyl", [&](QWidget* preview) {
            texts = static_cast<TFormyl*>(preview)->qrpreview1->printer()->pageTexts(0);
            preview->close();
        });
        button->click();
        EXPECT_TRUE(texts.contains("张伟")) << name;
        EXPECT_EQ(texts.contains("上期"), QString(name) == "ToolButton25") << name;
    }
}
