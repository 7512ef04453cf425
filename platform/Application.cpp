#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showApplicationError(nullptr, e, QStringLiteral("not caught by its handler: "));
    }
    return false;
}
