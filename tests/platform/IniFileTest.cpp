#include "platform/IniFile.h"
#include "FileHelpers.h"
#include "platform/OwnFiles.h"
#include "platform/SaveLock.h"
#include "tests/support/BusySaveLock.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Every section and key of an INI text, with its value, as ini reads it.
void expectHolds(const IniFile& ini, const QByteArray& text) {
    QString section;
    QStringList keys;
    const auto check = [&] {
        if (!section.isNull()) {
            EXPECT_EQ(ini.readSection(section).join(',').toStdString(), keys.join(',').toStdString())
                << section.toStdString();
        }
    };
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[')) {
            check();
            section = line.mid(1, line.size() - 2);
            keys.clear();
            continue;
        }
        const QString key = line.section('=', 0, 0);
        keys << key;
        EXPECT_EQ(ini.readString(section, key).toStdString(), line.section('=', 1).toStdString()) << line.toStdString();
    }
    check();
}

// The files in a folder, sorted.
QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

// One program reads the file and makes its changes; another saves changes of its own meanwhile; then the first saves.
// The file keeps what the other saved wherever the first changed nothing, and the first's changes in their order, and
// the first then reads the file as saved.
TEST(IniFile, ASaveMakesItsOwnChangesOnTheFileAsAnotherProgramLeftIt) {
    using Changes = std::function<void(IniFile&)>;
    struct Case {
        const char* name;
        QByteArray before;
        Changes mine;
        Changes theirs;
        QByteArray after;
    };
    const Case cases[] = {
        {"their new key is kept", "[A]\nk=1\n", [](IniFile& i) { i.writeString("A", "m", "2"); },
         [](IniFile& i) { i.writeString("A", "t", "3"); }, "[A]\nk=1\nt=3\nm=2\n\n"},
        {"their change and delete of keys only read here are kept", "[A]\nk=1\nd=1\n",
         [](IniFile& i) { i.writeString("B", "m", i.readString("A", "k")); },
         [](IniFile& i) {
             i.writeString("A", "k", "2");
             i.deleteKey("A", "d");
         },
         "[A]\nk=2\n\n[B]\nm=1\n\n"},
        {"a later change of a key both change wins", "[A]\nk=1\n", [](IniFile& i) { i.writeString("a", "K", "mine"); },
         [](IniFile& i) { i.writeString("A", "k", "theirs"); }, "[A]\nk=mine\n\n"},
        {"a deleted key goes", "[A]\nk=1\nj=1\n", [](IniFile& i) { i.deleteKey("A", "K"); },
         [](IniFile& i) {
             i.writeString("A", "j", "2");
             i.writeString("A", "n", "3");
         },
         "[A]\nj=2\nn=3\n\n"},
        {"an erased section goes whole, their other section stays", "[A]\nk=1\n[B]\nb=1\n",
         [](IniFile& i) { i.eraseSection("a"); },
         [](IniFile& i) {
             i.writeString("A", "t", "2");
             i.writeString("C", "c", "1");
         },
         "[B]\nb=1\n\n[C]\nc=1\n\n"},
        {"changes are made in their order", "[A]\nk=1\n",
         [](IniFile& i) {
             i.deleteKey("A", "k");
             i.writeString("A", "k", "2");
             i.eraseSection("B");
             i.writeString("B", "b", "1");
         },
         [](IniFile& i) {
             i.writeString("B", "t", "1");
             i.writeString("A", "j", "1");
         },
         "[A]\nj=1\nk=2\n\n[B]\nb=1\n\n"},
        {"a key written into a section they erased", "[S]\na=1\nb=1\n",
         [](IniFile& i) { i.writeString("S", "a", "2"); }, [](IniFile& i) { i.eraseSection("S"); }, "[S]\na=2\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("System.Ini");
        ASSERT_TRUE(writeFile(path, c.before));
        IniFile mine(path);
        c.mine(mine);
        IniFile theirs(path);
        c.theirs(theirs);
        ASSERT_TRUE(theirs.save());
        ASSERT_TRUE(mine.save());
        EXPECT_EQ(readFile(path).toStdString(), c.after.toStdString());
        expectHolds(mine, c.after);
    }
}

// Once saved, the changes are the file's: a later save of the same object does not make them again over what another
// program saved since.
TEST(IniFile, ChangesOnceSavedAreNotMadeAgainByALaterSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    IniFile mine(path);
    mine.writeString("Form", "Left", "10");
    mine.deleteKey("Form", "Top");
    ASSERT_TRUE(mine.save());
    writeIniString(path, "Form", "Left", "20");
    writeIniString(path, "Form", "Top", "5");
    mine.writeString("Form", "Width", "300");
    ASSERT_TRUE(mine.save());
    EXPECT_EQ(readFile(path).toStdString(), "[Form]\nLeft=20\nTop=5\nWidth=300\n\n");
}

// A save waits for another program's save of a file of its folder; one that cannot take the lock within the wait's
// limit fails and leaves the file and the object as they were, and the object's next save writes its changes.
TEST(IniFile, ASaveThatCannotTakeTheLockChangesNothingAndTriesAgainLater) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[A]\nk=1\n"));
    IniFile ini(path);
    ini.writeString("A", "k", "2");
    {
        test::PeerProcess other;
        ASSERT_EQ(other.ask("save-lock " + dir.filePath("SysConfig.Ini")), "ok 1");
        const test::ScopedSaveWait wait(50);
        const IniFile::SaveResult saved = ini.save();
        EXPECT_FALSE(saved);
        // Told apart from a file that cannot be written: the folder locked, and how long the save waited.
        EXPECT_EQ(saved.error, IniFile::SaveError::Busy);
        EXPECT_TRUE(saved.cause.contains(dir.path() + " (an exclusive flock of the folder) while this save of "
                                                      "System.Ini waited "))
            << saved.cause.toStdString();
    }
    EXPECT_EQ(readFile(path).toStdString(), "[A]\nk=1\n");
    EXPECT_EQ(ini.readString("A", "k"), "2");
    writeIniString(path, "A", "t", "3");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(path).toStdString(), "[A]\nk=2\nt=3\n\n");
}

// Two programs save the file at once, again and again, each its own keys and its own key of a section both write:
// every save of either is in the file at the end.
TEST(IniFile, TwoProcessesSavingAtOnceLoseNoSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    constexpr int kSaves = 200;
    EXPECT_EQ(test::answersOfPeersAtOnce({QStringLiteral("ini-saves %1 First %2").arg(path).arg(kSaves),
                                          QStringLiteral("ini-saves %1 Second %2").arg(path).arg(kSaves)}),
              (std::vector<std::string>{"ok 0", "ok 0"}));
    const IniFile ini(path);
    for (const QString name : {"First", "Second"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ini.readSection(name).size(), kSaves);
        EXPECT_EQ(ini.readInteger("Both", name), kSaves);
    }
}

// A copy an administrator keeps beside the settings, whatever its name (one that ends like a temporary's too), and the
// temporary of a save that is running stay through saves; those of saves whose run has ended go, in this version's
// form and that of earlier ones.
TEST(IniFile, CopiesBesideTheFileAndTemporariesOfRunningSavesStay) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[A]\nk=1\n"));
    const QString own = QString::number(QCoreApplication::applicationPid());
    const QString dead = QString::number(test::endedProcessId());
    QStringList kept = {"System.Ini.backup",
                        "System.Ini.202409",
                        "System.Ini.abc123",
                        "System.Ini.AbCdEf",
                        "System.Ini.~1-AbCdEf",
                        "System.Ini.~quillmark-1-AbCdEf",
                        "System.Ini.~quillmark-" + own + "-x9Y8z7",
                        "System.Ini.old~" + dead + "-backup",
                        "System.Ini.copy~" + dead + "-2024ab"};
    const QStringList removed = {"System.Ini.~quillmark-" + dead + "-x9Y8z7", "System.Ini.~" + dead + "-x9Y8z7"};
    for (const QString& name : kept + removed)
        ASSERT_TRUE(writeFile(dir.filePath(name), "[A]\nk=0\n"));
    writeIniString(path, "A", "k", "2");
    writeIniString(path, "A", "j", "3");
    EXPECT_EQ(readFile(path).toStdString(), "[A]\nk=2\nj=3\n\n");
    kept << "System.Ini";
    kept.sort();
    EXPECT_EQ(filesIn(dir.path()), kept);
}

// Clerks share the install through its group: a settings file saved anew keeps its group and its rights (none for
// others), and a new one is for the owner and group whatever the umask.
TEST(IniFile, ASavedFileKeepsItsGroupAndRights) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[A]\nk=1\n"));
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // A group of the process's other than the one its files get, where it has one; any group for the superuser.
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    gid_t other = ::getuid() == 0 ? gid_t(4242) : before.st_gid;
    for (int i = 0; i < count; ++i)
        if (groups[i] != before.st_gid)
            other = groups[i];
    if (other == before.st_gid)
        GTEST_SKIP() << "the process belongs to one group only";
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    writeIniString(path, "A", "k", "2");
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_gid, other);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(path), "[A]\nk=2\n\n");

    {
        const test::ScopedUmask umask(0077);
        writeIniString(dir.filePath("SysConfig.Ini"), "A", "k", "1");
    }
    EXPECT_EQ(modeOf(dir.filePath("SysConfig.Ini")), 0660u);
}

// A program killed in the middle of a save leaves the file as it was and the new file under a temporary marked with
// its run. While the program runs, the temporary stays; once it has ended, the next save removes it.
TEST(IniFile, AKilledSaveLeavesTheFileWholeAndTheNextSaveRemovesItsTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[A]\nk=1\n"));
    test::PeerProcess peer;
    ASSERT_EQ(peer.ask("hold-ini-save " + path), "held");
    const QStringList held = filesIn(dir.path());
    ASSERT_EQ(held.size(), 2) << held.join(' ').toStdString();
    EXPECT_TRUE(held[1].startsWith("System.Ini.~quillmark-" + QString::number(peer.processId()) + "-"))
        << held[1].toStdString();
    EXPECT_EQ(readFile(path).toStdString(), "[A]\nk=1\n");
    EXPECT_EQ(own_files::removeUnfinishedWrites(path), 0);
    EXPECT_EQ(filesIn(dir.path()), held);

    peer.kill();
    IniFile ini(path);
    ini.writeString("A", "j", "2");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(path).toStdString(), "[A]\nk=1\nj=2\n\n");
    EXPECT_EQ(filesIn(dir.path()), QStringList({"System.Ini"}));
}

// The lock of a save is its folder's, one per process: saves of other files of the folder in the process, nested or on
// another thread, go on at once under it, while another thread's save of the same file waits for it, and so does every
// save of another program, of any file of the folder, until the last save of the process ends.
TEST(SaveLock, SavesOfOneFolderShareTheProcesssLockAndSavesOfOneFileTakeTurns) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("System.Ini"), config = dir.filePath("SysConfig.Ini");
    const test::ScopedSaveWait wait(100);
    test::PeerProcess other;
    ASSERT_EQ(other.ask("save-wait 50"), "ok");
    {
        const save_lock::Lock outer = save_lock::take(settings);
        ASSERT_TRUE(outer.isHeld());
        // Through another name of the folder too: a second descriptor's lock would stand in the way of the first.
        const save_lock::Lock nested = save_lock::take(dir.path() + "/./SysConfig.Ini");
        EXPECT_TRUE(nested.isHeld());
        std::atomic<bool> sameFile{true}, otherFile{false};
        std::thread([&] {
            sameFile = save_lock::take(settings).isHeld();
            otherFile = save_lock::take(dir.filePath("Layout.rep")).isHeld();
        }).join();
        EXPECT_FALSE(sameFile);
        EXPECT_TRUE(otherFile);
        EXPECT_EQ(other.ask("save-lock " + config), "ok 0");
    }
    EXPECT_EQ(other.ask("save-lock " + config), "ok 1");
    EXPECT_FALSE(save_lock::take(settings).isHeld());
    EXPECT_EQ(other.ask("release"), "ok");
    // Another thread waiting for the file's turn takes it as soon as the save before it ends.
    save_lock::Lock first = save_lock::take(settings);
    ASSERT_TRUE(first.isHeld());
    const test::ScopedSaveWait longer(save_lock::kWaitMs);
    std::atomic<bool> waiting{false}, second{false};
    std::thread later([&] {
        waiting = true;
        second = save_lock::take(settings).isHeld();
    });
    while (!waiting)
        std::this_thread::yield();
    first = save_lock::Lock();
    later.join();
    EXPECT_TRUE(second);
}

// A save that takes its lock at once shows no wait; one that waits for another's lock tells what the clerk's window
// shows as the wait begins and as it ends, however it ends (the latest WaitShown first), and then says why it has no
// lock: busy, naming the folder and the time waited, apart from a folder that cannot be opened.
TEST(SaveLock, AWaitIsShownWhileItLastsAndABusyLockIsToldApartFromAMissingFolder) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("System.Ini");
    const test::ScopedSaveWait wait(50);
    QStringList shown;
    const save_lock::WaitShown outer([&](bool waiting) { shown << (waiting ? "outer begins" : "outer ends"); });
    const save_lock::WaitShown inner([&](bool waiting) { shown << (waiting ? "inner begins" : "inner ends"); });
    {
        const save_lock::Lock lock = save_lock::take(settings);
        EXPECT_TRUE(lock.isHeld());
        EXPECT_EQ(lock.refusal(), save_lock::Refusal::None);
    }
    EXPECT_EQ(shown, QStringList());

    test::FolderLockedElsewhere elsewhere(dir.path());
    ASSERT_TRUE(elsewhere.isHeld());
    const save_lock::Lock busy = save_lock::take(settings);
    EXPECT_FALSE(busy.isHeld());
    EXPECT_EQ(busy.refusal(), save_lock::Refusal::Busy);
    EXPECT_TRUE(busy.why().startsWith("another program held the lock of the saves of the folder " + dir.path()))
        << busy.why().toStdString();
    EXPECT_TRUE(QRegularExpression(" waited (\\d+) ms for it$").match(busy.why()).captured(1).toInt() >= 50)
        << busy.why().toStdString();
    EXPECT_EQ(shown, QStringList({"inner begins", "outer begins", "inner ends", "outer ends"}));

    const save_lock::Lock missing = save_lock::take(dir.filePath("none/SysConfig.Ini"));
    EXPECT_FALSE(missing.isHeld());
    EXPECT_EQ(missing.refusal(), save_lock::Refusal::Failed);
    EXPECT_TRUE(missing.why().contains(dir.filePath("none"))) << missing.why().toStdString();
    IniFile ini(dir.filePath("none/SysConfig.Ini"));
    ini.writeString("A", "k", "1");
    EXPECT_EQ(ini.save().error, IniFile::SaveError::Failed);
}
