// The new examination "新建考试": its school year, term, kind, name, units and student states.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>

namespace grades {

namespace Ui {
class TLNewExamF;
}

class ExamProgressSink;

// Makes an examination: its school year, term, kind and name, the units and the student states taking part.
class TLNewExamF : public FormBase<TLNewExamF, QDialog, Ui::TLNewExamF> {
    Q_OBJECT
public:
    explicit TLNewExamF(QWidget* parent = nullptr);
    ~TLNewExamF() override;

    // -2 until the examination is made, then its ID.
    int NewExamID = -2;
    // Where the creation shows its progress (the exam centre's bars); set by the opener, may stay null.
    ExamProgressSink* ProgressSink = nullptr;

    bool CanCreate() const;
    // The proposal for the name: school year, term and kind joined, then "考试".
    QString ProposedName() const;
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void UpdateButton();
    void ProposeName();
};

extern TLNewExamF* LNewExamF;

} // namespace grades
