#include "platform/Application.h"

#include "platform/Database.h"
#include "platform/Dialogs.h"

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        showApplicationError(nullptr, e.message());
    } catch (const std::exception& e) {
        showApplicationError(nullptr, QString::fromUtf8(e.what()));
    }
    return false;
}
