#include "common/report/DDataToExcel.h"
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
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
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
    void TearDown() override { spreadsheet_program::setRecording(true); }

    // The workbooks exported, in the run's private folder.
    static QString workbookFolder() { return keptPrivateFolder() + '/'; }
    QStringList tempWorkbooks() const { return QDir(workbookFolder()).entryList({"*.xlsx"}, QDir::Files); }

    test::TestInstall install;
    std::unique_ptr<rollkeep::TLDmlF> dml;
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

// The user's way: the question, the window with its progress bar over a query of more rows than a query model
// hands out at once (and than the export reads ahead of the writing), the workbook in the run's private folder opened
// with the spreadsheet program.
TEST_F(GridExport, TheWindowExportsTheWholeQueryAndOpensTheWorkbook) {
    QSqlQueryModel model;
    model.setQuery("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                   "SELECT printf('%05d', i) AS StudentNo, '学生' || i AS Name FROM n",
                   install.data());
    model.setHeaderData(0, Qt::Horizontal, "学号");
    QTableView grid;
    grid.setObjectName("DBGrid1");
    grid.setModel(&model);

    dialog_script::pushAnswer(QMessageBox::Yes);
    ExportGridToExcel(nullptr, &grid);
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::shownBoxes()[0].text, "您真的要把这些数据导出到Excel文件中吗？");
    EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(DDataToExcelF, nullptr);

    ASSERT_EQ(tempWorkbooks().size(), 1);
    const QString path = workbookFolder() + tempWorkbooks().first();
    EXPECT_TRUE(tempWorkbooks().first().startsWith("DBGrid1-"));
    EXPECT_EQ(spreadsheet_program::lastOpened(), path);
    const QVector<SheetCells> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].rowCount(), 30001);
    EXPECT_EQ(sheets[0].text(0, 0), "学号");
    EXPECT_EQ(sheets[0].text(0, 1), "Name");
    EXPECT_EQ(sheets[0].text(1, 0), "00001");
    EXPECT_EQ(sheets[0].text(20001, 1), "学生20001");
    EXPECT_EQ(sheets[0].text(30000, 0), "30000");
    EXPECT_EQ(sheets[0].text(30000, 1), "学生30000");

    // The window on its own: the bar ends at the row count, the window closes itself.
    TDDataToExcelF form(nullptr);
    form.Grid = &grid;
    EXPECT_FALSE(form.Done);
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(form.Done);
    const auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    EXPECT_EQ(bar->maximum(), 30000);
    EXPECT_EQ(bar->value(), 30000);
    EXPECT_EQ(spreadsheet_program::lastOpened(), form.FileName);
    EXPECT_NE(form.FileName, path); // a new workbook each time
    EXPECT_EQ(tempWorkbooks().size(), 2);

    // No: nothing is written.
    dialog_script::pushAnswer(QMessageBox::No);
    ExportGridToExcel(nullptr, &grid);
    EXPECT_EQ(tempWorkbooks().size(), 2);
}

// The workbook is made new, in a private folder of the run and for its owner only: a name put in its way first, even a
// link to a file not yet there, is passed over.
TEST_F(GridExport, TheWorkbookIsANewFileOfItsOwnersAloneInAPrivateFolder) {
    ModelGrid filled("DBGrid1", {"学号"}, {{"0012"}});
    const test::FixedClock clock(QDateTime(QDate(2024, 9, 1), QTime(8, 30, 5)));
    const QString elsewhere = install.path("elsewhere.xlsx");
    ASSERT_TRUE(QFile::link(elsewhere, workbookFolder() + "DBGrid1-20240901-083005.xlsx"));
    TDDataToExcelF form(nullptr);
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_EQ(form.FileName, workbookFolder() + "DBGrid1-20240901-083005-2.xlsx");
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(modeOf(workbookFolder()), 0700u);
    EXPECT_EQ(modeOf(form.FileName), 0600u);
    EXPECT_EQ(readBack(form.FileName)[0].text(1, 0), "0012");
}

// Another clerk of the install's group who lays, while an export runs, a link at the workbook's name to a file of the
// exporting clerk's can lay nothing where the workbook is written: the file stays as it was, and the workbook is whole.
TEST_F(GridExport, ALinkAnotherClerkLaysAtTheWorkbooksNameIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a clerk under another account, which only root can start";
    constexpr gid_t kInstallGroup = 47110;
    // The install given to the group, and the folders above it passable, as an administrator leaves them.
    ASSERT_EQ(::chmod(QFile::encodeName(install.dir()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dml->TempDir).constData(), uid_t(-1), kInstallGroup), 0);
    ASSERT_TRUE(makeOwnerAndGroupOnly(dml->TempDir));
    test::PeerProcess other(test::PeerAccount{47112, 47112, {kInstallGroup}});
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
    EXPECT_TRUE(form.ExportGrids({&filled.grid}));
    EXPECT_EQ(modeOf(QFileInfo(form.FileName).absolutePath()), 0700u);
    EXPECT_EQ(modeOf(form.FileName), 0600u);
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

    // No open data: refused before anything is written.
    for (QTableView* grid : {&closed, &emptyModel}) {
        dialog_script::clear();
        TDDataToExcelF form(nullptr);
        EXPECT_FALSE(form.ExportGrids({&filled.grid, grid}));
        EXPECT_EQ(dialog_script::lastText(), "没有打开的数据，不能导出到Excel中！");
        EXPECT_TRUE(tempWorkbooks().isEmpty());
        EXPECT_TRUE(spreadsheet_program::lastOpened().isEmpty());
    }

    QString error;
    EXPECT_FALSE(writeGridsToWorkbook({}, dml->TempDir + "none.xlsx", {}, &error));
    EXPECT_EQ(error, "没有打开的数据，不能导出到Excel中！");
    EXPECT_TRUE(tempWorkbooks().isEmpty());

    // The workbook cannot be written: no private folder can be made.
    dialog_script::clear();
    {
        const NoPrivateFolder none(install.path("blocker"));
        TDDataToExcelF form(nullptr);
        form.Grid = &filled.grid;
        form.exec();
        EXPECT_TRUE(form.Done);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::lastText(), "数据未能成功导出到Excel中，不能写入文件！");
        EXPECT_TRUE(install.logText().contains("数据未能成功导出到Excel中，不能写入文件！ -- cause: "));
        EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Error);
        EXPECT_TRUE(form.FileName.isEmpty());
        EXPECT_TRUE(spreadsheet_program::lastOpened().isEmpty());
    }
}

// A workbook that no program opens would go with the run's private folder: the clerk is told it was not opened and
// offered to keep it where he chooses, starting in his home folder with the workbook's name. A cancel keeps nothing and
// says nothing more; a place that cannot be written is told.
TEST_F(GridExport, AWorkbookNoProgramOpensIsKeptWhereTheClerkChooses) {
    ModelGrid filled("DBGrid1", {"学号", "姓名"}, {{"0012", "张三"}, {"0013", "李四"}});
    QTemporaryDir home;
    ASSERT_TRUE(writeFile(home.filePath("blocker"), "not a folder"));
    struct Case {
        const char* what;
        QString answer;        // the save choice's answer; empty cancels
        const char* secondBox; // the box after the choice, none when empty
    };
    const Case cases[] = {
        {"kept", home.filePath("成绩.xlsx"), ""},
        {"kept without a suffix", home.filePath("sub/成绩表"), ""},
        {"cancelled", QString(), ""},
        {"not written", home.filePath("blocker/成绩.xlsx"), "数据未能成功导出到Excel中，不能写入文件！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spreadsheet_program::setRecording(true, false);
        dialog_script::clear();
        dialog_script::pushFile(c.answer);
        const QStringList before = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TDDataToExcelF form(nullptr);
        EXPECT_FALSE(form.ExportGrids({&filled.grid}));
        const QString name = QFileInfo(form.FileName).fileName();
        EXPECT_EQ(spreadsheet_program::lastOpened(), form.FileName);

        const auto& boxes = dialog_script::shownBoxes();
        ASSERT_EQ(boxes.size(), *c.secondBox ? 2 : 1);
        EXPECT_EQ(boxes[0].text,
                  "数据已导出到文件：\r" + name +
                      "\r但不能打开它，请检查您的计算机中是否正确安装Office软件！\r请选择保存该文件的位置。");
        EXPECT_EQ(boxes[0].icon, MsgIcon::Information);
        EXPECT_TRUE(install.logText().contains(form.FileName));
        const auto& requests = dialog_script::fileRequests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].kind, "save");
        EXPECT_EQ(requests[0].caption, "保存Excel文件");
        EXPECT_EQ(requests[0].dir, QDir::home().filePath(name));
        EXPECT_EQ(requests[0].filter, "Excel文档文件(*.xlsx)");

        // The workbook in the private folder stays as it was written, whatever became of the copy.
        EXPECT_EQ(readBack(form.FileName)[0].text(2, 1), "李四");
        const QStringList after = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (*c.secondBox) {
            EXPECT_EQ(boxes[1].text, c.secondBox);
            EXPECT_EQ(boxes[1].icon, MsgIcon::Error);
        }
        if (c.answer.isEmpty() || *c.secondBox) {
            EXPECT_EQ(after, before);
            continue;
        }
        const QString kept = QFileInfo(c.answer).suffix().isEmpty() ? c.answer + ".xlsx" : c.answer;
        EXPECT_EQ(readFile(kept), readFile(form.FileName));
        EXPECT_EQ(readBack(kept)[0].text(2, 1), "李四");
        QFile::remove(kept);
    }
}

// The box that tells how the export ended comes over the caller's window once the progress window has gone, also
// when nothing could be written; a workbook that was not opened is then offered to be kept, over the same window. The
// clerk meets the box and the choice with the usual cursor, not the hourglass of the writing.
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
        modal.then("QMessageBox", [&](QWidget* box) {
            progressShown = DDataToExcelF && DDataToExcelF->isVisible();
            boxOwner = box->parentWidget();
            text = static_cast<QMessageBox*>(box)->text();
            hourglassOverBox = QApplication::overrideCursor() != nullptr;
            box->close();
        });
        // The clerk types a name in the save choice.
        QWidget* choiceOwner = nullptr;
        bool hourglassOverChoice = true;
        QTemporaryDir home;
        if (c.writable)
            modal.then("QFileDialog", [&](QWidget* choice) {
                choiceOwner = choice->parentWidget();
                hourglassOverChoice = QApplication::overrideCursor() != nullptr;
                auto* edit = choice->findChild<QLineEdit*>("fileNameEdit");
                edit->setText(home.filePath("kept"));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        ExportGridToExcel(&owner, &filled.grid);
        EXPECT_TRUE(modal.done());
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(boxOwner, &owner);
        EXPECT_TRUE(text.startsWith("数据")) << text.toStdString();
        EXPECT_FALSE(hourglassOverBox);
        if (c.writable) {
            EXPECT_EQ(choiceOwner, &owner);
            EXPECT_FALSE(hourglassOverChoice);
            ASSERT_EQ(tempWorkbooks().size(), 1);
            EXPECT_EQ(readFile(home.filePath("kept.xlsx")), readFile(workbookFolder() + tempWorkbooks().first()));
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(filled.grid.currentIndex().row(), 0);
    }
}
