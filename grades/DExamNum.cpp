/*
 * Ties the exam-number wizard to a sign-up register: its numbering target comes from SignID, and
 * RunSignExamNumbers runs the wizard modally and reads NumbersGenerated from it.
 */
#include "grades/DExamNum.h"

namespace grades {

TDExamNumF* DExamNumF = nullptr;

TDExamNumF::TDExamNumF(QWidget* parent) : TLExamNumF(parent, nullptr), globalInstance_(this, &DExamNumF) {
    setObjectName("DExamNumF");
    setWindowTitle(QStringLiteral("招生报名考试学生考号设置向导"));
}

NumberingTarget TDExamNumF::Target() const {
    return SignRegisterTarget(SignID);
}

int TDExamNumF::ExcludedExamId() const {
    return -2;
}

bool RunSignExamNumbers(QWidget* parent, int signId, ExamProgressSink* progress, const std::function<void()>& reload) {
    bool generated = false;
    {
        // The wizard lives only in this block, so it is destroyed before reload runs.
        TDExamNumF wizard(parent);
        wizard.SignID = signId;
        wizard.ProgressSink = progress;
        wizard.exec();
        generated = wizard.NumbersGenerated;
    }
    if (generated && reload)
        reload();
    return generated;
}

} // namespace grades
