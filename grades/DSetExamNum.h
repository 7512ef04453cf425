// The exam-number source "招考信息设置": the examination whose score table numbers a register's students.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QList>
#include <QStringList>

namespace grades {

namespace Ui {
class TDSetExamNumF;
}

class ExamProgressSink;

// Chooses the examination whose saved score table gives the open register's students their exam numbers (the
// blank entry clears them).
class TDSetExamNumF : public FormBase<TDSetExamNumF, QDialog, Ui::TDSetExamNumF> {
    Q_OBJECT
public:
    explicit TDSetExamNumF(QWidget* parent = nullptr);
    ~TDSetExamNumF() override;

    // Parallel to the combo box: a blank first, then each examination's score table and ID (-1 for the blank).
    QStringList GradeTableNames;
    QList<int> ExamIDs;
    int InitialIndex = -1;
    // Set by the opener: the register, and where the work shows its progress (may stay null).
    int CurrentSignID = -2;
    ExamProgressSink* ProgressSink = nullptr;
    // True once numbers were written (the opener then reads its rows again).
    bool Written = false;

    // Selects the entry equal to name (none when no entry is) as the starting choice.
    void SetExamName(const QString& name);
    void Button1Click();

private:
    void FormCreate();
};

extern TDSetExamNumF* DSetExamNumF;

} // namespace grades
