// The sign-up exam-number wizard "招生报名考试学生考号设置向导": numbers for a register's students.
#pragma once

#include "grades/LExamNum.h"

#include <functional>

namespace grades {

// The exam-number wizard of a sign-up register: the register's rows of the chosen units get their numbers in the
// database at once, and every examination is offered for the score orders.
class TDExamNumF : public TLExamNumF {
    Q_OBJECT
public:
    explicit TDExamNumF(QWidget* parent = nullptr);

    // Set by the opener before showing: the register whose rows are numbered.
    int SignID = -1;

protected:
    NumberingTarget Target() const override;
    int ExcludedExamId() const override;

private:
    WindowInstance<TDExamNumF> globalInstance_;
};

extern TDExamNumF* DExamNumF;

// Runs the register's wizard over parent (the sign-up centre), its progress in the centre's bars (progress may be
// null). When numbers were generated reload is called, so the centre shows them; returns whether they were.
bool RunSignExamNumbers(QWidget* parent, int signId, ExamProgressSink* progress, const std::function<void()>& reload);

} // namespace grades
