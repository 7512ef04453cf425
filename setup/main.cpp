// The QuillmarkSetup program: lays out the install folder, with a small sample district when asked.
// QuillmarkSetup [--sample] <install folder>: lays out the install folder, and lays the programs and help files that
// lie beside this program over those of the install wherever they differ (refused while a program has the install's
// data open), so that an install is upgraded by the new build's setup, never by running anything of the old install,
// and takes every other entry out of the install folder, naming each. The administrator's password is read from the
// terminal (twice, without echo), or as one line from standard input when that is not a terminal. With --sample, a data
// database that this run creates gets a small sample district; an existing one is left alone.
#include "common/setup/InstallSetup.h"
#include "setup/DistrictGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// One line typed without echo; false when the input has ended (Ctrl-D).
bool readHidden(const char* prompt, std::string& line) {
    std::cerr << prompt << std::flush;
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << '\n';
    return read;
}

QString askPassword() {
    if (!isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
        return QString::fromStdString(line).trimmed();
    }
    std::string first, second;
    while (readHidden("Password for the administrator \"admin\": ", first)) {
        if (first.empty()) {
            std::cerr << "The password must not be empty.\n";
            continue;
        }
        if (!readHidden("Repeat the password: ", second))
            break;
        if (second == first)
            return QString::fromStdString(first);
        std::cerr << "The two entries differ.\n";
    }
    return QString(); // the input ended: no password
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool sample = args.removeAll("--sample") > 0;
    const QString dir = args.isEmpty() ? QCoreApplication::applicationDirPath() : args.first();
    const bool newData = !QFileInfo::exists(install_setup::dataDatabasePath(dir));
    QString password;
    if (install_setup::needsAdministrator(dir)) {
        password = askPassword();
        if (password.isEmpty()) {
            std::cerr << "No password given; nothing was set up.\n";
            return 1;
        }
    }
    QString error;
    QStringList takenOut;
    const bool done = install_setup::setup(dir, password, &error, QCoreApplication::applicationDirPath(), &takenOut);
    for (const QString& entry : takenOut)
        std::cerr << "Taken out of the install folder: " << entry.toStdString() << '\n';
    if (!done) {
        std::cerr << "Setup failed: " << error.toStdString() << '\n';
        return 1;
    }
    std::cerr << "Install folder ready: " << QDir(dir).absolutePath().toStdString() << '\n';
    if (sample && !newData) {
        std::cerr << "The install folder already holds data: no sample district was laid out.\n";
    } else if (sample) {
        if (!layOutSampleDistrict(dir, &error)) {
            std::cerr << "Sample district failed: " << error.toStdString() << '\n';
            return 1;
        }
        const DistrictSize size = sampleDistrictSize();
        std::cerr << "Sample district laid out: " << size.schools << " schools, " << size.students << " students.\n";
    }
    return 0;
}
