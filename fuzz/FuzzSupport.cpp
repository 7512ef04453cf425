#include "fuzz/FuzzSupport.h"

#include "common/setup/InstallSetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz {

namespace {
// Both live to the end of the program: the application object is never destroyed (at exit, Qt's own globals
// may be gone before it), and the scratch folder is removed by an exit handler.
QCoreApplication* g_app = nullptr;
QTemporaryDir* g_scratch = nullptr;
} // namespace

void init() {
    if (g_app)
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    g_app = new QCoreApplication(argc, argv);
    g_scratch = new QTemporaryDir;
    std::atexit([] { g_scratch->remove(); });
}

QString scratchDir() {
    init();
    return g_scratch->path() + '/';
}

QString writeInput(const uint8_t* data, size_t size, const QString& name) {
    const QString path = scratchDir() + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

bool makeDataDatabase(const QString& path) {
    QFile::remove(path);
    return install_setup::createDataDatabase(path, nullptr);
}

} // namespace fuzz
