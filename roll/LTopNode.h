// The top-unit dialog "单位属性": code and name of the top unit.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>

namespace Ui {
class TLTopNodeF;
}

// The top-unit dialog "单位属性": code (shown, not edited) and name of the top unit. The opener reads Confirmed,
// code() and name() after the modal showing.
class TLTopNodeF : public FormBase<TLTopNodeF, QDialog, Ui::TLTopNodeF> {
    Q_OBJECT
public:
    explicit TLTopNodeF(QWidget* parent = nullptr);
    ~TLTopNodeF() override;

    // The top unit's code and name, set by the opener before showing.
    void SetTopUnit(const QString& code, const QString& name);
    QString code() const;
    QString name() const;
    bool Confirmed = false;

public slots:
    void Button1Click();
};

extern TLTopNodeF* LTopNodeF;
