#include "common/setup/InstallSetup.h"
#include "common/setup/SchemaUpgrade.h"
#include "common/startup/Startup.h"
#include "platform/ByteLock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestInstall.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using test::TestInstall;

namespace {
const QString kConnectError = QString::fromUtf8(TLDmlBase::kConnectError);
} // namespace

TEST(DataModule, RefusesIncompleteSettingsAndMissingOrForeignDatabases) {
    struct Case {
        const char* what;
        std::function<void(TestInstall&)> spoil;
    };
    const Case cases[] = {
        {"database name empty",
         [](TestInstall& t) { writeIniString(t.path("System/DBInfo.Ini"), "Database Info", "Database Name", ""); }},
        {"settings file missing", [](TestInstall& t) { QFile::remove(t.path("System/DBInfo.Ini")); }},
        {"system database missing", [](TestInstall& t) { QFile::remove(t.systemPath()); }},
        {"data database missing", [](TestInstall& t) { QFile::remove(t.dataPath()); }},
        {"data database is a text file",
         [](TestInstall& t) {
             QFile f(t.dataPath());
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("Standard Jet DB? no, just text that pretends to be one.\n");
         }},
    };
    for (const Case& c : cases) {
        TestInstall t;
        c.spoil(t);
        rollkeep::TLDmlF dml(t.dir());
        EXPECT_FALSE(dml.DataModuleCreate()) << c.what;
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1) << c.what;
        const auto& box = dialog_script::shownBoxes().front();
        EXPECT_EQ(box.title, "提示");
        EXPECT_EQ(box.text, kConnectError);
        EXPECT_EQ(box.icon, MsgIcon::Error);
        EXPECT_FALSE(dml.ADOConnTeacher().isOpen());
    }
    // A missing database is reported, never created empty in its place.
    TestInstall t;
    QFile::remove(t.dataPath());
    rollkeep::TLDmlF dml(t.dir());
    dml.DataModuleCreate();
    EXPECT_FALSE(QFileInfo::exists(t.dataPath()));
}

// While another program restores or clears the data, or upgrades a database, a start waits, saying so, and goes on
// once that has ended; when it does not end within the limit, the start gives up and says why. Either way nothing
// waits once the notice is gone.
TEST(DataModule, AStartWaitsForARestoreClearOrUpgradeInAnotherProgram) {
    struct LimitBack {
        ~LimitBack() { byte_lock::setWaitLimit(0); }
    } limitBack;
    struct Wait {
        const char* what;
        const char* hold; // the other program's command, before the data database's path
        const char* notice;
        const char* error;
        bool upgrade;
    };
    const Wait waits[] = {
        {"restore", "sole ", TLDmlBase::kUseWaitNotice, TLDmlBase::kDataInUseError, false},
        {"upgrade", "upgrade-turn ", TLDmlBase::kUpgradeWaitNotice, TLDmlBase::kUpgradeWaitError, true},
    };
    const int current = schema_upgrade::currentVersion(schema_upgrade::Schema::Data);
    // An upgrade is waited for by a start that finds the data database behind; the other start leaves it up to date.
    const auto setVersion = [](TestInstall& t, int version) {
        db::run(t.data(), QStringLiteral("PRAGMA user_version = %1").arg(version));
    };
    for (const Wait& w : waits)
        for (const bool endsInTime : {true, false}) {
            SCOPED_TRACE(std::string(w.what) +
                         (endsInTime ? " ends while the start waits" : " goes on past the limit"));
            TestInstall t;
            test::PeerProcess other;
            if (w.upgrade)
                setVersion(t, current - 1);
            ASSERT_EQ(other.ask(w.hold + t.dataPath()), w.upgrade ? "ok" : "ok 1");
            const auto letGo = [&] {
                if (w.upgrade)
                    setVersion(t, current);
                EXPECT_EQ(other.ask("release"), "ok");
            };
            byte_lock::setWaitLimit(endsInTime ? 0 : 300);
            test::WhenWaitNoticeShown notice([&] {
                if (endsInTime)
                    letGo();
            });
            rollkeep::TLDmlF dml(t.dir());
            dml.setWaitNotice(startup::showWaitNotice);
            EXPECT_EQ(dml.DataModuleCreate(), endsInTime);
            EXPECT_EQ(notice.shown(), QString::fromUtf8(w.notice));
            EXPECT_FALSE(test::waitNoticeUp());
            EXPECT_EQ(dml.ADOConnTeacher().isOpen(), endsInTime);
            if (endsInTime) {
                EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
                EXPECT_FALSE(QFileInfo::exists(t.dataPath() + QStringLiteral(".v%1.bak").arg(current - 1)));
                // Now this program's mark stands in the way of another restore, which names it.
                EXPECT_EQ(other.ask("sole " + t.dataPath()),
                          "ok 0 " + std::to_string(QCoreApplication::applicationPid()));
                continue;
            }
            ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
            const auto& box = dialog_script::shownBoxes().front();
            EXPECT_EQ(box.title, "提示");
            EXPECT_EQ(box.text, QString::fromUtf8(w.error));
            EXPECT_EQ(box.icon, MsgIcon::Error);
            if (!w.upgrade) {
                EXPECT_TRUE(t.logText().contains(QString("(process %1)").arg(other.processId())))
                    << t.logText().toStdString();
            }
            EXPECT_FALSE(dml.ADOConnSys().isOpen());
            // The start that gave up holds nothing: the other program's work can go on, and a start after it opens
            // the data.
            letGo();
            EXPECT_EQ(other.ask("sole " + t.dataPath()), "ok 1");
            EXPECT_EQ(other.ask("release"), "ok");
            dialog_script::clear();
            EXPECT_TRUE(t.createDml()->ADOConnTeacher().isOpen());
        }
}

TEST(DataModule, FoldersAndConnections) {
    TestInstall t;
    auto dml = t.createDml();
    EXPECT_EQ(dml->AppDir, t.dir());
    EXPECT_EQ(dml->SystemDir, t.dir() + "System/");
    EXPECT_EQ(dml->TotalsDir, t.dir() + "Totals/");
    EXPECT_EQ(dml->ReportsDir, t.dir() + "Reports/");
    EXPECT_TRUE(dml->ADOConnSys().isOpen());
    EXPECT_TRUE(dml->ADOConnTeacher().isOpen());
    EXPECT_EQ(rollkeep::LDmlF, dml.get());
    EXPECT_TRUE(dml->helpFile().isEmpty());
    dml.reset();
    EXPECT_EQ(rollkeep::LDmlF, nullptr);
}

TEST(DataModule, SchemaWorkAddsOnlyWhatIsMissing) {
    TestInstall t;
    QSqlDatabase d = t.data();
    // ZSign present in a shape of its own, ZSignTable missing.
    db::run(d, "DROP TABLE ZSignTable");
    db::run(d, "DROP TABLE ZSign");
    db::run(d, "CREATE TABLE ZSign (ID INTEGER PRIMARY KEY, Marker TEXT)");
    { auto dml = t.createDml(); }
    EXPECT_TRUE(db::columnNames(d, "ZSign") == QStringList({"ID", "Marker"}));
    EXPECT_EQ(db::columnNames(d, "ZSignTable").size(), 23);
    EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='ZSignTable'").toInt(),
              4);

    // An up-to-date database is left exactly as it is.
    const QStringList before = test::schemaOf(d);
    { auto dml = t.createDml(); }
    EXPECT_EQ(test::schemaOf(d), before);
}

TEST(DataModule, LevelOneRowsBecomeTopNodesAtEveryStart) {
    TestInstall t;
    QSqlDatabase d = t.data();
    test::SampleDistrict district = test::SampleDistrict::create(d);
    db::run(d, "UPDATE XClassStru SET CodeKind=-1 WHERE ID=:id", {{"id", district.topId}});
    for (int start = 0; start < 2; ++start) {
        auto dml = t.createDml();
        EXPECT_EQ(db::scalar(d, "SELECT CodeKind FROM XClassStru WHERE ID=:id", {{"id", district.topId}}).toInt(), -2);
        EXPECT_EQ(db::scalar(d, "SELECT CodeKind FROM XClassStru WHERE ID=:id", {{"id", district.schoolA}}).toInt(),
                  -1);
    }
    SetTopLevelClassKind(d, -1);
    EXPECT_EQ(db::scalar(d, "SELECT CodeKind FROM XClassStru WHERE CodeLevel=1").toInt(), -1);
    SetTopLevelClassKind(d, 5);
    EXPECT_EQ(db::scalar(d, "SELECT CodeKind FROM XClassStru WHERE CodeLevel=1").toInt(), -1);
}

TEST(DataModule, AFailingSchemaStatementIsShownAndTheProgramGoesOn) {
    TestInstall t;
    QSqlDatabase d = t.data();
    db::run(d, "DROP TABLE ZSignTable");
    db::run(d, "DROP TABLE XClassStru");
    auto dml = t.createDml();
    EXPECT_TRUE(dml->created());
    EXPECT_TRUE(dml->ADOConnTeacher().isOpen());
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    const auto& box = dialog_script::shownBoxes().front();
    EXPECT_EQ(box.title, QApplication::applicationName());
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_EQ(box.text, QString::fromUtf8(kDatabaseErrorText));
    EXPECT_TRUE(t.logText().contains("XClassStru")); // the database's words are in the log
    // The failed step ends the schema work: the missing sign-up table stays missing.
    EXPECT_FALSE(db::tableExists(d, "ZSignTable"));
}

TEST(DataModule, AnObjectWhoseIndexFailsIsLeftOutWholeAndMadeAtTheNextStart) {
    TestInstall t;
    QSqlDatabase d = t.data();
    db::run(d, "DROP VIEW VHealth");
    db::run(d, "DROP TABLE XHealth");
    // An index of that name on another table makes the health table's index fail.
    db::run(d, "CREATE INDEX XHealth_StudentID ON XSign_Up (ID)");
    { auto dml = t.createDml(); }
    EXPECT_FALSE(db::tableExists(d, "XHealth"));
    db::run(d, "DROP INDEX XHealth_StudentID");
    dialog_script::clear();
    { auto dml = t.createDml(); }
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_TRUE(db::tableExists(d, "XHealth"));
    EXPECT_EQ(db::scalar(d, "SELECT tbl_name FROM sqlite_master WHERE name='XHealth_StudentID'").toString(), "XHealth");
    EXPECT_TRUE(db::tableExists(d, "VHealth"));
}

TEST(DataModule, StudentFieldListFollowsTheDictionaryWithoutThePhoto) {
    TestInstall t;
    auto dml = t.createDml();
    QSqlDatabase d = t.data();
    db::run(d, "DELETE FROM XDataDict WHERE TableName='XStudents'");
    EXPECT_EQ(dml->GetStudentFieldList("S."), "");
    // Inserted out of order: the dictionary's FieldIndex decides.
    for (auto [name, index] : {std::pair<const char*, int>{"Sex", 4}, {"ID", 1}, {"Name", 2}, {"Photo", 3}})
        test::insertRow(d, "XDataDict", {{"TableName", "XStudents"}, {"FieldName", name}, {"FieldIndex", index}});
    EXPECT_EQ(dml->GetStudentFieldList("S."), "S.ID,S.Name,S.Sex");
    EXPECT_EQ(dml->GetStudentFieldList(""), "ID,Name,Sex");
}

TEST(DataModule, OnlineFlagFollowsTheUserWhateverTheLetterCase) {
    TestInstall t;
    auto dml = t.createDml();
    QSqlDatabase s = t.system();
    auto online = [&] { return db::scalar(s, "SELECT OnLine FROM LUsers WHERE UserName='admin'").toInt(); };
    dml->SetCurrentUserOnline("ADMIN");
    EXPECT_EQ(dml->CurrentUserName, "ADMIN");
    EXPECT_EQ(online(), 1);
    dml->SetUserOffline("Admin");
    EXPECT_EQ(online(), 0);
    EXPECT_EQ(dml->CurrentUserName, "ADMIN");

    dml->SetCurrentUserOnline("nobody");
    EXPECT_EQ(db::scalar(s, "SELECT count(*) FROM LUsers WHERE OnLine<>0").toInt(), 0);

    dml->SetCurrentUserOnline("admin");
    dml.reset(); // closing the program marks the user offline
    EXPECT_EQ(online(), 0);
}

TEST(InstallSetup, LaysOutTheFolderOnceAndNeverOverwritesData) {
    QTemporaryDir temp;
    const QDir dir(temp.filePath("Quillmark")); // made by setup
    QString error;
    ASSERT_TRUE(install_setup::needsAdministrator(dir.path()));
    ASSERT_TRUE(install_setup::setup(dir.path(), "s3cret", &error)) << error.toStdString();
    for (const QString& name : install_setup::folderNames())
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).isDir()) << name.toStdString();
    IniFile ini(dir.filePath("System/DBInfo.Ini"));
    EXPECT_FALSE(ini.readString("Database Info", "Server Name").isEmpty());
    EXPECT_FALSE(ini.readString("Database Info", "Database Name").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Skins/xp_blue.mskn")));

    {
        QSqlDatabase s = db::openDatabase("setup-sys", dir.filePath("System/QKSystem.mdb"));
        QSqlQuery q = db::run(s, "SELECT PassWord, SysUser, SuperUser, CanLogin FROM LUsers");
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(secrets::verify("s3cret", q.value(0).toString()));
        EXPECT_EQ(q.value(1).toInt() + q.value(2).toInt() + q.value(3).toInt(), 3);
        EXPECT_FALSE(q.next());

        QSqlDatabase d = db::openDatabase("setup-data", dir.filePath("Datas/Quilldata.mdb"));
        EXPECT_EQ(db::scalar(d, "SELECT count(*) FROM XClassStru WHERE CodeLevel=1 AND CodeKind=-2").toInt(), 1);
        EXPECT_EQ(db::scalar(d, "SELECT count(DISTINCT NameEn) FROM XStateSet WHERE StateID IN "
                                "(SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态')")
                      .toInt(),
                  9);
        EXPECT_GT(db::scalar(d, "SELECT count(*) FROM XDataDict WHERE TableName='XStudents'").toInt(), 10);
        EXPECT_GT(db::scalar(d, "SELECT count(*) FROM XDataDict WHERE TableName='XToSchool'").toInt(), 5);
        for (const char* table : {"ZSign", "ZSignTable", "XSign_Up", "XHealth", "VHealth", "VSign_Up", "XUnconvty",
                                  "CExam", "CSubjects", "CTeachers", "XResume", "XFamilial", "XRemark", "XKaoQing"})
            EXPECT_TRUE(db::tableExists(d, table)) << table;
        // The installed defaults that writers rely on.
        db::run(d, "INSERT INTO XToSchool (Name) VALUES ('新生')");
        QSqlQuery e = db::run(d, "SELECT ClassID, StudentNo FROM XToSchool");
        ASSERT_TRUE(e.next());
        EXPECT_EQ(e.value(0).toInt(), -1);
        EXPECT_EQ(e.value(1).toString(), "未分配");
        db::run(d, "INSERT INTO XStudents (Name) VALUES ('学生')");
        EXPECT_EQ(db::scalar(d, "SELECT StudentKind FROM XStudents").toInt(), 0);
        db::run(d, "DELETE FROM XToSchool");
        db::run(d, "DELETE FROM XStudents");
        db::run(d, "INSERT INTO XStudents (Name) VALUES ('keep me')");
    }
    db::closeDatabase("setup-sys");
    db::closeDatabase("setup-data");

    // A second run keeps the data and the administrator as they are.
    EXPECT_FALSE(install_setup::needsAdministrator(dir.path()));
    QFile::setPermissions(dir.filePath("Datas"), QFile::Permissions(0x7755)); // as an older setup left it
    ASSERT_TRUE(install_setup::setup(dir.path(), QString(), &error)) << error.toStdString();
    QSqlDatabase d = db::openDatabase("setup-again", dir.filePath("Datas/Quilldata.mdb"));
    EXPECT_EQ(db::scalar(d, "SELECT Name FROM XStudents").toString(), "keep me");
    db::closeDatabase("setup-again");

    // Everything setup made is for its owner and group only, and no temporary file is left over.
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Every folder is set-group-id as well, so that what the clerks' programs make in it is the install's group's.
    const auto modeOf = [](const QString& path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // The install folder itself, which holds the programs, is its owner's alone to write, set-group-id, and everyone's
    // to read and enter. The skin, which every program applies, and its folder are the owner's alone to write and the
    // group's to read.
    EXPECT_EQ(modeOf(dir.path()), 02755u);
    for (QDirIterator it(dir.path(), all, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo entry(it.next());
        const bool skin = entry.filePath().startsWith(dir.filePath("Skins"));
        EXPECT_EQ(modeOf(entry.filePath()), entry.isDir() ? (skin ? 02750u : 02770u) : (skin ? 0640u : 0660u))
            << entry.filePath().toStdString();
    }
    // So is one the setup makes, and one the last setup left the group's to write, sticky: one rule for all.
    QTemporaryDir existing;
    ASSERT_EQ(::chmod(QFile::encodeName(existing.path()).constData(), 03775), 0);
    for (const QString& folder : {existing.path(), existing.path() + "/新装"}) {
        ASSERT_TRUE(install_setup::setup(folder, "s3cret", &error)) << error.toStdString();
        EXPECT_EQ(modeOf(folder), 02755u) << folder.toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath("System")).entryList(all), QStringList({"DBInfo.Ini", "QKSystem.mdb"}));
    EXPECT_EQ(QDir(dir.filePath("Datas")).entryList(all), QStringList("Quilldata.mdb"));
}

namespace {
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}
} // namespace

// An install laid out by the last setup held programs and a skin its group could write: clerks changed a program in
// place, wrote a script into the setup, laid a link at a program's name and a second name of a help file, and wrote
// the skin their own way; in its folder, then the group's to write, they laid what Qt reads at every start (a qt.conf
// that is a second name of the install's DBInfo.Ini, a qt6.conf, a folder of plugins, a link to a folder of theirs).
// The setup lays the programs and help files of its own folder over them, and the skin it carries, each a plain file
// of its own with one name, the owner's alone to write. It takes everything else out of the install folder, a help file
// it does not carry too, naming each: the second name is removed, the rest is set aside in one folder in DataBakup as
// it was. What stands at the name of one of the install's folders and is no folder stays, and the setup names it.
// While a program has the install's data open it changes nothing, not the rights nor a killed run's temporary, and
// says to end every program first; with nothing to lay, a running program does not keep it from mending the install.
TEST(InstallSetup, LaysItsOwnProgramsAndSkinOverAnInstallsNeverWhileAProgramHasTheDataOpen) {
    QTemporaryDir temp;
    const QDir built(temp.filePath("bin")), install(temp.filePath("Quillmark"));
    ASSERT_TRUE(QDir().mkpath(built.path()));
    const QStringList carried{"Rollkeep", "Markkeep", "QuillmarkSetup", "Rollkeep.chm"};
    for (const QString& name : carried)
        ASSERT_TRUE(writeBytes(built.filePath(name), "built " + name.toUtf8()));
    const auto modeOf = [](const QString& path) {
        struct stat info = {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const QString skin = install.filePath("Skins/xp_blue.mskn");
    const QByteArray ourSkin = bytesOf(":/install/files/Skins/xp_blue.mskn");
    ASSERT_FALSE(ourSkin.isEmpty());
    const auto expectLaid = [&] {
        for (const QString& name : carried) {
            SCOPED_TRACE(name.toStdString());
            struct stat info = {};
            ASSERT_EQ(::lstat(QFile::encodeName(install.filePath(name)).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid());
            EXPECT_EQ(info.st_mode & 07777, name.endsWith(".chm") ? 0644u : 0755u);
            EXPECT_EQ(bytesOf(install.filePath(name)), bytesOf(built.filePath(name)));
            // The time of change too, by which scripts/run tells a program the build has made anew.
            EXPECT_EQ(QFileInfo(install.filePath(name)).lastModified(), QFileInfo(built.filePath(name)).lastModified());
        }
        EXPECT_EQ(bytesOf(skin), ourSkin);
        EXPECT_EQ(modeOf(skin), 0640u);
        EXPECT_EQ(modeOf(install.filePath("Skins")), 02750u);
    };
    QString error;
    ASSERT_TRUE(install_setup::setup(install.path(), "s3cret", &error, built.path())) << error.toStdString();
    expectLaid();

    // What clerks left in the last version's layout.
    const QString elsewhere = temp.filePath("甲的程序");
    ASSERT_TRUE(writeBytes(elsewhere, "#!/bin/sh\nid >/tmp/ran\n"));
    for (const QString name : {"Markkeep", "QuillmarkSetup"})
        ASSERT_EQ(::chmod(QFile::encodeName(install.filePath(name)).constData(), 0775), 0) << name.toStdString();
    ASSERT_TRUE(writeBytes(install.filePath("Markkeep"), "clerk\n", QIODevice::Append));
    ASSERT_TRUE(writeBytes(install.filePath("QuillmarkSetup"), "#!/bin/sh\nid >/tmp/ran\nexec \"$0.real\" \"$@\"\n"));
    ASSERT_TRUE(QFile::remove(install.filePath("Rollkeep")));
    ASSERT_TRUE(QFile::link(elsewhere, install.filePath("Rollkeep")));
    ASSERT_EQ(::link(QFile::encodeName(install.filePath("Rollkeep.chm")).constData(),
                     QFile::encodeName(temp.filePath("第二个名字")).constData()),
              0);
    ASSERT_TRUE(writeBytes(install.filePath("Markkeep.chm"), "help"));
    ASSERT_EQ(::chmod(QFile::encodeName(install.filePath("Markkeep.chm")).constData(), 0664), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.filePath("Skins")).constData(), 02770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(skin).constData(), 0660), 0);
    ASSERT_TRUE(writeBytes(skin, "QLineEdit { qproperty-echoMode: 0; }"));
    const QByteArray changedMarkkeep = bytesOf(install.filePath("Markkeep"));
    const QString dbInfo = install.filePath("System/DBInfo.Ini");
    const QByteArray databaseInfo = bytesOf(dbInfo);
    ASSERT_EQ(::link(QFile::encodeName(dbInfo).constData(), QFile::encodeName(install.filePath("qt.conf")).constData()),
              0);
    ASSERT_TRUE(writeBytes(install.filePath("qt6.conf"), "[Paths]\nPlugins=plugins\n"));
    ASSERT_TRUE(QDir(install.path()).mkpath("plugins/platforms"));
    ASSERT_TRUE(writeBytes(install.filePath("plugins/platforms/libqxcb.so"), "a clerk's plugin"));
    ASSERT_TRUE(QFile::link(temp.path(), install.filePath("platforms")));
    const auto linksOf = [](const QString& path) {
        struct stat info = {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0u;
    };
    const QStringList others{"Markkeep.chm", "platforms", "plugins", "qt6.conf"};
    // A killed run left a temporary of its own, a second name of a file that lies elsewhere; the install folder is the
    // group's to write, as the last version left it.
    const QString unfinished =
        install.filePath("Rollkeep.~quillmark-" + QString::number(test::endedProcessId()) + "-AbCdEf");
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(unfinished).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.path()).constData(), 03775), 0);
    QStringList rightsBefore;
    const QStringList rightsOf{install.path(),
                               install.filePath("Skins"),
                               skin,
                               install.filePath("Markkeep"),
                               install.filePath("QuillmarkSetup"),
                               install.filePath("Markkeep.chm")};
    for (const QString& path : rightsOf)
        rightsBefore << QString::number(modeOf(path), 8);

    {
        test::PeerProcess program;
        ASSERT_EQ(program.ask("mark " + install_setup::dataDatabasePath(install.path())), "ok 1");
        EXPECT_FALSE(install_setup::setup(install.path(), QString(), &error, built.path()));
        EXPECT_EQ(error,
                  QStringLiteral("programs still have the install's data open (process ids: %1): end every program "
                                 "of the install, then run the setup again; no program was laid")
                      .arg(program.processId()));
        EXPECT_EQ(bytesOf(install.filePath("Markkeep")), changedMarkkeep);
        for (const QString& name : others + QStringList{"qt.conf"})
            EXPECT_TRUE(QFileInfo::exists(install.filePath(name))) << name.toStdString();
        EXPECT_EQ(linksOf(unfinished), 2u);
        QStringList rightsAfter;
        for (const QString& path : rightsOf)
            rightsAfter << QString::number(modeOf(path), 8);
        EXPECT_EQ(rightsAfter, rightsBefore);
    }
    QStringList takenOut;
    ASSERT_TRUE(install_setup::setup(install.path(), QString(), &error, built.path(), &takenOut))
        << error.toStdString();
    expectLaid();
    EXPECT_EQ(bytesOf(dbInfo), databaseInfo);
    EXPECT_EQ(linksOf(dbInfo), 1u);
    const QStringList asides = QDir(install.filePath("DataBakup")).entryList({"set-aside-*"}, QDir::Dirs);
    ASSERT_EQ(asides.size(), 1);
    const QDir aside(install.filePath("DataBakup/" + asides.first()));
    const QString moved = ": moved into " + aside.path();
    EXPECT_EQ(takenOut,
              QStringList({"Markkeep.chm" + moved, "platforms" + moved, "plugins" + moved,
                           "qt.conf: removed, a second name of a file that keeps its other name", "qt6.conf" + moved}));
    EXPECT_EQ(aside.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), others);
    EXPECT_EQ(bytesOf(aside.filePath("Markkeep.chm")), "help");
    EXPECT_EQ(linksOf(elsewhere), 1u);
    EXPECT_EQ(QFileInfo(aside.filePath("platforms")).symLinkTarget(), temp.path());
    EXPECT_EQ(bytesOf(aside.filePath("qt6.conf")), "[Paths]\nPlugins=plugins\n");
    EXPECT_EQ(bytesOf(aside.filePath("plugins/platforms/libqxcb.so")), "a clerk's plugin");
    // The build makes a program anew with the same bytes: its copy takes its time of change.
    QFile rebuilt(built.filePath("Rollkeep"));
    ASSERT_TRUE(rebuilt.open(QIODevice::ReadWrite) &&
                rebuilt.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    rebuilt.close();
    ASSERT_TRUE(install_setup::setup(install.path(), QString(), &error, built.path())) << error.toStdString();
    expectLaid();
    EXPECT_EQ(bytesOf(elsewhere), "#!/bin/sh\nid >/tmp/ran\n");
    // Nothing is left under a temporary name.
    QStringList expected = install_setup::folderNames() + carried;
    expected.sort();
    QStringList found = install.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, expected);

    {
        test::PeerProcess program;
        ASSERT_EQ(program.ask("mark " + install_setup::dataDatabasePath(install.path())), "ok 1");
        ASSERT_TRUE(QDir(install.filePath("Temp")).removeRecursively());
        EXPECT_TRUE(install_setup::setup(install.path(), QString(), &error, built.path())) << error.toStdString();
        EXPECT_TRUE(QFileInfo(install.filePath("Temp")).isDir());
    }
    ASSERT_TRUE(QDir(install.filePath("Temp")).removeRecursively());
    ASSERT_TRUE(writeBytes(install.filePath("Temp"), "no folder"));
    takenOut.clear();
    EXPECT_FALSE(install_setup::setup(install.path(), QString(), &error, built.path(), &takenOut));
    EXPECT_EQ(error, "cannot create " + install.filePath("Temp") + ": Not a directory");
    EXPECT_EQ(takenOut, QStringList());
    EXPECT_EQ(bytesOf(install.filePath("Temp")), "no folder");
}
