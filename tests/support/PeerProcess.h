#pragma once

#include "tests/support/PeerAccount.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace test {

// The peer program where every account may run it: the build folder may lie where only its owner may go (a home
// folder), so a copy is made once, in a folder of its own that every account may enter, removed when the tests end.
inline QString programForOtherAccounts() {
    static QTemporaryDir folder;
    static const QString program = [] {
        const QString copy = folder.path() + QStringLiteral("/database_peer");
        const QFileDevice::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther;
        const bool copied = folder.isValid() && QFile::setPermissions(folder.path(), everyone) &&
                            QFile::copy(QStringLiteral(QUILLMARK_DATABASE_PEER), copy) &&
                            QFile::setPermissions(copy, everyone);
        return copied ? copy : QStringLiteral(QUILLMARK_DATABASE_PEER);
    }();
    return program;
}

// The test program's second process (tests/support/DatabasePeer.cpp, built beside the tests): commands go to its
// input, and each answer line comes back from its output. The test waits for the answers, so the steps of both
// processes take the order the test gives them. The process is told to quit when the object goes.
class PeerProcess {
public:
    PeerProcess() { start(); }
    // A peer under another account: the identity is taken in the child before the program runs, so nothing of the
    // test process's rights goes with it (the peer ends at once when it cannot be taken). The program is the copy every
    // account may run, or another copy of it (one laid in an install folder, as the programs lie there).
    explicit PeerProcess(const PeerAccount& account, const QString& program = programForOtherAccounts()) {
        process_.setChildProcessModifier([account] {
            takeAccountInChild(account);
            ::umask(022);
        });
        process_.setWorkingDirectory(QFileInfo(program).absolutePath());
        start(program);
    }
    ~PeerProcess() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(kWaitMs))
            process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Sends a command without waiting for its answer (so that two processes can work at once).
    void send(const QString& command) {
        process_.write((command + '\n').toUtf8());
        process_.waitForBytesWritten(kWaitMs);
    }
    // The next answer line: "ok …" or "error …"; "lost" when the process ended or gave no answer in time. (A
    // standard string, which the test framework prints readably when an answer is not the one expected.)
    std::string answer() {
        while (started_ && !process_.canReadLine())
            if (!process_.waitForReadyRead(kWaitMs))
                return "lost";
        return started_ ? process_.readLine().trimmed().toStdString() : "lost";
    }
    // The process's id, as the system gives it.
    qint64 processId() const { return process_.processId(); }
    // Ends the process at once, as a crash or a kill would, and waits until it is gone.
    void kill() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    // Runs a command and returns its answer.
    std::string ask(const QString& command) {
        send(command);
        return answer();
    }

private:
    void start(const QString& program = QStringLiteral(QUILLMARK_DATABASE_PEER)) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, QStringList());
        started_ = process_.waitForStarted(kWaitMs);
    }

    // A bound for a process that hangs, not a pause: every wait ends as soon as the answer is there.
    static constexpr int kWaitMs = 60000;
    QProcess process_;
    bool started_ = false;
};

// Runs each command in a process of its own, all at once, and gives their answers in the order of the commands.
inline std::vector<std::string> answersOfPeersAtOnce(const QStringList& commands) {
    std::vector<std::unique_ptr<PeerProcess>> peers;
    for (qsizetype i = 0; i < commands.size(); ++i)
        peers.push_back(std::make_unique<PeerProcess>());
    for (qsizetype i = 0; i < commands.size(); ++i)
        peers[i]->send(commands[i]);
    std::vector<std::string> answers;
    for (const std::unique_ptr<PeerProcess>& peer : peers)
        answers.push_back(peer->answer());
    return answers;
}

// The locks SQLite's unix files hold while a process has a connection to a database in WAL journaling: a read lock on
// one byte of the log's shared memory (the "-shm" file), and one on a range of the database file.
inline constexpr qint64 kShmInUseByte = 128;
inline constexpr qint64 kDatabaseSharedFirst = 0x40000002, kDatabaseSharedBytes = 510;

// Who holds a lock on bytes of a file, as another process sees it: "ok read PID", "ok write PID" or "ok none". Asked
// from a process of its own, so that this process opens no descriptor of the file (which would drop its locks).
inline std::string lockSeenFromOutside(const QString& path, qint64 start, qint64 bytes) {
    PeerProcess probe;
    return probe.ask(QStringLiteral("lock-holder %1 %2 %3").arg(path).arg(start).arg(bytes));
}

// The answer lockSeenFromOutside gives for a read lock of this process.
inline std::string readLockOfThisProcess() {
    return QStringLiteral("ok read %1").arg(QCoreApplication::applicationPid()).toStdString();
}

} // namespace test
