// The programs' application object: stops and shows an error that escaped its handler, keeps freed memory for reuse.
#pragma once

#include <QApplication>

// The programs' application object. Every handler that can fail catches its errors at its own boundary (a guarded
// connect), so no error is meant to pass through Qt's signal or event dispatch. Should one still escape a handler,
// it is stopped here as a last resort: written to the error log as such, shown in the standard error box, and the
// program goes on.
//
// Every number and date field of the programs takes digits, points, signs and date separators typed in full-width
// forms, as a Chinese input method types them in its full-width mode, as the ASCII ones they stand for
// (takeFullWidthNumbersInEveryField).
//
// The process keeps the memory it frees for its next allocations rather than giving it back at once: a window
// loads the rows of a whole district, and loads them again, and pages taken afresh from the system cost the load
// more than reading the rows into them.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
