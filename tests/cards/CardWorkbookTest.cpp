#include "cards/CardWorkbook.h"
#include "cards/DStu_JKKp.h"
#include "cards/HealthCards.h"
#include "cards/PhotoSheet.h"
#include "common/setup/CardTemplates.h"
#include "platform/DataFiles.h"
#include "platform/Spreadsheet.h"
#include "tests/cards/CardFixture.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScopeGuards.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <zip.h>

using card_workbook::PlacePhotoInArea;

TEST(CardRules, YearsTermsAndSlots) {
    const struct {
        const char* text;
        std::optional<int> record;
        std::optional<int> exam;
    } years[] = {
        {"2005-2006", 2006, 2006},
        {"2005-2006学年", 2006, std::nullopt}, // an exam year takes everything after the dash
        {"2006", 2006, 2006},
        {"第2006学年", 2006, std::nullopt}, // four characters from the first "2"
        {"学年", std::nullopt, std::nullopt},
        {"1999", 1999, 1999},
    };
    for (const auto& y : years) {
        EXPECT_EQ(card_workbook::ParseRecordYear(QString::fromUtf8(y.text)), y.record) << y.text;
        EXPECT_EQ(card_workbook::ParseExamYear(QString::fromUtf8(y.text)), y.exam) << y.text;
    }
    for (const char* second : {"第二学期", "下学期", "下期"})
        EXPECT_TRUE(card_workbook::IsSecondTerm(QString::fromUtf8(second))) << second;
    for (const char* first : {"第一学期", "上学期", "", "第二学期 "})
        EXPECT_FALSE(card_workbook::IsSecondTerm(QString::fromUtf8(first))) << first;
    EXPECT_EQ(card_workbook::termSlot(1, false), 0);
    EXPECT_EQ(card_workbook::termSlot(1, true), 1);
    EXPECT_EQ(card_workbook::termSlot(3, true), 5);
}

TEST(CardRules, PhotoFillsTheAreaKeepingItsProportions) {
    const struct {
        double w, h, areaW, areaH;
        double left, top, width, height;
    } cases[] = {
        // Taller than the area: full height (100 - 2), centred across; offsets are from the anchor's edge plus one.
        {50, 100, 102, 100, 27.5, 2, 49, 98},
        // Wider: full width (80 - 2), centred down.
        {100, 50, 80, 100, 2, 31.5, 78, 39},
        // The available size is rounded, halves away from zero: 60.5 - 2 -> 59, 40.5 - 2 -> 39 (38.5).
        {10, 10, 40.5, 60.5, 2, 12, 39, 39},
    };
    for (const auto& c : cases) {
        const auto p = PlacePhotoInArea(c.w, c.h, c.areaW, c.areaH);
        EXPECT_DOUBLE_EQ(p.left, c.left) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(p.width, c.width) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(p.height, c.height) << c.w << "x" << c.h;
    }
}

using cardtest::bitmapPhoto;
using cardtest::readSheet;

namespace {

// A part of a saved workbook: its bytes and whether it is packed.
struct PackagePart {
    QByteArray bytes;
    bool deflated = false;
};

QMap<QString, PackagePart> packageParts(const QString& path) {
    QMap<QString, PackagePart> parts;
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    EXPECT_TRUE(zip) << path.toStdString();
    if (!zip)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        PackagePart part;
        part.deflated = st.comp_method == ZIP_CM_DEFLATE;
        part.bytes.resize(qsizetype(st.size));
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, part.bytes.data(), st.size), zip_int64_t(st.size)) << st.name;
        zip_fclose(file);
        parts.insert(QString::fromUtf8(st.name), part);
    }
    zip_discard(zip);
    return parts;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

} // namespace

// A photo in a format a workbook holds goes in with its bytes as they are, under the content type of its format; a
// bitmap, which is not compressed, is packed. Any other format is made a PNG. Each keeps its proportions.
TEST(CardPhotos, StoredBytesGoInAsTheyAre) {
    QTemporaryDir dir;
    ASSERT_TRUE(card_templates::writeMissing(dir.path()).isEmpty());
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const struct {
        const char* format;
        const char* extension; // of the media part
        bool asStored;
        bool deflated;
        const char* contentType;
    } cases[] = {
        {"BMP", "bmp", true, true, "image/bmp"},
        {"JPG", "jpeg", true, false, "image/jpeg"},
        {"PNG", "png", true, false, "image/png"},
        {"PPM", "png", false, false, "image/png"},
    };
    spreadsheet::TemplateWorkbook book;
    ASSERT_TRUE(book.open(QDir(dir.path()).filePath(card_templates::healthCardFileName())));
    book.repeatRows(27, 11, int(std::size(cases)) - 1);
    QList<QByteArray> photos;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        photos << encoded(image, cases[i].format);
        EXPECT_TRUE(card_workbook::placePhoto(book, 27 * i + 4, 11, 8, 1, photos.last())) << cases[i].format;
    }
    // Nothing placed for no photo; a photo that is no picture fails.
    EXPECT_TRUE(card_workbook::placePhoto(book, 4, 11, 8, 1, QByteArray()));
    EXPECT_FALSE(card_workbook::placePhoto(book, 4, 11, 8, 1, QByteArray::fromHex("00010203")));
    EXPECT_FALSE(card_workbook::placePhoto(book, 4, 11, 8, 1, photos[0].left(10))); // a bitmap without its header
    const QString target = QDir(dir.path()).filePath("filled.xlsx");
    ASSERT_TRUE(book.save(target)) << book.error().toStdString();

    const auto parts = packageParts(target);
    const QByteArray types = parts.value("[Content_Types].xml").bytes;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        const auto part = parts.constFind(QString("xl/media/qmimage%1.%2").arg(i + 1).arg(c.extension));
        ASSERT_NE(part, parts.cend()) << c.format;
        if (c.asStored)
            EXPECT_EQ(part->bytes, photos[i]) << c.format;
        else
            EXPECT_EQ(QImage::fromData(part->bytes, "PNG").convertToFormat(QImage::Format_RGB32), image) << c.format;
        EXPECT_EQ(part->deflated, c.deflated) << c.format;
        EXPECT_EQ(types.count(QByteArray("<Default Extension=\"") + c.extension + "\" ContentType=\"" + c.contentType +
                              "\"/>"),
                  1)
            << c.format;
    }
    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(target));
    const auto pictures = filled.pictures();
    ASSERT_EQ(pictures.size(), qsizetype(std::size(cases)));
    for (const auto& picture : pictures)
        EXPECT_DOUBLE_EQ(picture.width / picture.height, 0.75);

    // A workbook filled again adds no second content type for a format it holds already.
    EXPECT_TRUE(card_workbook::placePhoto(filled, 4, 11, 8, 1, photos[0]));
    ASSERT_TRUE(filled.save(target));
    EXPECT_EQ(packageParts(target).value("[Content_Types].xml").bytes.count("Extension=\"bmp\""), 1);
}

class HealthCards : public CardFixture {
protected:
    health_cards::Job job() {
        health_cards::Job j;
        j.templatePath = t.path("SysExcel/" + card_templates::healthCardFileName());
        j.target = t.path("UserExcel/健康卡.xlsx");
        j.titleText = "示范区教育局";
        j.classCaption = "初一(1)班";
        j.classId = d.classA1;
        j.students = {{"张伟", "010240001"}, {"王芳", "010240002"}, {"无名", "019999999"}};
        return j;
    }
    void addHealth(int student, const QString& year, const QString& term, const QString& stature,
                   const QString& note = {}) {
        addRow("XHealth", {{"StudentID", student},
                           {"AcademicYear", year},
                           {"Term", term},
                           {"SG_Stature", stature},
                           {"LC_Age_Tooth", "0"},
                           {"H_Note", note}});
    }
    health_cards::Result run(const health_cards::Job& j) {
        return health_cards::generate(data(), j, [](const QString&, int, int) {});
    }
};

TEST_F(HealthCards, FillsOneBlockPerStudent) {
    const int zhang = d.studentsA1[0];
    db::run(data(), "UPDATE XStudents SET Photo = :photo, Folk = '汉族', InSchoolDate = '2024-09-01' WHERE ID = :id",
            {{"photo", bitmapPhoto()}, {"id", zhang}});
    addHealth(zhang, "2024-2025", "第一学期", "150", "一年级体检正常");
    addHealth(zhang, "2025-2026", "第二学期", "155");
    addHealth(zhang, "2025-2026", "下期", "156");              // the later record of the slot stands
    addHealth(zhang, "2027", "第一学期", "170", "第三年备注"); // a single year: school year 3
    addHealth(zhang, "2027-2028", "第一学期", "180", "第四年不上卡");
    addHealth(zhang, "2023-2024", "第一学期", "140", "入学前不上卡");
    addHealth(zhang, "", "第一学期", "120", "没有学年");

    const auto result = run(job());
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, "【3】个学生健康卡成功生成！");

    const auto cells = readSheet(job().target);
    for (int top : {0, 27, 54}) {
        EXPECT_EQ(cells.text(top + 2, 1), "示范区教育局") << top;
        EXPECT_EQ(cells.text(top + 2, 10), "初一(1)班") << top;
        EXPECT_EQ(cells.text(top, 0), "学生健康卡") << top;
    }
    EXPECT_EQ(cells.text(4, 1), "张伟");
    EXPECT_EQ(cells.text(5, 1), "010240001");
    EXPECT_EQ(cells.text(4, 4), "男");
    EXPECT_EQ(cells.text(4, 6), "汉族");
    EXPECT_EQ(cells.text(4, 9), "2012-05-01");
    EXPECT_EQ(cells.text(2, 6), "2024-09-01");
    EXPECT_EQ(cells.text(14, 2), "150");
    EXPECT_EQ(cells.text(17, 2), "156");
    EXPECT_EQ(cells.text(18, 2), "170");
    EXPECT_EQ(cells.text(19, 2), "");
    EXPECT_EQ(cells.text(6, 1), "2024-2025第一学期一年级体检正常");
    EXPECT_EQ(cells.text(7, 1), "2027第一学期第三年备注");
    EXPECT_EQ(cells.text(8, 1), "");
    EXPECT_EQ(cells.text(27 + 4, 1), "王芳");
    EXPECT_EQ(cells.text(27 + 4, 4), "女");
    // A number not found in the class keeps only number and name.
    EXPECT_EQ(cells.text(54 + 5, 1), "019999999");
    EXPECT_EQ(cells.text(54 + 4, 4), "");

    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(job().target));
    const auto pictures = filled.pictures();
    ASSERT_EQ(pictures.size(), 1); // only 张伟 has a photo
    EXPECT_EQ(pictures[0].column, 11);
    EXPECT_GE(pictures[0].row, 4);
    EXPECT_LE(pictures[0].row, 11);
    EXPECT_TRUE(filled.mergedRanges().contains(spreadsheet::CellRange{27 + 6, 0, 27 + 11, 0}));
}

TEST_F(HealthCards, FailuresLeaveTheTargetAsItWas) {
    auto j = job();
    QFile old(j.target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    j.templatePath = t.path("SysExcel/缺少.xlsx");
    auto result = run(j);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "健康卡模板文件[" + j.templatePath + "]不存在，请与管理员联系！");

    // A photo that does not decode fails its student's step.
    db::run(data(), "UPDATE XStudents SET Photo = X'00010203' WHERE ID = :id", {{"id", d.studentsA1[1]}});
    result = run(job());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "校对学生健康数据时出错,请检查后重试！");

    // A record year that is no number fails the health step.
    db::run(data(), "UPDATE XStudents SET Photo = NULL");
    addHealth(d.studentsA1[0], "学年", "第一学期", "150");
    result = run(job());
    EXPECT_EQ(result.message, "校对学生健康信息时出错,请检查后重试！");

    QFile check(j.target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old");
    EXPECT_EQ(QDir(t.path("UserExcel")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

using cardtest::label;
using cardtest::list;

TEST_F(HealthCards, WindowMovesStudentsAndWritesTheChosenFile) {
    spreadsheet_program::setRecording(true);
    TDStu_JKKpF w;
    EXPECT_EQ(w.TitleText, "示范区教育局");
    EXPECT_EQ(w.ClassCaption, "初一(1)班");
    auto* left = list(&w, "ListView1");
    auto* right = list(&w, "ListView2");
    auto* generate = w.findChild<QPushButton*>("Button1");
    ASSERT_EQ(left->topLevelItemCount(), 3);
    EXPECT_EQ(label(&w, "Label2"), "所选班级学生：[3]");
    EXPECT_FALSE(generate->isEnabled());

    // ">" moves the selection; the item now at the first moved position becomes current.
    left->topLevelItem(1)->setSelected(true);
    w.findChild<QToolButton*>("SpeedButton1")->click();
    EXPECT_EQ(right->topLevelItem(0)->text(0), "王芳");
    EXPECT_EQ(left->currentItem()->text(0), "李娜");
    EXPECT_TRUE(generate->isEnabled());
    EXPECT_EQ(label(&w, "Label3"), "要生成健康卡的学生：[1]");
    w.findChild<QToolButton*>("SpeedButton2")->click();
    ASSERT_EQ(right->topLevelItemCount(), 3);
    EXPECT_EQ(left->topLevelItemCount(), 0);

    // An existing file and No: nothing changes and the window stays.
    const QString target = t.path("UserExcel/一班.xlsx");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dialog_script::pushFile(t.path("UserExcel/一班.xls"));
    dialog_script::pushAnswer(QMessageBox::No);
    generate->click();
    EXPECT_EQ(dialog_script::lastText(), "已经存在你要保存的Excel文件，是否覆盖？");
    QFile unchanged(target);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), "old");
    unchanged.close();

    // Yes: the cards replace it, the workbook is opened and the window closes.
    w.show();
    dialog_script::pushFile(t.path("UserExcel/一班.xls"));
    dialog_script::pushAnswer(QMessageBox::Yes);
    generate->click();
    EXPECT_EQ(dialog_script::lastText(), "【3】个学生健康卡成功生成！");
    EXPECT_EQ(spreadsheet_program::lastOpened(), target);
    EXPECT_FALSE(w.isVisible());
    // The blocks follow the right list's order.
    const auto cells = readSheet(target);
    EXPECT_EQ(cells.text(4, 1), "王芳");
    EXPECT_EQ(cells.text(27 + 4, 1), "张伟");
    EXPECT_EQ(cells.text(54 + 4, 1), "李娜");
    spreadsheet_program::setRecording(false);

    // Another class replaces both lists and turns the command off.
    w.findChild<QTreeWidget*>("TreeView1")
        ->setCurrentItem(test::treeNode(w.findChild<QTreeWidget*>("TreeView1"), "01001"));
    EXPECT_EQ(left->topLevelItemCount(), 2);
    EXPECT_EQ(right->topLevelItemCount(), 0);
    EXPECT_FALSE(generate->isEnabled());
    EXPECT_EQ(label(&w, "Label3"), "要生成健康卡的学生：");
    EXPECT_EQ(w.ClassCaption, "初一(2)班");
}

// Saving over a workbook that is there asks once whether to replace it: the save choice asks about the name chosen,
// and the window asks again only where the workbook takes another name (a name chosen with another suffix).
TEST_F(HealthCards, SavingOverAWorkbookAsksOnceWhetherToReplaceIt) {
    spreadsheet_program::setRecording(true);
    TDStu_JKKpF w;
    w.show();
    w.findChild<QToolButton*>("SpeedButton2")->click();
    const QString target = t.path("UserExcel/一班.xlsx");
    cardtest::writeFile(target, "old");
    QStringList asked;
    const auto answer = [&asked](QWidget* window) {
        auto* box = static_cast<QMessageBox*>(window);
        asked << box->text();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QTest::mouseClick(yes ? yes : box->button(QMessageBox::Ok), Qt::LeftButton);
    };
    {
        const test::RealDialogs real;
        test::ModalScript modal;
        modal
            .then("QFileDialog",
                  [](QWidget* dialog) {
                      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                      name->setText("一班");
                      QTest::keyClick(name, Qt::Key_Return);
                  })
            .then("QMessageBox", answer)
            .then("QMessageBox", answer)
            .then("QMessageBox", answer);
        w.findChild<QPushButton*>("Button1")->click();
        modal.cancel();
    }
    ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked[0].contains("一班.xlsx")); // the save choice's own question
    EXPECT_EQ(asked[1], "【3】个学生健康卡成功生成！");
    EXPECT_EQ(spreadsheet_program::lastOpened(), target);
    spreadsheet_program::setRecording(false);
}

// The health cards are opened as every exported workbook is: where the desktop does not open them, the clerk is told
// where they lie, over the window that opened the generation, once the generation's window has closed.
TEST_F(HealthCards, TheClerkIsToldWhereTheCardsLieWhenTheDesktopCannotOpenThem) {
    spreadsheet_program::setRecording(true, false);
    const auto opening = qScopeGuard([] { spreadsheet_program::setRecording(true); });
    QWidget cardWindow;
    TDStu_JKKpF w(&cardWindow);
    w.show();
    w.findChild<QToolButton*>("SpeedButton2")->click();
    const QString target = t.path("UserExcel/一班.xlsx");
    dialog_script::clear();
    dialog_script::pushFile(target);
    w.findChild<QPushButton*>("Button1")->click();
    EXPECT_FALSE(w.isVisible());
    QCoreApplication::processEvents(); // the opener's end is told from the event loop
    const auto& boxes = dialog_script::shownBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "【3】个学生健康卡成功生成！");
    EXPECT_EQ(boxes[1].text, "数据已导出到文件：\r" + QDir::toNativeSeparators(target) +
                                 "\r但不能打开它，请检查您的计算机中是否正确安装Office软件！");
    EXPECT_EQ(spreadsheet_program::lastOpened(), target);
    EXPECT_EQ(readSheet(target).text(4, 1), "张伟");
}

TEST_F(HealthCards, MissingTemplateKeepsTheWindowAndItsLists) {
    QFile::remove(t.path("SysExcel/" + card_templates::healthCardFileName()));
    TDStu_JKKpF w;
    w.findChild<QToolButton*>("SpeedButton2")->click();
    dialog_script::pushFile(t.path("UserExcel/卡.xlsx"));
    w.show();
    w.findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(dialog_script::lastText().startsWith("健康卡模板文件["));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(list(&w, "ListView2")->topLevelItemCount(), 3);
    EXPECT_FALSE(QFileInfo::exists(t.path("UserExcel/卡.xlsx")));
}

// The name typed is checked with the suffix the workbook is written with: a link named so to the data database is
// refused before any question. A workbook that cannot be saved says so, and its cause goes to the error log.
TEST_F(HealthCards, TheTargetIsCheckedAsWrittenAndAFailedSaveLogsItsCause) {
    TDStu_JKKpF w;
    w.show();
    w.findChild<QToolButton*>("SpeedButton2")->click();
    auto* generate = w.findChild<QPushButton*>("Button1");
    const QString link = t.path("UserExcel/一班.xlsx");
    ASSERT_TRUE(QFile::link(t.path("Datas/Quilldata.mdb"), link));
    dialog_script::clear();
    dialog_script::pushFile(t.path("UserExcel/一班"));
    generate->click();
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), data_files::writeRefusal(link));
    EXPECT_TRUE(w.isVisible());

    // A plain file stands where the workbook's folder should be.
    cardtest::writeFile(t.path("UserExcel/taken"), "not a folder");
    dialog_script::clear();
    dialog_script::pushFile(t.path("UserExcel/taken/一班"));
    generate->click();
    const QString failure = "转入学生健康卡数据到Excel出错,请检查后重试！";
    EXPECT_EQ(dialog_script::lastText(), failure);
    const QString log = t.logText();
    const qsizetype at = log.indexOf(failure + " -- cause: ");
    ASSERT_GE(at, 0) << log.toStdString();
    EXPECT_GT(log.indexOf('\n', at) - at, (failure + " -- cause: ").size()) << log.toStdString();
    EXPECT_TRUE(w.isVisible());
}

// Every cell a card writes must be visible: a cell of its own or the top left cell of a merged range, inside the
// template's block.
TEST_F(CardFixture, TemplatesShowEveryCellTheCardsWrite) {
    struct Template {
        QString file;
        int blockRows;
        QStringList cells;
    };
    auto range = [](const QString& first, const QString& last) {
        QStringList cells;
        const QChar col = first.at(0);
        for (int r = first.mid(1).toInt(); r <= last.mid(1).toInt(); ++r)
            for (QChar c = col; c <= last.at(0); c = QChar(c.unicode() + 1))
                cells << QString(c) + QString::number(r);
        return cells;
    };
    const QList<Template> templates{
        {card_templates::healthCardFileName(), 27,
         QStringList{"B3", "K3", "B5", "B6", "L5", "G3", "E5", "G5", "J5", "E6", "H6"} + range("B7", "B9") +
             range("C15", "F20") + range("H15", "H20") + range("J15", "J20") + range("L15", "L20")},
        {card_templates::primaryCardFileName(), 65,
         QStringList{"A1", "I2", "A4", "I3", "C4", "D4", "E4", "G4", "H4", "C5", "G5", "C6", "G6", "C7", "H7", "E63",
                     "E64", "E65"} +
             range("B9", "B11") + range("G9", "G11") + range("B13", "B15") + range("D13", "G15") + range("I13", "I15") +
             range("D17", "I29") + range("C38", "C49") + range("G38", "I49") + range("E51", "I62")},
        {card_templates::secondaryCardFileName(), 55,
         QStringList{"A1", "L2", "A4", "L3", "D4", "E4", "G4", "I4", "J4", "D5", "I5", "D6", "I6", "D7", "J7", "F53",
                     "F54", "G55", "F55"} +
             range("B9", "B12") + range("I9", "I12") + range("B14", "B16") + range("D14", "D16") + range("F14", "G16") +
             range("I14", "I16") + range("L14", "L16") + range("B19", "B36") + range("E19", "F36") +
             range("H19", "I36") + range("K19", "L36") + range("C40", "C45") + range("I40", "I45") +
             range("K40", "K45") + range("M40", "M45") + range("F47", "F52") + range("H47", "H52") +
             range("J47", "K52") + range("M47", "M52")},
        {card_templates::photoSheetFileName(), 10, QStringList{"A1"} + range("B2", "I10")},
    };
    for (const Template& tmpl : templates) {
        spreadsheet::TemplateWorkbook book;
        ASSERT_TRUE(book.open(t.path("SysExcel/" + tmpl.file))) << tmpl.file.toStdString();
        const auto merges = book.mergedRanges();
        for (const auto& m : merges)
            EXPECT_LT(m.lastRow, tmpl.blockRows) << tmpl.file.toStdString();
        for (const QString& name : tmpl.cells) {
            const int row = name.mid(1).toInt() - 1;
            const int column = name.at(0).unicode() - 'A';
            EXPECT_LT(row, tmpl.blockRows) << tmpl.file.toStdString() << " " << name.toStdString();
            for (const auto& m : merges)
                EXPECT_FALSE(row >= m.firstRow && row <= m.lastRow && column >= m.firstColumn &&
                             column <= m.lastColumn && (row != m.firstRow || column != m.firstColumn))
                    << tmpl.file.toStdString() << " " << name.toStdString();
        }
    }
}

TEST_F(HealthCards, PhotoSheetPlacesTwentyFourAPage) {
    db::run(data(), "UPDATE XStudents SET Photo = :photo WHERE ID = :id",
            {{"photo", bitmapPhoto()}, {"id", d.studentsA1[1]}});
    photo_sheet::Job j;
    j.templatePath = t.path("SysExcel/" + card_templates::photoSheetFileName());
    j.target = t.path("UserExcel/学生照片.xlsx");
    j.titleText = "示范区教育局";
    j.classId = d.classA1;
    j.students = {{"张伟", "010240001"}, {"王芳", "010240002"}};
    for (int i = 2; i < 26; ++i)
        j.students.push_back({QString("学生%1").arg(i), QString("0999%1").arg(i)});
    const auto result = photo_sheet::generate(data(), j, [](const QString&, int, int) {});
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, "【26】个学生照片信息表成功生成！");

    const auto cells = readSheet(j.target);
    EXPECT_EQ(cells.text(0, 0), "示范区教育局学生照片表");
    EXPECT_EQ(cells.text(10, 0), "示范区教育局学生照片表"); // the second page
    EXPECT_EQ(cells.text(2, 1), "010240001");
    EXPECT_EQ(cells.text(3, 2), "王芳");
    EXPECT_EQ(cells.text(3, 8), "学生7");   // the eighth of the first group: column I
    EXPECT_EQ(cells.text(6, 1), "学生8");   // the second group starts again in column B
    EXPECT_EQ(cells.text(9, 8), "学生23");  // the last of the page
    EXPECT_EQ(cells.text(13, 1), "学生24"); // the next page
    EXPECT_EQ(cells.text(13, 2), "学生25");

    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(j.target));
    const auto pictures = filled.pictures();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].row, 1);
    EXPECT_EQ(pictures[0].column, 2);
    EXPECT_DOUBLE_EQ(filled.rowHeight(11), filled.rowHeight(1));

    // A template that cannot be read, a link in its place (which is not read, wherever it leads) included, is named,
    // with what stands there and who mends it: trying again cannot help.
    const QString moved = t.path("UserExcel/原模板.xlsx");
    ASSERT_TRUE(QFile::rename(j.templatePath, moved));
    ASSERT_TRUE(QFile::link(moved, j.templatePath));
    EXPECT_EQ(photo_sheet::generate(data(), j, [](const QString&, int, int) {}).message,
              "不能读取卡片模板文件 " + card_templates::photoSheetFileName() +
                  "！\r\r该位置上是一个链接。请系统管理员改正。");

    j.templatePath = t.path("SysExcel/没有.xlsx");
    EXPECT_EQ(photo_sheet::generate(data(), j, [](const QString&, int, int) {}).message,
              "不能连接MicroSoft Excel或MicroSoft Excel没有被正确安装,请检查后重试！");
}
