// The admission import of 3,000 entrants from an .xlsx and an .xls workbook and from a dBase table: the source
// read through the reader layer, the trial into the trial table and the import into XToSchool; against the bare library
// read of the same cells plus bare SQLite inserts in one transaction.
#include "bench/BenchDistrict.h"
#include "bench/BenchRun.h"
#include "platform/Database.h"
#include "platform/LegacyTables.h"
#include "platform/Spreadsheet.h"
#include "roll/AdmissionImport.h"
#include "rollkeep/base/LDml.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

extern "C" {
#include <freexl.h>
#include <shapefil.h>
}

namespace {

constexpr int kEntrants = 3000;
const char* const kColumns[] = {"XM", "XB", "CSRQ", "JTDZ", "ZF"};

QString name(int i) {
    return QStringLiteral("新生%1").arg(i);
}
QString sex(int i) {
    return i % 2 ? QStringLiteral("男") : QStringLiteral("女");
}
QString born(int i) {
    return QDate(2013, 1, 1).addDays(i % 365).toString("yyyyMMdd");
}
QString address(int i) {
    return QStringLiteral("新华路%1号").arg(i);
}

// The dBase table is written as a Chinese program writes one: texts in GBK under language driver 0x57 (the
// writer's own ANSI page), which readers take as GB18030, GBK's superset.
QByteArray gbk(const QString& text) {
    return QStringEncoder("GB18030").encode(text);
}

// Writes the same kEntrants rows into the workbook and the dBase table in one loop, row i of each
// from the same helpers, so both sources stay in step; the .xls source is the separate fixture and
// gets nothing from here.
void writeSources(const QString& xlsx, const QString& dbf) {
    spreadsheet::WorkbookWriter writer(xlsx);
    const int sheet = writer.addSheet("新生");
    // The language driver is given as 87, which is the 0x57 named above.
    DBFHandle table = DBFCreateEx(QFile::encodeName(dbf).constData(), "LDID/87");
    DBFAddField(table, "XM", FTString, 20, 0);
    DBFAddField(table, "XB", FTString, 4, 0);
    // CSRQ is a dBase date field, eight characters wide, and takes the yyyyMMdd text of born() as
    // it stands.
    DBFAddField(table, "CSRQ", FTDate, 8, 0);
    DBFAddField(table, "JTDZ", FTString, 40, 0);
    // Eight wide with one decimal holds every score written, since i % 300 never exceeds 299.
    DBFAddField(table, "ZF", FTDouble, 8, 1);
    for (int i = 0; i < kEntrants; ++i) {
        writer.writeText(sheet, i, 0, name(i));
        writer.writeText(sheet, i, 1, sex(i));
        // The workbook gets the ISO form of the same date, while the dBase table gets the raw
        // eight characters.
        writer.writeText(sheet, i, 2, QDate::fromString(born(i), "yyyyMMdd").toString(Qt::ISODate));
        writer.writeText(sheet, i, 3, address(i));
        // Scores run 0 to 299 and repeat, so entrant 0 scores 0, the "0" that main expects in the
        // first imported row.
        writer.writeNumber(sheet, i, 4, i % 300);
        DBFWriteStringAttribute(table, i, 0, gbk(name(i)).constData());
        DBFWriteStringAttribute(table, i, 1, gbk(sex(i)).constData());
        QByteArray date = born(i).toLatin1();
        // The date goes in as raw bytes with no formatting, so the field gets born()'s eight
        // characters exactly.
        DBFWriteAttributeDirectly(table, i, 2, date.data());
        DBFWriteStringAttribute(table, i, 3, gbk(address(i)).constData());
        DBFWriteDoubleAttribute(table, i, 4, i % 300);
    }
    // The table is closed here, before any reader opens the file.
    DBFClose(table);
    writer.close();
}

// The .xls workbook holds the same entrants as writeSources() writes; it was converted once from a CSV, since no
// library here writes that format.
const char* const kXlsFixture = QUILLMARK_BENCH_FIXTURES "/entrants.xls";

// Bare inserts of the rows in one transaction.
void bareInsert(sqlite3* handle, const QVector<QStringList>& rows) {
    // The inserts share one transaction, so SQLite does not commit each row on its own.
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "Insert Into XToSchool (Name, Sex, BornDate, HomeAddress, Score) Values (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (const QStringList& row : rows) {
        // Each row needs at least five entries, and every reader in main builds exactly five;
        // columns 0 to 3 are bound as text and column 4 as a number.
        for (int c = 0; c < 4; ++c) {
            const QByteArray text = row[c].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is freed
            // at the end of each pass.
            sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_double(insert, 5, row[4].toDouble());
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    RollkeepBench b(argc, argv);
    if (!b.dml)
        return 1;
    const QSqlDatabase data = b.dml->ADOConnTeacher();
    const QString xlsx = b.dir.filePath("entrants.xlsx");
    const QString dbf = b.dir.filePath("entrants.dbf");
    writeSources(xlsx, dbf);

    // A mapping is built for each caption index c and each field whose caption equals captions[c],
    // linking column c, named kColumns[c], to that field; a caption with no matching field gets no
    // mapping, and one matched by two fields gets two.
    const QList<admission_import::Field> fields = admission_import::importFields(data);
    QList<admission_import::Mapping> mappings;
    const QStringList captions{"姓名", "性别", "出生日期", "家庭地址", "入学总分"};
    for (int c = 0; c < captions.size(); ++c)
        for (const auto& field : fields)
            if (field.caption == captions[c])
                mappings.append({c, kColumns[c], field});

    // Clears XToSchool first, so every run, timed or not, starts from an empty table and
    // imported() sees only that run's rows.
    auto program = [&](legacy_tables::Kind kind, const QString& path) {
        db::run(data, "Delete From XToSchool");
        legacy_tables::Table table;
        legacy_tables::readTable(kind, path, {}, &table);
        admission_import::TrialTable trial{fields, {}};
        admission_import::runTrial(table, 1, kEntrants, mappings, &trial);
        admission_import::importTrial(data, mappings, &trial);
    };
    // Reads only the first sheet and its first five columns, from row 0 on, since writeSources()
    // puts entrants from row 0 with no header row.
    const std::function<void()> bareXlsx = [&] {
        db::run(data, "Delete From XToSchool");
        QVector<spreadsheet::SheetCells> sheets;
        spreadsheet::readWorkbook(xlsx, &sheets);
        QVector<QStringList> rows;
        for (int r = 0; r < sheets[0].rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << sheets[0].text(r, c);
            rows << row;
        }
        bareInsert(db::handle(data), rows);
    };
    const std::function<void()> bareXls = [&] {
        db::run(data, "Delete From XToSchool");
        // The .xls baseline opens the fixture on every run, so its time includes opening and
        // closing the workbook.
        const void* handle = nullptr;
        freexl_open(kXlsFixture, &handle);
        freexl_select_active_worksheet(handle, 0);
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        freexl_worksheet_dimensions(handle, &rowCount, &columnCount);
        QVector<QStringList> rows;
        for (unsigned int r = 0; r < rowCount; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < 5; ++c) {
                FreeXL_CellValue cell;
                freexl_get_cell_value(handle, r, c, &cell);
                // Integer and double cells are turned into text, other non-null cells are read as
                // UTF-8 text, and null cells become empty strings, so every row has five entries.
                if (cell.type == FREEXL_CELL_INT)
                    row << QString::number(cell.value.int_value);
                else if (cell.type == FREEXL_CELL_DOUBLE)
                    row << QString::number(cell.value.double_value);
                else if (cell.type != FREEXL_CELL_NULL)
                    row << QString::fromUtf8(cell.value.text_value);
                else
                    row << QString();
            }
            rows << row;
        }
        freexl_close(handle);
        bareInsert(db::handle(data), rows);
    };
    const std::function<void()> bareDbf = [&] {
        db::run(data, "Delete From XToSchool");
        DBFHandle table = DBFOpen(QFile::encodeName(dbf).constData(), "rb");
        // The decoder uses the same codec that gbk() encoded with, so the texts read back are the
        // ones written.
        QStringDecoder decoder("GB18030");
        QVector<QStringList> rows;
        for (int r = 0; r < DBFGetRecordCount(table); ++r) {
            QStringList row;
            // Every field is read as a string, date and score included, and copied into a
            // QByteArray at once, because the pointer DBFReadStringAttribute returns is only good
            // until the next read.
            for (int c = 0; c < 5; ++c)
                row << decoder.decode(QByteArray(DBFReadStringAttribute(table, r, c)));
            rows << row;
        }
        DBFClose(table);
        bareInsert(db::handle(data), rows);
    };
    // Each import and its baseline read the same entrants, names and addresses in Chinese included.
    const auto imported = [&] {
        // Each row is joined into one string, in ID order; BornDate is left out of the comparison.
        QStringList rows;
        QSqlQuery q = db::run(data, "Select Name, Sex, HomeAddress, Score From XToSchool Order By ID");
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join('|');
        return rows;
    };
    const struct {
        const char* name;
        legacy_tables::Kind kind;
        QString path;
        std::function<void()> bare;
    } sources[] = {{"xlsx", legacy_tables::Kind::Workbook, xlsx, bareXlsx},
                   {"xls", legacy_tables::Kind::Workbook, QString(kXlsFixture), bareXls},
                   {"dbf", legacy_tables::Kind::DBase, dbf, bareDbf}};
    for (const auto& source : sources) {
        const QString figure = QString("import_") + source.name;
        program(source.kind, source.path);
        const QStringList ours = imported();
        source.bare();
        const QStringList bare = imported();
        // The expected first row is built from index 0: entrant 0's name and address, the sex for
        // an even index, and score 0.
        const QString first = QStringList{name(0), sex(0), address(0), "0"}.join('|');
        // The run passes only if it imported exactly kEntrants rows, its rows equal the baseline's
        // and its first row is the one expected.
        bench::check(ours.size() == kEntrants && ours == bare && ours.value(0) == first, figure,
                     QString("the import holds %1 entrants beginning \"%2\", the baseline %3 beginning \"%4\"")
                         .arg(ours.size())
                         .arg(ours.value(0), QString::number(bare.size()), bare.value(0)));
        // Both lambdas run later, inside bench::run, so what they capture must outlive this loop
        // pass; source refers into sources, which lasts until main returns.
        bench::addTimed(qPrintable(figure), [&program, &source] { program(source.kind, source.path); });
        bench::addTimed(qPrintable(QString("bare_") + source.name), source.bare);
    }
    bench::run(&argc, argv);
    bench::printTimed("import_xlsx", "import_xlsx", "bare_xlsx");
    bench::printTimed("import_xls", "import_xls", "bare_xls");
    bench::printTimed("import_dbf", "import_dbf", "bare_dbf");
    return bench::status();
}
