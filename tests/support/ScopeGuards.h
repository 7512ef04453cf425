#pragma once

#include "platform/Clock.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QLocale>
#include <sys/stat.h>

// What a test changes for the whole process, given back when the test ends however it ends: a failed assertion
// returns from the test midway, and the next test of the program must not run under the change.
namespace test {

// Sets the process's file-creation mask while it lives; the mask before comes back when it goes.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before_;
};

// Makes folder the install the programs know while it lives, as a program's data module does (the system and data
// databases in its System and Datas folders): what the programs make in it takes the install's rights. None is known
// when it goes.
class ScopedInstallFolder {
public:
    explicit ScopedInstallFolder(const QString& folder) {
        data_files::setInstallDatabases(folder + "/System/QKSystem.mdb", folder + "/Datas/Quilldata.mdb");
    }
    ~ScopedInstallFolder() { data_files::setInstallDatabases(QString(), QString()); }
    ScopedInstallFolder(const ScopedInstallFolder&) = delete;
    ScopedInstallFolder& operator=(const ScopedInstallFolder&) = delete;
};

// Fixes the programs' clock at a moment while it lives; the clock runs again when it goes.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { appclock::setFixed(moment); }
    ~FixedClock() { appclock::setFixed(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// Makes a locale the default while it lives, as the programs set theirs; the default before comes back when it goes.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(before_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale before_;
};

// Shows the real dialogs and boxes while it lives, for a test that works them as a user does (test::ModalScript);
// the scripted ones come back when it goes.
class RealDialogs {
public:
    RealDialogs() { dialog_script::setScripted(false); }
    ~RealDialogs() { dialog_script::setScripted(true); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;
};

} // namespace test
