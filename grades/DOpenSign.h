// The open-or-delete list of the sign-up registers: open one, start a new one, or delete one.
#pragma once

#include "common/core/FormBase.h"
#include "grades/LOpenExam.h"

namespace grades {

// Lists the sign-up registers so that one is opened, a new one is started (the first item), or one is deleted:
// the examinations' open-or-delete dialog over the registers.
class TDOpenSignF : public TLOpenExamF {
    Q_OBJECT
public:
    explicit TDOpenSignF(QWidget* parent = nullptr);

    // -2 nothing chosen, -1 a new register, otherwise the chosen register's ID.
    int& ChosenSignID = ChosenExamID;
    // The register open in the sign-up centre, set by the opener (-2 none): it cannot be deleted.
    void SetCurrentSignID(int signId);

private:
    WindowInstance<TDOpenSignF> instance_;
};

extern TDOpenSignF* DOpenSignF;

} // namespace grades
