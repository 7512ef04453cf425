// The enrolment log "学生入籍处理": one line per step and per entrant, and a progress bar.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QTreeWidget;

namespace Ui {
class TLInClassF;
}

// Adds a line to a processing log with its image (0 step, 1 entrant done, 2 refused, -1 none), scrolls to it and
// lets the window paint.
void AddLogLine(QTreeWidget* list, const QString& text, int image);

// The enrolment log "学生入籍处理": one line per step and per entrant, a progress bar, and a close button that is
// enabled when the enrolment has ended.
class TLInClassF : public FormBase<TLInClassF, QDialog, Ui::TLInClassF> {
    Q_OBJECT
public:
    explicit TLInClassF(QWidget* owner);
    ~TLInClassF() override;

    void AddInClassInfo(const QString& text, int image);
    QTreeWidget* InfoListView() const;
    void setProgressMaximum(int maximum);
    void stepProgress();
    void setCloseEnabled(bool on);
    // The lines shown, in order.
    QStringList lines() const;
};

extern TLInClassF* LInClassF;
