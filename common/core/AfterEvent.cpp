#include "common/core/AfterEvent.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

void showAfterEvent(QWidget* window, std::function<void()> show) {
    // A queued call runs once control is back in the event loop, after the event in hand and whatever Qt does with
    // it on the way out; with the window as context it is dropped when the window goes first.
    QObject* context = window ? static_cast<QObject*>(window) : QCoreApplication::instance();
    QMetaObject::invokeMethod(context, std::move(show), Qt::QueuedConnection);
}

void showInfoAfterEvent(QWidget* window, const QString& text) {
    showAfterEvent(window, [window, text] { showInfo(window, text); });
}

void showApplicationErrorAfterEvent(QWidget* window, const std::exception& error) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = QPointer<QWidget>(window), text = QString::fromUtf8(error.what()),
         cause = error_log::causeOf(error)] { showApplicationError(window, text, cause); },
        Qt::QueuedConnection);
}
