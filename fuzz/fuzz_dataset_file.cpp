// A dataset file (a saved statistics table), loaded, appended to and written again.
#include "fuzz/FuzzSupport.h"
#include "platform/DataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataSet set;
    try {
        set.LoadFromFile(fuzz::writeInput(data, size, "table.QKT"));
        set.appendRow();
        set.SaveToFile(fuzz::scratchDir() + "again.QKT");
    } catch (const DataSetError&) {
    }
    return 0;
}
