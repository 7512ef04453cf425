#include "roll/AdmissionImport.h"
#include "platform/DataFiles.h"
#include "platform/LegacyTables.h"
#include "platform/Spreadsheet.h"
#include "roll/DDBFromExcel.h"
#include "roll/DDBFromOtherDB.h"
#include "tests/roll/RollTest.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/WindowTesting.h"
#include "tests/support/XlsWriter.h"

#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

extern "C" {
#include <paradox.h>
#include <shapefil.h>
}
#include <xlsxwriter.h>

using namespace admission_import;
using legacy_tables::Kind;

namespace {

// The small list of entrants every source holds: name, sex, birth date, score.
struct Entrant {
    const char* name;
    const char* sex;
    QDate born;
    double score;
};
const Entrant kEntrants[] = {
    {"赵一", "男", QDate(2012, 3, 5), 510},
    {"钱二", "女", QDate(2012, 7, 21), 498.5},
    {"孙三", "男", QDate(2011, 12, 1), 530},
    {"李四", "女", QDate(2012, 1, 9), 476},
};

// Text as the Chinese systems that write these tables store it: GBK, of which GB18030 is the superset.
QByteArray gbk(const char* text) {
    return QStringEncoder("GB18030").encode(QString::fromUtf8(text));
}

// A dBase table of name, sex, birth date and score columns, its texts encoded as `encode` does, its code page
// declared as shapelib takes it: "LDID/n" is the header's language driver byte, another name goes to a .cpg file
// beside the table.
void writeDbfRows(const QString& path, const QList<QPair<QByteArray, QByteArray>>& people, const char* codePage,
                  const QList<QPair<QDate, double>>& rest = {}) {
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), codePage);
    ASSERT_TRUE(dbf);
    DBFAddField(dbf, "XM", FTString, 20, 0);
    DBFAddField(dbf, "XB", FTString, 4, 0);
    DBFAddField(dbf, "CSRQ", FTDate, 8, 0);
    DBFAddField(dbf, "ZF", FTDouble, 8, 1);
    for (int r = 0; r < people.size(); ++r) {
        DBFWriteStringAttribute(dbf, r, 0, people[r].first.constData());
        DBFWriteStringAttribute(dbf, r, 1, people[r].second.constData());
        if (r < rest.size()) {
            QByteArray born = rest[r].first.toString("yyyyMMdd").toLatin1();
            DBFWriteAttributeDirectly(dbf, r, 2, born.data());
            DBFWriteDoubleAttribute(dbf, r, 3, rest[r].second);
        } else {
            DBFWriteNULLAttribute(dbf, r, 2);
            DBFWriteNULLAttribute(dbf, r, 3);
        }
    }
    DBFClose(dbf);
}

// The entrants as FoxPro writes them on a Chinese system: GBK, language driver 0x7A (code page 936).
void writeDbf(const QString& path) {
    QList<QPair<QByteArray, QByteArray>> people;
    QList<QPair<QDate, double>> rest;
    for (const Entrant& e : kEntrants) {
        people.append({gbk(e.name), gbk(e.sex)});
        rest.append({e.born, e.score});
    }
    writeDbfRows(path, people, "LDID/122", rest);
}

// A Paradox table of the given columns, its header declaring codePage; fill(doc, record, r) lays out row r with
// pxlib's field writers.
struct ParadoxColumn {
    const char* name;
    char type;
    int length;
};
void writeParadoxTable(const QString& path, const QList<ParadoxColumn>& columns, int rows, int codePage,
                       const std::function<void(pxdoc_t*, char*, int)>& fill) {
    pxdoc_t* doc = PX_new();
    ASSERT_TRUE(doc);
    // pxlib owns the field table and the names it is given.
    const int count = int(columns.size());
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * count, "fields"));
    int recordSize = 0;
    for (int f = 0; f < count; ++f) {
        fields[f].px_fname = static_cast<char*>(doc->malloc(doc, strlen(columns[f].name) + 1, "name"));
        strcpy(fields[f].px_fname, columns[f].name);
        fields[f].px_ftype = columns[f].type;
        fields[f].px_flen = columns[f].length;
        fields[f].px_fdc = 0;
        recordSize += columns[f].length;
    }
    ASSERT_GE(PX_create_file(doc, fields, count, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    ASSERT_EQ(PX_set_value(doc, "codepage", float(codePage)), 0);
    QByteArray record(recordSize, '\0');
    for (int r = 0; r < rows; ++r) {
        record.fill('\0');
        fill(doc, record.data(), r);
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
}

// The entrants as a Chinese Paradox writes them: GBK, code page 936.
void writeParadox(const QString& path) {
    writeParadoxTable(path, {{"XM", pxfAlpha, 20}, {"XB", pxfAlpha, 4}, {"CSRQ", pxfDate, 4}, {"ZF", pxfNumber, 8}},
                      int(std::size(kEntrants)), 936, [](pxdoc_t* doc, char* record, int r) {
                          const Entrant& e = kEntrants[r];
                          QByteArray name = gbk(e.name), sex = gbk(e.sex);
                          PX_put_data_alpha(doc, record, 20, name.data());
                          PX_put_data_alpha(doc, record + 20, 4, sex.data());
                          PX_put_data_long(doc, record + 24, 4, long(QDate(1, 1, 1).daysTo(e.born) + 1));
                          PX_put_data_double(doc, record + 28, 8, e.score);
                      });
}

// The same worksheet in the older binary format: tests/roll/fixtures/entrants.xls, converted once from the CSV
// beside it (dates as date cells, scores as numbers), since no library here can write that format.
void copyXlsFixture(const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMARK_TEST_FIXTURES "/entrants.xls"), path));
}

// A worksheet with a heading row over the entrants.
void writeWorkbook(const QString& path) {
    spreadsheet::WorkbookWriter writer(path);
    const int sheet = writer.addSheet("新生");
    const char* headings[] = {"姓名", "性别", "出生日期", "总分"};
    for (int c = 0; c < 4; ++c)
        writer.writeText(sheet, 0, c, headings[c]);
    for (int r = 0; r < int(std::size(kEntrants)); ++r) {
        writer.writeText(sheet, r + 1, 0, kEntrants[r].name);
        writer.writeText(sheet, r + 1, 1, kEntrants[r].sex);
        writer.writeText(sheet, r + 1, 2, kEntrants[r].born.toString("yyyy-MM-dd"));
        writer.writeNumber(sheet, r + 1, 3, kEntrants[r].score);
    }
    ASSERT_TRUE(writer.close()) << writer.error().toStdString();
}

struct AdmissionImport : rolltest::RollFixture {
    QTemporaryDir dir;
    QList<Field> fields = importFields(data());

    Field field(const QString& caption) {
        for (const Field& f : fields)
            if (f.caption == caption)
                return f;
        ADD_FAILURE() << caption.toStdString();
        return {};
    }
    // 姓名, 性别, 出生日期 and 入学总分 from the columns 0 to 3.
    MappingTable mappings(Source source, const legacy_tables::Table& table) {
        MappingTable mapping(source);
        const QStringList captions{"姓名", "性别", "出生日期", "入学总分"};
        for (int c = 0; c < captions.size(); ++c)
            EXPECT_EQ(mapping.add({c, table.columns.value(c), field(captions[c])}), QString());
        return mapping;
    }
    TrialTable emptyTrial() { return TrialTable{fields, {}}; }
    // Empties the admission table and writes a source file of that name with write; returns its path.
    QString freshSource(const char* file, const std::function<void(const QString&)>& write) {
        db::run(data(), "Delete From XToSchool");
        const QString path = dir.filePath(file);
        write(path);
        return path;
    }
    // name -> "sex born score" of every admission row that is unplaced and without number.
    QMap<QString, QString> admitted() {
        QMap<QString, QString> rows;
        QSqlQuery q = db::run(data(), "Select Name, Sex, BornDate, Score, ClassID, StudentNo From XToSchool");
        while (q.next())
            rows.insert(q.value(0).toString(), q.value(1).toString() + " " + q.value(2).toString() + " " +
                                                   q.value(3).toString() + " " + q.value(4).toString() + " " +
                                                   q.value(5).toString());
        return rows;
    }
};

TEST_F(AdmissionImport, ImportsTheSameEntrantsFromEachKindOfSource) {
    const struct {
        Kind kind;
        const char* file;
        void (*write)(const QString&);
        Source source;
        int first; // the rows read (counting from 1): the worksheet's heading row is left out
        int last;
    } cases[] = {
        {Kind::Workbook, "list.xlsx", writeWorkbook, Source::Worksheet, 3, 5},
        {Kind::Workbook, "list.xls", copyXlsFixture, Source::Worksheet, 3, 5},
        {Kind::DBase, "students.2005.dbf", writeDbf, Source::Database, 2, 4},
        {Kind::Paradox, "students.db", writeParadox, Source::Database, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = freshSource(c.file, c.write);
        QStringList names;
        QString error;
        ASSERT_TRUE(legacy_tables::tableNames(c.kind, path, &names, &error)) << error.toStdString();
        if (c.kind != Kind::Workbook) {
            EXPECT_EQ(names, QStringList{"students"});
        }
        legacy_tables::Table table;
        ASSERT_TRUE(legacy_tables::readTable(c.kind, path, names.value(0), &table, &error)) << error.toStdString();
        if (c.kind != Kind::Workbook) {
            EXPECT_EQ(table.columns, (QStringList{"XM", "XB", "CSRQ", "ZF"}));
        }

        MappingTable mapping = mappings(c.source, table);
        TrialTable trial = emptyTrial();
        const TrialOutcome outcome = runTrial(table, c.first, c.last, mapping.rows(), &trial);
        EXPECT_EQ(outcome.failedRow, -1);
        ASSERT_EQ(outcome.added, 3);
        // Corrected in the trial table before the import.
        trial.rows[2][trial.fieldIndex("Sex")] = "男";
        EXPECT_EQ(importTrial(data(), mapping.rows(), &trial), 3);
        EXPECT_TRUE(trial.rows.isEmpty());
        EXPECT_EQ(admitted(), (QMap<QString, QString>{{"钱二", "女 2012-07-21 498.5 -1 未分配"},
                                                      {"孙三", "男 2011-12-01 530 -1 未分配"},
                                                      {"李四", "男 2012-01-09 476 -1 未分配"}}));
    }
}

// Every value of a table is decoded by the code page the table declares, never by what its bytes look like: the
// GBK bytes of these names and of 女 are also valid UTF-8 (郑 D6 A3, 一 D2 BB, 女 C5 AE, 钱 C7 AE, 魏 CE BA).
TEST_F(AdmissionImport, TablesAreReadByTheCodePageTheyDeclare) {
    const char* const people[][2] = {{"郑一", "女"}, {"钱伟", "男"}, {"魏十强", "女"}};
    const auto rows = [&](QByteArray (*encode)(const char*)) {
        QList<QPair<QByteArray, QByteArray>> list;
        for (const auto& p : people)
            list.append({encode(p[0]), encode(p[1])});
        return list;
    };
    const auto utf8 = [](const char* text) { return QByteArray(text); };
    const auto paradox = [&](const QString& path) {
        writeParadoxTable(path, {{"XM", pxfAlpha, 20}, {"XB", pxfAlpha, 4}}, int(std::size(people)), 936,
                          [&](pxdoc_t* doc, char* record, int r) {
                              QByteArray name = gbk(people[r][0]), sex = gbk(people[r][1]);
                              PX_put_data_alpha(doc, record, 20, name.data());
                              PX_put_data_alpha(doc, record + 20, 4, sex.data());
                          });
    };
    const struct {
        const char* name;
        Kind kind;
        const char* file;
        std::function<void(const QString&)> write;
    } cases[] = {
        {"FoxPro, driver 0x7A", Kind::DBase, "a.dbf",
         [&](const QString& p) { writeDbfRows(p, rows(gbk), "LDID/122"); }},
        {"driver 0x4D", Kind::DBase, "b.dbf", [&](const QString& p) { writeDbfRows(p, rows(gbk), "LDID/77"); }},
        {"no driver", Kind::DBase, "c.dbf", [&](const QString& p) { writeDbfRows(p, rows(gbk), "LDID/0"); }},
        {"the writer's ANSI page", Kind::DBase, "d.dbf",
         [&](const QString& p) { writeDbfRows(p, rows(gbk), "LDID/87"); }},
        {".cpg of UTF-8", Kind::DBase, "e.dbf", [&](const QString& p) { writeDbfRows(p, rows(utf8), "UTF-8"); }},
        {".cpg of 936", Kind::DBase, "f.dbf", [&](const QString& p) { writeDbfRows(p, rows(gbk), "936"); }},
        {"Paradox, code page 936", Kind::Paradox, "g.db", paradox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshSource(c.file, c.write);
        legacy_tables::Table table;
        QString error;
        ASSERT_TRUE(legacy_tables::readTable(c.kind, path, {}, &table, &error)) << error.toStdString();
        MappingTable mapping(Source::Database);
        ASSERT_EQ(mapping.add({0, "XM", field("姓名")}), QString());
        ASSERT_EQ(mapping.add({1, "XB", field("性别")}), QString());
        TrialTable trial = emptyTrial();
        ASSERT_EQ(runTrial(table, 1, 3, mapping.rows(), &trial).added, 3);
        EXPECT_EQ(importTrial(data(), mapping.rows(), &trial), 3);
        QStringList admitted;
        QSqlQuery q = db::run(data(), "Select Name || ' ' || Sex From XToSchool Order By Name");
        while (q.next())
            admitted << q.value(0).toString();
        EXPECT_EQ(admitted, (QStringList{"郑一 女", "钱伟 男", "魏十强 女"}));
    }

    // Tables of other code pages read as they declare.
    const QString latin = dir.filePath("latin.dbf"), cyrillic = dir.filePath("cyrillic.dbf"),
                  dos = dir.filePath("dos.db");
    writeDbfRows(latin, {{"Jos\xE9", "M"}}, "LDID/3");
    writeDbfRows(cyrillic, {{"\xC8\xE2\xE0\xED", "M"}}, "LDID/201");
    writeParadoxTable(dos, {{"XM", pxfAlpha, 20}}, 1, 866, [](pxdoc_t* doc, char* record, int) {
        PX_put_data_alpha(doc, record, 20, const_cast<char*>("\x88\xA2\xA0\xAD"));
    });
    const struct {
        Kind kind;
        QString path;
        const char* name;
    } others[] = {{Kind::DBase, latin, "José"}, {Kind::DBase, cyrillic, "Иван"}, {Kind::Paradox, dos, "Иван"}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.path.toStdString());
        legacy_tables::Table table;
        ASSERT_TRUE(legacy_tables::readTable(o.kind, o.path, {}, &table));
        EXPECT_EQ(table.value(0, 0).toString(), o.name);
    }
}

TEST_F(AdmissionImport, MappingRefusesASecondFieldOrColumn) {
    MappingTable sheet(Source::Worksheet);
    EXPECT_EQ(sheet.add({0, worksheetColumnCaption(0), field("姓名")}), QString());
    EXPECT_EQ(sheet.add({1, worksheetColumnCaption(1), field("姓名")}), "你已经选择了字段【姓名】的对应Excel列!");
    EXPECT_EQ(sheet.add({0, worksheetColumnCaption(0), field("性别")}), "你已经选择了Excel的第【1】列!");
    MappingTable table(Source::Database);
    EXPECT_EQ(table.add({0, "XM", field("姓名")}), QString());
    EXPECT_EQ(table.add({1, "XB", field("姓名")}), "本系统字段【姓名】已选择了对应外部字段!");
    EXPECT_EQ(table.add({0, "XM", field("性别")}), "你已经选择了外部数据字段【XM】!");
    EXPECT_EQ(table.rows().size(), 1);
    table.add({1, "XB", field("性别")});
    table.remove({0});
    EXPECT_EQ(table.rows().value(0).sourceName, "XB");
}

TEST_F(AdmissionImport, AFailingTrialKeepsEarlierRowsAndNamesTheRow) {
    const QString path = dir.filePath("list.xlsx");
    writeWorkbook(path);
    legacy_tables::Table table;
    ASSERT_TRUE(legacy_tables::readTable(Kind::Workbook, path, {}, &table));
    MappingTable mapping = mappings(Source::Worksheet, table);
    TrialTable trial = emptyTrial();
    EXPECT_EQ(runTrial(table, 2, 2, mapping.rows(), &trial).added, 1);
    trial.rows[0][trial.fieldIndex("Name")] = "赵壹";

    // There is no row 0.
    EXPECT_EQ(runTrial(table, 0, 5, mapping.rows(), &trial).failedRow, 0);
    // The heading row holds text in the score column.
    EXPECT_EQ(runTrial(table, 1, 5, mapping.rows(), &trial).failedRow, 1);
    ASSERT_EQ(trial.rows.size(), 1);
    EXPECT_EQ(trial.rows[0][trial.fieldIndex("Name")].toString(), "赵壹");
    // A second trial adds to the first; rows past the data read as empty.
    EXPECT_EQ(runTrial(table, 3, 7, mapping.rows(), &trial).added, 5);
    EXPECT_EQ(trial.rows.size(), 6);
}

TEST_F(AdmissionImport, ARefusedImportWritesNothingAndKeepsTheTrial) {
    db::run(data(), "Create Temp Trigger RefuseBad Before Insert On main.XToSchool When New.Name='坏' "
                    "Begin Select Raise(Abort, 'refused'); End");
    TrialTable trial = emptyTrial();
    const int name = trial.fieldIndex("Name");
    for (const char* n : {"甲", "坏", "乙"}) {
        QVector<QVariant> row(trial.fields.size());
        row[name] = QString::fromUtf8(n);
        trial.rows.append(row);
    }
    const QList<Mapping> mapping{{0, "XM", field("姓名")}};
    EXPECT_THROW(importTrial(data(), mapping, &trial), DbError);
    EXPECT_EQ(trial.rows.size(), 3);
    EXPECT_EQ(db::scalar(data(), "Select Count(*) From XToSchool").toInt(), 0);
}

TEST_F(AdmissionImport, FilesOfTheWrongKindAreRefused) {
    const QString text = dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Sex\n赵一,男\n" + QByteArray(200, 'x'));
    file.close();
    const QString dbf = dir.filePath("students.dbf");
    writeDbf(dbf);
    const struct {
        Kind kind;
        QString path;
    } cases[] = {{Kind::Workbook, text}, {Kind::Workbook, dbf},
                 {Kind::Access, text},   {Kind::Access, dbf},
                 {Kind::Paradox, text},  {Kind::Paradox, dbf},
                 {Kind::DBase, text},    {Kind::Workbook, dir.filePath("missing.xls")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " as " + std::to_string(int(c.kind)));
        legacy_tables::Table table;
        table.columns << "kept";
        QStringList names{"kept"};
        QString error;
        EXPECT_FALSE(legacy_tables::tableNames(c.kind, c.path, &names, &error));
        EXPECT_FALSE(legacy_tables::readTable(c.kind, c.path, "students", &table, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(names, QStringList{"kept"});
        EXPECT_EQ(table.columns, QStringList{"kept"});
    }
}

TEST_F(AdmissionImport, ExcelWindowMapsConsecutiveColumnsAndImports) {
    const QString path = dir.filePath("list.xlsx");
    writeWorkbook(path);
    TDDBFromExcelF w;
    w.chooseFile(path);
    EXPECT_EQ(w.findChild<QTableWidget*>("OleContainer1")->rowCount(), 5);
    EXPECT_TRUE(w.findChild<QPushButton*>("Button3")->isEnabled());
    // 姓名, 性别 and 出生日期 one after the other take the columns 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        w.Button1Click();
    auto* mappings = w.findChild<QTreeWidget*>("ListView2");
    ASSERT_EQ(mappings->topLevelItemCount(), 3);
    EXPECT_EQ(mappings->topLevelItem(2)->text(0), "第3列");
    EXPECT_EQ(mappings->topLevelItem(2)->text(2), "出生日期");
    w.findChild<QSpinBox*>("SpinEdit1")->setValue(1);
    w.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "你已经选择了Excel的第【1】列!");

    w.Button2Click();
    EXPECT_EQ(dialog_script::lastText(), "请选择要转入EXCEL表中的起止行,以便正确导入数据！");
    w.findChild<QSpinBox*>("SpinEdit2")->setValue(2);
    w.findChild<QSpinBox*>("SpinEdit3")->setValue(3);
    w.Button2Click();
    EXPECT_EQ(dialog_script::lastText(), "尝试导入成功!");
    EXPECT_EQ(w.findChild<QLabel*>("Label8")->text(), "临时数据库导入查看：记录数【:2】");
    EXPECT_FALSE(w.findChild<QPushButton*>("Button2")->isEnabled());
    // A correction typed in the grid is what gets imported.
    auto* grid = w.findChild<QTableWidget*>("DBGrid1");
    grid->item(1, w.trial().fieldIndex("Name"))->setText("钱贰");
    w.Button7Click();
    EXPECT_EQ(dialog_script::lastText(), "导入数据成功!");
    EXPECT_EQ(admitted(),
              (QMap<QString, QString>{{"赵一", "男 2012-03-05  -1 未分配"}, {"钱贰", "女 2012-07-21  -1 未分配"}}));
    EXPECT_EQ(grid->rowCount(), 0);
}

// The window reads the sheet a workbook opens on, in both formats, not its first sheet.
TEST_F(AdmissionImport, ExcelWindowReadsTheSheetTheWorkbookOpensOn) {
    const auto writeXlsx = [](const QString& path) {
        lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* notes = workbook_add_worksheet(book, "说明");
        worksheet_write_string(notes, 0, 0, "请勿导入", nullptr);
        lxw_worksheet* list = workbook_add_worksheet(book, "新生");
        worksheet_write_string(list, 0, 0, "郑一", nullptr);
        worksheet_write_string(list, 0, 1, "女", nullptr);
        worksheet_write_string(list, 1, 0, "钱伟", nullptr);
        worksheet_write_string(list, 1, 1, "男", nullptr);
        worksheet_activate(list);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    };
    const auto writeXls = [](const QString& path) {
        ASSERT_TRUE(test::writeXls(path,
                                   {{"说明", {{QString("请勿导入")}}},
                                    {"新生", {{QString("郑一"), QString("女")}, {QString("钱伟"), QString("男")}}}},
                                   1));
    };
    const struct {
        const char* file;
        std::function<void(const QString&)> write;
    } cases[] = {{"list.xlsx", writeXlsx}, {"list.xls", writeXls}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = freshSource(c.file, c.write);
        TDDBFromExcelF w;
        w.chooseFile(path);
        auto* preview = w.findChild<QTableWidget*>("OleContainer1");
        ASSERT_EQ(preview->rowCount(), 2);
        EXPECT_EQ(preview->item(0, 0)->text(), "郑一");
        w.Button1Click(); // 姓名 -> column 1
        w.Button1Click(); // 性别 -> column 2
        w.findChild<QSpinBox*>("SpinEdit2")->setValue(1);
        w.findChild<QSpinBox*>("SpinEdit3")->setValue(2);
        w.Button2Click();
        EXPECT_EQ(dialog_script::lastText(), "尝试导入成功!");
        w.Button7Click();
        EXPECT_EQ(dialog_script::lastText(), "导入数据成功!");
        EXPECT_EQ(admitted(), (QMap<QString, QString>{{"郑一", "女   -1 未分配"}, {"钱伟", "男   -1 未分配"}}));
    }
}

TEST_F(AdmissionImport, DatabaseWindowPairsColumnsTrialsAndImports) {
    const QString dbf = dir.filePath("students.2005.dbf");
    writeDbf(dbf);
    TDDBFromOtherDBF w;
    EXPECT_FALSE(w.findChild<QWidget*>("AccessList")->isHidden());
    // A table that is no Access database is refused and changes nothing.
    w.chooseFile(dbf);
    EXPECT_EQ(dialog_script::lastText(), "你所选择的数据库文件属性不正确，系统不能正确连接！");
    EXPECT_TRUE(w.FileName.isEmpty());

    w.findChild<QRadioButton*>("RadioButton3")->click();
    EXPECT_TRUE(w.findChild<QWidget*>("AccessList")->isHidden());
    w.chooseFile(dbf);
    EXPECT_EQ(w.TableName, dbf);
    EXPECT_EQ(w.DatabaseName, dir.path());
    EXPECT_EQ(w.findChild<QLabel*>("Label8")->text(), "外部数据：记录数【:4】");
    // 姓名, 性别, 出生日期 pair with XM, XB, CSRQ by repeated clicks.
    for (int i = 0; i < 3; ++i)
        w.Button1Click();
    auto* mappings = w.findChild<QTreeWidget*>("ListView3");
    ASSERT_EQ(mappings->topLevelItemCount(), 3);
    EXPECT_EQ(mappings->topLevelItem(2)->text(0), "CSRQ");
    EXPECT_EQ(mappings->topLevelItem(2)->text(2), "出生日期");
    w.findChild<QTreeWidget*>("ListView1")->setCurrentItem(w.findChild<QTreeWidget*>("ListView1")->topLevelItem(0));
    w.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "本系统字段【姓名】已选择了对应外部字段!");

    w.Button2Click();
    EXPECT_EQ(dialog_script::lastText(), "尝试导入数据成功!");
    EXPECT_EQ(w.trial().rows.size(), 4);
    w.findChild<QTableWidget*>("DBGrid1")->setCurrentCell(0, 0);
    w.findChild<QPushButton*>("Button3")->click(); // delete 赵一
    w.Button4Click();
    EXPECT_EQ(dialog_script::lastText(), "导入数据成功!");
    EXPECT_EQ(w.findChild<QTableWidget*>("DBGrid2")->rowCount(), 0);
    EXPECT_EQ(admitted().keys(), (QStringList{"孙三", "李四", "钱二"}));

    // Switching the kind forgets the file and the mappings.
    w.findChild<QRadioButton*>("RadioButton1")->click();
    EXPECT_EQ(mappings->topLevelItemCount(), 0);
    EXPECT_FALSE(w.findChild<QPushButton*>("Button5")->isEnabled());
}

// Rollkeep looks into the data folder in the file list of 数据库转入 (Access kind) and chooses the data database
// there: it is refused unread. The listing and the choice leave every lock of this program in place: SQLite's on the
// database and its log's shared memory, so that another program's end keeps the log this program writes, and the
// program's mark, so that a restore elsewhere is refused.
TEST_F(AdmissionImport, TheDataDatabaseInTheFileListIsRefusedAndKeepsItsLocks) {
    TDDBFromOtherDBF w;
    auto* view = w.findChild<QTreeView*>("FileListBox1");
    auto* files = qobject_cast<QFileSystemModel*>(view->model());
    ASSERT_TRUE(files);
    w.show();
    const QModelIndex folder = files->setRootPath(dml->DataDir);
    view->setRootIndex(folder);
    ASSERT_TRUE(test::waitFor([&] { return files->rowCount(folder) == 1; })); // *.mdb: the data database
    const QModelIndex database = files->index(0, 0, folder);
    ASSERT_EQ(files->filePath(database), t.dataPath());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    view->scrollTo(database);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(database).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(database).center());
    EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(t.dataPath()));
    EXPECT_TRUE(w.FileName.isEmpty());

    // Another Rollkeep starts, saves and ends; the restore is asked for after it.
    {
        test::PeerProcess other;
        ASSERT_EQ(other.ask("rollkeep " + t.dir()), "ok");
        ASSERT_EQ(other.ask("save 转入以后"), "ok");
        ASSERT_EQ(other.ask("end"), "ok");
    }
    EXPECT_TRUE(QFileInfo::exists(t.dataPath() + "-wal"));
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(t.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes), mine);
    EXPECT_EQ(test::lockSeenFromOutside(t.dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    test::PeerProcess restoring;
    EXPECT_EQ(restoring.ask("sole " + t.dataPath()), "ok 0 " + std::to_string(QCoreApplication::applicationPid()));
}

TEST(AdmissionImportDates, ReadsTheUsualForms) {
    const QDate day(2012, 3, 5);
    EXPECT_EQ(toDate("2012-3-5"), day);
    EXPECT_EQ(toDate("2012/03/05"), day);
    EXPECT_EQ(toDate("2012.3.5 00:00:00"), day);
    EXPECT_EQ(toDate(40973.0), day);
    EXPECT_EQ(toDate(QVariant(day)), day);
    EXPECT_FALSE(toDate("三月").isValid());
    EXPECT_FALSE(toDate("2012-02-30").isValid());
}

} // namespace
