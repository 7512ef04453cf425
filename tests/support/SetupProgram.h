// The setup program run as an administrator runs it, by the test programs that define QUILLMARK_SETUP_PROGRAM.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace test {

struct SetupRun {
    int exitCode = -1;
    QString messages;
};

// Runs the setup program (by default the build's, which lays the programs built beside it) with args, giving the
// administrator's password on standard input. inChild, when given, runs in the child before the program, to take
// another account's identity.
inline SetupRun runSetupProgram(const QStringList& args,
                                const QString& program = QStringLiteral(QUILLMARK_SETUP_PROGRAM),
                                const std::function<void()>& inChild = {}) {
    QProcess p;
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(program, args);
    p.write("secret-pass\n");
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace test
