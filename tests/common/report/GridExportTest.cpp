#include "common/report/DDataToExcel.h"
#include "platform/DataFiles.h"
#include "platform/DataSetModel.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/Spreadsheet.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/TestInstall.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using spreadsheet::Cell;
using spreadsheet::SheetCells;

class GridExport : public ::testing::Test {
protected:
    void SetUp() override {
        dml = install.createDml();
        dialog_script::clear();
        spreadsheet_program::setRecording(true);
        // The run's private folder holds the workbooks of the earlier tests of this program.
        QDir(keptPrivateFolder()).removeRecursively();
    }
    void TearDown() override {
        spreadsheet_program::setRecording(true);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmark", "Quillmark").clear();
    }

    // The run's private folder, where the workbooks are built, and what is left there.
    static QString workbookFolder() { return keptPrivateFolder() + '/'; }
    QStringList tempWorkbooks() const { return QDir(workbookFolder()).entryList({"*.xlsx"}, QDir::Files); }

    test::TestInstall install;
    std::unique_ptr<rollkeep::TLDmlF> dml;
    QTemporaryDir home; // where the clerk keeps his workbooks
};

// While it lives, the desktop's opener is a script of the test: the only xdg-open on the search path.
class FakeOpener {
public:
    // The script's body uses the shell's own commands only; without one, there is no opener at all.
    explicit FakeOpener(const QByteArray& body) : before_(qgetenv("PATH")) {
        if (!body.isEmpty()) {
            const QString script = dir_.filePath("xdg-open");
            EXPECT_TRUE(writeFile(script, "#!/bin/sh\n" + body + "\n"));
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir_.path()));
        spreadsheet_program::setRecording(false);
    }
    ~FakeOpener() {
        spreadsheet_program::setRecording(true);
        qputenv("PATH", before_);
    }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray before_;
};

// While it lives, no private folder for a workbook can be made: the run's is gone, and a file stands where the
// system's temporary folder should be.
class NoPrivateFolder {
public:
    explicit NoPrivateFolder(const QString& blocker) : before_(qgetenv("TMPDIR")) {
        EXPECT_TRUE(writeFile(blocker, "not a folder"));
        EXPECT_TRUE(QDir(keptPrivateFolder()).removeRecursively());
        qputenv("TMPDIR", QFile::encodeName(blocker + '/'));
    }
    ~NoPrivateFolder() {
        if (before_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before_);
    }
    NoPrivateFolder(const NoPrivateFolder&) = delete;
    NoPrivateFolder& operator=(const NoPrivateFolder&) = delete;

private:
    QByteArray before_;
};

QVector<SheetCells> readBack(const QString& path) {
    QVector<SheetCells> sheets;
    QString error;
    EXPECT_TRUE(spreadsheet::readWorkbook(path, &sheets, &error)) << error.toStdString();
    return sheets;
}

// A grid over a standard model: captions, then rows.
struct ModelGrid {
    QStandardItemModel model;
    QTableView grid;
    ModelGrid(const QString& name, const QStringList& captions, const QList<QStringList>& rows) {
        model.setHorizontalHeaderLabels(captions);
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& value : row)
                items << new QStandardItem(value);
            model.appendRow(items);
        }
        grid.setObjectName(name);
        grid.setModel(&model);
    }
};

} // namespace

TEST_F(GridExport, TwoGridsGoIntoOneWorkbookAsTextInGridOrder) {
    ModelGrid students("DBGrid1", {"学号", "姓名", "备注", "家长"},
                       {{"0012", "张三", "=1+1", "张父"}, {"0013", "李四", "3.50", "李母"}});
    // The user moved the remark before the name and hid the parents' column: it is written all the same.
    students.grid.horizontalHeader()->moveSection(2, 1);
    students.grid.setColumnHidden(3, true);
    students.grid.setCurrentIndex(students.model.index(0, 1));
    ModelGrid totals("成绩[汇总]", {"班级", "人数"}, {{"初一(1)班", "45"}});

    const QString path = dml->TempDir + "two.xlsx";
    QList<int> progress;
    bool progressOnThisThread = true;
    QString error;
    ASSERT_TRUE(writeGridsToWorkbook(
        {&students.grid, &totals.grid}, path,
        [&](int written) {
            progress << written;
            progressOnThisThread =
                progressOnThisThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        &error))
        << error.toStdString();
    // The count grows while the workbook is written (how often it is told depends on the machine's speed and load)
    // and ends at the rows of both grids.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
    EXPECT_EQ(progress.last(), 3);
    EXPECT_TRUE(progressOnThisThread);
    // The grid stays on the row the user chose.
    EXPECT_EQ(students.grid.currentIndex(), students.model.index(0, 1));

    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, "DBGrid1");
    EXPECT_EQ(sheets[1].name, "成绩_汇总_");
    const QList<QStringList> expected = {
        {"学号", "备注", "姓名", "家长"}, {"0012", "=1+1", "张三", "张父"}, {"0013", "3.50", "李四", "李母"}};
    ASSERT_EQ(sheets[0].rowCount(), 3);
    ASSERT_EQ(sheets[0].columnCount(), 4);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const Cell cell = sheets[0].cell(r, c);
            EXPECT_EQ(cell.kind, Cell::Kind::Text) << r << "," << c;
            EXPECT_TRUE(cell.formula.isEmpty());
            EXPECT_EQ(cell.text, expected[r][c]);
        }
    }
    EXPECT_EQ(sheets[1].text(0, 0), "班级");
    EXPECT_EQ(sheets[1].text(1, 0), "初一(1)班");
    EXPECT_EQ(sheets[1].cell(1, 1).kind, Cell::Kind::Text);
    EXPECT_EQ(sheets[1].text(1, 1), "45");
}

// The user's way: the question, the save choice named after the window's title and the date, the window with its
// progress bar over a query of more rows than a query model hands out at once (and than the export reads ahead of the
// writing), the workbook where the clerk chose, opened with the spreadsheet program; nothing of it stays in the run's
// private folder, which a later start removes.
TEST_F(GridExport, TheWindowExportsTheWholeQueryWhereTheClerkChoseAndOpensIt) {
    QSqlQueryModel model;
    model.setQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                   "SELECT printf('%05d', i) AS StudentNo, '学生' || i AS Name FROM n",
                   install.data());
    model.setHeaderData(0, Qt::Horizontal, "学号");
    QWidget window;
    window.setWindowTitle("学生学籍管理");
    QTableView grid(&window);
    grid.setObjectName("DBGrid1");
    grid.setModel(&model);
    const test::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(13, 33, 53)));

    const QString path = home.filePath("学籍.xlsx");
    dialog_script::pushAnswer(QMessageBox::Yes);
    dialog_script::pushFile(path);
    ExportGridToExcel(&window, &grid);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "您真的要把这些数据导出到Excel文件中吗？");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Question);
    const auto& requests = dialog_script::fileRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, "save");
    EXPECT_EQ(requests[0].caption, "保存Excel文件");
    EXPECT_EQ(requests[0].dir, QDir::home().filePath("学生学籍管理-2026-12-15.xlsx"));
    EXPECT_EQ(requests[0].filter, "Excel文档文件(*.xlsx)");
    EXPECT_EQ(DDataToExcelF, nullptr);

    EXPECT_EQ(spreadsheet_program::lastOpened(), path);
    EXPECT_TRUE(tempWorkbooks().isEmpty());
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Hidden | QDir::Files).contains("学籍.xlsx"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Hidden | QDir::Files).size(), 1); // no temporary left beside it
    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].name, "DBGrid1");
    EXPECT_EQ(sheets[0].rowCount(), 30001);
    EXPECT_EQ(sheets[0].text(0, 0), "学号");
    EXPECT_EQ(sheets[0].text(0, 1), "Name");
    EXPECT_EQ(sheets[0].text(1, 0), "00001");
    EXPECT_EQ(sheets[0].text(20001, 1), "学生20001");
    EXPECT_EQ(sheets[0].text(30000, 0), "30000");
    EXPECT_EQ(sheets[0].text(30000, 1), "学生30000");

    // The window on its own with the place chosen: the bar ends at the row count, the window closes itself.
    TDDataToExcelF form(nullptr);
    form.Grid = &grid;
    form.FileName = home.filePath("again.xlsx");
    EXPECT_FALSE(form.Done);
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(form.Done);
    const auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    EXPECT_EQ(bar->maximum(), 30000);
    EXPECT_EQ(bar->value(), 30000);
    EXPECT_EQ(spreadsheet_program::lastOpened(), form.FileName);
    EXPECT_EQ(readBack(form.FileName)[0].rowCount(), 30001);
    EXPECT_TRUE(tempWorkbooks().isEmpty());

    // No: nothing is asked or written.
    dialog_script::clear();
    dialog_script::pushAnswer(QMessageBox::No);
    ExportGridToExcel(&window, &grid);
    EXPECT_TRUE(dialog_script::fileRequests().isEmpty());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 2);
}

// The name proposed: the title of the window that shows the grid, made a file name, and the date; the grid's own name
// only where the window has no title.
TEST_F(GridExport, TheNameProposedIsTheWindowsTitleAndTheDate) {
    const test::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(13, 33, 53)));
    struct Case {
        QString title;
        QString name;
    };
    const Case cases[] = {
        {"学生学籍管理", "学生学籍管理-2026-12-15.xlsx"},
        {"招生报名管理--[初三报名]", "招生报名管理--[初三报名]-2026-12-15.xlsx"},
        {" 成绩/汇总: 一班? ", "成绩_汇总_ 一班_-2026-12-15.xlsx"},
        {"", "TotalDBGrid0-2026-12-15.xlsx"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setWindowTitle(c.title);
        auto* inner = new QWidget(&window);
        QTableView grid(inner);
        grid.setObjectName("TotalDBGrid0");
        EXPECT_EQ(proposedWorkbookName(&grid), c.name) << c.title.toStdString();
    }
}

// The workbook is built new, in a private folder of the run and for its owner only, and copied where the clerk chose:
// a name put in its way in the private folder first, even a link to a file not yet there, is passed over.
TEST_F(GridExport, TheWorkbookIsBuiltInAPrivateFolderPassingOverANameInItsWay) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    const test::FixedClock clock(QDateTime(QDate(2024, 9, 1), QTime(8, 30, 5)));
    const QString elsewhere = install.path("elsewhere.xlsx");
    ASSERT_TRUE(QFile::link(elsewhere, workbookFolder() + "DBGrid1-20240901-083005.xlsx"));
    TDDataToExcelF form(nullptr);
    form.FileName = home.filePath("kept.xlsx");
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(modeOf(workbookFolder()), 0700u);
    EXPECT_EQ(readBack(form.FileName)[0].text(1, 0), "0012");
    // The link alone is left there.
    EXPECT_EQ(QDir(workbookFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"DBGrid1-20240901-083005.xlsx"}));
}

// Another clerk of the install's group who lays, while an export runs, a link at the workbook's name to a file of the
// exporting clerk's can lay nothing where the workbook is written: the file stays as it was, and the workbook is whole.
TEST_F(GridExport, ALinkAnotherClerkLaysAtTheWorkbooksNameIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a clerk under another account, which only root can start";
    using test::kInstallGroup;
    // The install given to the group, and the folders above it passable, as an administrator leaves them.
    ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dml->TempDir).constData(), uid_t(-1), kInstallGroup), 0);
    ASSERT_TRUE(makeOwnerAndGroupOnly(dml->TempDir));
    test::PeerProcess other(test::kClerkB);
    const QString own = install.path("own.xlsx");
    ASSERT_TRUE(writeFile(own, "the clerk's own file"));
    const test::FixedClock clock(QDateTime(QDate(2024, 9, 1), QTime(8, 30, 5)));
    // The grid's cells as the export reads them; once the first is read, the other clerk lays his link wherever the
    // workbook's name is.
    class LayingLink : public QIdentityProxyModel {
    public:
        LayingLink(test::PeerProcess& other, QStringList names, QString target)
            : other_(other), names_(std::move(names)), target_(std::move(target)) {}
        QVariant data(const QModelIndex& index, int role) const override {
            for (const QString& name : std::exchange(names_, {}))
                if (QFileInfo(name).exists())
                    laid_ = other_.ask("lay-link " + target_ + ' ' + name);
            return QIdentityProxyModel::data(index, role);
        }
        mutable std::string laid_;

    private:
        test::PeerProcess& other_;
        mutable QStringList names_;
        QString target_;
    };
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}, {"0013"}});
    const QString name = "DBGrid1-20240901-083005.xlsx";
    LayingLink laying(other, {dml->TempDir + name, workbookFolder() + name}, own);
    laying.setSourceModel(&filled.model);
    filled.grid.setModel(&laying);
    TDDataToExcelF form(nullptr);
    form.FileName = home.filePath("kept.xlsx");
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_EQ(laying.laid_, "error the link was not laid");
    EXPECT_EQ(readFile(own), "the clerk's own file");
    EXPECT_EQ(readBack(form.FileName)[0].text(2, 0), "0013");
}

// The run's private folder, removed (the clerk clearing the system's temporary folder), is made again, private.
TEST_F(GridExport, ARemovedPrivateFolderIsMadeAgainPrivate) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    ASSERT_TRUE(QDir(workbookFolder()).removeRecursively());
    const test::ScopedUmask umask(0022);
    TDDataToExcelF form(nullptr);
    form.FileName = home.filePath("kept.xlsx");
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_EQ(modeOf(workbookFolder()), 0700u);
    EXPECT_EQ(readBack(form.FileName)[0].text(1, 0), "0012");
}

// The private folder, removed while an export runs, is made again by the workbook's writer before it writes: the
// export ends with the whole workbook.
TEST_F(GridExport, ThePrivateFolderRemovedWhileTheExportRunsIsMadeAgain) {
    // The grid's cells as the export reads them; the folder goes once the first is read.
    class RemovingFolder : public QIdentityProxyModel {
    public:
        explicit RemovingFolder(QString folder) : folder_(std::move(folder)) {}
        QVariant data(const QModelIndex& index, int role) const override {
            if (!removed_)
                removed_ = QDir(folder_).removeRecursively();
            return QIdentityProxyModel::data(index, role);
        }

    private:
        QString folder_;
        mutable bool removed_ = false;
    };
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}, {"0013"}});
    RemovingFolder removing(workbookFolder());
    removing.setSourceModel(&filled.model);
    filled.grid.setModel(&removing);
    TDDataToExcelF form(nullptr);
    form.FileName = home.filePath("kept.xlsx");
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_EQ(dialog_script::shownBoxes().size(), 0);
    ASSERT_FALSE(form.FileName.isEmpty());
    EXPECT_EQ(readBack(form.FileName)[0].text(2, 0), "0013");
}

// A picture column (the roster's photos) is exported as empty cells, from a dataset's grid and from a query's.
TEST_F(GridExport, APictureColumnIsExportedAsEmptyCells) {
    QSqlDatabase data = install.data();
    db::run(data, "INSERT INTO XStudents (StudentNo, Name, Photo) VALUES ('0012', '张三', :Photo)",
            {{"Photo", QByteArray("BM\x36\x00photo bytes", 15)}});
    const QString sql = "SELECT StudentNo, Name, Photo FROM XStudents";
    DataSet rows;
    rows.fillFromQuery(data, sql);
    DataSetModel dataSetModel(&rows);
    QSqlQueryModel queryModel;
    queryModel.setQuery(sql, data);
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(&dataSetModel), static_cast<QAbstractItemModel*>(&queryModel)}) {
        QTableView grid;
        grid.setObjectName("DBGrid1");
        grid.setModel(model);
        const QString path = dml->TempDir + "photos.xlsx";
        QString error;
        ASSERT_TRUE(writeGridsToWorkbook({&grid}, path, nullptr, &error)) << error.toStdString();
        const QVector<SheetCells> sheets = readBack(path);
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].text(1, 0), "0012");
        EXPECT_EQ(sheets[0].text(1, 1), "张三");
        EXPECT_EQ(sheets[0].text(1, 2), "") << model->metaObject()->className();
    }
}

TEST_F(GridExport, FailuresAreToldNeverPassedOverAsSuccess) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    QTableView closed;
    closed.setObjectName("DBGrid2");
    QStandardItemModel noColumns;
    QTableView emptyModel;
    emptyModel.setModel(&noColumns);
    const QString target = home.filePath("成绩.xlsx");

    // No open data: refused before the clerk is asked where to keep it, and before anything is written.
    for (QTableView* grid : {&closed, &emptyModel}) {
        dialog_script::clear();
        TDDataToExcelF form(nullptr);
        EXPECT_FALSE(form.ExportGrids({&filled.grid, grid}));
        EXPECT_EQ(dialog_script::lastText(), "没有打开的数据，不能导出到Excel中！");
        dialog_script::pushAnswer(QMessageBox::Yes);
        ExportGridToExcel(nullptr, grid);
        EXPECT_EQ(dialog_script::lastText(), "没有打开的数据，不能导出到Excel中！");
        EXPECT_TRUE(dialog_script::fileRequests().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(spreadsheet_program::lastOpened().isEmpty());
    }

    QString error;
    EXPECT_FALSE(writeGridsToWorkbook({}, dml->TempDir + "none.xlsx", {}, &error));
    EXPECT_EQ(error, "没有打开的数据，不能导出到Excel中！");

    // The workbook cannot be written: no private folder can be made to build it in, or the place chosen cannot be
    // written (a file stands where its folder would be), or the programs may not write there (the data folder).
    ASSERT_TRUE(writeFile(home.filePath("blocker"), "not a folder"));
    const QString refused = install.path("Datas/成绩.xlsx");
    struct Case {
        const char* what;
        QString target;
        bool privateFolder;
        QString text;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"no private folder", target, false, "数据未能成功导出到Excel中，不能写入文件！", MsgIcon::Error},
        {"place not writable", home.filePath("blocker/成绩.xlsx"), true, "数据未能成功导出到Excel中，不能写入文件！",
         MsgIcon::Error},
        {"place refused", refused, true, data_files::writeRefusal(refused), MsgIcon::Information},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog_script::clear();
        std::optional<NoPrivateFolder> none;
        if (!c.privateFolder)
            none.emplace(install.path("blocker"));
        TDDataToExcelF form(nullptr);
        form.Grid = &filled.grid;
        form.FileName = c.target;
        form.exec();
        EXPECT_TRUE(form.Done);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::lastText(), c.text);
        EXPECT_EQ(dialog_script::shownBoxes()[0].icon, c.icon);
        if (c.icon == MsgIcon::Error) {
            EXPECT_TRUE(install.logText().contains("数据未能成功导出到Excel中，不能写入文件！ -- cause: "));
        }
        EXPECT_FALSE(QFileInfo::exists(c.target));
        EXPECT_TRUE(spreadsheet_program::lastOpened().isEmpty());
        EXPECT_TRUE(tempWorkbooks().isEmpty());
    }
}

// The save choice starts in the folder the clerk chose for his last export (his own setting), or his home when he
// chose none or it is gone; a name typed without a suffix gets the workbook's, a file he agreed to replace is
// replaced, and a cancel writes and opens nothing and says nothing.
TEST_F(GridExport, TheClerkChoosesWhereTheWorkbookLies) {
    ModelGrid filled("DBGrid1", {"学号", "姓名"}, {{"0012", "张三"}, {"0013", "李四"}});
    const test::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(13, 33, 53)));
    const QString proposed = "DBGrid1-2026-12-15.xlsx";
    ASSERT_TRUE(QDir(home.path()).mkdir("学年"));
    ASSERT_TRUE(writeFile(home.filePath("学年/old.xlsx"), "an older workbook"));
    struct Case {
        const char* what;
        QString answer;    // the save choice's answer; empty cancels
        QString startsIn;  // the folder the choice starts in
        const char* kept;  // the file written, relative to home; none when empty
        bool removeFolder; // the folder chosen is removed afterwards
    };
    const Case cases[] = {
        {"cancelled", QString(), QDir::homePath(), "", false},
        {"kept without a suffix", home.filePath("学年/成绩表"), QDir::homePath(), "学年/成绩表.xlsx", false},
        {"replacing", home.filePath("学年/old.xlsx"), home.filePath("学年"), "学年/old.xlsx", true},
        {"the folder gone", home.filePath("next.xlsx"), QDir::homePath(), "next.xlsx", false},
        {"the folder chosen last", QString(), home.path(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog_script::clear();
        dialog_script::pushAnswer(QMessageBox::Yes);
        dialog_script::pushFile(c.answer);
        ExportGridToExcel(nullptr, &filled.grid);
        ASSERT_EQ(dialog_script::fileRequests().size(), 1);
        EXPECT_EQ(dialog_script::fileRequests()[0].dir, QDir(c.startsIn).filePath(proposed));
        EXPECT_EQ(dialog_script::shownBoxes().size(), 1); // the question alone
        if (!*c.kept) {
            EXPECT_TRUE(spreadsheet_program::lastOpened().isEmpty());
        } else {
            const QString kept = home.filePath(QString::fromUtf8(c.kept));
            EXPECT_EQ(spreadsheet_program::lastOpened(), kept);
            EXPECT_EQ(readBack(kept)[0].text(2, 1), "李四");
        }
        EXPECT_TRUE(tempWorkbooks().isEmpty());
        if (c.removeFolder) {
            ASSERT_TRUE(QDir(home.filePath("学年")).removeRecursively());
        }
        spreadsheet_program::setRecording(true);
    }
}

// The desktop's opener is run and watched without the window waiting for it: where it ends with a failure (xdg-open's
// "no method available", status 4), or there is none, the clerk is told where the workbook lies, over the window he
// exported from; where it opens the workbook, nothing is said, also when it ends only as the program it started ends.
TEST_F(GridExport, TheClerkIsToldWhereTheWorkbookLiesWhenTheDesktopCannotOpenIt) {
    QWidget window;
    window.setWindowTitle("学生学籍管理");
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    filled.grid.setParent(&window);
    struct Case {
        const char* what;
        QByteArray opener; // the script's body; none: no opener
        bool held;         // the opener waits until the test lets it end
        bool told;
    };
    const Case cases[] = {
        {"no method available", "printf '%s' \"$1\" > \"${0%/*}/given\"\nexit 4", false, true},
        {"opened", "printf '%s' \"$1\" > \"${0%/*}/given\"\nexit 0", false, false},
        {"opened until the viewer ends", "read line < \"${0%/*}/hold\"\nprintf '%s' \"$1\" > \"${0%/*}/given\"", true,
         false},
        {"no opener", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeOpener opener(c.opener);
        ASSERT_EQ(::mkfifo(QFile::encodeName(opener.path("hold")).constData(), 0600), 0);
        const QString target = home.filePath(QString("%1.xlsx").arg(c.what));
        dialog_script::clear();
        TDDataToExcelF form(&window);
        form.FileName = target;
        EXPECT_TRUE(form.ExportGrids({&filled.grid}));
        if (!c.opener.isEmpty()) { // the opener's end is not waited for
            EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        }
        if (c.held) {
            // The export has ended while the opener still runs; then the viewer ends.
            EXPECT_EQ(spreadsheet_program::openersRunning(), 1);
            int fd = -1;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                fd = ::open(QFile::encodeName(opener.path("hold")).constData(), O_WRONLY | O_NONBLOCK);
                return fd >= 0;
            }));
            EXPECT_EQ(::write(fd, "\n", 1), 1);
            ::close(fd);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return spreadsheet_program::openersRunning() == 0; }));
        QCoreApplication::processEvents();
        if (!c.opener.isEmpty()) {
            EXPECT_EQ(readFile(opener.path("given")), QFile::encodeName(target));
        }
        const auto& boxes = dialog_script::shownBoxes();
        if (!c.told) {
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "数据已导出到文件：\r" + QDir::toNativeSeparators(target) +
                                     "\r但不能打开它，请检查您的计算机中是否正确安装Office软件！");
        EXPECT_EQ(boxes[0].icon, MsgIcon::Information);
        EXPECT_TRUE(install.logText().contains("the desktop did not open the workbook " + target));
        EXPECT_EQ(readBack(target)[0].text(1, 0), "0012");
    }
}

// The box that tells how the export ended comes over the caller's window once the progress window has gone, also
// when nothing could be written, and so does the box telling that the desktop did not open the workbook. The clerk
// meets the save choice before the writing begins, and the boxes with the usual cursor, not the hourglass of the
// writing.
TEST_F(GridExport, TheProgressWindowIsGoneBeforeTheResultIsTold) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}, {"0013"}});
    filled.grid.setCurrentIndex(filled.model.index(0, 0));
    QWidget owner;
    owner.show();
    struct Case {
        const char* what;
        bool writable;
    };
    for (const Case& c : {Case{"not opened", true}, Case{"not written", false}}) {
        SCOPED_TRACE(c.what);
        std::optional<NoPrivateFolder> none;
        if (!c.writable)
            none.emplace(install.path("blocker"));
        spreadsheet_program::setRecording(true, false);
        bool progressShown = true;
        QWidget* boxOwner = nullptr;
        QString text;
        bool hourglassOverBox = true;
        const test::RealDialogs real;
        test::ModalScript modal;
        modal.then("QMessageBox",
                   [](QWidget* question) { static_cast<QMessageBox*>(question)->button(QMessageBox::Yes)->click(); });
        // The clerk types a name in the save choice.
        QWidget* choiceOwner = nullptr;
        bool progressBeforeChoice = true;
        bool hourglassOverChoice = true;
        modal.then("QFileDialog", [&](QWidget* choice) {
            choiceOwner = choice->parentWidget();
            progressBeforeChoice = DDataToExcelF != nullptr;
            hourglassOverChoice = QApplication::overrideCursor() != nullptr;
            auto* edit = choice->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(home.filePath("kept"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        modal.then("QMessageBox", [&](QWidget* box) {
            progressShown = DDataToExcelF && DDataToExcelF->isVisible();
            boxOwner = box->parentWidget();
            text = static_cast<QMessageBox*>(box)->text();
            hourglassOverBox = QApplication::overrideCursor() != nullptr;
            box->close();
        });
        ExportGridToExcel(&owner, &filled.grid);
        EXPECT_TRUE(QTest::qWaitFor([&] { return modal.done(); }));
        EXPECT_EQ(choiceOwner, &owner);
        EXPECT_FALSE(progressBeforeChoice);
        EXPECT_FALSE(hourglassOverChoice);
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(boxOwner, &owner);
        EXPECT_TRUE(text.startsWith("数据")) << text.toStdString();
        EXPECT_FALSE(hourglassOverBox);
        EXPECT_EQ(QFileInfo::exists(home.filePath("kept.xlsx")), c.writable);
        QFile::remove(home.filePath("kept.xlsx"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(filled.grid.currentIndex().row(), 0);
    }
}

// The next save choice starts in the folder where the clerk last kept a workbook: a choice whose export failed leaves
// it as it was. A name chosen relative to a folder is written, opened and told as the file it names.
TEST_F(GridExport, TheNextChoiceStartsWhereTheLastWorkbookWasKept) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    const test::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(13, 33, 53)));
    const QString proposed = "DBGrid1-2026-12-15.xlsx";
    ASSERT_TRUE(QDir(home.path()).mkdir("学年"));
    const auto exportTo = [&filled](const QString& answer) {
        dialog_script::clear();
        dialog_script::pushAnswer(QMessageBox::Yes);
        dialog_script::pushFile(answer);
        ExportGridToExcel(nullptr, &filled.grid);
        QCoreApplication::processEvents(); // the opener's end is told from the event loop
    };

    // Kept through a name relative to 学年; the desktop does not open it, and the clerk is told where it lies.
    spreadsheet_program::setRecording(true, false);
    exportTo(home.path() + "/学年/../ok1");
    const QString kept = home.filePath("ok1.xlsx");
    EXPECT_EQ(spreadsheet_program::lastOpened(), kept);
    EXPECT_EQ(dialog_script::lastText(), "数据已导出到文件：\r" + QDir::toNativeSeparators(kept) +
                                             "\r但不能打开它，请检查您的计算机中是否正确安装Office软件！");
    EXPECT_EQ(readBack(kept)[0].text(1, 0), "0012");

    // An export into 学年 that fails.
    {
        const NoPrivateFolder none(install.path("blocker"));
        exportTo(home.filePath("学年/fail.xlsx"));
        EXPECT_TRUE(dialog_script::lastText().startsWith("数据未能成功导出到Excel中，不能写入文件！"));
        EXPECT_FALSE(QFileInfo::exists(home.filePath("学年/fail.xlsx")));
    }

    exportTo(QString());
    ASSERT_EQ(dialog_script::fileRequests().size(), 1);
    EXPECT_EQ(dialog_script::fileRequests()[0].dir, QDir(home.path()).filePath(proposed));
}

// An export into a folder the clerk may not write, or over a file he may not replace, says why: the box names the
// rights that keep the workbook out, and what he does.
TEST_F(GridExport, AnExportRefusedForRightsNamesTheCause) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a clerk under another account, which only root can start";
    // The clerk may go where the folders lie; 只读 is another account's, 共用 everyone's, with another's workbook.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir("只读"));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath("只读")).constData(), 0755), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir("共用"));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath("共用")).constData(), 0777), 0);
    ASSERT_TRUE(writeFile(home.filePath("共用/成绩.xlsx"), "another's workbook"));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath("共用/成绩.xlsx")).constData(), 0644), 0);
    test::PeerProcess clerk(test::kClerkC);
    const QString failed = "ok 数据未能成功导出到Excel中，不能写入文件！ ";
    EXPECT_EQ(clerk.ask("export-grid " + home.filePath("只读/成绩.xlsx")),
              (failed + "本用户没有在文件夹 只读 中写入文件的权限。请另选一个文件夹。").toStdString());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("只读/成绩.xlsx")));
    EXPECT_EQ(clerk.ask("export-grid " + home.filePath("共用/成绩.xlsx")),
              (failed + "本用户没有改写文件 成绩.xlsx 的权限。请另选一个文件。").toStdString());
    EXPECT_EQ(readFile(home.filePath("共用/成绩.xlsx")), "another's workbook");
}
