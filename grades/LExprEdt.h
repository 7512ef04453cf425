// The formula editor "公式与条件编辑器": the formula and condition of a computed subject.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

class QPlainTextEdit;

namespace grades {

namespace Ui {
class TLExprEdtF;
}

// Puts together the formula and the condition of the subject form's current subject from the scored subjects and
// an operator pad, and hands them back to the subject form once they pass the check.
class TLExprEdtF : public FormBase<TLExprEdtF, QDialog, Ui::TLExprEdtF> {
    Q_OBJECT
public:
    explicit TLExprEdtF(QWidget* parent = nullptr);
    ~TLExprEdtF() override;

    // The memo that last had the focus: what the pad and the operand list write into.
    QPlainTextEdit* TargetMemo = nullptr;

    // Puts text into the memo at the caret (before a selection, which stays) and the caret after it.
    static void InsertText(const QString& Text, QPlainTextEdit* Memo);

    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void MemoEnter(QPlainTextEdit* memo);
    void Memo1Change();
};

} // namespace grades
