#include "ReportFixture.h"

#include "platform/DataFiles.h"
#include "platform/DataSetModel.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

using namespace report_test;

namespace {

// Page 1 of the PDF as an image at the given resolution.
QImage renderPage(const QString& pdf, int dpi) {
    const QString prefix = pdf + "-page";
    QProcess p;
    p.start("pdftoppm", {"-f", "1", "-l", "1", "-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix});
    p.waitForFinished(60000);
    return QImage(prefix + ".png");
}

int pixelsNear(const QImage& image, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

using PrintToPdf = ReportTest;

} // namespace

// Pages printed to a file never go over one of the install's databases: the choice is refused as the save dialogs
// refuse it, and nothing is printed.
TEST_F(PrintToPdf, PrintingOverOneOfTheInstallsDatabasesIsRefused) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/System") && QDir().mkpath(dir.path() + "/Datas"));
    const QString system = dir.path() + "/System/QKSystem.mdb";
    static const char kContent[] = "SQLite format 3\0 the system database";
    const QByteArray bytes(kContent, sizeof kContent - 1);
    {
        QFile file(system);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    data_files::setInstallDatabases(system, dir.path() + "/Datas/Quilldata.mdb");
    Roster roster(3);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    print_script::pushPdf(system);
    click(g.get(), "ToolButton7");
    data_files::setInstallDatabases(QString(), QString());
    EXPECT_EQ(print_script::requests(), 1);
    EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(system));
    EXPECT_EQ(readFile(system), bytes);
}

TEST_F(PrintToPdf, AThreePageRosterPrintsHeaderTitleCaptionsRowsTotalsAndPageLabels) {
    const test::FixedClock clock(QDateTime(QDate(2024, 9, 1), QTime(8, 0)));
    Roster roster(150);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    g->RepInfo->PageHeaderText = "第一中学";
    g->RepInfo->TitleText = "学生名册";
    const QString pdf = dir.path() + "/roster.pdf";
    print_script::pushPdf(pdf);
    click(g.get(), "ToolButton7");

    ASSERT_EQ(print_script::requests(), 1);
    ASSERT_EQ(pdfPageCount(pdf), 3);
    EXPECT_TRUE(pdfInfo(pdf).contains("(A4)"));
    int rows = 0;
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        for (const char* expected :
             {"第一中学", "学生名册", "学号", "姓名", "性别", "年龄", "成绩", "报表页脚", "打印日期：2024-09-01"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << page << " " << expected;
        EXPECT_TRUE(text.contains(QRegularExpression(QString("页码：\\s*%1\\s").arg(page)))) << text.toStdString();
        rows += text.count(QRegularExpression("S\\d{4}"));
        EXPECT_EQ(text.contains("汇总"), page == 3) << page;
    }
    EXPECT_EQ(rows, 150);

    const QString first = pdfText(pdf, 1);
    // The score column is REAL: its cells print with two decimals.
    EXPECT_TRUE(first.contains(QRegularExpression("S0001\\s+学生1\\s+女\\s+11\\s+0\\.50"))) << first.toStdString();
    // Sums of the ages 10 + i % 5 and the scores i * 0.5 for i = 1..150, each inside its own column.
    const QString last = pdfText(pdf, 3);
    EXPECT_TRUE(last.contains(QRegularExpression("汇总\\s+1800.00\\s+5662.50"))) << last.toStdString();

    // What the page looks like: the grey caption row and dark text and lines on white.
    const QImage page = renderPage(pdf, 60);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(pixelsNear(page, QColor(191, 189, 185), 6), 500);
    EXPECT_GT(pixelsNear(page, Qt::black, 60), 2000);

    // Landscape on the next printing.
    g->RepInfo->Orientation = 1;
    const QString wide = dir.path() + "/wide.pdf";
    print_script::pushPdf(wide);
    click(g.get(), "ToolButton7");
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(pdfInfo(wide));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
}

// A picture column (the roster's photos) prints as an empty cell, from a dataset's grid and from a query's.
TEST_F(PrintToPdf, APictureColumnPrintsAsEmptyCells) {
    Roster roster(2);
    QSqlQuery q(roster.database());
    ASSERT_TRUE(q.exec("ALTER TABLE Roster ADD COLUMN Photo BLOB"));
    q.prepare("UPDATE Roster SET Photo=?");
    q.addBindValue(QByteArray("BM\x36\x00photo bytes", 15));
    ASSERT_TRUE(q.exec());
    const QString sql = "SELECT StudentNo, Photo FROM Roster ORDER BY StudentNo";
    DataSet rows;
    rows.fillFromQuery(roster.database(), sql);
    DataSetModel dataSetModel(&rows);
    QSqlQueryModel queryModel;
    queryModel.setQuery(sql, roster.database());
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(&dataSetModel), static_cast<QAbstractItemModel*>(&queryModel)}) {
        SCOPED_TRACE(model->metaObject()->className());
        auto g = generator(model, {"StudentNo", "Photo"}, {"学号", "照片"});
        EXPECT_EQ(g->ClientDataSet1->fields()[1].type, ftBlob);
        EXPECT_EQ(g->ClientDataSet1->displayText(0, 1), "");
        const QString pdf = dir.path() + "/photos.pdf";
        print_script::pushPdf(pdf);
        click(g.get(), "ToolButton7");
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains("S0002"));
        EXPECT_FALSE(text.contains("BM")) << text.toStdString();
        EXPECT_FALSE(text.contains("BLOB")) << text.toStdString();
    }
}

// Printed Chinese text can be searched and copied: the PDF's text layer holds the characters printed, not
// look-alike radicals. Layouts name the face "宋体", which prints with the Song stand-in.
TEST_F(PrintToPdf, ChineseTextReadsBackFromThePdf) {
    const QStringList words = {"学生", "民族", "用", "田", "白", "金", "长", "马", "黄", "页"};
    QVector<QVariantList> rows;
    for (const QString& word : words)
        rows.append({word});
    auto model = typedModel({"Name"}, {ftString}, rows);
    auto g = generator(model.get(), {"Name"}, {"姓名"});
    EXPECT_EQ(g->RepInfo->GridFont.Name, "宋体");
    EXPECT_EQ(QFontInfo(g->RepInfo->GridFont.toQFont()).family(), kSongStandIn);
    g->RepInfo->TitleText = "学生名册";
    const QString pdf = dir.path() + "/words.pdf";
    print_script::pushPdf(pdf);
    click(g.get(), "ToolButton7");

    const QString text = pdfText(pdf);
    for (const QString& word : words + QStringList{"学生名册", "姓名"})
        EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(pdfFonts(pdf).contains("UMing")) << pdfFonts(pdf).toStdString();
}

// The print dialog offers no file of its own (Qt's printer "Print to File (PDF)", its file line and "…" open the file
// typed and look into folders with Qt's own file dialog): its button "打印到文件…" leaves the choice of the PDF to the
// programs' save choice.
TEST_F(PrintToPdf, ThePrintDialogLeavesThePdfToTheProgramsSaveChoice) {
    QPrinter printer(QPrinter::HighResolution);
    QStringList printers;
    QStringList fileWidgetsShown;
    QString buttonText;
    test::ModalScript modal;
    modal.then("QPrintDialog", [&](QWidget* dialog) {
        if (auto* list = dialog->findChild<QComboBox*>("printers"))
            for (int i = 0; i < list->count(); ++i)
                printers << list->itemText(i);
        for (const char* name : {"filename", "fileBrowser", "lOutput"})
            if (auto* widget = dialog->findChild<QWidget*>(name); widget && widget->isVisible())
                fileWidgetsShown << name;
        auto* toFile = dialog->findChild<QPushButton*>("PrintToFileButton");
        if (!toFile) {
            dialog->close();
            return;
        }
        buttonText = toFile->text();
        QTest::mouseClick(toFile, Qt::LeftButton);
    });
    {
        const test::RealDialogs real;
        EXPECT_EQ(askPrintOutput(nullptr, &printer), PrintOutput::PdfFile);
    }
    EXPECT_TRUE(modal.done());
    EXPECT_FALSE(printers.contains("Print to File (PDF)")) << printers.join(", ").toStdString();
    EXPECT_EQ(fileWidgetsShown, QStringList());
    EXPECT_EQ(buttonText, "打印到文件…");
    EXPECT_EQ(printer.outputFileName(), QString());
}

// With the install's databases open, printing to a file aimed at the data folder: the save choice of the PDF is opened
// on Datas (reading the folder, SQLite's files among them) and each name typed there is refused when it is accepted.
// Nothing is written into Datas, and every lock the program holds on the data database is still seen from another
// process.
TEST_F(PrintToPdf, PrintingToAFileAimedAtTheDataFolderKeepsEveryLockOfTheProgram) {
    test::TestInstall install;
    const auto dml = install.createDml();
    const QString datas = QFileInfo(install.dataPath()).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(install.dataPath() + "-shm"));
    const QStringList before = QDir(datas).entryList(QDir::Files | QDir::Hidden);
    Roster roster(3);
    auto g = generator(&roster.model, roster.fields, roster.captions);

    QStringList refusals;
    bool looked = false;
    QPointer<QWidget> fileDialog;
    const auto typeName = [](QWidget* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const auto takeRefusal = [&](QWidget* box) {
        refusals << static_cast<QMessageBox*>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    };
    {
        const test::RealDialogs real;
        test::ModalScript modal;
        // Where a printer is installed, the print dialog comes first.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            modal.then("QPrintDialog", [](QWidget* dialog) {
                QTest::mouseClick(dialog->findChild<QPushButton*>("PrintToFileButton"), Qt::LeftButton);
            });
        modal
            .then("QFileDialog",
                  [&](QWidget* dialog) {
                      fileDialog = dialog;
                      // The dialog's list reads the folder: every file there, though its filter shows PDFs only.
                      auto* folders = dialog->findChild<QFileSystemModel*>();
                      QSignalSpy loaded(folders, &QFileSystemModel::directoryLoaded);
                      static_cast<QFileDialog*>(dialog)->setDirectory(datas);
                      looked = test::waitFor([&] {
                          return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& signal) {
                              return QDir::cleanPath(signal.value(0).toString()) == datas;
                          });
                      });
                      test::waitForPosted();
                      typeName(dialog, "Quilldata.mdb-shm");
                  })
            .then("QMessageBox", takeRefusal)
            .then("QFileDialog", [&](QWidget* dialog) { typeName(dialog, "名册"); })
            .then("QMessageBox", [&](QWidget* box) {
                takeRefusal(box);
                QTimer::singleShot(0, fileDialog, [&] { fileDialog->close(); });
            });
        click(g.get(), "ToolButton7");
        EXPECT_TRUE(modal.done());
    }
    EXPECT_TRUE(looked);
    const QStringList expected = {data_files::refusalText(install.dataPath() + "-shm").replace('\r', '\n'),
                                  data_files::writeRefusal(datas + "/名册.pdf").replace('\r', '\n')};
    EXPECT_EQ(refusals, expected);
    EXPECT_EQ(QDir(datas).entryList(QDir::Files | QDir::Hidden), before);

    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(install.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes),
              mine);
    test::PeerProcess restoring;
    const QString sole = QString::fromStdString(restoring.ask("sole " + install.dataPath()));
    EXPECT_TRUE(sole.startsWith("ok 0 ") &&
                sole.mid(5).split(',').contains(QString::number(QCoreApplication::applicationPid())))
        << sole.toStdString();
}

// A PDF in the install is for its owner and group only, whatever the umask, and it is written whole: a printing that
// fails midway leaves the file that was there as it was and nothing beside it, and one that cannot be written says so.
TEST_F(PrintToPdf, APdfIsWrittenWholeForItsOwnerAndGroupOnly) {
    const test::ScopedInstallFolder install(dir.path());
    const test::ScopedUmask umask(0022);
    Roster roster(3);
    auto g = generator(&roster.model, roster.fields, roster.captions);
    const QString pdf = dir.path() + "/名册.pdf";
    print_script::pushPdf(pdf);
    click(g.get(), "ToolButton7");
    const QFileDevice::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(pdf).permissions() & everyone,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    EXPECT_EQ(pdfPageCount(pdf), 1);

    // The pages are drawn onto the file, then the drawing fails.
    writeFile(pdf, "the PDF printed before");
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    print_script::pushPdf(pdf);
    const auto failing = [](QPagedPaintDevice* device) {
        QPainter painter(device);
        painter.drawText(QPointF(100, 100), "第一页");
        device->newPage();
        throw std::runtime_error("the rows could not be read");
    };
    EXPECT_THROW(printPages(nullptr, QPageLayout(), failing), std::runtime_error);
    EXPECT_EQ(readFile(pdf), "the PDF printed before");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);

    // A folder that cannot be made: a file has its name.
    writeFile(dir.path() + "/文件", "a file");
    print_script::pushPdf(dir.path() + "/文件/名册.pdf");
    click(g.get(), "ToolButton7");
    EXPECT_EQ(dialog_script::lastText(), "打印到文件失败！请重试。");
    const QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(QSet<QString>(after.begin(), after.end()),
              QSet<QString>(files.begin(), files.end()) + QSet<QString>{"文件"});
}
