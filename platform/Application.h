#pragma once

#include <QApplication>

// The programs' application object. An error that no command caught (a database error in a window's handler,
// say) reaches the application's standard error box and the program goes on, instead of ending it.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
