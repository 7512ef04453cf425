#include "common/codes/LIptBox.h"

#include "platform/TypingLimit.h"
#include "ui_LIptBox.h"

TLIptBoxF* LIptBoxF = nullptr;

TLIptBoxF::TLIptBoxF(QWidget* parent) : FormBase(this, &LIptBoxF, parent) {
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TLIptBoxF::Edit1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // As high as the edit and the buttons need, so no empty band is left below the buttons; the width may change.
    setFixedHeight(sizeHint().height());
}

TLIptBoxF::~TLIptBoxF() = default;

void TLIptBoxF::Setup(const QString& caption, const QString& prompt, const QString& defaultText, int maxLength,
                      int helpContext) {
    Q_UNUSED(prompt);
    setWindowTitle(caption);
    // A proposal longer than the size (a stored name) is taken whole; only typing is limited.
    limitTyping(ui->Edit1, maxLength);
    ui->Edit1->setText(defaultText);
    // The proposal comes selected, so typing replaces it.
    ui->Edit1->selectAll();
    helpContext_ = helpContext;
    Edit1Change();
}

QString TLIptBoxF::GetValue() const {
    return ui->Edit1->text();
}

void TLIptBoxF::Edit1Change() {
    ui->Button1->setEnabled(!ui->Edit1->text().isEmpty());
}
