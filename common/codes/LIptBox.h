// The input box "输入数据" in which the code-table window takes new names.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLIptBoxF;
}

// The small input box in which the code-table window takes new names.
// Calling order: create, Setup, exec, on OK read GetValue, delete.
class TLIptBoxF : public FormBase<TLIptBoxF, QDialog, Ui::TLIptBoxF> {
    Q_OBJECT
public:
    explicit TLIptBoxF(QWidget* parent = nullptr);
    ~TLIptBoxF() override;

    // Caption of the window, prompt (accepted, not shown), default text, maximum length, help context.
    void Setup(const QString& caption, const QString& prompt, const QString& defaultText, int maxLength,
               int helpContext);
    QString GetValue() const;
    int helpContext() const { return helpContext_; }

public slots:
    // OK can be pressed exactly when the edit holds text.
    void Edit1Change();

private:
    int helpContext_ = 0;
};

extern TLIptBoxF* LIptBoxF;
