// The new sign-up register "新增招生报名登记册": its name, units and the student states that sign up.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QString>

namespace grades {

namespace Ui {
class TDNewRecruitF;
}

class ExamProgressSink;

// Makes a sign-up register: its name, the units and the student states that sign up.
class TDNewRecruitF : public FormBase<TDNewRecruitF, QDialog, Ui::TDNewRecruitF> {
    Q_OBJECT
public:
    explicit TDNewRecruitF(QWidget* parent = nullptr);
    ~TDNewRecruitF() override;

    // -2 until the register is made, then its ID.
    int NewSignID = -2;
    // Where the creation shows its progress (the sign-up centre's bars); set by the opener, may stay null.
    ExamProgressSink* ProgressSink = nullptr;

    bool CanCreate() const;
    // The IDs of the ticked states in list order, joined by ",".
    QString CheckedStateIDs() const;
    // The name an empty name field proposes: this year's register.
    static QString ProposedName();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void UpdateButton();

    bool proposedByClick_ = false; // the click that gave the name field the focus has yet to come
};

extern TDNewRecruitF* DNewRecruitF;

} // namespace grades
