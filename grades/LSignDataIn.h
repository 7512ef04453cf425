// The sign-up import: a sign-up transfer file's rows into a local register.
#pragma once

#include "grades/LDataIn.h"

namespace grades {

// Imports a sign-up transfer file's rows into a local sign-up register.
class TLSignDataInF : public TransferInForm {
    Q_OBJECT
public:
    explicit TLSignDataInF(QWidget* owner = nullptr);
    ~TLSignDataInF() override;
    QStringList SignIDs() const { return ids(); }

private:
    WindowInstance<TLSignDataInF> instance_;
};

extern TLSignDataInF* LSignDataInF;

} // namespace grades
