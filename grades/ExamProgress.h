// Where long work of the exam and sign-up centres shows its state: the centre's status text and progress bar.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class Progress;
class QLabel;
class QProgressBar;
class QStatusBar;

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

// The status bar of a centre window as a progress sink: panel 0 (300 pixels wide, "就绪。" at the start) for
// messages, and the progress bar in the rest of the width, hidden unless long work runs.
class CentreStatusBar : public ExamProgressSink {
public:
    void ShowStatus(const QString& text) override;
    void ShowProgress(int position, int maximum) override;
    void HideProgress() override;

    QLabel* StatusPanel0() const { return statusText_; }
    QProgressBar* ProgressBar1() const { return progress_; }

protected:
    // Puts panel 0 and the bar into the window's status bar.
    void SetUpStatusBar(QStatusBar* bar);

    QLabel* statusText_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

// Runs work on a connection of its own to the database file while the calling window keeps painting. Meanwhile sink
// (may be null) shows the text of stepTexts at the step the work has reached (its Progress value) and the work's
// progress; its bar is hidden afterwards, also when the work fails.
void RunWithProgress(ExamProgressSink* sink, const QString& path, const QStringList& stepTexts,
                     const std::function<void(const QSqlDatabase&, Progress&)>& work);

} // namespace grades
