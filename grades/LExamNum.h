// The exam-number wizard "学生考号设置向导": numbers for an examination's students by unit and order.
#pragma once

#include "common/core/FormBase.h"
#include "grades/ExamNumbering.h"
#include "markkeep/base/GradeTables.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace grades {

namespace Ui {
class TLExamNumF;
}

class ExamProgressSink;

// The exam-number wizard: the units whose students get numbers, the order, then the fixed part and the length of
// the sequence number. This window numbers the exam centre's working table of an examination; the sign-up
// register's wizard is the same window over the register's rows.
class TLExamNumF : public FormBase<TLExamNumF, QDialog, Ui::TLExamNumF> {
    Q_OBJECT
public:
    explicit TLExamNumF(QWidget* parent = nullptr);
    ~TLExamNumF() override;

    // Set by the opener before showing: the examination and its working table.
    markkeep::TExamInfo Exam;
    QString WorkingTable;
    // Where the numbering shows its progress (the opener's bars); may stay null.
    ExamProgressSink* ProgressSink = nullptr;
    // True once a numbering ran.
    bool NumbersGenerated = false;

    NumberOrder ChosenOrder() const;
    void PriorClick();
    void NextClick();
    void ExecuteClick();
    // Closing waits while a numbering runs.
    void reject() override;

protected:
    // For a window that extends this one: instance is its own global pointer's business, so none is set here.
    TLExamNumF(QWidget* parent, TLExamNumF** instance);

    // The rows a numbering writes.
    virtual NumberingTarget Target() const;
    // The examination left out of the score orders' list (-2: none).
    virtual int ExcludedExamId() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ShowPage(int page);
    void UpdateButtons();
    void LoadExams();
    void ExamChosen();
    NumberingSetup Setup(int length) const;

    QList<int> examIds_; // parallel to the exam list
    bool examsLoaded_ = false;
    bool running_ = false;
};

extern TLExamNumF* LExamNumF;

} // namespace grades
