#include "common/setup/InstallOwner.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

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
