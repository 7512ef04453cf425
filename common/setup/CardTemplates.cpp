/*
 * Builds four spreadsheet templates (the primary card, the secondary card, the photo sheet and the
 * health card) and writes into a folder each one that is not already there. FormSheet wraps one
 * sheet of a WorkbookWriter and holds the indexes of the four cell formats it adds once. Each
 * layout function then draws its form only through FormSheet calls, with rows and columns counted
 * from 0. writeMissing builds each missing template in a scratch folder through writeTemplate,
 * reads the finished file back and writes its bytes whole to the target path.
 */
#include "common/setup/CardTemplates.h"

#include "platform/OwnFiles.h"
#include "platform/Spreadsheet.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace card_templates {

namespace {

using spreadsheet::CellFormat;
using spreadsheet::WorkbookWriter;

// A form on one sheet: labels in bordered cells, merged ranges, row heights and column widths.
class FormSheet {
public:
    // The sheet and formats are added once here; every later call passes a stored format index, so
    // no cell adds a format of its own. "@" is the spreadsheet's text number format, so an entry
    // typed into a box later, such as a student number with leading zeros, stays text.
    FormSheet(WorkbookWriter& writer, const QString& sheetName) : writer_(writer) {
        sheet_ = writer.addSheet(sheetName);
        CellFormat title;
        title.fontSize = 16;
        title.bold = true;
        title.align = CellFormat::Align::Center;
        title.verticalCenter = true;
        title_ = writer.addFormat(title);
        CellFormat box;
        box.border = true;
        box.align = CellFormat::Align::Center;
        box.verticalCenter = true;
        box.wrap = true;
        box.numberFormat = QStringLiteral("@");
        box_ = writer.addFormat(box);
        // Copied from box so that it keeps the border, wrap and text format; only the alignment
        // differs.
        CellFormat left = box;
        left.align = CellFormat::Align::Left;
        left_ = writer.addFormat(left);
        CellFormat plain;
        plain.numberFormat = QStringLiteral("@");
        plain.verticalCenter = true;
        plain_ = writer.addFormat(plain);
    }
    // Merges the whole row from column 0 to lastColumn; callers pass their form's last column,
    // e.g. 8 for the primary card's columns A to I.
    void title(int row, int lastColumn, const QString& text, double height) {
        writer_.mergeCells(sheet_, row, 0, row, lastColumn, text, title_);
        writer_.setRowHeight(sheet_, row, height);
    }
    // A plain text cell without a border (headers above the form).
    void plain(int row, int column, const QString& text) { writer_.writeText(sheet_, row, column, text, plain_); }
    // A bordered cell or merged range; left aligned when the text is meant to be read as a line.
    void box(int row, int column, const QString& text = {}, int lastRow = -1, int lastColumn = -1,
             bool alignLeft = false) {
        // A negative lastRow or lastColumn means the single cell: box(3, 2) writes cell (3, 2).
        // box(2, 4, text, 2, 5) merges two columns of one row, and a range of just one cell is
        // written as a cell, never merged.
        const int format = alignLeft ? left_ : box_;
        if (lastRow < 0)
            lastRow = row;
        if (lastColumn < 0)
            lastColumn = column;
        if (lastRow == row && lastColumn == column)
            writer_.writeText(sheet_, row, column, text, format);
        else
            writer_.mergeCells(sheet_, row, column, lastRow, lastColumn, text, format);
    }
    // Sets each row's height in turn, so a later call overrides an earlier one for the same rows.
    void rows(int first, int last, double height) {
        for (int r = first; r <= last; ++r)
            writer_.setRowHeight(sheet_, r, height);
    }
    // One call sets the width of every column from first to last inclusive.
    void columns(int first, int last, double width) { writer_.setColumnWidth(sheet_, first, last, width); }

private:
    // A reference, so a FormSheet must not outlive its writer; in writeTemplate the sheet is
    // declared after the writer and goes first.
    WorkbookWriter& writer_;
    int sheet_ = -1;
    int title_ = -1;
    int box_ = -1;
    int left_ = -1;
    int plain_ = -1;
};

// Six entries; callers index them with k below years or below 3, so years must never exceed 6.
const QStringList kYears{QStringLiteral("第一学年"), QStringLiteral("第二学年"), QStringLiteral("第三学年"),
                         QStringLiteral("第四学年"), QStringLiteral("第五学年"), QStringLiteral("第六学年")};
const QString kFirstTerm = QStringLiteral("第一学期");
const QString kSecondTerm = QStringLiteral("第二学期");

// Year and term labels of `years` school years from row first down: the year over two rows in columns
// yearColumn..yearLast, the term in termColumn..termLast.
void yearTermRows(FormSheet& s, int first, int years, int yearColumn, int yearLast, int termColumn, int termLast) {
    // Each year takes two rows: with first 17 and years 6 the labels fill rows 17 to 28, the year
    // merged over rows 17 and 18 and so on. This is why the emptyRows calls beside it cover 2 ×
    // years rows.
    for (int k = 0; k < years; ++k) {
        const int row = first + 2 * k;
        s.box(row, yearColumn, kYears[k], row + 1, yearLast);
        s.box(row, termColumn, kFirstTerm, row, termLast);
        s.box(row + 1, termColumn, kSecondTerm, row + 1, termLast);
    }
}

// Empty bordered cells (or merged ranges of one row, first..last column) on rows first..last.
void emptyRows(FormSheet& s, int first, int last, const QList<QPair<int, int>>& columns) {
    // Each pair is an inclusive column range on one row, so {3, 3} is one cell. The border gives
    // the blank grid its printed lines.
    for (int r = first; r <= last; ++r)
        for (const auto& [from, to] : columns)
            s.box(r, from, {}, r, to);
}

// The primary-school card: one block of 65 rows, columns A to I (rows and columns from 0 here).
void primaryCard(FormSheet& s) {
    s.columns(0, 1, 6);
    s.columns(2, 8, 11);
    s.title(0, 8, QStringLiteral("学籍卡片"), 30);
    // Every row is first set to 18 high, and then the head rows 2 to 6 to 22; swapping these two
    // calls would leave the head rows at 18.
    s.rows(1, 64, 18);
    s.rows(2, 6, 22);
    s.plain(1, 7, QStringLiteral("学号："));
    const QStringList labels{QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("籍贯")};
    s.box(2, 0, QStringLiteral("姓名"), 2, 1);
    s.box(2, 2, labels[0]);
    s.box(2, 3, labels[1]);
    s.box(2, 4, labels[2], 2, 5);
    s.box(2, 6, QStringLiteral("民族"));
    s.box(2, 7, QStringLiteral("城乡"));
    // The photo takes column 8 on rows 2 to 6, which is why the boxes of rows 3 to 6 stop at
    // column 7.
    s.box(2, 8, {}, 6, 8); // the photo
    s.box(3, 0, {}, 3, 1);
    s.box(3, 2);
    s.box(3, 3);
    s.box(3, 4, {}, 3, 5);
    s.box(3, 6);
    s.box(3, 7);
    s.box(4, 0, QStringLiteral("入学日期"), 4, 1);
    s.box(4, 2, {}, 4, 4);
    s.box(4, 5, QStringLiteral("政治面貌"));
    s.box(4, 6, {}, 4, 7);
    s.box(5, 0, QStringLiteral("入队入团"), 5, 1);
    s.box(5, 2, {}, 5, 5);
    s.box(5, 6, {}, 5, 7);
    s.box(6, 0, QStringLiteral("家庭住址"), 6, 1);
    s.box(6, 2, {}, 6, 5);
    s.box(6, 6, QStringLiteral("邮编"));
    s.box(6, 7);
    s.box(7, 0, QStringLiteral("个人简历"), 7, 8);
    // The label is merged over rows 8 to 10 in column 0, and the emptyRows call beside it fills
    // columns 1 to 8 of the same rows.
    s.box(8, 0, QStringLiteral("起止\n年月"), 10, 0);
    emptyRows(s, 8, 10, {{1, 5}, {6, 8}});
    s.box(11, 0, QStringLiteral("家庭\n成员"), 14, 0);
    s.box(11, 1, QStringLiteral("关系"), 11, 2);
    s.box(11, 3, QStringLiteral("姓名"));
    s.box(11, 4, QStringLiteral("年龄"));
    s.box(11, 5, QStringLiteral("政治面貌"));
    s.box(11, 6, QStringLiteral("工作单位"), 11, 7);
    s.box(11, 8, QStringLiteral("电话"));
    emptyRows(s, 12, 14, {{1, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 7}, {8, 8}});
    s.box(15, 0, QStringLiteral("学业成绩"), 15, 8);
    s.box(16, 0, QStringLiteral("学年"), 16, 1);
    s.box(16, 2, QStringLiteral("学期"));
    emptyRows(s, 16, 16, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}); // the subjects
    // The year in columns 0 to 1 and the term in column 2 match the header of row 16. Six years
    // make rows 17 to 28, whose score cells 3 to 8 the next call draws.
    yearTermRows(s, 17, 6, 0, 1, 2, 2);
    emptyRows(s, 17, 28, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}});
    s.box(29, 0, QStringLiteral("备注"), 35, 0);
    // The remark area is one merged range of columns 1 to 8 over rows 29 to 35, left aligned so
    // that it reads as lines.
    s.box(29, 1, {}, 35, 8, true);
    s.box(36, 0, QStringLiteral("学年"));
    s.box(36, 1, QStringLiteral("学期"));
    s.box(36, 2, QStringLiteral("学年评语"), 36, 5);
    s.box(36, 6, QStringLiteral("奖惩"));
    s.box(36, 7, QStringLiteral("个案"));
    s.box(36, 8, QStringLiteral("班主任"));
    // Here the year takes column 0 alone and the term column 1, matching the header of row 36.
    yearTermRows(s, 37, 6, 0, 0, 1, 1);
    emptyRows(s, 37, 48, {{2, 5}, {6, 6}, {7, 7}, {8, 8}});
    s.box(49, 0, QStringLiteral("学年"));
    s.box(49, 1, QStringLiteral("学期"), 49, 3);
    const QStringList attendance{QStringLiteral("事假"), QStringLiteral("病假"), QStringLiteral("旷课"),
                                 QStringLiteral("迟到"), QStringLiteral("早退")};
    // The five labels fill columns 4 to 8, one cell each.
    for (int i = 0; i < attendance.size(); ++i)
        s.box(49, 4 + i, attendance[i]);
    // The term is merged over columns 1 to 3 like its header; six years make rows 50 to 61.
    yearTermRows(s, 50, 6, 0, 0, 1, 3);
    emptyRows(s, 50, 61, {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}});
    s.box(62, 0, QStringLiteral("休学"), 62, 3);
    s.box(63, 0, QStringLiteral("复学"), 63, 3);
    s.box(64, 0, QStringLiteral("转学、退学"), 64, 3);
    // Row 64 is the last of the block of 65 rows, 0 to 64.
    emptyRows(s, 62, 64, {{4, 8}});
}

// The secondary-school card: one block of 55 rows, columns A to M.
void secondaryCard(FormSheet& s) {
    // Thirteen columns, 0 to 12: three narrow ones for the labels and ten wider ones.
    s.columns(0, 2, 5);
    s.columns(3, 12, 8);
    s.title(0, 12, QStringLiteral("学籍卡片"), 30);
    s.rows(1, 54, 18);
    s.rows(2, 6, 22);
    s.plain(1, 10, QStringLiteral("学号："));
    s.box(2, 0, QStringLiteral("姓名"), 2, 2);
    s.box(2, 3, QStringLiteral("性别"));
    s.box(2, 4, QStringLiteral("出生日期"), 2, 5);
    s.box(2, 6, QStringLiteral("籍贯"), 2, 7);
    s.box(2, 8, QStringLiteral("民族"));
    s.box(2, 9, QStringLiteral("城乡"), 2, 10);
    s.box(2, 11, {}, 6, 12); // the photo
    s.box(3, 0, {}, 3, 2);
    s.box(3, 3);
    s.box(3, 4, {}, 3, 5);
    s.box(3, 6, {}, 3, 7);
    s.box(3, 8);
    s.box(3, 9, {}, 3, 10);
    s.box(4, 0, QStringLiteral("入学日期"), 4, 2);
    s.box(4, 3, {}, 4, 6);
    s.box(4, 7, QStringLiteral("政治面貌"));
    s.box(4, 8, {}, 4, 10);
    s.box(5, 0, QStringLiteral("入队入团"), 5, 2);
    s.box(5, 3, {}, 5, 7);
    s.box(5, 8, {}, 5, 10);
    s.box(6, 0, QStringLiteral("家庭住址"), 6, 2);
    s.box(6, 3, {}, 6, 7);
    s.box(6, 8, QStringLiteral("邮编"));
    s.box(6, 9, {}, 6, 10);
    s.box(7, 0, QStringLiteral("个人简历"), 7, 12);
    // Four lines this time, rows 8 to 11, against three on the primary card.
    s.box(8, 0, QStringLiteral("起止\n年月"), 11, 0);
    emptyRows(s, 8, 11, {{1, 7}, {8, 12}});
    s.box(12, 0, QStringLiteral("家庭成员"), 15, 0);
    s.box(12, 1, QStringLiteral("关系"), 12, 2);
    s.box(12, 3, QStringLiteral("姓名"), 12, 4);
    s.box(12, 5, QStringLiteral("年龄"));
    s.box(12, 6, QStringLiteral("政治面貌"), 12, 7);
    s.box(12, 8, QStringLiteral("工作单位"), 12, 10);
    s.box(12, 11, QStringLiteral("电话"), 12, 12);
    emptyRows(s, 13, 15, {{1, 2}, {3, 4}, {5, 5}, {6, 7}, {8, 10}, {11, 12}});
    s.box(16, 0, QStringLiteral("科目"), 17, 3);
    // Each year takes three columns from column 4: k 0 gives 4 to 6, k 1 gives 7 to 9 and k 2
    // gives 10 to 12, the last column. Under each year, row 17 holds two term cells and one remark
    // cell.
    for (int k = 0; k < 3; ++k) {
        s.box(16, 4 + 3 * k, kYears[k], 16, 6 + 3 * k);
        s.box(17, 4 + 3 * k, QStringLiteral("第一学期"));
        s.box(17, 5 + 3 * k, QStringLiteral("第二学期"));
        s.box(17, 6 + 3 * k, QStringLiteral("备注"));
    }
    // Score rows 18 to 35: the subject name is merged over columns 1 to 3 beside the label, and
    // each of columns 4 to 12 is one cell under its year and term.
    s.box(18, 0, QStringLiteral("学业\n成绩"), 35, 0);
    emptyRows(s, 18, 35, {{1, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}});
    s.box(36, 0, QStringLiteral("备注"), 37, 0);
    s.box(36, 1, {}, 37, 12, true);
    s.box(38, 0, QStringLiteral("学年"));
    s.box(38, 1, QStringLiteral("学期"));
    s.box(38, 2, QStringLiteral("学年评语"), 38, 7);
    s.box(38, 8, QStringLiteral("奖惩"), 38, 9);
    s.box(38, 10, QStringLiteral("个案"), 38, 11);
    s.box(38, 12, QStringLiteral("班主任"));
    // Three years give rows 39 to 44.
    yearTermRows(s, 39, 3, 0, 0, 1, 1);
    emptyRows(s, 39, 44, {{2, 7}, {8, 9}, {10, 11}, {12, 12}});
    s.box(45, 0, QStringLiteral("学年"));
    s.box(45, 1, QStringLiteral("学期"), 45, 4);
    // Each label comes with its inclusive column range; the ranges run from column 5 to 12, after
    // the term range 1 to 4.
    const QList<std::pair<QString, QPair<int, int>>> attendance{{QStringLiteral("事假"), {5, 6}},
                                                                {QStringLiteral("病假"), {7, 8}},
                                                                {QStringLiteral("旷课"), {9, 9}},
                                                                {QStringLiteral("迟到"), {10, 11}},
                                                                {QStringLiteral("早退"), {12, 12}}};
    for (const auto& [caption, columns] : attendance)
        s.box(45, columns.first, caption, 45, columns.second);
    yearTermRows(s, 46, 3, 0, 0, 1, 4);
    emptyRows(s, 46, 51, {{5, 6}, {7, 8}, {9, 9}, {10, 11}, {12, 12}});
    s.box(52, 0, QStringLiteral("休学"), 52, 4);
    s.box(53, 0, QStringLiteral("复学"), 53, 4);
    s.box(54, 0, QStringLiteral("转学、退学"), 54, 4);
    // Rows 52 and 53 get one merged range of columns 5 to 12; row 54 is split instead into a cell
    // at column 5 and a range of 6 to 12.
    emptyRows(s, 52, 53, {{5, 12}});
    s.box(54, 5);
    s.box(54, 6, {}, 54, 12);
}

// The photo sheet: pages of 10 rows, columns A to I; three groups of eight students a page, each a photo row,
// a number row and a name row.
void photoSheet(FormSheet& s) {
    s.columns(0, 0, 6);
    s.columns(1, 8, 12);
    // An empty title: row 0 is merged over columns 0 to 8 and left blank, 28 high.
    s.title(0, 8, QString(), 28);
    // Group g starts at row 1 + 3g, giving rows 1 to 3, 4 to 6 and 7 to 9, so with the title row a
    // page is 10 rows. The photo row is 96 high; the number and name rows are 18.
    for (int g = 0; g < 3; ++g) {
        const int row = 1 + 3 * g;
        s.rows(row, row, 96);
        s.rows(row + 1, row + 2, 18);
        s.box(row, 0, QStringLiteral("照片"));
        s.box(row + 1, 0, QStringLiteral("学号"));
        s.box(row + 2, 0, QStringLiteral("姓名"));
        // The eight student columns 1 to 8, each a single bordered cell on all three rows of the
        // group.
        emptyRows(s, row, row + 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}});
    }
}

// The health card: one block of 27 rows, columns A to L. Rows and columns below count from 0 (row 2 is row 3).
void healthCard(FormSheet& s) {
    s.columns(0, 0, 9);
    s.columns(1, 10, 8.5);
    s.columns(11, 11, 14);
    s.title(0, 11, QStringLiteral("学生健康卡"), 30);
    s.rows(1, 26, 18);
    s.plain(2, 0, QStringLiteral("学校："));
    s.plain(2, 5, QStringLiteral("入学日期："));
    s.plain(2, 9, QStringLiteral("班级："));
    s.box(4, 0, QStringLiteral("姓名"));
    s.box(4, 1, {}, 4, 2);
    s.box(4, 3, QStringLiteral("性别"));
    s.box(4, 4);
    s.box(4, 5, QStringLiteral("民族"));
    s.box(4, 6, {}, 4, 7);
    s.box(4, 8, QStringLiteral("出生日期"));
    s.box(4, 9, {}, 4, 10);
    // The photo is merged over column 11, rows 4 to 11, so the boxes of those rows stop at column
    // 10.
    s.box(4, 11, {}, 11, 11); // the photo
    s.box(5, 0, QStringLiteral("学号"));
    s.box(5, 1, {}, 5, 2);
    s.box(5, 3, QStringLiteral("籍贯"));
    s.box(5, 4, {}, 5, 5);
    s.box(5, 6, QStringLiteral("家庭住址"));
    s.box(5, 7, {}, 5, 10);
    s.box(6, 0, QStringLiteral("健康\n情况\n记录"), 11, 0);
    // Six left-aligned lines, each merged over columns 1 to 10, beside the label merged over the
    // same rows 6 to 11.
    for (int r = 6; r <= 11; ++r)
        s.box(r, 1, {}, r, 10, true);
    s.box(13, 0, QStringLiteral("学年"));
    s.box(13, 1, QStringLiteral("学期"));
    const QList<std::pair<QString, QPair<int, int>>> headers{
        {QStringLiteral("身高(cm)"), {2, 2}}, {QStringLiteral("左眼视力"), {3, 3}},
        {QStringLiteral("右眼视力"), {4, 4}}, {QStringLiteral("体重(kg)"), {5, 6}},
        {QStringLiteral("胸围(cm)"), {7, 8}}, {QStringLiteral("肺活量(ml)"), {9, 10}},
        {QStringLiteral("龋齿"), {11, 11}}};
    // Gathers the header ranges so that the blank rows below are split exactly as the headers are;
    // changing a header's range changes its data cells too.
    QList<QPair<int, int>> measurementColumns;
    for (const auto& [caption, columns] : headers) {
        s.box(13, columns.first, caption, 13, columns.second);
        measurementColumns << columns;
    }
    // Three years give rows 14 to 19, the rows the emptyRows call below draws.
    yearTermRows(s, 14, 3, 0, 0, 1, 1);
    emptyRows(s, 14, 19, measurementColumns);
    s.box(21, 0, QStringLiteral("备注"), 25, 0);
    s.box(21, 1, {}, 25, 11, true);
}

// Whether the file was written is what writer.close() reports; the layout calls themselves return
// nothing.
bool writeTemplate(const QString& path, const QString& sheetName, const std::function<void(FormSheet&)>& describe) {
    WorkbookWriter writer(path);
    FormSheet sheet(writer, sheetName);
    describe(sheet);
    return writer.close();
}

} // namespace

QString healthCardFileName() {
    return QStringLiteral("健康卡.xlsx");
}

QString primaryCardFileName() {
    return QStringLiteral("小学学籍卡片.xlsx");
}

QString secondaryCardFileName() {
    return QStringLiteral("学籍卡片.xlsx");
}

QString photoSheetFileName() {
    return QStringLiteral("学生照片.xlsx");
}

// The same four names in the same order as the list in writeMissing; a new template has to be
// added to both.
QStringList fileNames() {
    return {primaryCardFileName(), secondaryCardFileName(), photoSheetFileName(), healthCardFileName()};
}

QStringList writeMissing(const QString& folder) {
    // Each entry holds the file name, the sheet's name and the function that draws the form.
    const QList<std::tuple<QString, QString, std::function<void(FormSheet&)>>> templates{
        {primaryCardFileName(), QStringLiteral("小学学籍卡片"), primaryCard},
        {secondaryCardFileName(), QStringLiteral("学籍卡片"), secondaryCard},
        {photoSheetFileName(), QStringLiteral("学生照片"), photoSheet},
        {healthCardFileName(), QStringLiteral("健康卡"), healthCard},
    };
    QStringList failed;
    // One scratch folder serves all four templates; QTemporaryDir removes it with its contents
    // when the function returns.
    const QTemporaryDir scratch;
    for (const auto& [name, sheetName, describe] : templates) {
        const QString path = QDir(folder).filePath(name);
        // A template already present as an own file is never rewritten, so a school's edited copy
        // stays as it is.
        if (own_files::isOwnFile(path))
            continue;
        // Built in a private folder and written into place by its own name, so that a failure never leaves a
        // half-written template in place, and a link in its place is replaced, never followed.
        const QString built = scratch.filePath(name);
        // When the scratch folder is unusable or the build fails, the scratch file is not read and
        // an empty Contents stands in for it.
        const own_files::Contents workbook = scratch.isValid() && writeTemplate(built, sheetName, describe)
                                                 ? own_files::read(built)
                                                 : own_files::Contents();
        // One template failing only adds its name to the list; the loop still goes on to the
        // others.
        if (workbook.found != own_files::Found::File || !own_files::writeWhole(path, workbook.bytes))
            failed << name;
    }
    return failed;
}

} // namespace card_templates
