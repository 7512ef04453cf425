#include "platform/OwnFiles.h"
#include "FileHelpers.h"

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What the system was asked to sync while a test watched: the file each synced descriptor stood for, and what the
// watched name stood for at that moment.
struct Synced {
    ino_t synced;
    bool folder;
    ino_t named;
};
std::mutex g_syncMutex;
QByteArray g_watchedName;
std::vector<Synced> g_synced;

} // namespace

// Every sync of the test program passes here on its way to the system's, so a test sees what was synced and when.
extern "C" int fsync(int fd) {
    static const auto systemSync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    {
        const std::lock_guard lock(g_syncMutex);
        struct stat synced = {}, named = {};
        if (!g_watchedName.isEmpty() && ::fstat(fd, &synced) == 0) {
            ::lstat(g_watchedName.constData(), &named);
            g_synced.push_back({synced.st_ino, S_ISDIR(synced.st_mode), named.st_ino});
        }
    }
    return systemSync(fd);
}

// A file made for another one (a database's lock file, with the group of the database) takes that file's group only
// where a plain file stands at its name: a link there may lead to any clerk's file in his own group, so the new file
// takes its folder's group instead.
TEST(OwnFiles, AFileMadeForALinkTakesItsFoldersGroupNeverThatOfTheFileTheLinkLeadsTo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives files groups the process is no member of, which only root can";
    QTemporaryDir dir;
    const QString theirs = dir.filePath("他的文件"), named = dir.filePath("Quilldata.mdb");
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    const gid_t clerks = folder.st_gid + 4242;
    const struct {
        const char* made;
        bool link; // a link at the name of the file it is made for, else a plain file
        gid_t expected;
    } cases[] = {{"Quilldata.mdb-users", true, folder.st_gid}, {"Quilldata.mdb-turn", false, clerks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        QFile::remove(named);
        ASSERT_TRUE(writeFile(c.link ? theirs : named, "x"));
        ASSERT_EQ(::chown(QFile::encodeName(c.link ? theirs : named).constData(), uid_t(-1), clerks), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(theirs, named));
        }
        const int fd = own_files::open(dir.filePath(c.made), O_RDWR | O_CREAT, nullptr, named);
        ASSERT_GE(fd, 0);
        struct stat made = {};
        EXPECT_EQ(::fstat(fd, &made), 0);
        ::close(fd);
        EXPECT_EQ(made.st_gid, c.expected);
    }
}

// Another program's save renames a new file over a settings file again and again while this program reads it: every
// read finds the file, whole, as one of the saves left it, never "changed while it was opened" and never empty.
TEST(OwnFiles, AReadThatMeetsARenameReadsTheNewFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    const QByteArray saves[] = {"[Login]\nLastUser=张三\n", "[Login]\nLastUser=李四\nUser2=王五\n"};
    ASSERT_TRUE(writeFile(path, saves[0]));
    constexpr int kRenames = 3000;
    std::atomic<bool> saving{true};
    std::thread saver([&] {
        const QByteArray name = QFile::encodeName(path), temporary = QFile::encodeName(path + ".new");
        for (int i = 0; i < kRenames; ++i) {
            const QByteArray& bytes = saves[i % 2];
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
            const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
            if (!written || std::rename(temporary.constData(), name.constData()) != 0)
                break;
        }
        saving = false;
    });
    int reads = 0, missed = 0;
    QString why;
    while (saving || reads == 0) {
        const own_files::Contents read = own_files::read(path);
        ++reads;
        if (read.found != own_files::Found::File || (read.bytes != saves[0] && read.bytes != saves[1])) {
            ++missed;
            why = read.why;
        }
    }
    saver.join();
    EXPECT_EQ(missed, 0) << "of " << reads << " reads; " << why.toStdString();
}

// A whole file written anew is on the disk under its name after a power cut: the new file is synced before it takes the
// name, and the folder after, once the name stands for the new file.
TEST(OwnFiles, AWholeWriteSyncsTheFolderOnceTheNameIsTheNewFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.Ini");
    ASSERT_TRUE(writeFile(path, "[A]\nk=1\n"));
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    {
        const std::lock_guard lock(g_syncMutex);
        g_watchedName = QFile::encodeName(path);
        g_synced.clear();
    }
    const bool written = own_files::writeWhole(path, "[A]\nk=2\n");
    std::vector<Synced> synced;
    {
        const std::lock_guard lock(g_syncMutex);
        synced.swap(g_synced);
        g_watchedName.clear();
    }
    ASSERT_TRUE(written);
    struct stat now = {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &now), 0);
    bool fileSynced = false, folderSyncedAfter = false;
    for (const Synced& sync : synced) {
        fileSynced = fileSynced || (!sync.folder && sync.synced == now.st_ino);
        folderSyncedAfter =
            folderSyncedAfter || (sync.folder && sync.synced == folder.st_ino && sync.named == now.st_ino);
    }
    EXPECT_TRUE(fileSynced);
    EXPECT_TRUE(folderSyncedAfter);
    EXPECT_EQ(readFile(path), "[A]\nk=2\n");
}
