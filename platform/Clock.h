// The one clock of the programs ("today" and "now"), which tests can fix.
#pragma once

#include <QDate>
#include <QDateTime>

// The one clock of the programs: "today" and "now" come from here, so tests can fix them.
namespace appclock {
QDateTime now();
QDate today();
// Fixes the clock at a moment (tests); an invalid value lets it run again.
void setFixed(const QDateTime& moment);
} // namespace appclock
