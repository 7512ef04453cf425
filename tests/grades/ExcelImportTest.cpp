#include "grades/DDataFromExcel.h"
#include "grades/ExcelScores.h"
#include "grades/GradeTransfer.h"
#include "grades/LDataInMsg.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/XlsWriter.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace grades;
using namespace grades_test;
using dialog_script::shownBoxes;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(GRADES_FIXTURES "/") + name;
}

class ExcelImport : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        setTemplate(data, {{"语文", 0, 1}, {"数学", 0, 0}, {"总分", 0, 1, 1, "语文+数学"}});
        examId = createExam();
        table = "CGradeScore" + QString::number(examId);
        db::run(data, "UPDATE " + table + " SET 语文 = 1, 数学 = 2, 总分 = 3");
        dml = install.createDataModule<markkeep::TLDmlF>();
        dialog_script::clear();
    }
    static void click(TDDataFromExcelF& f, const char* name) { f.findChild<QAbstractButton*>(name)->click(); }
    static QTreeWidget* fields(TDDataFromExcelF& f) { return f.findChild<QTreeWidget*>("ListView1"); }
    static QStringList mappings(TDDataFromExcelF& f) {
        QStringList shown;
        auto* list = f.findChild<QTreeWidget*>("ListView2");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0) + list->topLevelItem(i)->text(2);
        return shown;
    }
    // The sheet's columns 1 to 4 mapped to 学号, 姓名, 语文 and 数学.
    static void mapScoreColumns(TDDataFromExcelF& f) {
        click(f, "SpeedButton1"); // 学号 -> 1
        click(f, "SpeedButton1"); // 姓名 -> 2
        fields(f)->setCurrentItem(fields(f)->topLevelItem(3));
        f.findChild<QSpinBox*>("Edit1")->setValue(3);
        click(f, "SpeedButton1"); // 语文 -> 3
        click(f, "SpeedButton1"); // 数学 -> 4
    }
    static void setRows(TDDataFromExcelF& f, int first, int last) {
        f.findChild<QSpinBox*>("Edit2")->setValue(first);
        f.findChild<QSpinBox*>("Edit3")->setValue(last);
    }

    int examId = 0;
    QString table;
    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST(ExcelCells, WorkbooksReadAsTextsOfTheirActiveSheet) {
    // The .xlsx opens on its second sheet; the .xls has one. The written .xls open on their second sheet, after a
    // first one short enough to lie in the compound file's mini stream, or long enough not to.
    QTemporaryDir dir;
    QStringList paths{fixture("scores.xls"), fixture("scores.xlsx")};
    for (int notes : {1, 300}) {
        test::XlsSheet first{"说明", {}}, scores{"期中", {}};
        for (int r = 0; r < notes; ++r)
            first.rows.append({QString("说明%1").arg(r), double(r)});
        scores.rows = {{QString("期中成绩")},
                       {QString("学号"), QString("姓名"), QString("语文"), QString("数学")},
                       {QString("010240001"), QString("张伟"), 85.25, 90.0},
                       {QString("010240002"), QString("王芳"), 78.0, 88.0},
                       {QString("010240003"), QString("李娜"), 92.0, 95.5},
                       {QString("010240004"), QString("刘洋"), QString("缺考"), 70.0}};
        paths << dir.filePath(QString("written%1.xls").arg(notes));
        ASSERT_TRUE(test::writeXls(paths.last(), {first, scores}, 1));
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        SheetTexts texts;
        QString error;
        ASSERT_TRUE(ReadWorkbookTexts(path, &texts, &error)) << error.toStdString();
        ASSERT_GE(texts.size(), 6);
        EXPECT_EQ(texts[0].value(0), "期中成绩");
        EXPECT_EQ(texts[2], QStringList({"010240001", "张伟", "85.25", "90"}));
        EXPECT_EQ(texts[5].mid(0, 3), QStringList({"010240004", "刘洋", "缺考"}));
    }
    const struct {
        QVariant value;
        QString text;
    } cells[] = {{90.0, "90"},        {85.25, "85.25"}, {-3.0, "-3"}, {QDate(2025, 9, 1), "2025-09-01"},
                 {QString("a"), "a"}, {QVariant(), ""}};
    for (const auto& c : cells)
        EXPECT_EQ(CellText(c.value), c.text);
}

// A date cell of an .xlsx workbook reads as its date, as in an .xls workbook; a plain number stays a number.
TEST(ExcelCells, DateCellsReadAsDates) {
    QTemporaryDir dir;
    const QString path = dir.filePath("dates.xlsx");
    spreadsheet::WorkbookWriter book(path);
    const int sheet = book.addSheet("成绩");
    spreadsheet::CellFormat date;
    date.numberFormat = "yyyy-mm-dd";
    book.writeText(sheet, 0, 0, "010240001");
    book.writeNumber(sheet, 0, 1, 45536, book.addFormat(date));
    book.writeNumber(sheet, 0, 2, 45536);
    ASSERT_TRUE(book.close()) << book.error().toStdString();
    SheetTexts texts;
    QString error;
    ASSERT_TRUE(ReadWorkbookTexts(path, &texts, &error)) << error.toStdString();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringList({"010240001", "2024-09-01", "45536"}));
}

TEST_F(ExcelImport, MappingRulesAndMessages) {
    TDDataFromExcelF f;
    click(f, "SpeedButton1");
    click(f, "SpeedButton1");
    click(f, "SpeedButton1");
    EXPECT_EQ(mappings(f), QStringList({"第1列学号", "第2列姓名", "第3列考号"}));
    // The same field, or the same column, twice is refused.
    fields(f)->setCurrentItem(fields(f)->topLevelItem(0));
    click(f, "SpeedButton1");
    EXPECT_EQ(shownBoxes().last().text, "你已经选择了字段【学号】的对应Excel列!");
    fields(f)->setCurrentItem(fields(f)->topLevelItem(3));
    f.findChild<QSpinBox*>("Edit1")->setValue(2);
    click(f, "SpeedButton1");
    EXPECT_EQ(shownBoxes().last().text, "你已经选择了Excel的第【2】列!");
    EXPECT_EQ(mappings(f).size(), 3);

    // The row range is checked before the workbook is read.
    const struct {
        int first, last;
        const char* message;
    } ranges[] = {{0, 0, "请选择要转入EXCEL表中的起止行,以便正确导入数据！"},
                  {5, 3, "选择错误，起始行必须比截止行小！"}};
    for (const auto& r : ranges) {
        setRows(f, r.first, r.last);
        click(f, "Button3");
        EXPECT_EQ(shownBoxes().last().text, r.message);
        EXPECT_EQ(shownBoxes().last().title, "CorvaneSoftWare");
    }
}

TEST_F(ExcelImport, TrialIsWholeOrNothingAndImportMatchesByStudentNo) {
    for (const char* name : {"scores.xls", "scores.xlsx"}) {
        SCOPED_TRACE(name);
        db::run(data, "UPDATE " + table + " SET 语文 = 1, 数学 = 2, 总分 = 3");
        TDDataFromExcelF f;
        f.ChooseFile(fixture(name));
        EXPECT_EQ(f.findChild<QLabel*>("Label2")->text(), "【" + fixture(name) + "】");
        click(f, "Button1");
        mapScoreColumns(f);

        // Row 6 holds a text in a number column: nothing is staged.
        setRows(f, 3, 6);
        click(f, "Button3");
        EXPECT_EQ(shownBoxes().last().text, "尝试导入失败!请检查数据系统字段与Excel列是否对应。");
        EXPECT_TRUE(f.StagingRows().isEmpty());

        setRows(f, 4, 4); // one row
        click(f, "Button3");
        EXPECT_EQ(shownBoxes().last().text, "尝试导入成功!");
        EXPECT_EQ(f.StagingRows().size(), 1);
        EXPECT_FALSE(f.findChild<QPushButton*>("Button3")->isEnabled());
        click(f, "Button4"); // emptied
        EXPECT_EQ(f.findChild<QLabel*>("Label5")->text(), "临时数据库导入查看：");

        setRows(f, 3, 5);
        click(f, "Button3");
        EXPECT_EQ(f.findChild<QLabel*>("Label5")->text(), "临时数据库导入查看：记录数【:3】");
        click(f, "Button6");
        EXPECT_EQ(
            f.LogWindow()->lineTexts(),
            QStringList({"开始转入学生成绩数据……", "  ", "学生 [张伟] 的成绩转入成功！", "学生 [王芳] 的成绩转入成功！",
                         "学生 [赵六] 没有参加[期中考试]，转入失败！", "  ", "学生成绩数据转入完成！"}));
        EXPECT_TRUE(f.StagingRows().isEmpty());
        // Scores rounded to the subject's decimals; an empty cell empties the score; others keep theirs. The rows
        // written have their total computed anew, an empty score counting as 0.
        EXPECT_EQ(rowsOf(data, "SELECT StudentNo, 语文, 数学, 总分 FROM " + table + " ORDER BY StudentNo"),
                  QStringList({"010240001|85.3|90|175.3", "010240002|78|~|78", "010240003|1|2|3", "010240004|1|2|3",
                               "010240005|1|2|3", "011240001|1|2|3"}));
    }
}

// A score a workbook holds as a text in full-width forms (８５, ８５．５), as a Chinese input method types it, imports
// as the number it stands for, as a numeric cell does.
TEST_F(ExcelImport, AScoreTypedAsFullWidthTextImportsAsItsNumber) {
    QTemporaryDir dir;
    const QString path = dir.filePath("scores.xlsx");
    spreadsheet::WorkbookWriter book(path);
    const int sheet = book.addSheet("成绩");
    book.writeText(sheet, 0, 0, "010240001");
    book.writeText(sheet, 0, 1, "张伟");
    book.writeText(sheet, 0, 2, "８５．５");
    book.writeText(sheet, 0, 3, "８５");
    book.writeText(sheet, 1, 0, "010240002");
    book.writeText(sheet, 1, 1, "王芳");
    book.writeNumber(sheet, 1, 2, 85.5);
    book.writeNumber(sheet, 1, 3, 85);
    ASSERT_TRUE(book.close()) << book.error().toStdString();

    TDDataFromExcelF f;
    f.ChooseFile(path);
    click(f, "Button1");
    mapScoreColumns(f);
    setRows(f, 1, 2);
    click(f, "Button3");
    EXPECT_EQ(shownBoxes().last().text, "尝试导入成功!");
    click(f, "Button6");
    EXPECT_EQ(rowsOf(data, "SELECT StudentNo, 语文, 数学, 总分 FROM " + table +
                               " WHERE StudentNo <= '010240002' "
                               "ORDER BY StudentNo"),
              QStringList({"010240001|85.5|85|170.5", "010240002|85.5|85|170.5"}));
}

// A sheet whose names are not mapped: each student imported is named in the log as the roll names the student now
// (renamed since the examination was made), or as the score row does once the roll no longer has the student.
TEST_F(ExcelImport, WithoutNamesFromTheSheetTheLogNamesTheStudentsFromTheRoll) {
    db::run(data, "UPDATE XStudents SET Name = '张卫' WHERE StudentNo = '010240001'");
    db::run(data, "DELETE FROM XStudents WHERE StudentNo = '010240002'");
    const SheetTexts sheet = {{"010240001", "", "80"}, {"010240002", "", "81"}};
    const QList<StagingField> fields = StagingFields(data, examId, table);
    const QList<ColumnMapping> mappings = {{1, "StudentNo"}, {3, "语文"}};
    QList<StagingRow> rows;
    ASSERT_TRUE(TrialImport(sheet, 1, 2, mappings, fields, &rows));
    QStringList lines;
    TransferLog log;
    log.line = [&lines](const QString& text, int) { lines << text; };
    ImportStagedRows(data, {examId, "期中考试", table}, fields, mappings, &rows, log);
    EXPECT_EQ(lines.mid(2, 2), QStringList({"学生 [张卫] 的成绩转入成功！", "学生 [王芳] 的成绩转入成功！"}));
    EXPECT_EQ(rowsOf(data, "SELECT StudentNo, 语文 FROM " + table + " WHERE 语文 >= 80 ORDER BY StudentNo"),
              QStringList({"010240001|80", "010240002|81"}));
}

TEST_F(ExcelImport, WithoutExaminationsTheWindowSaysSo) {
    db::run(data, "DELETE FROM CExam");
    TDDataFromExcelF f;
    EXPECT_EQ(shownBoxes().last().text, "没有提供统计分析的考试，请先建立考试后再进行数据转入！");
    EXPECT_EQ(f.findChild<QComboBox*>("ComboBox1")->count(), 0);
    EXPECT_FALSE(f.findChild<QPushButton*>("Button3")->isEnabled());
}

// The folder tree opens on the program's folder and keeps it in view while the folders above it are read and
// sorted, which moves it down past the many folders before it.
TEST_F(ExcelImport, ProgramFolderStaysInViewWhileFoldersAreRead) {
    QTemporaryDir root;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(QDir(root.path()).mkdir(QString("a%1").arg(i, 3, 10, QChar('0'))));
    }
    ASSERT_TRUE(QDir(root.path()).mkdir("zz"));
    dml->AppDir = root.filePath("zz") + '/';
    TDDataFromExcelF f;
    auto* tree = f.findChild<QTreeView*>("DirectoryListBox1");
    auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_TRUE(folders);
    f.show();
    const QPersistentModelIndex current(tree->currentIndex());
    EXPECT_EQ(folders->filePath(current), root.filePath("zz"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return current.row() == 100; })); // read and sorted last
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(current)));
}
