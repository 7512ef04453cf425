#include "common/setup/CardTemplates.h"

#include "platform/DatabaseTools.h"
#include "platform/Spreadsheet.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace card_templates {

namespace {

using spreadsheet::CellFormat;
using spreadsheet::WorkbookWriter;

// A form on one sheet: labels in bordered cells, merged ranges, row heights and column widths.
class FormSheet {
public:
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
        CellFormat left = box;
        left.align = CellFormat::Align::Left;
        left_ = writer.addFormat(left);
        CellFormat plain;
        plain.numberFormat = QStringLiteral("@");
        plain.verticalCenter = true;
        plain_ = writer.addFormat(plain);
    }
    void title(int row, int lastColumn, const QString& text, double height) {
        writer_.mergeCells(sheet_, row, 0, row, lastColumn, text, title_);
        writer_.setRowHeight(sheet_, row, height);
    }
    // A plain text cell without a border (headers above the form).
    void plain(int row, int column, const QString& text) { writer_.writeText(sheet_, row, column, text, plain_); }
    // A bordered cell or merged range; left aligned when the text is meant to be read as a line.
    void box(int row, int column, const QString& text = {}, int lastRow = -1, int lastColumn = -1,
             bool alignLeft = false) {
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
    void rows(int first, int last, double height) {
        for (int r = first; r <= last; ++r)
            writer_.setRowHeight(sheet_, r, height);
    }
    void columns(int first, int last, double width) { writer_.setColumnWidth(sheet_, first, last, width); }

private:
    WorkbookWriter& writer_;
    int sheet_ = -1;
    int title_ = -1;
    int box_ = -1;
    int left_ = -1;
    int plain_ = -1;
};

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
    s.box(4, 11, {}, 11, 11); // the photo
    s.box(5, 0, QStringLiteral("学号"));
    s.box(5, 1, {}, 5, 2);
    s.box(5, 3, QStringLiteral("籍贯"));
    s.box(5, 4, {}, 5, 5);
    s.box(5, 6, QStringLiteral("家庭住址"));
    s.box(5, 7, {}, 5, 10);
    s.box(6, 0, QStringLiteral("健康\n情况\n记录"), 11, 0);
    for (int r = 6; r <= 11; ++r)
        s.box(r, 1, {}, r, 10, true);
    s.box(13, 0, QStringLiteral("学年"));
    s.box(13, 1, QStringLiteral("学期"));
    const QStringList headers{QStringLiteral("身高(cm)"), QStringLiteral("左眼视力"), QStringLiteral("右眼视力"),
                              QStringLiteral("体重(kg)")};
    for (int i = 0; i < headers.size(); ++i)
        s.box(13, 2 + i, headers[i]);
    s.box(13, 6, QStringLiteral("胸围(cm)"), 13, 7);
    s.box(13, 8, QStringLiteral("肺活量(ml)"), 13, 10);
    s.box(13, 11, QStringLiteral("龋齿"));
    const QStringList years{QStringLiteral("第一学年"), QStringLiteral("第二学年"), QStringLiteral("第三学年")};
    for (int k = 0; k < 3; ++k) {
        const int row = 14 + 2 * k;
        s.box(row, 0, years[k], row + 1, 0);
        for (int t = 0; t < 2; ++t) {
            const int r = row + t;
            s.box(r, 1, t == 0 ? QStringLiteral("第一学期") : QStringLiteral("第二学期"));
            for (int c : {2, 3, 4, 5, 11})
                s.box(r, c);
            s.box(r, 6, {}, r, 7);
            s.box(r, 8, {}, r, 10);
        }
    }
    s.box(21, 0, QStringLiteral("备注"), 25, 0);
    s.box(21, 1, {}, 25, 11, true);
}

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

QStringList writeMissing(const QString& folder) {
    const QList<std::tuple<QString, QString, std::function<void(FormSheet&)>>> templates{
        {healthCardFileName(), QStringLiteral("健康卡"), healthCard},
    };
    QStringList failed;
    for (const auto& [name, sheetName, describe] : templates) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            continue;
        // Written under another name first, so a failure never leaves a half-written template in place.
        const QString partial = path + QStringLiteral(".part");
        if (!writeTemplate(partial, sheetName, describe) || !makeOwnerAndGroupOnly(partial) ||
            !QFile::rename(partial, path)) {
            QFile::remove(partial);
            failed << name;
        }
    }
    return failed;
}

} // namespace card_templates
