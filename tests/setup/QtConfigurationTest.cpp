#include "tests/support/SetupProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets an environment variable of this process, which the programs it starts inherit, for its lifetime.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvironmentVariable() {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

} // namespace

// Whoever may lay a file beside a program lays a Qt configuration there: garbage, or one naming a folder of plugins of
// his (a qt.conf, or Qt 6's own qt6.conf, which Qt reads first). Each program the setup lays, started from such a
// folder, takes Qt's paths from what is built into it: it loads its plugins from the system's Qt (Rollkeep and
// Markkeep their platform, the setup the database driver with which it lays out an install) and never looks into his
// folder. Without the built-in configuration each would stop at once.
TEST(QtConfiguration, AConfigurationBesideAProgramChangesNotWhereItsQtLooks) {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    const QDir built = QFileInfo(QStringLiteral(QUILLMARK_SETUP_PROGRAM)).absoluteDir();
    const char garbage[] = "\x89\xff[Paths\nPrefix\0=\xfe";
    const struct {
        const char* program;
        const char* config;
        QByteArray text; // EVIL stands for the folder of plugins laid beside the program
        QString loaded;  // the plugin the program loads as it starts
    } cases[] = {
        {"Rollkeep", "qt.conf", QByteArray(garbage, sizeof garbage - 1), "/platforms/libqoffscreen.so"},
        {"Markkeep", "qt.conf", "[Paths]\nPlugins=EVIL\n", "/platforms/libqoffscreen.so"},
        {"QuillmarkSetup", "qt6.conf", "[Paths]\nPrefix=EVIL\nPlugins=EVIL\n", "/sqldrivers/libqsqlite.so"},
    };
    // Qt names each folder it looks into for plugins, and each plugin it loads, on the error output.
    const EnvironmentVariable debugPlugins("QT_DEBUG_PLUGINS", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Beside the build's programs, so that the program is a second name of the build's rather than a copy.
        QTemporaryDir folder(built.filePath("qt-configuration-XXXXXX"));
        const QString program = folder.filePath(c.program), evil = folder.filePath("evil");
        ASSERT_TRUE(::link(QFile::encodeName(built.filePath(c.program)).constData(),
                           QFile::encodeName(program).constData()) == 0 ||
                    QFile::copy(built.filePath(c.program), program));
        for (const char* kind : {"platforms", "sqldrivers"})
            ASSERT_TRUE(QDir().mkpath(evil + '/' + kind));
        ASSERT_TRUE(writeBytes(folder.filePath(c.config), QByteArray(c.text).replace("EVIL", QFile::encodeName(evil))));

        const QByteArray loaded = ('"' + plugins + c.loaded + "\" loaded library").toUtf8();
        QByteArray output;
        if (QString(c.program) == "QuillmarkSetup") {
            const test::SetupRun setup = test::runSetupProgram({folder.filePath("Quillmark")}, program);
            EXPECT_EQ(setup.exitCode, 0);
            EXPECT_TRUE(QFileInfo(folder.filePath("Quillmark/Datas/Quilldata.mdb")).isFile());
            output = setup.messages.toUtf8();
        } else {
            // Started in a folder that is no install, it loads its platform and then waits in a box: ended there.
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(program, {});
            for (const QDeadlineTimer deadline(60000);
                 !output.contains(loaded) && p.state() != QProcess::NotRunning && !deadline.hasExpired();) {
                p.waitForReadyRead(1000);
                output += p.readAll();
            }
            p.kill();
            p.waitForFinished();
            output += p.readAll();
        }
        EXPECT_TRUE(output.contains(loaded)) << output.toStdString();
        EXPECT_FALSE(output.contains(QFile::encodeName(evil))) << output.toStdString();
    }
}
