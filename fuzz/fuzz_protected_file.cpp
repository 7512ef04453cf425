// A protected database file (a student transfer file), opened with the password it was made with.
#include "fuzz/FuzzSupport.h"
#include "platform/DatabaseTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProtectedDatabase file;
    if (file.open("fuzz-protected", fuzz::writeInput(data, size, "transfer.mdb"), "fuzz"))
        file.close();
    return 0;
}
