// The programs' application object, which stops and shows an error that escaped its handler.
#pragma once

#include <QApplication>

// The programs' application object. Every handler that can fail catches its errors at its own boundary (a guarded
// connect), so no error is meant to pass through Qt's signal or event dispatch. Should one still escape a handler,
// it is stopped here as a last resort: written to the error log as such, shown in the standard error box, and the
// program goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
