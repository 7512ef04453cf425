/*
 * Keeps one process-wide table from window class names to openers. Registering a name again
 * replaces its opener, and an empty opener counts as no opener.
 */
#include "common/ModuleWindows.h"

#include <QHash>

namespace {
QHash<QString, ModuleOpener>& openers() {
    static QHash<QString, ModuleOpener> table;
    return table;
}
} // namespace

void registerModuleWindow(const QString& className, ModuleOpener opener) {
    openers().insert(className, opener);
}

bool openModuleWindow(const QString& className, QWidget* owner) {
    const auto it = openers().constFind(className);
    if (it == openers().constEnd() || !*it)
        return false;
    (*it)(owner);
    return true;
}
