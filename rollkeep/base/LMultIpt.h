// The batch-entry wizard "批量录入向导" over a student grid: the same values into the chosen students.
#pragma once

#include "common/core/BatchEntryWizard.h"

class StudentGrid;

// The batch-entry wizard "批量录入向导" over a student grid: the chosen students of a list get the same values in the
// chosen columns, in the list's rows, as if typed there; the list's save writes them. The columns offered are the
// grid's shown, editable ones; a date column takes dates, a number column whole numbers.
class TLMultIptF : public BatchEntryWizard {
    Q_OBJECT
public:
    TLMultIptF(StudentGrid& students, QWidget* owner);
    ~TLMultIptF() override;

protected:
    // A wizard over another list (the global names it only when global is true).
    TLMultIptF(const BatchEntrySource& source, QWidget* owner, bool global);

private:
    WindowInstance<TLMultIptF> instance_;
};

extern TLMultIptF* LMultIptF;
