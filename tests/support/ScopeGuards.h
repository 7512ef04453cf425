#pragma once

#include "platform/Clock.h"

#include <QDateTime>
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

// Fixes the programs' clock at a moment while it lives; the clock runs again when it goes.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { appclock::setFixed(moment); }
    ~FixedClock() { appclock::setFixed(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace test
