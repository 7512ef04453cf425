// fuzz_seeds <folder>: writes a small valid file of every kind the readers read into <folder>/<reader>/, for the
// fuzzing runs to start from.
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "common/setup/DataBackup.h"
#include "fuzz/FuzzSupport.h"
#include "platform/DataSet.h"
#include "platform/DatabaseTools.h"
#include "platform/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// True only when the file opens and every byte is written; a file already at path is replaced.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Report defaults plus three columns; ColumnWidths, TotalFields and TotalFieldsChecked hold one
// entry per column, in column order.
bool layoutSeed(const QString& dir) {
    TRepInfo info;
    TLRepGridF::SetDefaults(&info);
    info.Columns = QStringList{"学号", "姓名", "年龄"};
    info.ColumnWidths = QStringList{"80", "120", "40"};
    info.TotalFields = QStringList{"", "", "Age"};
    info.TotalFieldsChecked = QStringList{"-1", "-1", "1"};
    return writeFile(dir + "/defaults.rep", info.toStream());
}

// Three numbered rows, each naming a column that the filter reader's offered columns also list.
bool filterSeed(const QString& dir) {
    return filter_builder::saveFile(dir + "/Studtnes.Flt",
                                    {FilterRow{1, "姓名", "包含", "张", "并且"},
                                     FilterRow{2, "出生日期", "大于", "2010-9-1", "或者"},
                                     FilterRow{3, "身高", "等于", "空值", "并且"}},
                                    nullptr);
}

// One column of each type used here, ID first; neither row sets ID, and the second row leaves
// Score, BornDate and Passed unset.
bool datasetSeed(const QString& dir) {
    DataSet set;
    set.addColumn("ID", DataSet::Type::Integer, 0, true);
    set.addColumn("Name", DataSet::Type::Text, 20);
    set.addColumn("Score", DataSet::Type::Float);
    set.addColumn("BornDate", DataSet::Type::Date);
    set.addColumn("Photo", DataSet::Type::Blob);
    set.addColumn("Passed", DataSet::Type::Bool);
    set.appendRow({{"Name", "张三"}, {"Score", 92.5}, {"BornDate", "2010-09-01"}, {"Passed", true}});
    set.appendRow({{"Name", "李四"}, {"Photo", QByteArray("\xff\xd8\xff", 3)}});
    set.SaveToFile(dir + "/table.QKT");
    return true;
}

// A header row of text, a row holding text and a number, a merged range on row 3, and an empty
// second sheet; close() gives the result.
bool workbookSeed(const QString& dir) {
    spreadsheet::WorkbookWriter book(dir + "/book.xlsx");
    const int sheet = book.addSheet("学生");
    book.writeText(sheet, 0, 0, "姓名");
    book.writeText(sheet, 0, 1, "成绩");
    book.writeText(sheet, 1, 0, "张三");
    book.writeNumber(sheet, 1, 1, 92.5);
    book.mergeCells(sheet, 3, 0, 3, 1, "合计");
    book.addSheet("Second");
    return book.close();
}

bool iniSeed(const QString& dir) {
    return writeFile(dir + "/DBInfo.Ini", "[Database Info]\nServer Name=Quillmark\nDatabase Name=Quilldata.mdb\n\n"
                                          "[UserNames]\nUSER1=admin\nCount=1\n");
}

// Made with the password "fuzz" that the protected_file reader opens it with.
bool protectedSeed(const QString& dir) {
    return CreateEmptyDatabase(dir + "/transfer.mdb", "fuzz", 1);
}

bool restoreSeed(const QString& dir) {
    const QString path = dir + "/Quilldata.mdb";
    // A plain file, as a backup is: no journal of its own beside it.
    const QString made = fuzz::scratchDir() + "seed.mdb";
    // Built in the scratch folder and then copied, so that only the main file lands in the seed
    // folder.
    return fuzz::makeDataDatabase(made) && data_backup::copyDatabaseFile(made, path, nullptr);
}

} // namespace

// Exit code 2 on a wrong argument count, 1 when any seed fails and 0 otherwise; a failed seed does
// not stop the ones after it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    fuzz::init();
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Each entry pairs the reader's subfolder name with the function that writes that reader's
    // seed file into it.
    const struct {
        const char* reader;
        bool (*write)(const QString&);
    } seeds[] = {
        {"restore_check", restoreSeed},    {"layout_file", layoutSeed}, {"filter_file", filterSeed},
        {"dataset_file", datasetSeed},     {"workbook", workbookSeed},  {"ini_file", iniSeed},
        {"protected_file", protectedSeed},
    };
    int failed = 0;
    for (const auto& seed : seeds) {
        const QString dir = root + '/' + seed.reader;
        // mkpath also succeeds on a folder that exists already, so running again over the same
        // root rewrites the seeds.
        if (!QDir().mkpath(dir) || !seed.write(dir)) {
            std::fprintf(stderr, "cannot write the seed of %s\n", seed.reader);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
