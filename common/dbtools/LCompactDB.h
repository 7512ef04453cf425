#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLCompactDBF;
}

// The wait window shown while a database is compacted.
class TLCompactDBF : public FormBase<TLCompactDBF, QDialog, Ui::TLCompactDBF> {
    Q_OBJECT
public:
    explicit TLCompactDBF(QWidget* parent = nullptr);
    ~TLCompactDBF() override;

    // Shows the window without waiting for it and paints it at once.
    void showNow();

    using FormBase::ui;
};

extern TLCompactDBF* LCompactDBF;
