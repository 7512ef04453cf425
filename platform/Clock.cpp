/*
 * Gives the current moment and day: the fixed moment while setFixed holds a valid one, otherwise
 * the system clock.
 */
#include "platform/Clock.h"

namespace {
QDateTime g_fixed;
}

namespace appclock {
QDateTime now() {
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}
QDate today() {
    return now().date();
}
void setFixed(const QDateTime& moment) {
    g_fixed = moment;
}
} // namespace appclock
