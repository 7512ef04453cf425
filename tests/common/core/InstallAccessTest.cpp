#include "common/core/InstallAccess.h"
#include "tests/platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Lays a socket at path, as a program that listens there does; false when it cannot.
bool laySocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool laid = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return laid;
}

} // namespace

// What stands at a file's name is named by its kind, each with who mends it; nothing is said of a plain file with one
// name, nor where nothing stands.
TEST(InstallAccess, WhatStandsThereNamesItsKind) {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(writeFile(path("plain"), "x"));
    ASSERT_TRUE(writeFile(path("named twice"), "x"));
    ASSERT_TRUE(QFile::link(path("named twice"), path("link")));
    ASSERT_EQ(::link(QFile::encodeName(path("named twice")).constData(), QFile::encodeName(path("second")).constData()),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(laySocket(path("socket")));
    const struct {
        const char* name;
        QString standing;
    } cases[] = {
        {"nothing", QString()},
        {"plain", QString()},
        {"link", "该位置上是一个链接。请系统管理员改正。"},
        {"folder", "该位置上是一个文件夹。请系统管理员改正。"},
        {"pipe", "该位置上是一个命名管道。请系统管理员改正。"},
        {"socket", "该位置上不是一个普通文件。请系统管理员改正。"},
        {"second", "该文件另有一个名字（硬链接）。请系统管理员改正。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(install_access::whatStandsThere(path(c.name)), c.standing) << c.name;
}
