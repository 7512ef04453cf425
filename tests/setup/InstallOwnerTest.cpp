#include "common/setup/InstallOwner.h"
#include "common/setup/InstallSetup.h"
#include "tests/platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

nlink_t linksOf(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

bool standsAt(const QByteArray& path) {
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0;
}

// Makes a file of bytes at a path given as the system's bytes (a name that is no UTF-8 included).
bool layFile(const QByteArray& path, const QByteArray& bytes = {}) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return fd >= 0 && ::close(fd) == 0 && written;
}

} // namespace

// A name is shown as "ls -b" shows it, in a UTF-8 locale: what a clerk names an entry can neither spread over two
// lines nor turn into another name, and the administrator can type it back.
TEST(InstallOwner, NamesAreShownAsLsBShowsThem) {
    QTemporaryDir dir;
    const std::vector<QByteArray> names{
        "evil\nqt.conf",
        "tab\there",
        "a space",
        "back\\slash",
        "bell\a\b\f\r\v",
        "del\x7f",
        "\x1b[0m",
        "\xff\xfe.conf",                 // no UTF-8
        "\xe7\x94\xb2\xe7\x94",          // a character cut short
        "\xc0\xaf",                      // "/" spelt longer than needed
        "\xed\xa0\x80",                  // a surrogate
        "\xc2\x85next",                  // a control character past ASCII
        "\xe2\x80\x8bzero\xc2\xa0width", // printable, though not seen
        "甲 乙的\"引号'?#~*$",
        "é",
    };
    QStringList shown;
    for (const QByteArray& name : names) {
        ASSERT_TRUE(layFile(QFile::encodeName(dir.path()) + '/' + name)) << name.toStdString();
        shown << install_owner::shownName(name);
    }
    QProcess ls;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    ls.setProcessEnvironment(environment);
    ls.setWorkingDirectory(dir.path());
    ls.start("ls", {"-b1"});
    ASSERT_TRUE(ls.waitForFinished());
    QStringList listed = QString::fromUtf8(ls.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    listed.sort();
    shown.sort();
    EXPECT_EQ(shown, listed);
    for (const QByteArray& name : names) // which QTemporaryDir cannot name
        ::unlink((QFile::encodeName(dir.path()) + '/' + name).constData());
}

// The build lays no help file: whatever stands at a help file's name (a link to a clerk's file, a second name of the
// old skin, a file, a folder) is taken out of the install folder as everything else the setup does not lay there, and
// each is named as "ls -b" names it, a name with a line break or one that is no UTF-8 too. What is moved lies in one
// folder of the setup's own in DataBakup, for its owner alone, under a name with a random part.
TEST(InstallOwner, WhateverStandsAtANameTheSetupDoesNotLayIsTakenOutAndNamedAsLsBNamesIt) {
    QTemporaryDir temp;
    const QDir built(temp.filePath("bin"));
    ASSERT_TRUE(QDir().mkpath(built.path()));
    for (const QString name : {"Rollkeep", "Markkeep", "QuillmarkSetup"})
        ASSERT_TRUE(writeFile(built.filePath(name), "built " + name.toUtf8()));
    const QString home = temp.filePath("甲的帮助.chm");
    ASSERT_TRUE(writeFile(home, "a clerk's help"));
    struct Entry {
        QByteArray name;
        std::function<bool(const QByteArray& path, const QDir& install)> lay;
        QString shown;
        QString said; // after the name shown
        std::function<void(const QDir& aside, const QDir& install)> check;
    };
    const QString moved = ": moved into ";
    const std::vector<std::vector<Entry>> rounds{
        {{"Markkeep.chm",
          [&](const QByteArray& path, const QDir&) { return QFile::link(home, QFile::decodeName(path)); },
          "Markkeep.chm", moved,
          [&](const QDir& aside, const QDir&) {
              EXPECT_EQ(QFileInfo(aside.filePath("Markkeep.chm")).symLinkTarget(), home);
              EXPECT_EQ(readFile(home), "a clerk's help");
          }},
         {"Rollkeep.chm",
          [](const QByteArray& path, const QDir& install) {
              return ::link(QFile::encodeName(install.filePath("Skins/xp_blue.mskn")).constData(), path.constData()) ==
                     0;
          },
          "Rollkeep.chm", ": removed, a second name of a file that keeps its other name",
          [](const QDir& aside, const QDir& install) {
              EXPECT_FALSE(QFileInfo::exists(aside.filePath("Rollkeep.chm")));
              EXPECT_EQ(linksOf(install.filePath("Skins/xp_blue.mskn")), 1u);
          }},
         {"evil\nqt.conf", [](const QByteArray& path, const QDir&) { return layFile(path, "[Paths]"); },
          "evil\\nqt.conf", moved,
          [](const QDir& aside, const QDir&) { EXPECT_EQ(readFile(aside.filePath("evil\nqt.conf")), "[Paths]"); }},
         {"\xff\xfe.conf", [](const QByteArray& path, const QDir&) { return layFile(path); }, "\\377\\376.conf", moved,
          [](const QDir& aside, const QDir&) {
              EXPECT_TRUE(standsAt(QFile::encodeName(aside.path()) + "/\xff\xfe.conf"));
          }}},
        {{"Markkeep.chm",
          [](const QByteArray& path, const QDir&) {
              return QDir().mkdir(QFile::decodeName(path)) && writeFile(QFile::decodeName(path) + "/index.html", "<p>");
          },
          "Markkeep.chm", moved,
          [](const QDir& aside, const QDir&) {
              EXPECT_EQ(readFile(aside.filePath("Markkeep.chm/index.html")), "<p>");
          }},
         {"Rollkeep.chm", [](const QByteArray& path, const QDir&) { return layFile(path, "old help"); }, "Rollkeep.chm",
          moved,
          [](const QDir& aside, const QDir&) { EXPECT_EQ(readFile(aside.filePath("Rollkeep.chm")), "old help"); }}},
    };
    for (const auto& entries : rounds) {
        QTemporaryDir folder;
        const QDir install(folder.filePath("Quillmark"));
        QString error;
        ASSERT_TRUE(install_setup::setup(install.path(), "s3cret", &error, built.path())) << error.toStdString();
        for (const Entry& entry : entries)
            ASSERT_TRUE(entry.lay(QFile::encodeName(install.path()) + '/' + entry.name, install))
                << entry.name.toStdString();

        QStringList takenOut;
        ASSERT_TRUE(install_setup::setup(install.path(), QString(), &error, built.path(), &takenOut))
            << error.toStdString();
        const QStringList asides = QDir(install.filePath("DataBakup")).entryList({"set-aside-*"}, QDir::Dirs);
        ASSERT_EQ(asides.size(), 1);
        EXPECT_TRUE(QRegularExpression("^set-aside-\\d{4}-\\d\\d-\\d\\d-\\d{6}-[A-Za-z0-9]{6}$")
                        .match(asides.first())
                        .hasMatch())
            << asides.first().toStdString();
        const QDir aside(install.filePath("DataBakup/" + asides.first()));
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(aside.path()).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        QStringList said;
        for (const Entry& entry : entries)
            said << entry.shown + entry.said + (entry.said == moved ? aside.path() : "");
        said.sort();
        takenOut.sort();
        EXPECT_EQ(takenOut, said);
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.name.toStdString());
            EXPECT_FALSE(standsAt(QFile::encodeName(install.path()) + '/' + entry.name));
            entry.check(aside, install);
            ::unlink(
                (QFile::encodeName(aside.path()) + '/' + entry.name).constData()); // which QTemporaryDir may not name
        }
    }
}
