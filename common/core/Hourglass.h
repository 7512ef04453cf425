// Shows the hourglass cursor while it lives.
#pragma once

#include <QApplication>

// Shows the hourglass cursor while it lives; the cursor goes back when it ends, also on an error.
class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};
