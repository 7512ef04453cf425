/*
 * Opens the shared transfer-export form for the sign-up kind, with its instance_ given
 * LSignDataOutF.
 */
#include "grades/LSignDataOut.h"

namespace grades {

TLSignDataOutF* LSignDataOutF = nullptr;

TLSignDataOutF::TLSignDataOutF(QWidget* owner)
    : TransferOutForm(Kind::SignUp, owner), instance_(this, &LSignDataOutF) {}

TLSignDataOutF::~TLSignDataOutF() = default;

} // namespace grades
