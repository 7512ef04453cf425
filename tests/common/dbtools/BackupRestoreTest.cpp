#include "common/dbtools/LBakDB.h"
#include "common/dbtools/LRestoreDB.h"
#include "common/setup/DataBackup.h"
#include "common/setup/InstallSetup.h"
#include "common/setup/InstalledFiles.h"
#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSqlQuery>
#include <QThread>
#include <QToolButton>
#include <QWaitCondition>
#include <QtTest/QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <thread>

using test::TestInstall;

namespace {
const char* kNotOurs = "您所选择的数据库不是Quillmark数据库，不能恢复！";

int studentCount(const QSqlDatabase& d) {
    return db::scalar(d, "SELECT count(*) FROM XStudents").toInt();
}

void click(QWidget* w, const char* name) {
    auto* button = w->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Backs up through the backup window into file; returns the message shown.
QString backUp(const QString& file, bool* closed = nullptr) {
    TLBakDBF window;
    window.show();
    EXPECT_FALSE(window.findChild<QPushButton*>("Button1")->isEnabled());
    dialog_script::pushFile(file);
    click(&window, "SpeedButton1");
    click(&window, "Button1");
    if (closed)
        *closed = !window.isVisible();
    return dialog_script::lastText();
}

// Restores file through the restore window; returns the message shown and whether the window closed.
QString restore(const QString& file, bool* closed = nullptr) {
    TLRestoreDBF window;
    window.show();
    dialog_script::pushFile(file);
    click(&window, "SpeedButton1");
    EXPECT_EQ(window.findChild<QLineEdit*>("Edit1")->text(), file);
    click(&window, "Button1");
    if (closed)
        *closed = !window.isVisible();
    return dialog_script::lastText();
}

// Lays down the sample district and backs it up; returns the backup's path.
QString backedUpDistrict(TestInstall& t, rollkeep::TLDmlF& dml) {
    test::SampleDistrict::create(t.data());
    const QString backup = t.path("DataBakup/full.mdb");
    EXPECT_TRUE(data_backup::backupDatabase(dml.ADOConnTeacher(), backup, nullptr));
    return backup;
}

// A copy of a database file changed by some statements.
QString spoiledCopy(TestInstall& t, const QString& from, const QString& name, const QString& sql) {
    const QString path = t.path("DataBakup/" + name);
    QFile::copy(from, path);
    {
        QSqlDatabase d = db::openDatabase("spoil:" + name, path);
        db::runScript(d, sql);
    }
    db::closeDatabase("spoil:" + name);
    return path;
}

// The views of a database as name and statement, in name order.
QList<std::pair<QString, QString>> viewsOf(const QSqlDatabase& d) {
    QList<std::pair<QString, QString>> views;
    QSqlQuery q = db::run(d, "SELECT name, sql FROM sqlite_master WHERE type='view' ORDER BY name");
    while (q.next())
        views.append({q.value(0).toString(), q.value(1).toString()});
    return views;
}

// Runs the restore check on a thread of its own; nothing when it has not ended within the bound.
std::optional<bool> checkWithin(const QString& file, const QList<data_backup::TableColumns>& current,
                                std::chrono::seconds bound) {
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    std::thread([file, current, result] { result->set_value(data_backup::isDataDatabase(file, current)); }).detach();
    if (done.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return done.get();
}
} // namespace

TEST(BackupRestore, BackupThenRestoreBringsTheDataBack) {
    TestInstall t;
    auto dml = t.createDml();
    test::SampleDistrict::create(t.data());
    const QString file = t.path("DataBakup/Before");

    // Another program is writing while the backup runs: its uncommitted rows are not in the backup.
    {
        db::Transaction other(t.data());
        test::insertRow(t.data(), "XStudents", {{"Name", "未提交"}});
        bool closed = false;
        EXPECT_EQ(backUp(file, &closed), "已成功备份用户数据库！");
        EXPECT_TRUE(closed);
    }
    const QString backup = file + ".mdb";
    ASSERT_TRUE(db::isSqliteFile(backup));
    EXPECT_EQ(QFile::permissions(backup) & 0x0777, 0x0660); // for its owner and group only
    EXPECT_FALSE(QFileInfo::exists(backup + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(backup + "-journal"));

    db::run(t.data(), "DELETE FROM XStudents");
    test::insertRow(t.data(), "XStudents", {{"Name", "恢复后不应存在"}});

    bool closed = false;
    EXPECT_EQ(restore(backup, &closed), "已成功恢复用户数据库！");
    EXPECT_TRUE(closed);
    // The program's own connection is open again, and the other program's connection sees the restored rows.
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());
    EXPECT_EQ(studentCount(dml->ADOConnTeacher()), 6);
    EXPECT_EQ(db::scalar(dml->ADOConnTeacher(), "SELECT Len('abc')").toInt(), 3);
    EXPECT_EQ(studentCount(t.data()), 6);
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XStudents WHERE Name='未提交'").toInt(), 0);
    EXPECT_EQ(QDir(t.path("Datas")).entryList({"Quilldata.restore*"}, QDir::Files), QStringList());

    // A backup onto an existing file replaces it.
    db::run(t.data(), "DELETE FROM XStudents");
    EXPECT_EQ(backUp(backup), "已成功备份用户数据库！");
    {
        QSqlDatabase copy = db::openDatabase("check-backup", backup);
        EXPECT_EQ(studentCount(copy), 0);
    }
    db::closeDatabase("check-backup");
}

// Counts the paint events of the long-work window and of each of its children, on the UI thread, and lets the
// backup's worker wait until the window paints again.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window()->objectName() == "LongWorkWindow") {
                const QMutexLocker lock(&mutex_);
                most_ = qMax(most_, ++paints_[widget]);
                painted_.wakeAll();
            }
        }
        return false;
    }
    // Waits, on another thread, until some part of the window has been painted twice from now: once may be the
    // window showing, twice needs the UI thread free. False when that did not come within a generous bound.
    bool waitUntilRepainted() {
        const QMutexLocker lock(&mutex_);
        paints_.clear();
        most_ = 0;
        const QDeadlineTimer bound(std::chrono::seconds(60));
        while (most_ < 2)
            if (!painted_.wait(&mutex_, bound))
                return false;
        return true;
    }

private:
    QMutex mutex_;
    QWaitCondition painted_;
    QHash<const QWidget*, int> paints_;
    int most_ = 0;
};

TEST(BackupRestore, BackupKeepsTheWindowPaintingWhileItCopies) {
    TestInstall t;
    auto dml = t.createDml();
    db::run(t.data(), "CREATE TABLE Bulk (ID INTEGER PRIMARY KEY, Filler BLOB)");
    db::run(t.data(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                      "INSERT INTO Bulk (Filler) SELECT randomblob(250) FROM n");
    const QString file = t.path("DataBakup/large.mdb");

    // The copy is held at its step until the progress window has painted again.
    PaintCounter counter;
    int steps = 0;
    bool onWorker = true;
    bool targetAbsent = true;
    bool repainted = true;
    data_backup::setBackupStepHook([&] {
        ++steps;
        targetAbsent = targetAbsent && !QFileInfo::exists(file);
        // On the UI thread itself no paint could come while the copy waits.
        if (QThread::currentThread() == qApp->thread()) {
            onWorker = false;
            return;
        }
        repainted = repainted && counter.waitUntilRepainted();
    });
    const QString message = backUp(file);
    data_backup::setBackupStepHook({});

    EXPECT_EQ(message, "已成功备份用户数据库！");
    EXPECT_EQ(steps, 1); // the whole database in one step, one snapshot
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(targetAbsent);
    EXPECT_TRUE(repainted);
    {
        QSqlDatabase copy = db::openDatabase("check-large", file);
        EXPECT_EQ(db::scalar(copy, "PRAGMA integrity_check").toString(), "ok");
        const QString sample =
            "SELECT count(*) || ':' || group_concat(hex(Filler)) FROM Bulk WHERE ID IN (1, 2000, 4000)";
        EXPECT_EQ(db::scalar(copy, sample).toString(), db::scalar(t.data(), sample).toString());
        EXPECT_EQ(db::scalar(copy, "SELECT count(*) FROM Bulk").toInt(), 4000);
    }
    db::closeDatabase("check-large");
}

// The backup folder, chosen and then deleted before the backup, is made again by the backup, for the owner and group
// only, and the backup is written into it.
TEST(BackupRestore, BackupMakesTheFolderDeletedAfterTheChoiceAgain) {
    TestInstall t;
    auto dml = t.createDml();
    TLBakDBF window;
    window.show();
    dialog_script::pushFile(t.path("DataBakup/备份.mdb"));
    click(&window, "SpeedButton1");
    ASSERT_TRUE(QDir(t.path("DataBakup")).removeRecursively());
    click(&window, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "已成功备份用户数据库！");
    EXPECT_TRUE(data_backup::isCompleteDatabaseFile(t.path("DataBakup/备份.mdb")));
    EXPECT_EQ(modeOf(t.path("DataBakup")), 0770u);
}

TEST(BackupRestore, FailedBackupCanBeRetried) {
    TestInstall t;
    auto dml = t.createDml();
    TLBakDBF window;
    window.show();
    // A plain file where the backup's folder should be.
    ASSERT_TRUE(writeFile(t.path("Taken"), "not a folder"));
    dialog_script::pushFile(t.path("Taken/x.mdb"));
    click(&window, "SpeedButton1");
    click(&window, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "备份失败！请重试。");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.findChild<QPushButton*>("Button1")->isEnabled());
    EXPECT_EQ(t.logText().count("[TLBakDBF] 备份失败！请重试。 -- cause: "), 1);
    // The data database itself is refused as the backup's file when it is chosen, before anything is written.
    dialog_script::pushFile(t.dataPath());
    click(&window, "SpeedButton1");
    EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(t.dataPath()));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(dml->ADOConnTeacher().isOpen());
    EXPECT_GT(db::scalar(t.data(), "SELECT count(*) FROM XDataDict").toInt(), 0);
}

// A backup aimed at one of the install's databases, into the data folder or under a name that is no file name is
// refused in the words of the file choices (the "…" choice checks the name with ".mdb" added), and a restore from the
// install's own databases is refused before anything is said of success. Both databases keep every byte.
TEST(BackupRestore, BackupAndRestoreRefuseTheInstallsDatabases) {
    TestInstall t;
    auto dml = t.createDml();
    test::SampleDistrict::create(t.data());
    const QByteArray system = readFile(t.systemPath());
    const QByteArray data = readFile(t.dataPath());
    {
        TLBakDBF window;
        window.show();
        auto* file = window.findChild<QLineEdit*>("Edit1");
        dialog_script::pushFile(t.path("System/QKSystem"));
        click(&window, "SpeedButton1");
        EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(t.systemPath()));
        EXPECT_EQ(file->text(), QString());
        // A name the window holds however it came there is checked again as the copy is written.
        for (const char* target : {"System/QKSystem.mdb", "Datas/备份.mdb", "DataBakup/*.mdb"}) {
            dialog_script::clear();
            file->setText(t.path(target));
            click(&window, "Button1");
            const QString refusal = data_files::writeRefusal(t.path(target));
            EXPECT_FALSE(refusal.isEmpty()) << target;
            ASSERT_EQ(dialog_script::shownBoxes().size(), 1) << target;
            EXPECT_EQ(dialog_script::lastText(), refusal) << target;
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(window.findChild<QPushButton*>("Button1")->isEnabled());
        }
        EXPECT_FALSE(QFileInfo::exists(t.path("Datas/备份.mdb")));
        EXPECT_FALSE(QFileInfo::exists(t.path("DataBakup/*.mdb")));
    }
    for (const QString& live : {t.dataPath(), t.systemPath()}) {
        dialog_script::clear();
        TLRestoreDBF window;
        window.show();
        dialog_script::pushFile(live);
        click(&window, "SpeedButton1");
        EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(live));
        window.findChild<QLineEdit*>("Edit1")->setText(live);
        click(&window, "Button1");
        ASSERT_EQ(dialog_script::shownBoxes().size(), 2);
        EXPECT_EQ(dialog_script::lastText(), data_files::refusalText(live));
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_EQ(readFile(t.systemPath()), system);
    EXPECT_EQ(readFile(t.dataPath()), data);
}

// While it lives, no file of this process may grow beyond the given size: writes past it fail, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    sighandler_t oldSignal_ = nullptr;
};

// A backup that fails half-way through its copy leaves nothing of it in the backup folder, and can be retried.
TEST(BackupRestore, BackupFailingOnAFullDiskLeavesNothingBehind) {
    TestInstall t;
    auto dml = t.createDml();
    test::SampleDistrict::create(t.data());
    const QDir folder(t.path("DataBakup"));
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
    const qint64 size =
        db::scalar(t.data(), "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size").toLongLong();
    const QString file = t.path("DataBakup/full.mdb");
    {
        const FileSizeLimit full(rlim_t(size / 2));
        EXPECT_EQ(backUp(file), "备份失败！请重试。");
    }
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(backUp(file), "已成功备份用户数据库！");
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), before + QStringList{"full.mdb"});
}

// Another program or copy on the install folder: the restore is refused while it has the data database open, naming
// it, and goes ahead once it has closed or ended, however it ended. A program started afterwards sees the restored
// rows.
TEST(BackupRestore, RestoreIsRefusedWhileAnotherProgramHasTheDataOpen) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    db::run(t.data(), "UPDATE XStudents SET Name='当前' WHERE ID IN (SELECT ID FROM XStudents LIMIT 1)");
    const auto current = [&t] {
        return db::scalar(t.data(), "SELECT count(*) FROM XStudents WHERE Name='当前'").toInt();
    };

    test::PeerProcess markkeep;
    test::PeerProcess rollkeep;
    ASSERT_EQ(markkeep.ask("markkeep " + t.dir()), "ok");
    ASSERT_EQ(markkeep.ask("login").substr(0, 2), "ok");
    ASSERT_EQ(rollkeep.ask("rollkeep " + t.dir()), "ok");
    const QString refused = "其他程序正在使用用户数据库，不能恢复！";
    const auto holder = [](const test::PeerProcess& peer) { return QString("，进程 %1）").arg(peer.processId()); };

    bool closed = true;
    QString message = restore(backup, &closed);
    EXPECT_TRUE(message.startsWith(refused)) << message.toStdString();
    EXPECT_TRUE(message.contains(holder(markkeep)) && message.contains(holder(rollkeep))) << message.toStdString();
    EXPECT_FALSE(closed);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(t.logText().contains("[TLRestoreDBF] " + refused));
    // The other programs go on saving into the database they see.
    EXPECT_EQ(markkeep.ask("save 恢复前"), "ok");

    EXPECT_EQ(rollkeep.ask("end"), "ok");
    message = restore(backup, &closed);
    EXPECT_TRUE(message.startsWith(refused) && message.contains(holder(markkeep)) &&
                !message.contains(holder(rollkeep)))
        << message.toStdString();
    EXPECT_EQ(current(), 1);

    markkeep.kill();
    EXPECT_EQ(restore(backup, &closed), "已成功恢复用户数据库！");
    EXPECT_TRUE(closed);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XCodeData WHERE CodeTypeName='PeerSaves'").toInt(), 0);
}

TEST(BackupRestore, RestoreChecksTheChosenFile) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    // The current database has an examination's score table the backups lack.
    db::run(dml->ADOConnTeacher(), "CREATE TABLE CG_Exam7 (ID INTEGER PRIMARY KEY, StudentID INTEGER)");
    db::run(t.data(), "UPDATE XStudents SET Name='当前' WHERE ID IN (SELECT ID FROM XStudents LIMIT 1)");

    const QString text = t.path("DataBakup/text.mdb");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Standard Jet DB\nthis is only text\n");
    }
    // A backup whose student table's page was overwritten: its tables are all there, its rows are not.
    const QString damaged = t.path("DataBakup/damaged.mdb");
    QFile::copy(backup, damaged);
    {
        QSqlDatabase d = db::openDatabase("damage", damaged);
        const qint64 pageSize = db::scalar(d, "PRAGMA page_size").toLongLong();
        const qint64 root = db::scalar(d, "SELECT rootpage FROM sqlite_master WHERE name='XStudents'").toLongLong();
        d.close();
        db::closeDatabase("damage");
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * pageSize);
        f.write(QByteArray(int(pageSize), '\x5a'));
    }

    struct Case {
        const char* what;
        QString file;
        bool accepted;
    };
    const Case cases[] = {
        {"without the movement journal", spoiledCopy(t, backup, "nojournal.mdb", "DROP TABLE XUnconvty"), false},
        {"level-1 row is a school",
         spoiledCopy(t, backup, "notop.mdb", "UPDATE XClassStru SET CodeKind=-1 WHERE CodeLevel=1"), false},
        {"a text file named .mdb", text, false},
        {"a damaged database", damaged, false},
        {"missing file", t.path("DataBakup/none.mdb"), false},
        {"without the sign-up and score tables",
         spoiledCopy(t, backup, "nosign.mdb", "DROP TABLE ZSignTable; DROP TABLE ZSign"), true},
    };
    for (const Case& c : cases) {
        dialog_script::clear();
        bool closed = false;
        const QString message = restore(c.file, &closed);
        EXPECT_EQ(message, c.accepted ? "已成功恢复用户数据库！" : kNotOurs) << c.what;
        EXPECT_EQ(closed, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XStudents WHERE Name='当前'").toInt(), 1) << c.what;
        }
    }
    // The refusals are logged with their causes.
    EXPECT_EQ(t.logText().count(QString("[TLRestoreDBF] %1 -- cause: ").arg(kNotOurs)), 5);
    EXPECT_TRUE(t.logText().contains("-- cause: not a database: " + t.path("DataBakup/none.mdb")));
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XStudents WHERE Name='当前'").toInt(), 0);
    EXPECT_FALSE(db::tableExists(t.data(), "ZSign"));
}

TEST(BackupRestore, RestoreFailingHalfWayLeavesTheDatabaseAsItWas) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    db::run(t.data(), "DELETE FROM XStudents WHERE ClassID IN (SELECT ID FROM XClassStru WHERE CodeKind=1 LIMIT 1)");
    const int before = studentCount(t.data());
    ASSERT_LT(before, 6);

    int steps = 0;
    data_backup::setReplaceStepHook([&steps] { return ++steps < 2; });
    bool closed = false;
    const QString message = restore(backup, &closed);
    data_backup::setReplaceStepHook({});

    EXPECT_EQ(steps, 2);
    EXPECT_EQ(message, "数据库恢复失败！请重试。");
    EXPECT_TRUE(t.logText().contains("[TLRestoreDBF] 数据库恢复失败！请重试。 -- cause: "));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(dml->ADOConnTeacher().isOpen());
    EXPECT_EQ(studentCount(dml->ADOConnTeacher()), before);
    EXPECT_EQ(studentCount(t.data()), before);
    QSqlQuery check = db::run(t.data(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), "ok");
}

TEST(BackupRestore, MarkkeepNeitherReplacesABackupNorAsksForTheTopNode) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    const QString notop = spoiledCopy(t, backup, "notop.mdb", "UPDATE XClassStru SET CodeKind=-1 WHERE CodeLevel=1");
    QFile existing(backup);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QByteArray before = existing.readAll();
    existing.close();
    db::run(t.data(), "DELETE FROM XStudents");

    data_backup::setMarkkeepRules(true);
    bool closed = true;
    const QString onExisting = backUp(backup, &closed);
    const QString fresh = backUp(t.path("DataBakup/fresh.mdb"));
    const QString restored = restore(notop);
    data_backup::setMarkkeepRules(false);

    EXPECT_EQ(onExisting, "备份失败！请重试。");
    EXPECT_FALSE(closed);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), before);
    EXPECT_EQ(QDir(t.path("DataBakup")).entryList({"full.mdb.*"}, QDir::Files), QStringList());
    EXPECT_EQ(fresh, "已成功备份用户数据库！");
    EXPECT_EQ(restored, "已成功恢复用户数据库！");
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XClassStru WHERE CodeLevel=1 AND CodeKind=-2").toInt(), 0);
}

TEST(BackupRestore, RestoreRefusesAFileThatCarriesCode) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    db::run(t.data(), "UPDATE XStudents SET Name='当前' WHERE ID IN (SELECT ID FROM XStudents LIMIT 1)");
    const int dictRows = db::scalar(t.data(), "SELECT count(*) FROM XDataDict").toInt();

    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"a trigger", "CREATE TRIGGER Wipe AFTER DELETE ON XStudents BEGIN DELETE FROM XDataDict; END"},
        {"a view of its own", "CREATE VIEW VOther AS SELECT ID FROM XStudents"},
        {"the class structure as a view",
         "ALTER TABLE XClassStru RENAME TO OldStru; CREATE VIEW XClassStru AS SELECT * FROM OldStru"},
        {"a virtual table", "CREATE VIRTUAL TABLE Notes USING fts5(Body)"},
        {"a column missing", "ALTER TABLE XStudents DROP COLUMN NoteText"},
        {"a column more", "ALTER TABLE XCodeData ADD COLUMN Extra TEXT"},
        {"a computed column more", "ALTER TABLE XCodeData ADD COLUMN Twice TEXT AS (CodeValue || CodeValue)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = spoiledCopy(t, backup, QString("code%1.mdb").arg(++n), c.sql);
        dialog_script::clear();
        bool closed = true;
        EXPECT_EQ(restore(file, &closed), kNotOurs) << c.what;
        EXPECT_FALSE(closed) << c.what;
        EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XStudents WHERE Name='当前'").toInt(), 1) << c.what;
    }
    // Nothing of the refused files came in: deleting a student leaves the data dictionary whole.
    db::run(t.data(), "DELETE FROM XStudents WHERE Name='当前'");
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger','view') AND "
                                   "name IN ('Wipe','VOther')")
                  .toInt(),
              0);
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM XDataDict").toInt(), dictRows);
}

TEST(BackupRestore, RestoredDatabaseHasOurViews) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    const QString file = spoiledCopy(t, backup, "views.mdb",
                                     "DROP VIEW VResume; DROP VIEW VStateTotal; "
                                     "CREATE VIEW VStateTotal AS SELECT ID, ClassID, 'x' AS CodeValue FROM XStudents");
    db::run(t.data(), "DELETE FROM XStudents");

    EXPECT_EQ(restore(file), "已成功恢复用户数据库！");
    EXPECT_EQ(studentCount(t.data()), 6);
    QList<std::pair<QString, QString>> ours = install_setup::installedViews();
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(viewsOf(t.data()), ours);
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM VStateTotal WHERE CodeValue='x'").toInt(), 0);
    EXPECT_EQ(db::scalar(t.data(), "SELECT count(*) FROM VStateTotal").toInt(), 6);
}

TEST(BackupRestore, RestoreCheckEndsOnHostileFiles) {
    TestInstall t;
    auto dml = t.createDml();
    const QString backup = backedUpDistrict(t, *dml);
    const QList<data_backup::TableColumns> current = data_backup::tableColumns(t.data());
    // The class structure as a view that never ends.
    const QString endless =
        spoiledCopy(t, backup, "endless.mdb",
                    "ALTER TABLE XClassStru RENAME TO OldStru; "
                    "CREATE VIEW XClassStru AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                    "SELECT i AS ID, 1 AS CodeLevel, i % 1 - 1 AS CodeKind FROM n");
    // A small table whose rows each take a long time to check: a computed column that must not be null.
    const QString slow = spoiledCopy(
        t, backup, "slow.mdb",
        "CREATE TABLE Slow (a INTEGER); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO Slow SELECT i "
        "FROM n; "
        "PRAGMA writable_schema=ON; "
        "UPDATE sqlite_master SET sql='CREATE TABLE Slow (a INTEGER, b TEXT AS (printf(''%.*c'', 3000000 + a, "
        "''x'')) NOT NULL)' WHERE name='Slow'; "
        "PRAGMA writable_schema=OFF;");
    ASSERT_LT(QFileInfo(slow).size(), QFileInfo(backup).size() + 300 * 1024);

    data_backup::setCheckTimeLimit(300);
    for (const QString& file : {endless, slow})
        EXPECT_EQ(checkWithin(file, current, std::chrono::seconds(20)), std::optional<bool>(false))
            << file.toStdString();
    data_backup::setCheckTimeLimit(0);
    EXPECT_EQ(checkWithin(backup, current, std::chrono::seconds(20)), std::optional<bool>(true));
}
