#pragma once

#include <QString>

namespace grades {

// Where a window opened from the exam centre shows what its long work is doing: the centre's status text and
// progress bar.
class ExamProgressSink {
public:
    virtual ~ExamProgressSink() = default;
    virtual void ShowStatus(const QString& text) = 0;
    // Shows the bar at position of maximum (0: the length is unknown).
    virtual void ShowProgress(int position, int maximum) = 0;
    virtual void HideProgress() = 0;
};

} // namespace grades
