#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/FileLists.h"
#include "platform/LegacyTables.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"

#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// A read lock of this process on the first byte of a file, as the lock units and SQLite hold theirs (a POSIX record
// lock, which the close of any other descriptor of the file in the process drops).
class HeldLock {
public:
    explicit HeldLock(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// An install's two databases in a folder of their own, registered as the install's: the data database open in WAL
// journaling (so its log and shared memory are there), and a users' lock file beside it.
class InstallFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath("Datas") && QDir(dir.path()).mkpath("System") &&
                    QDir(dir.path()).mkpath("DataBakup"));
        for (const QString& database : {systemPath(), dataPath()}) {
            QSqlDatabase d = db::createDatabase(connectionOf(database), database);
            db::run(d, "CREATE TABLE IF NOT EXISTS Marks (ID INTEGER PRIMARY KEY, Who TEXT)");
            db::run(d, "INSERT INTO Marks (Who) VALUES ('here')");
        }
        ASSERT_TRUE(writeFile(dataPath() + "-users", QByteArray(8, '\0')));
        data_files::setInstallDatabases({systemPath(), dataPath()});
        dialog_script::clear();
    }
    void TearDown() override {
        data_files::setInstallDatabases({});
        for (const QString& database : {systemPath(), dataPath()})
            db::closeDatabase(connectionOf(database));
    }
    QString connectionOf(const QString& database) const { return "install-files-" + QFileInfo(database).fileName(); }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString dataPath() const { return path("Datas/Quilldata.mdb"); }
    QString systemPath() const { return path("System/QKSystem.mdb"); }

    QTemporaryDir dir;
};

} // namespace

// A path is one of the install's databases, or a file beside one, by the file it names: through another spelling, a
// link or a linked folder, whether the file is there yet or not; the same names elsewhere are other files.
TEST_F(InstallFiles, TheDatabasesAndTheFilesBesideThemAreKnownWhateverThePathsSpelling) {
    ASSERT_TRUE(QFile::link(dataPath() + "-shm", path("shm-link")));
    ASSERT_TRUE(QFile::link(path("Datas"), path("Datas-link")));
    ASSERT_TRUE(QFile::link(path("Datas/Quilldata.mdb-journal"), path("journal-link"))); // no journal yet
    const struct {
        const char* path;
        bool databaseOrSide;
        bool side;
    } cases[] = {
        {"Datas/Quilldata.mdb", true, false},
        {"System/QKSystem.mdb", true, false},
        {"Datas/Quilldata.mdb-wal", true, true},
        {"Datas/Quilldata.mdb-shm", true, true},
        {"Datas/Quilldata.mdb-users", true, true},
        {"Datas/Quilldata.mdb-turn", true, true},
        {"Datas/Quilldata.mdb-journal", true, true},
        {"System/QKSystem.mdb-wal", true, true},
        {"DataBakup/../Datas/Quilldata.mdb-shm", true, true},
        {"shm-link", true, true},
        {"journal-link", true, true},
        {"Datas-link/Quilldata.mdb", true, false},
        {"Datas-link/Quilldata.mdb-wal", true, true},
        {"DataBakup/Quilldata.mdb", false, false},
        {"DataBakup/Quilldata.mdb-wal", false, false},
        {"Datas/Quilldata.mdb.bak", false, false},
        {"Datas/Quilldata.mdb-old", false, false},
        {"Datas/Quilldata", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_files::isDatabaseOrSideFile(path(c.path)), c.databaseOrSide) << c.path;
        EXPECT_EQ(data_files::isSideFile(path(c.path)), c.side) << c.path;
    }
    EXPECT_FALSE(data_files::isDatabaseOrSideFile(QString()));
}

// A file of the install's databases chosen in a file dialog is refused with the usual box before anything reads or
// writes it, and the choice comes back empty; a command that reads through SQLite may be given a database itself,
// never a file beside one. Other files pass without a word.
TEST_F(InstallFiles, FileChoicesRefuseTheDatabasesFiles) {
    enum Choice { Open, OpenThroughSqlite, Save, Given };
    const struct {
        Choice choice;
        const char* path;
        bool refused;
    } cases[] = {
        {Open, "Datas/Quilldata.mdb", true},
        {Open, "Datas/Quilldata.mdb-shm", true},
        {Open, "System/QKSystem.mdb", true},
        {Open, "DataBakup/Quilldata.mdb", false},
        {OpenThroughSqlite, "Datas/Quilldata.mdb", false},
        {OpenThroughSqlite, "Datas/Quilldata.mdb-wal", true},
        {OpenThroughSqlite, "Datas/Quilldata.mdb-users", true},
        {Save, "Datas/Quilldata.mdb", true},
        {Save, "Datas/Quilldata.mdb-journal", true},
        {Save, "Datas/报表.rep", false},
        {Given, "Datas/Quilldata.mdb-turn", true},
        {Given, "Datas/成绩.xls", false},
    };
    for (const auto& c : cases) {
        dialog_script::clear();
        const QString chosen = path(c.path);
        dialog_script::pushFile(chosen);
        QString got;
        switch (c.choice) {
        case Open:
            got = chooseOpenFile(nullptr, QString(), dir.path(), QString());
            break;
        case OpenThroughSqlite:
            got = chooseOpenFile(nullptr, QString(), dir.path(), QString(), FileAccess::ThroughSqlite);
            break;
        case Save:
            got = chooseSaveFile(nullptr, QString(), dir.path(), QString());
            break;
        case Given:
            got = refuseDatabaseFile(nullptr, chosen) ? QString() : chosen;
            break;
        }
        EXPECT_EQ(got, c.refused ? QString() : chosen) << c.path;
        ASSERT_EQ(dialog_script::shownBoxes().size(), c.refused ? 1 : 0) << c.path;
        if (c.refused) {
            EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
            EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
            EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(chosen));
        }
    }
    EXPECT_EQ(data_files::refusalText(path("Datas/Quilldata.mdb-shm")),
              "文件 Quilldata.mdb-shm 是本系统正在使用的数据库文件，不能在这里打开或改写！\r\r请另选一个文件。");
}

// The readers of other programs' tables, and the check of a database's header, are refused every file of the
// install's databases unopened: the locks of this process on them (the connection's, a lock unit's) all stay.
TEST_F(InstallFiles, ReadersLeaveTheLocksOnTheDatabasesFiles) {
    HeldLock users(dataPath() + "-users");
    ASSERT_TRUE(users.held());
    using legacy_tables::Kind;
    for (const QString& file : {dataPath(), dataPath() + "-shm", dataPath() + "-wal", dataPath() + "-users"}) {
        const QString name = QFileInfo(file).fileName();
        for (Kind kind : {Kind::Access, Kind::Paradox, Kind::DBase, Kind::Workbook}) {
            QStringList names;
            legacy_tables::Table table;
            QString error;
            EXPECT_FALSE(legacy_tables::tableNames(kind, file, &names, &error)) << name.toStdString();
            EXPECT_EQ(error, data_files::refusalText(file));
            EXPECT_FALSE(legacy_tables::readTable(kind, file, "Marks", &table, &error)) << name.toStdString();
        }
        legacy_tables::Table table;
        EXPECT_FALSE(legacy_tables::readActiveWorksheet(file, &table));
    }
    for (const char* side : {"-shm", "-wal", "-users"})
        EXPECT_FALSE(db::isSqliteFile(dataPath() + side)) << side;
    EXPECT_TRUE(db::isSqliteFile(dataPath()));
    EXPECT_EQ(db::fileStart(dataPath() + "-shm", 4), QByteArray());

    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes), mine);
    EXPECT_EQ(test::lockSeenFromOutside(dataPath() + "-users", 0, 1), mine);
}

// A file list lists a folder without opening any of its files: each file's type comes from its name (whatever its
// content would tell), in Chinese, and the locks this process holds on the files all stay.
TEST(FileLists, ListingAFolderOpensNoneOfItsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("旧数据"));
    const struct {
        const char* name;
        QByteArray content;
        const char* type;
    } files[] = {
        {"Quilldata.mdb-shm", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0'), "mdb-shm 文件"},
        {"Quilldata.mdb-users", QByteArray(8, '\0'), "mdb-users 文件"},
        {"说明", "%PDF-1.4\n", "文件"},
        {"年龄表.QKT", "<?xml version=\"1.0\"?><html/>", "QKT 文件"},
    };
    std::vector<std::unique_ptr<HeldLock>> locks;
    for (const auto& f : files) {
        ASSERT_TRUE(writeFile(dir.filePath(f.name), f.content));
        locks.push_back(std::make_unique<HeldLock>(dir.filePath(f.name)));
        ASSERT_TRUE(locks.back()->held());
    }
    QObject owner;
    QFileSystemModel* model = file_lists::newFileSystemModel(&owner);
    const QModelIndex root = model->setRootPath(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == int(std::size(files)) + 1; }, 30000));
    for (const auto& f : files)
        EXPECT_EQ(model->type(model->index(dir.filePath(f.name))), QString::fromUtf8(f.type)) << f.name;
    EXPECT_EQ(model->type(model->index(dir.filePath("旧数据"))), "文件夹");
    for (const auto& f : files)
        EXPECT_EQ(test::lockSeenFromOutside(dir.filePath(f.name), 0, 1), test::readLockOfThisProcess()) << f.name;
}

// A file dialog shows each file's size and type whole, however narrow the dialog: the type column widens to the
// types of the folder once it is listed.
TEST(FileLists, AFileDialogShowsSizesAndTypesWhole) {
    QTemporaryDir dir;
    for (const char* name : {"备份.mdb", "成绩.xls", "说明.pdf", "年龄表.QKT"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(name)), QByteArray(557056, 'x')));
    // In the programs' own locale the types read as the mime database names them in Chinese.
    const test::ScopedLocale chinese(QLocale(QLocale::Chinese, QLocale::China));
    QStringList cut;
    test::ModalScript modal;
    modal.then("QFileDialog", [&](QWidget* dialog) {
        auto* files = dialog->findChild<QTreeView*>("treeView");
        const QAbstractItemModel* model = files->model();
        const auto cutCells = [&] {
            QStringList texts;
            for (int r = 0; r < model->rowCount(files->rootIndex()); ++r) {
                for (int column : {1, 2}) {
                    const QModelIndex cell = model->index(r, column, files->rootIndex());
                    if (files->columnWidth(column) < files->sizeHintForIndex(cell).width())
                        texts << cell.data().toString();
                }
            }
            return texts;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(files->rootIndex()) == 4; }, 30000));
        // The folder is listed before its types are measured.
        (void)QTest::qWaitFor([&] { return cutCells().isEmpty(); }, 5000);
        cut = cutCells();
        static_cast<QDialog*>(dialog)->reject();
    });
    {
        const test::RealDialogs real;
        EXPECT_EQ(chooseOpenFile(nullptr, QString(), dir.path(), QString()), QString());
    }
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(cut, QStringList());
}

// Sizes read in Chinese units, from bytes up, one form for all.
TEST(FileLists, SizesAreInChineseUnits) {
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {
        {0, "0 字节"},
        {471, "471 字节"},
        {1023, "1023 字节"},
        {1024, "1.00 千字节"},
        {86016, "84.00 千字节"},
        {557056, "544.00 千字节"},
        {5 * 1024 * 1024 + 512 * 1024, "5.50 兆字节"},
        {3LL * 1024 * 1024 * 1024, "3.00 吉字节"},
        {2LL * 1024 * 1024 * 1024 * 1024, "2.00 太字节"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_lists::sizeText(c.bytes), QString::fromUtf8(c.shown)) << c.bytes;
}
