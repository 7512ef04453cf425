/*
 * Opens the shared transfer-import form for the sign-up kind, with its instance_ given
 * LSignDataInF.
 */
#include "grades/LSignDataIn.h"

namespace grades {

TLSignDataInF* LSignDataInF = nullptr;

TLSignDataInF::TLSignDataInF(QWidget* owner) : TransferInForm(Kind::SignUp, owner), instance_(this, &LSignDataInF) {}

TLSignDataInF::~TLSignDataInF() = default;

} // namespace grades
