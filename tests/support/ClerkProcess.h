// A clerk's program in a forked process of its own, under his account, whose steps wait for the test's word.
#pragma once

#include "platform/NewFiles.h"
#include "tests/support/PeerAccount.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

// A clerk's program in a process forked from the test's (tests run as root), under his account and the umask of a
// clerk who never changed it (0022, which takes the group's right to write), running work there. Each pause of its
// looks at a file another program is making ("pause <milliseconds>") and each step its work reports (reportAndWait)
// waits until the test lets it go on, so that what the test does meanwhile happens exactly then; its work's answer
// comes last ("done <answer>", one line). The process is killed when the object goes.
class ClerkProcess {
public:
    ClerkProcess(const PeerAccount& account, const std::function<QByteArray()>& work) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            line() = {up[1], down[0]};
            takeAccountInChild(account);
            ::umask(022);
            new_files::setMakingPause([](std::chrono::milliseconds length) {
                reportAndWait("pause " + QByteArray::number(qlonglong(length.count())));
            });
            writeAll(up[1], "done " + work() + '\n');
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        up_ = up[0];
        down_ = down[1];
    }
    ~ClerkProcess() {
        ::close(up_);
        ::close(down_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    ClerkProcess(const ClerkProcess&) = delete;
    ClerkProcess& operator=(const ClerkProcess&) = delete;

    // The next line the clerk's process reports; "lost" when none came within seconds.
    std::string next() {
        QByteArray read;
        for (char c = 0;;) {
            pollfd ready{up_, POLLIN, 0};
            if (::poll(&ready, 1, 10000) != 1 || ::read(up_, &c, 1) != 1)
                return "lost";
            if (c == '\n')
                return read.toStdString();
            read.append(c);
        }
    }
    // Lets the clerk's process go on from the step it reported.
    void goOn() { EXPECT_EQ(::write(down_, "g", 1), 1); }

    // In the clerk's process: reports a step (one line) and waits for the test to let it go on.
    static void reportAndWait(const QByteArray& step) {
        writeAll(line().up, step + '\n');
        char go = 0;
        if (::read(line().down, &go, 1) != 1)
            ::_exit(125);
    }

private:
    struct Line {
        int up = -1;
        int down = -1;
    };
    // The clerk's process's line to the test.
    static Line& line() {
        static Line theLine;
        return theLine;
    }
    static void writeAll(int fd, const QByteArray& bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (written <= 0)
                ::_exit(126);
            done += written;
        }
    }

    pid_t child_ = -1;
    int up_ = -1;
    int down_ = -1;
};

} // namespace test
