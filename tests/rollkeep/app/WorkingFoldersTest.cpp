#include "common/core/LongWork.h"
#include "common/dbtools/DProcessInfo.h"
#include "common/dbtools/LBakDB.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "common/setup/DataBackup.h"
#include "common/setup/InstallSetup.h"
#include "common/stats/TotalTable.h"
#include "common/stats/TotalsFrame.h"
#include "common/users/UserAccounts.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/IniFile.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/app/RollkeepProgram.h"
#include "rollkeep/base/LDml.h"
#include "tests/platform/FileHelpers.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/StartupSession.h"
#include "tests/support/TestInstall.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using test::TestInstall;

namespace {

// A statistics centre whose tables the test builds itself.
class Centre : public TTotalsFrame {
protected:
    void NewTotal() override {}
};

// The table 学生人数 of one school, built in the centre as a statistic builds it; false when it could not be.
bool buildStudentCount(Centre& centre) {
    return centre.BuildTotal("学生人数", [](const QSqlDatabase&, Progress&) {
        TotalTable table;
        table.addTextColumn("统计单位名称", 20);
        table.addIntegerColumn("人数");
        table.appendRow({"第一中学", 45});
        return table;
    });
}

// A writer into one of the install's working folders, as a clerk sets it going; true when its work is done.
struct Writer {
    const char* name;
    const char* folder;  // the install's folder it writes into
    const char* file;    // the file it writes there
    const char* refusal; // the one box a clerk sees when the file cannot be written; none: the folder cannot be made
    std::function<bool(TLDmlBase& dml, const QString& folder)> write;
};

const Writer kWriters[] = {
    {"filter", "Temp", "Studtnes.Flt", nullptr,
     [](TLDmlBase& dml, const QString& folder) {
         dml.TempDir = folder + '/';
         auto modal = test::whenModal("TLFilterF", [](QWidget* window) {
             window->findChild<QToolButton*>("Label1")->click();
             auto* grid = window->findChild<QTableWidget*>("DBGrid1");
             qobject_cast<QLineEdit*>(grid->cellWidget(0, 2))->setText("张");
             window->findChild<QPushButton*>("BitBtn1")->click();
         });
         return RunFilterDialog(nullptr, {{"姓名", "Name", FilterFieldClass::Text}}, "Studtnes.Flt").has_value();
     }},
    {"process log", "Temp", "转入结果.txt", "不能写入文件 转入结果.txt！",
     [](TLDmlBase&, const QString& folder) {
         TDProcessInfoF log(nullptr);
         AddProcessInfo("张三 转入成功。", kInfoSucceeded);
         dialog_script::pushFile(folder + "/转入结果");
         log.Button1Click();
         return QFileInfo::exists(folder + "/转入结果.txt");
     }},
    {"report layout", "Reports", "StudentsMang.rep", nullptr,
     [](TLDmlBase&, const QString& folder) {
         QStandardItemModel students(1, 1);
         students.setData(students.index(0, 0), "张三");
         TLRepGridF generator;
         generator.SaveOnClose = true;
         generator.RepFileName = folder + "/StudentsMang.rep";
         generator.PrepareReport("报表管理器 -- 学生", 0, &students, {"Name"}, {"姓名"});
         generator.show();
         generator.close(); // the layout is saved as the window closes
         return QFileInfo::exists(generator.RepFileName);
     }},
    {"statistics table", "Totals", "学生人数.QKT", "统计表文件 学生人数.QKT 不能保存！",
     [](TLDmlBase&, const QString& folder) {
         Centre centre;
         EXPECT_TRUE(buildStudentCount(centre));
         dialog_script::pushFile(folder + "/学生人数");
         centre.ToolButton6Click();
         return QFileInfo::exists(folder + "/学生人数.QKT");
     }},
};

// The texts of the error boxes shown (the filter's question before it runs is no error).
QStringList errorsShown() {
    QStringList texts;
    for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
        if (box.icon == MsgIcon::Error)
            texts << box.text;
    return texts;
}

// The texts of the boxes shown but the questions (the filter's before it runs).
// The line a message about a file of the programs' own that was not read adds where a link stands at its name.
const QString kLinkStandsThere = QStringLiteral("\r\r该位置上是一个链接。请系统管理员改正。");

QStringList textsShown() {
    QStringList texts;
    for (const dialog_script::ShownBox& box : dialog_script::shownBoxes())
        if (box.icon != MsgIcon::Question)
            texts << box.text;
    return texts;
}

// What a clerk is told where a plain file takes the place of a working folder a writer makes itself: the folder named
// by its name alone.
QString folderNotMadeText(const QString& folder) {
    return QString("文件夹 %1 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。").arg(folder);
}

// A writer of a file a clerk names, or the program names for itself, aimed at target: the backup with the name typed
// (under either program's rules), the filter through a link in its own place, a layout saved on close, and the
// statistics table and the result log through their save choices (which add their suffix to a name without one).
struct TargetWriter {
    const char* name;
    bool addsSuffix;
    bool namedByProgram; // the program names the file itself: the clerk chose nothing
    std::function<void(TLDmlBase& dml, const QString& target)> write;
};

void backUpInto(const QString& target, bool markkeepRules) {
    data_backup::setMarkkeepRules(markkeepRules);
    const auto restore = qScopeGuard([] { data_backup::setMarkkeepRules(false); });
    TLBakDBF backup(nullptr);
    backup.findChild<QLineEdit*>("Edit1")->setText(target);
    backup.Button1Click();
}

const TargetWriter kTargetWriters[] = {
    {"backup", false, false, [](TLDmlBase&, const QString& target) { backUpInto(target, false); }},
    {"backup under Markkeep's rules", false, false,
     [](TLDmlBase&, const QString& target) { backUpInto(target, true); }},
    {"filter", false, true,
     [](TLDmlBase& dml, const QString& target) {
         const QString file = dml.TempDir + "Studtnes.Flt";
         QFile::remove(file);
         ASSERT_TRUE(QFile::link(target, file));
         kWriters[0].write(dml, QDir::cleanPath(dml.TempDir));
     }},
    {"report layout", false, true,
     [](TLDmlBase&, const QString& target) {
         QStandardItemModel students(1, 1);
         students.setData(students.index(0, 0), "张三");
         TLRepGridF generator;
         generator.SaveOnClose = true;
         generator.RepFileName = target;
         generator.PrepareReport("报表管理器 -- 学生", 0, &students, {"Name"}, {"姓名"});
         generator.show();
         generator.close();
     }},
    {"statistics table", true, false,
     [](TLDmlBase&, const QString& target) {
         Centre centre;
         EXPECT_TRUE(buildStudentCount(centre));
         dialog_script::pushFile(target);
         centre.ToolButton6Click();
     }},
    {"process log", true, false,
     [](TLDmlBase&, const QString& target) {
         TDProcessInfoF log(nullptr);
         AddProcessInfo("张三 转入成功。", kInfoSucceeded);
         dialog_script::pushFile(target);
         log.Button1Click();
     }},
};

// Sets writer going aimed at target and expects nothing written there. A writer of a file the program names itself
// whose name is a link (the filter's own, which leads to target, or a layout's) never follows it: the link is not read
// (the clerk is told, as of a file that cannot be read, and that a link stands there) and is replaced by the writer's
// own file, with no refusal and no failure to save. Every other writer is refused: the last box shown is the refusal of
// the file written, and no box speaks of success.
void expectRefused(const TargetWriter& writer, TLDmlBase& dml, const QString& target) {
    dialog_script::clear();
    const bool filter = QString(writer.name) == "filter";
    const QString written = filter ? dml.TempDir + "Studtnes.Flt" : target;
    const bool ownNameIsLink = filter || (writer.namedByProgram && QFileInfo(target).isSymLink());
    writer.write(dml, target);
    if (ownNameIsLink) {
        EXPECT_TRUE(QFileInfo(written).isFile() && !QFileInfo(written).isSymLink());
        const QString notRead =
            filter ? "过滤条件文件 [Studtnes.Flt] 已损坏或格式不对，不能使用其中的条件！" : "未成功打开报表属性！";
        EXPECT_EQ(textsShown(), QStringList{notRead + kLinkStandsThere});
        return;
    }
    // The filter also says that the file it found there holds no conditions.
    const QStringList shown = textsShown();
    const QString refusal = data_files::writeRefusal(written);
    EXPECT_FALSE(refusal.isEmpty());
    // A file the program names itself is refused without the advice to choose another: the clerk chose nothing.
    EXPECT_EQ(shown.value(shown.size() - 1), writer.namedByProgram ? refusal.section("\r\r", 0, 0) : refusal);
    // A layout read from such a file at opening says "未成功打开报表属性！", which is no success.
    EXPECT_EQ(shown.filter(QRegularExpression("(?<!未)成功")), QStringList());
}

} // namespace

// No writer writes into the install's system folder or over a file its setup laid out, whatever leads there: each
// shows the refusal naming the folder or the file and no success, every such file keeps every byte, and the next start
// on the install still connects.
TEST(WorkingFolders, NoWriterWritesTheInstallsSystemFilesOrWhatItsSetupLaidOut) {
    TestInstall t;
    ASSERT_TRUE(writeFile(t.path("Rollkeep"), "the program"));
    ASSERT_TRUE(writeFile(t.path("System/System.Ini-lock"), QByteArray()));
    const char* const targets[] = {"System/DBInfo.Ini",      "System/System.Ini", "System/SysConfig.Ini",
                                   "System/System.Ini-lock", "Rollkeep",          "SysExcel/学籍卡片.xlsx"};
    for (const char* target : targets) {
        if (!QFileInfo::exists(t.path(target))) {
            ASSERT_TRUE(writeFile(t.path(target), "[Settings]\r\n")) << target;
        }
    }
    QMap<QString, QByteArray> before;
    for (const char* target : targets)
        before[target] = readFile(t.path(target));
    {
        auto dml = t.createDml();
        for (const TargetWriter& writer : kTargetWriters) {
            for (const char* target : targets) {
                const QString path = t.path(target);
                if (writer.addsSuffix && !QFileInfo(path).fileName().contains('.'))
                    continue; // the choice writes another file, with the suffix
                SCOPED_TRACE(std::string(writer.name) + " -> " + target);
                expectRefused(writer, *dml, path);
                for (const char* file : targets)
                    EXPECT_EQ(readFile(t.path(file)), before[file]) << file;
            }
        }
    }
    auto next = t.createDml();
    EXPECT_TRUE(next->ADOConnSys().isOpen());
}

// A working folder deleted under the running program is made again by each writer into it, for the owner and group
// only whatever the umask; where the folder's place is taken, the clerk is told in the program's words and the cause
// goes to the error log.
TEST(WorkingFolders, EachWriterMakesItsFolderAgainOrSaysInChineseWhyItCannotWrite) {
    const test::ScopedUmask umask(0022);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TestInstall t;
        auto dml = t.createDml();
        const QString folder = t.path(writer.folder);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        dialog_script::clear();
        EXPECT_TRUE(writer.write(*dml, folder));
        EXPECT_TRUE(QFileInfo(folder + '/' + writer.file).isFile());
        EXPECT_EQ(modeOf(folder), 0770u);
        EXPECT_EQ(errorsShown(), QStringList());

        // A plain file where the folder should be: nothing is written, and only the program's own words are shown. A
        // writer that makes the folder itself says that it cannot be made, naming it, and logs its whole path.
        const QString taken = t.path("Taken");
        ASSERT_TRUE(writeFile(taken, "not a folder"));
        dialog_script::clear();
        EXPECT_FALSE(writer.write(*dml, taken));
        const QString text = writer.refusal ? QString::fromUtf8(writer.refusal) : folderNotMadeText("Taken");
        EXPECT_EQ(textsShown(), QStringList{text});
        const QString log = t.logText();
        EXPECT_TRUE(log.contains(text.section('\r', 0, 0))) << log.toStdString();
        EXPECT_TRUE(
            log.contains(writer.refusal ? QString::fromUtf8(writer.file) : taken + " is there and is no folder"))
            << log.toStdString();
        EXPECT_EQ(readFile(taken), "not a folder");
    }
}

// A start makes the working folders that were deleted since the last one, for the owner and group only whatever the
// umask.
TEST(WorkingFolders, AStartMakesTheMissingFoldersAgain) {
    const test::ScopedUmask umask(0022);
    TestInstall t;
    for (const QString& name : install_setup::workingFolderNames())
        ASSERT_TRUE(QDir(t.path(name)).removeRecursively());
    test::StartupSeen seen;
    startup::run(rollkeepProgram(), t.dir(), test::watchingSession(seen, false, 0, [] { return LMainF; }));
    EXPECT_TRUE(seen.loginAsked);
    for (const QString& name : install_setup::workingFolderNames())
        EXPECT_EQ(modeOf(t.path(name)), 0770u) << name.toStdString();
}

// Working folders that a start cannot make again (here a plain file stands in the places of two) are named at the start
// in one box, in the words a writer into one uses later, and the start goes on to the login; a folder it can make is
// made without a word.
TEST(WorkingFolders, AStartNamesEveryFolderItCannotMakeInOneBoxAndGoesOn) {
    TestInstall t;
    ASSERT_TRUE(QDir(t.path("Reports")).removeRecursively());
    for (const char* taken : {"DBOut", "Temp"}) {
        ASSERT_TRUE(QDir(t.path(taken)).removeRecursively());
        ASSERT_TRUE(writeFile(t.path(taken), "not a folder"));
    }
    dialog_script::clear();
    test::StartupSeen seen;
    startup::run(rollkeepProgram(), t.dir(), test::watchingSession(seen, false, 0, [] { return LMainF; }));
    EXPECT_TRUE(seen.loginAsked);
    EXPECT_EQ(textsShown(),
              QStringList{"文件夹 Temp、DBOut 不能建立！\r\r请检查该文件夹的位置是否被一个同名文件占用。"});
    EXPECT_EQ(modeOf(t.path("Reports")), 0770u);
}

namespace {

// A save choice that starts in one of the install's working folders, as a clerk opens it.
struct FolderChoice {
    const char* folder; // the install's folder it starts in
    const char* suffix; // the suffix it adds to a typed name
    std::function<void()> choose;
};

const FolderChoice kFolderChoices[] = {
    {"Reports", "rep",
     [] {
         TLRepGridF generator;
         generator.RepFileName = sharedDml()->AppDir + "Reports/StudentsMang.rep";
         generator.ToolButton3Click();
     }},
    {"Temp", "txt", [] { saveProcessLines(nullptr, {"张三 转入成功。"}); }},
    {"DataBakup", "mdb",
     [] {
         TLBakDBF backup(nullptr);
         backup.SpeedButton1Click();
     }},
    {"Totals", "QKT",
     [] {
         Centre centre;
         ASSERT_TRUE(buildStudentCount(centre));
         centre.ToolButton6Click();
     }},
};

} // namespace

// A save choice that starts in a working folder deleted under the running program starts in that folder, made again,
// not in the install folder with the folder's name as the file's. Where a plain file takes the folder's place, the
// clerk is told that the folder cannot be made, naming it, and no choice opens, so that nothing is written into the
// install folder under the folder's name; the cause goes to the error log (which lives in Temp, so not when Temp is
// the folder taken).
TEST(WorkingFolders, ASaveChoiceStartsInItsWorkingFolderMadeAgainOrSaysItCannotBeMade) {
    for (const FolderChoice& choice : kFolderChoices) {
        SCOPED_TRACE(choice.folder);
        TestInstall t;
        auto dml = t.createDml();
        const QString folder = t.path(choice.folder);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        dialog_script::clear();
        dialog_script::pushFile("");
        choice.choose();
        ASSERT_EQ(dialog_script::fileRequests().size(), 1);
        EXPECT_EQ(QDir::cleanPath(dialog_script::fileRequests()[0].dir).left(folder.size()), folder);
        EXPECT_EQ(modeOf(folder), 0770u);

        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(writeFile(folder, "not a folder"));
        const QStringList before = QDir(t.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        dialog_script::clear();
        // What Enter would take where the choice opened in the install folder with the folder's name typed.
        dialog_script::pushFile(folder + '.' + choice.suffix);
        choice.choose();
        EXPECT_EQ(dialog_script::fileRequests().size(), 0);
        // The folder is named alone, as every refusal names its folder or file; its whole path is in the log.
        const QString text = folderNotMadeText(choice.folder);
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
        EXPECT_EQ(dialog_script::shownBoxes()[0].text, text);
        EXPECT_EQ(QDir(t.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        EXPECT_EQ(readFile(folder), "not a folder");
        if (QString(choice.folder) != "Temp") {
            const QString log = t.logText();
            EXPECT_TRUE(log.contains(text.section('\r', 0, 0))) << log.toStdString();
            EXPECT_TRUE(log.contains(folder + " is there and is no folder")) << log.toStdString();
        }
    }
}

// One clerk lays links (one, or a chain of two) in the places of files another clerk's program opens by its own name:
// the filter in Temp and the error log to a file in another account's home (his shell's start file), the settings file
// saved at every login to the data database. The filter says it cannot use the file it found there, a link, which the
// administrator mends; it and the login's save replace the links with files of their own, the error logged with a
// student's name holding a command never reaches the other account's file, the data database keeps every byte and the
// locks on it, and the next start on the install connects.
TEST(WorkingFolders, LinksInThePlacesOfTheProgramsOwnFilesAreReplacedNeverFollowed) {
    TestInstall t;
    auto dml = t.createDml();
    QTemporaryDir home;
    const QString profile = QDir(home.path()).filePath(".profile");
    ASSERT_TRUE(writeFile(profile, "export PATH=/usr/bin\n"));
    const QString filter = t.path("Temp/Studtnes.Flt"), settings = t.path("System/System.Ini");
    ASSERT_TRUE(layChain({filter, t.path("Temp/via")}, profile));
    ASSERT_TRUE(QFile::remove(t.logPath()) || !QFileInfo::exists(t.logPath()));
    ASSERT_TRUE(layChain({t.logPath()}, profile));
    ASSERT_TRUE(QFile::remove(settings) || !QFileInfo::exists(settings));
    ASSERT_TRUE(layChain({settings, t.path("Temp/via2")}, t.dataPath()));
    const QStringList data = folderState(t.path("Datas"));

    dialog_script::clear();
    EXPECT_TRUE(kWriters[0].write(*dml, t.path("Temp")));
    EXPECT_TRUE(users::saveUserNameHistory(*dml, "admin", {}));
    error_log::write(nullptr, "学生 $(touch x) 转入失败！");
    EXPECT_EQ(textsShown(),
              QStringList{QStringLiteral("过滤条件文件 [Studtnes.Flt] 已损坏或格式不对，不能使用其中的条件！") +
                          kLinkStandsThere});

    EXPECT_EQ(readFile(profile), "export PATH=/usr/bin\n");
    for (const QString& own : {filter, settings})
        EXPECT_TRUE(QFileInfo(own).isFile() && !QFileInfo(own).isSymLink()) << own.toStdString();
    EXPECT_EQ(IniFile(settings).readString("CurUserName", "UserName"), "admin");
    EXPECT_EQ(folderState(t.path("Datas")), data);
    EXPECT_EQ(test::lockSeenFromOutside(t.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes),
              test::readLockOfThisProcess());
    test::PeerProcess next;
    EXPECT_EQ(next.ask("rollkeep " + t.dir()), "ok");
}

// With the install's databases open, links laid in the working folders into the install's own files (a chain of two
// ending at the data database's journal, which is not there, for every writer a clerk or the program aims; the error
// log and the name of the lock file earlier versions kept beside a layout, to the database's shared memory) lead
// nowhere: each writer shows its refusal and no success, the layout saves, leaving the link at that name as it is (it
// opens nothing there), nothing in
// the data or system folder changes, every lock SQLite holds for this program is still seen from another process, and
// the next start of a program on the install connects.
TEST(WorkingFolders, LinksAndChainsOfLinksLeaveTheInstallAsItWas) {
    TestInstall t;
    auto dml = t.createDml();
    const QString shm = t.dataPath() + "-shm";
    ASSERT_TRUE(QFileInfo::exists(shm));
    const QString chain = t.path("Temp/链.txt");
    ASSERT_TRUE(layChain({t.path("Temp/中.txt")}, t.dataPath() + "-journal"));
    ASSERT_TRUE(QFile::remove(t.logPath()) || !QFileInfo::exists(t.logPath()));
    ASSERT_TRUE(layChain({t.logPath()}, shm));
    ASSERT_TRUE(layChain({t.path("Reports/StudentsMang.rep-lock")}, shm));
    const QStringList data = folderState(t.path("Datas")), system = folderState(t.path("System"));
    for (const TargetWriter& writer : kTargetWriters) {
        SCOPED_TRACE(writer.name);
        // Laid again for each: a writer that went ahead would have put its file in the link's place.
        QFile::remove(chain);
        ASSERT_TRUE(layChain({chain}, t.path("Temp/中.txt")));
        expectRefused(writer, *dml, chain);
    }
    dialog_script::clear();
    kTargetWriters[3].write(*dml, t.path("Reports/StudentsMang.rep")); // the layout, whose lock file is a link
    EXPECT_EQ(errorsShown(), QStringList());
    EXPECT_TRUE(QFileInfo(t.path("Reports/StudentsMang.rep")).isFile());
    EXPECT_EQ(QFileInfo(t.path("Reports/StudentsMang.rep-lock")).symLinkTarget(), shm);

    EXPECT_EQ(folderState(t.path("Datas")), data);
    EXPECT_EQ(folderState(t.path("System")), system);
    const std::string mine = test::readLockOfThisProcess();
    EXPECT_EQ(test::lockSeenFromOutside(shm, test::kShmInUseByte, 1), mine);
    EXPECT_EQ(test::lockSeenFromOutside(t.dataPath(), test::kDatabaseSharedFirst, test::kDatabaseSharedBytes), mine);
    test::PeerProcess next;
    EXPECT_EQ(next.ask("rollkeep " + t.dir()), "ok");
}
