/*
 * Implements the centre's status bar as a progress sink, and RunWithProgress, which runs work on
 * its own connection while events keep being handled and hands each progress report to the sink as
 * a step text and a bar position.
 */
#include "grades/ExamProgress.h"

#include "common/core/LongWork.h"
#include "grades/ExamStore.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace grades {

void CentreStatusBar::SetUpStatusBar(QStatusBar* bar) {
    statusText_ = new QLabel(QStringLiteral("就绪。"), bar);
    statusText_->setObjectName("StatusPanel0");
    statusText_->setFixedWidth(300);
    bar->addWidget(statusText_);
    progress_ = new QProgressBar(bar);
    progress_->setObjectName("ProgressBar1");
    progress_->setTextVisible(false);
    progress_->hide();
    bar->addWidget(progress_, 1);
}

void CentreStatusBar::ShowStatus(const QString& text) {
    statusText_->setText(text);
    // repaint() paints the label at once, so the text shows even while long work keeps the event
    // loop from painting.
    statusText_->repaint();
}

void CentreStatusBar::ShowProgress(int position, int maximum) {
    progress_->setMaximum(maximum);
    progress_->setValue(position);
    progress_->show();
}

void CentreStatusBar::HideProgress() {
    progress_->hide();
}

void RunWithProgress(ExamProgressSink* sink, const QString& path, const QStringList& stepTexts,
                     const std::function<void(const QSqlDatabase&, Progress&)>& work) {
    auto show = [&](const Progress& progress) {
        if (!sink)
            return;
        if (!stepTexts.isEmpty())
            sink->ShowStatus(stepTexts[std::clamp(progress.value(), 0, int(stepTexts.size()) - 1)]);
        sink->ShowProgress(progress.value(), progress.maximum());
    };
    try {
        runWhileHandlingEvents(
            [&](Progress& progress) { RunOnOwnConnection(path, [&](const QSqlDatabase& c) { work(c, progress); }); },
            show);
    } catch (...) {
        if (sink)
            sink->HideProgress();
        throw;
    }
    if (sink)
        sink->HideProgress();
}

} // namespace grades
