#include "platform/DataFiles.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/FileLists.h"
#include "platform/IniFile.h"
#include "platform/LegacyTables.h"
#include "platform/Skin.h"
#include "platform/Spreadsheet.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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
        data_files::setInstallDatabases(systemPath(), dataPath());
        dialog_script::clear();
    }
    void TearDown() override {
        data_files::setInstallDatabases(QString(), QString());
        data_files::setLaidOutFiles({});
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
// writes it, and the choice comes back empty; a file to be saved is refused too in the data folder, or when its name
// is no file name, and a name typed without a suffix is checked with the dialog's suffix added. Other files pass
// without a word.
TEST_F(InstallFiles, FileChoicesRefuseTheDatabasesFiles) {
    enum Choice { Open, Save, SaveDatabase, Given, GivenWrite };
    const struct {
        Choice choice;
        const char* path;
        const char* refused; // the file named by the refusal, or the refusal's text itself
    } cases[] = {
        {Open, "Datas/Quilldata.mdb", "Datas/Quilldata.mdb"},
        {Open, "Datas/Quilldata.mdb-shm", "Datas/Quilldata.mdb-shm"},
        {Open, "System/QKSystem.mdb", "System/QKSystem.mdb"},
        {Open, "DataBakup/Quilldata.mdb", nullptr},
        {Save, "Datas/Quilldata.mdb", "Datas/Quilldata.mdb"},
        {Save, "Datas/Quilldata.mdb-journal", "Datas/Quilldata.mdb-journal"},
        {Save, "DataBakup/报表.rep", nullptr},
        {Save, "报表.rep", nullptr},
        {SaveDatabase, "System/QKSystem", "System/QKSystem.mdb"},
        {SaveDatabase, "DataBakup/备份", nullptr},
        {Given, "Datas/Quilldata.mdb-turn", "Datas/Quilldata.mdb-turn"},
        {Given, "Datas/成绩.xls", nullptr},
        {GivenWrite, "System/QKSystem.mdb-wal", "System/QKSystem.mdb-wal"},
        {GivenWrite, "DataBakup/成绩.xlsx", nullptr},
    };
    for (const auto& c : cases) {
        dialog_script::clear();
        const QString typed = path(c.path);
        const QString chosen = c.choice == SaveDatabase ? typed + ".mdb" : typed;
        dialog_script::pushFile(typed);
        QString got;
        switch (c.choice) {
        case Open:
            got = chooseOpenFile(nullptr, QString(), dir.path(), QString());
            break;
        case Save:
            got = chooseSaveFile(nullptr, QString(), dir.path(), QString());
            break;
        case SaveDatabase:
            got = chooseSaveFile(nullptr, QString(), dir.path(), QString(), "mdb");
            break;
        case Given:
            got = refuseDatabaseFile(nullptr, chosen) ? QString() : chosen;
            break;
        case GivenWrite:
            got = refuseWriteTarget(nullptr, chosen) ? QString() : chosen;
            break;
        }
        EXPECT_EQ(got, c.refused ? QString() : chosen) << c.path;
        ASSERT_EQ(dialog_script::shownBoxes().size(), c.refused ? 1 : 0) << c.path;
        if (c.refused) {
            EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
            EXPECT_EQ(dialog_script::shownBoxes()[0].icon, MsgIcon::Information);
            EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(path(c.refused)));
        }
    }
    EXPECT_EQ(data_files::refusalText(path("Datas/Quilldata.mdb-shm")),
              "文件 Quilldata.mdb-shm 是本系统正在使用的数据库文件，不能在这里打开或改写！\r\r请另选一个文件。");
}

// A file is written nowhere the install's databases are, whatever leads there (a link, a linked folder, a hard link
// to the database), nor in the data or the system folder however it is reached, nor over a file the setup laid out,
// nor under a name that is no file name; the same names elsewhere may be written. Each refusal is in the words a clerk
// is shown.
TEST_F(InstallFiles, WritesAreRefusedTheDatabasesTheInstallsFoldersAndFilesAndNamesThatAreNoFileNames) {
    ASSERT_TRUE(QFile::link(systemPath(), path("DataBakup/system-link.mdb")));
    ASSERT_TRUE(QFile::link(path("Datas"), path("datas-link")));
    ASSERT_EQ(::link(QFile::encodeName(systemPath()).constData(), QFile::encodeName(path("hard.mdb")).constData()), 0);
    // The settings files and a program and a template the setup laid out, each reached by links too.
    ASSERT_TRUE(QDir(dir.path()).mkpath("SysExcel") && QDir(dir.path()).mkpath("Temp"));
    for (const char* file : {"System/DBInfo.Ini", "System/System.Ini", "Rollkeep", "SysExcel/学籍卡片.xlsx"})
        ASSERT_TRUE(writeFile(path(file), "laid out"));
    data_files::setLaidOutFiles({path("Rollkeep"), path("SysExcel/学籍卡片.xlsx"), path("Markkeep.chm")});
    ASSERT_TRUE(QFile::link(path("System"), path("system-link")));
    ASSERT_TRUE(QFile::link(path("System/System.Ini"), path("Temp/Studtnes.Flt")));
    ASSERT_TRUE(QFile::link(path("Rollkeep"), path("Temp/program-link")));
    const auto hardLink = [this](const char* from, const char* to) {
        return ::link(QFile::encodeName(path(from)).constData(), QFile::encodeName(path(to)).constData()) == 0;
    };
    ASSERT_TRUE(hardLink("System/DBInfo.Ini", "Temp/hard.Ini"));
    ASSERT_TRUE(hardLink("SysExcel/学籍卡片.xlsx", "Temp/hard.xlsx"));
    enum Refused { No, Database, Folder, SystemFolder, LaidOut, Name };
    const struct {
        const char* path;
        Refused refused;
    } cases[] = {
        {"System/QKSystem.mdb", Database},
        {"DataBakup/system-link.mdb", Database},
        {"hard.mdb", Database},
        {"Datas/Quilldata.mdb", Database},
        {"datas-link/Quilldata.mdb-wal", Database},
        {"Datas/备份.mdb", Folder},
        {"datas-link/转出.mdb", Folder},
        {"DataBakup/*.mdb", Name},
        {"DataBakup/学籍?.mdb", Name},
        {"DataBakup/a:b.txt", Name},
        {"DataBakup/..", Name},
        {"System/QKSystem.MDB", SystemFolder},
        {"System/QKSystem.mdb.txt", SystemFolder},
        {"System/DBInfo.Ini", SystemFolder},
        {"System/System.Ini-lock", SystemFolder},
        {"System/备份.mdb", SystemFolder},
        {"system-link/SysConfig.Ini", SystemFolder},
        {"Temp/Studtnes.Flt", SystemFolder},
        {"Temp/hard.Ini", SystemFolder},
        {"Rollkeep", LaidOut},
        {"SysExcel/学籍卡片.xlsx", LaidOut},
        {"Markkeep.chm", LaidOut},
        {"Temp/program-link", LaidOut},
        {"Temp/hard.xlsx", LaidOut},
        {"DataBakup/QKSystem.mdb", No},
        {"DataBakup/学籍 2024-09-01.mdb", No},
        {"SysExcel/学籍卡片 2024.xlsx", No},
        {"Temp/System.Ini", No},
        {"Rollkeep.txt", No},
    };
    for (const auto& c : cases) {
        const QString file = path(c.path);
        QString expected;
        if (c.refused == Database)
            expected = data_files::refusalText(file);
        else if (c.refused == Folder)
            expected = "文件夹 Datas 是本系统存放用户数据库的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。";
        else if (c.refused == SystemFolder)
            expected = "文件夹 System 是本系统存放系统文件的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。";
        else if (c.refused == LaidOut)
            expected =
                "文件 " + QFileInfo(file).fileName() + " 是本系统安装的文件，不能在这里改写！\r\r请另选一个文件。";
        else if (c.refused == Name)
            expected = "文件名 " + QFileInfo(file).fileName() +
                       " 不正确！文件名不能包含下列任何字符：\r\\ / : * ? \" < > |\r\r请另选一个文件名。";
        EXPECT_EQ(data_files::writeRefusal(file), expected) << c.path;
    }
    EXPECT_THROW(data_files::checkWriteTarget(systemPath()), data_files::RefusedWrite);
    EXPECT_NO_THROW(data_files::checkWriteTarget(path("DataBakup/x.mdb")));
}

// The platform's writers of files that a clerk names (workbooks, filled templates, data files) write nothing over the
// install's databases: each fails with the refusal, and the database keeps every byte.
TEST_F(InstallFiles, ThePlatformsWritersLeaveTheDatabasesAsTheyAre) {
    const QString templatePath = path("DataBakup/template.xlsx");
    {
        spreadsheet::WorkbookWriter book(templatePath);
        book.writeText(book.addSheet("表"), 0, 0, "姓名");
        ASSERT_TRUE(book.close());
    }
    const QByteArray before = readFile(systemPath());
    ASSERT_FALSE(before.isEmpty());
    const QString refusal = data_files::refusalText(systemPath());
    {
        spreadsheet::WorkbookWriter book(systemPath());
        book.writeText(book.addSheet("表"), 0, 0, "姓名");
        EXPECT_FALSE(book.close());
    }
    spreadsheet::TemplateWorkbook filled;
    ASSERT_TRUE(filled.open(templatePath));
    filled.setText(1, 0, "张伟");
    EXPECT_FALSE(filled.save(systemPath()));
    EXPECT_EQ(filled.error(), refusal);
    DataSet set;
    set.addColumn("Name", DataSet::Type::Text, 10);
    EXPECT_THROW(set.SaveToFile(systemPath()), data_files::RefusedWrite);
    EXPECT_EQ(readFile(systemPath()), before);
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

// A path is judged where the system takes it: every link on the way followed, each link of a chain and those of its
// folders, to the name at the chain's end, which need not exist yet. A file in a folder inside the data or the system
// folder, one yet to be made too, is refused as a file there, and no folder is made there. Links that loop, or more
// than the system follows, are refused.
TEST_F(InstallFiles, ChainsOfLinksAreJudgedAtTheirEnd) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("Temp"));
    const QString temp = path("Temp") + '/';
    // As many links as the system follows in one path, and one more.
    const auto names = [&temp](char stem, int count) {
        QStringList links;
        for (int i = 0; i < count; ++i)
            links << temp + stem + QString::number(i);
        return links;
    };
    const QStringList longest = names('d', 40), tooLong = names('e', 41);
    ASSERT_TRUE(layChain({temp + "Studtnes.Flt", temp + "j2"}, path("Datas/Quilldata.mdb-journal")));
    ASSERT_TRUE(layChain({temp + "s1", temp + "s2", temp + "s3"}, path("Datas/Quilldata.mdb-shm")));
    ASSERT_TRUE(layChain({temp + "n1", temp + "n2"}, path("Datas/备份.mdb")));
    ASSERT_TRUE(layChain({temp + "r1", temp + "r2"}, "../System/新.Ini"));
    ASSERT_TRUE(layChain({temp + "datas"}, path("Datas")));
    ASSERT_TRUE(layChain({temp + "system"}, "../System"));
    ASSERT_TRUE(layChain({temp + "loop1", temp + "loop2"}, temp + "loop1"));
    ASSERT_TRUE(layChain(longest, path("DataBakup/长.txt")));
    ASSERT_TRUE(layChain(tooLong, path("DataBakup/长.txt")));
    ASSERT_TRUE(layChain({temp + "ok1", temp + "ok2"}, "../DataBakup/新.txt"));
    const QString loop = "文件 %1 的链接循环或过长，不能在这里保存文件！\r\r请另选一个文件。";
    const QString dataFolder =
        "文件夹 Datas 是本系统存放用户数据库的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。";
    const QString systemFolder =
        "文件夹 System 是本系统存放系统文件的文件夹，不能在这里保存文件！\r\r请另选一个文件夹。";
    const struct {
        const char* path;
        QString refusal;
        bool database;
    } cases[] = {
        {"Temp/Studtnes.Flt", data_files::refusalText("Studtnes.Flt"), true},
        {"Temp/s1", data_files::refusalText("s1"), true},
        {"Temp/system/../Datas/Quilldata.mdb-journal", data_files::refusalText("Quilldata.mdb-journal"), true},
        {"Temp/n1", dataFolder, false},
        {"Temp/datas/新/备份.mdb", dataFolder, false},
        {"Datas/新/深/备份.mdb", dataFolder, false},
        {"Temp/r1", systemFolder, false},
        {"System/新/System.Ini", systemFolder, false},
        {"Temp/loop1", loop.arg("loop1"), false},
        {"Temp/e0", loop.arg("e0"), false},
        {"Temp/d0", QString(), false},
        {"Temp/ok1", QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_files::writeRefusal(path(c.path)), c.refusal) << c.path;
        EXPECT_EQ(data_files::isDatabaseOrSideFile(path(c.path)), c.database) << c.path;
    }

    // The shared writers, and the folders made for them, hold to the same judgement: nothing lands in the data folder.
    const QStringList before = folderState(path("Datas"));
    EXPECT_THROW(writeFileForOwnerAndGroup(path("Temp/Studtnes.Flt"), "1"), data_files::RefusedWrite);
    EXPECT_THROW(writeFileForOwnerAndGroup(path("Temp/datas/新/备份.mdb"), "1"), data_files::RefusedWrite);
    EXPECT_FALSE(makeFolderForOwnerAndGroup(path("Temp/datas/新/深")));
    EXPECT_TRUE(makeFolderForOwnerAndGroup(path("Temp/新/深")));
    EXPECT_TRUE(writeFileForOwnerAndGroup(path("Temp/d0"), "1"));
    EXPECT_EQ(readFile(path("DataBakup/长.txt")), "1");
    EXPECT_EQ(folderState(path("Datas")), before);
    EXPECT_EQ(test::lockSeenFromOutside(dataPath() + "-shm", test::kShmInUseByte, 1), test::readLockOfThisProcess());
}

// The files the programs open by their own name in the working folders (the error log, a card template) and the name
// of the lock file earlier versions kept beside a settings file, where any member of the install's group may lay a
// link, a chain of links or a hard link into the install's own files: none is opened through it, nothing is written or
// made there, the log is replaced by a file of its own, the save goes on beside the old lock file's name, and every
// lock SQLite holds for this process stays.
TEST_F(InstallFiles, FilesOpenedByTheirOwnNameAreNotOpenedThroughALinkIntoTheInstall) {
    for (const char* folder : {"Temp", "Reports", "SysExcel"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    ASSERT_TRUE(writeFile(path("System/DBInfo.Ini"), "[Settings]\r\n"));
    {
        spreadsheet::WorkbookWriter book(path("SysExcel/学籍卡片.xlsx"));
        book.writeText(book.addSheet("表"), 0, 0, "姓名");
        ASSERT_TRUE(book.close());
    }
    const QString logBefore = error_log::file();
    const auto restoreLog = qScopeGuard([&] { error_log::setFile(logBefore); });
    const struct {
        const char* name;
        const char* place;
        bool replaces; // what stands at the name is replaced by a file of its own, which it opens
        std::function<bool(const QString& place)> open; // true when it opened or wrote its file
        bool opens;                                     // true when it opens or writes its file all the same
    } openers[] = {
        {"error log", "Temp/Quillmark.log", true,
         [](const QString& place) {
             error_log::setFile(place);
             error_log::write(nullptr, "备份失败！请重试。");
             // Read only when it is a file of its own: a link to the databases' files is not opened here either.
             struct stat status = {};
             return ::lstat(QFile::encodeName(place).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_nlink == 1 && readFile(place).contains("备份失败！请重试。");
         },
         false},
        // The name of the lock file beside a settings file of earlier versions: nothing there is opened or replaced.
        {"settings save", "Temp/设置.Ini-lock", false,
         [](const QString& place) {
             IniFile settings(place.chopped(5));
             settings.writeString("Settings", "Name", "张三");
             return bool(settings.save());
         },
         true},
        {"card template", "SysExcel/学籍卡片.xlsx", false,
         [](const QString& place) { return spreadsheet::TemplateWorkbook().open(place); }, false},
    };
    for (const auto& opener : openers)
        EXPECT_TRUE(opener.open(path(opener.place))) << opener.name; // where nothing is laid, as usual
    enum Link { Symbolic, Chain, Hard };
    const struct {
        Link link;
        const char* target;
    } links[] = {
        {Symbolic, "Datas/Quilldata.mdb-shm"},  {Symbolic, "Datas/Quilldata.mdb"},
        {Chain, "Datas/Quilldata.mdb-journal"}, {Chain, "System/DBInfo.Ini"},
        {Hard, "Datas/Quilldata.mdb-shm"},
    };
    for (const auto& opener : openers) {
        for (const auto& link : links) {
            SCOPED_TRACE(std::string(opener.name) + " -> " + link.target);
            const QString place = path(opener.place);
            const QString via = path("Temp/via");
            QFile::remove(place);
            QFile::remove(via);
            if (link.link == Hard)
                ASSERT_EQ(
                    ::link(QFile::encodeName(path(link.target)).constData(), QFile::encodeName(place).constData()), 0);
            else
                ASSERT_TRUE(
                    layChain(link.link == Chain ? QStringList{place, via} : QStringList{place}, path(link.target)));
            const QStringList data = folderState(path("Datas")), system = folderState(path("System"));
            EXPECT_EQ(opener.open(place), opener.replaces || opener.opens);
            EXPECT_EQ(folderState(path("Datas")), data);
            EXPECT_EQ(folderState(path("System")), system);
            struct stat status = {};
            ASSERT_EQ(::lstat(QFile::encodeName(place).constData(), &status), 0);
            EXPECT_EQ(S_ISREG(status.st_mode) && status.st_nlink == 1, opener.replaces);
        }
    }
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes), mine);
}

// A clerk of the install's group lays links, chains of links and other names of files in the folders every clerk may
// write, in the places of the files the programs open by their own name, leading to another clerk's file (his shell's
// start file) or to the install's databases. No save or append goes through them: a save replaces the link with a file
// of its own (the settings saved at every login), and so does the log, so an error logged with a student's name holding
// a command never reaches the other clerk's file. A read finds no file at a link, nor at another name of a database's
// file; another name of any other file is read (its clerk may read it himself). The files they led to keep every byte,
// and the locks SQLite holds for this process all stay.
TEST_F(InstallFiles, OwnFilesAreNeitherReadNorWrittenThroughALinkAtTheirName) {
    for (const char* folder : {"Temp", "SysExcel", "Skins"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    QTemporaryDir home; // another clerk's home
    const QString profile = QDir(home.path()).filePath(".profile");
    const QByteArray theirs = "[Login]\nLastUser=李四\nexport PATH=/usr/bin\n";
    ASSERT_TRUE(writeFile(profile, theirs));
    const QString logBefore = error_log::file();
    const auto restoreLog = qScopeGuard([&] { error_log::setFile(logBefore); });
    const struct {
        const char* name;
        const char* place;
        bool saves; // a save: the place holds a file of its own afterwards
        std::function<void(const QString& place, bool readable)> use; // readable: a second name of a clerk's file
    } openers[] = {
        {"settings save", "System/System.Ini", true,
         [](const QString& place, bool readable) {
             IniFile settings(place);
             EXPECT_EQ(settings.readString("Login", "LastUser"), readable ? "李四" : QString());
             settings.writeString("Login", "LastUser", "张三");
             EXPECT_TRUE(settings.save());
             EXPECT_EQ(readFile(place),
                       readable ? "[Login]\nLastUser=张三\nexport PATH=/usr/bin\n\n" : "[Login]\nLastUser=张三\n\n");
         }},
        {"error log", "Temp/Quillmark.log", true,
         [](const QString& place, bool) {
             error_log::setFile(place);
             error_log::write(nullptr, "学生 $(touch x) 转入失败！");
         }},
        {"card template", "SysExcel/学籍卡片.xlsx", false,
         [](const QString& place, bool) { EXPECT_FALSE(spreadsheet::TemplateWorkbook().open(place)); }},
        {"skin", "Skins/xp_blue.mskn", false,
         [](const QString& place, bool readable) {
             SkinEngine skin;
             skin.setSkinFile(place);
             EXPECT_EQ(skin.active(), readable);
         }},
    };
    enum Link { Symbolic, Chain, Hard };
    const struct {
        Link link;
        QString target;
    } links[] = {
        {Symbolic, profile},          {Chain, profile},         {Hard, profile}, {Symbolic, dataPath()},
        {Chain, dataPath() + "-shm"}, {Symbolic, systemPath()},
    };
    for (const auto& opener : openers) {
        for (const auto& link : links) {
            SCOPED_TRACE(std::string(opener.name) + " -> " + link.target.toStdString());
            const QString place = path(opener.place);
            const QString via = path("Temp/via");
            QFile::remove(place);
            QFile::remove(via);
            if (link.link == Hard)
                ASSERT_EQ(::link(QFile::encodeName(link.target).constData(), QFile::encodeName(place).constData()), 0);
            else
                ASSERT_TRUE(layChain(link.link == Chain ? QStringList{place, via} : QStringList{place}, link.target));
            const QStringList data = folderState(path("Datas")), system = folderState(path("System"));
            opener.use(place, link.link == Hard);
            EXPECT_EQ(readFile(profile), theirs);
            EXPECT_EQ(folderState(path("Datas")), data);
            EXPECT_EQ(folderState(path("System")).filter("QKSystem"), system.filter("QKSystem"));
            struct stat status = {};
            ASSERT_EQ(::lstat(QFile::encodeName(place).constData(), &status), 0);
            if (opener.saves) {
                EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_nlink == 1);
            } else {
                EXPECT_EQ(folderState(path("System")), system);
                EXPECT_EQ(S_ISLNK(status.st_mode), link.link != Hard); // left as it was
            }
        }
    }
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(dataPath() + "-shm", test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes), mine);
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

// The file dialog's 新建文件夹, by its button and by its context menu's action, makes a folder named as the dialog
// names one, selected with its name open for typing: inside the install with the install's rights whatever the umask,
// in the clerk's home with what his umask gives it.
TEST(FileLists, AFolderMadeInAFileDialogTakesTheRightsOfItsPlace) {
    QTemporaryDir dir;
    const test::ScopedInstallFolder install(dir.filePath("Quillmark"));
    const test::ScopedUmask umask(0022);
    const QString first = QFileDialog::tr("New Folder");
    for (const auto& [place, mode] : {std::pair{"Quillmark/Reports", 02770u}, std::pair{"home", 0755u}}) {
        SCOPED_TRACE(place);
        const QString folder = dir.filePath(QString::fromLatin1(place));
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList typing; // the name open for typing after each making
        test::ModalScript modal;
        modal.then("QFileDialog", [&](QWidget* widget) {
            auto* dialog = static_cast<QFileDialog*>(widget);
            auto* button = dialog->findChild<QAbstractButton*>("newFolderButton");
            auto* action = dialog->findChild<QAction*>("qt_new_folder_action");
            ASSERT_TRUE(button && action);
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
            const auto* view = dialog->findChild<QAbstractItemView*>(
                dialog->viewMode() == QFileDialog::Detail ? "treeView" : "listView");
            for (const std::function<void()>& make :
                 {std::function<void()>([&] { button->click(); }), std::function<void()>([&] { action->trigger(); })}) {
                make();
                const QModelIndex current = view->currentIndex();
                typing << (view->indexWidget(current) ? current.data().toString() : QString());
            }
            dialog->reject();
        });
        {
            const test::RealDialogs real;
            EXPECT_EQ(chooseFolder(nullptr, QString(), folder), QString());
        }
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(typing, QStringList({first, first + "2"}));
        for (const QString& name : {first, first + "2"}) {
            struct stat info = {};
            ASSERT_EQ(::stat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode) << name.toStdString();
        }
    }
}
