#pragma once

#include <QString>
#include <functional>

class QObject;

// The application's hint: the status tip of the control under the mouse (also shown as its tool tip). A window
// that shows hints in its status bar installs a handler while it is open. Handlers are kept per owner: removing
// one gives the hints back to the handler installed before it, and a handler whose owner has been destroyed is
// never called, so no handler is left pointing at a closed window.
namespace app_hint {

using Handler = std::function<void(const QString& hint)>;

// Installs a handler for the owner on top of the handlers in force (replacing the owner's earlier one).
void setHandler(QObject* owner, Handler handler);
// Removes the owner's handler wherever it stands; the handler below it serves again.
void removeHandler(QObject* owner);
// True when some living owner has a handler installed; owner: whether that one has.
bool hasHandler(const QObject* owner = nullptr);
// Hands a hint to the handler in force, as a change of the hovered control does.
void show(const QString& hint);
// The last hint handed out.
QString current();

} // namespace app_hint
