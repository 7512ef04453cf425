#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showApplicationError(nullptr, e, QStringLiteral("not caught by its handler: "));
    } catch (...) {
        showApplicationError(nullptr, QString::fromUtf8(error_log::kUnknownErrorText),
                             QStringLiteral("not caught by its handler: ") + error_log::kUnknownErrorCause);
    }
    return false;
}
