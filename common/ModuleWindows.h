#pragma once

#include <QString>
#include <functional>

class QWidget;

// The main window opens windows of folders that build on common/ (roll, movements, cards), which common/ cannot
// name. Each such folder registers an opener under the window's class name when the program starts; the main
// window's command asks for it by that name.
using ModuleOpener = std::function<void(QWidget* owner)>;

void registerModuleWindow(const QString& className, ModuleOpener opener);
// Runs the opener registered under the name; false when the program has none.
bool openModuleWindow(const QString& className, QWidget* owner);
