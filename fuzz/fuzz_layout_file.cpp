// A report's layout file, read into the report generator's instance.
#include "common/report/RepInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRepInfo target;
    try {
        const auto read = TRepInfo::fromStream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        target.Assign(read.get());
        target.toStream(); // what was read can be written again
    } catch (const RepStreamError&) {
    }
    return 0;
}
