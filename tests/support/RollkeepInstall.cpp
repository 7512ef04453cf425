// Rollkeep's data module over a test install folder: the part of TestInstall that links Rollkeep's data module.
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"

namespace test {

std::unique_ptr<rollkeep::TLDmlF> TestInstall::createDml() {
    return createDataModule<rollkeep::TLDmlF>();
}

} // namespace test
