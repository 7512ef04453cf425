// The formula editor "公式与条件编辑器": the formula and condition of a computed subject.
#pragma once

#include "common/core/FormBase.h"
#include "markkeep/base/GradeTables.h"

#include <QDialog>
#include <QList>
#include <functional>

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
    // What the subject form hands over: its subjects (those scored become the operands), the current subject's
    // caption with its formula and condition as the form shows them, and where the checked texts go back.
    struct Expression {
        QList<markkeep::TSubjectInfo> subjects;
        QString caption;
        QString formula;
        QString condition;
        std::function<void(const QString& formula, const QString& condition)> accepted;
    };

    explicit TLExprEdtF(Expression expression, QWidget* parent = nullptr);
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

    Expression expression_;
};

} // namespace grades
