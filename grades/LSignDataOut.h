// The sign-up export: one register's rows of chosen units as a sign-up transfer file.
#pragma once

#include "grades/LDataOut.h"

namespace grades {

// Exports one sign-up register's rows of chosen units as a sign-up transfer file.
class TLSignDataOutF : public TransferOutForm {
    Q_OBJECT
public:
    explicit TLSignDataOutF(QWidget* owner = nullptr);
    ~TLSignDataOutF() override;
    QStringList SignIDs() const { return ids(); }

private:
    WindowInstance<TLSignDataOutF> instance_;
};

extern TLSignDataOutF* LSignDataOutF;

} // namespace grades
