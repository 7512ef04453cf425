// A filter file of the Temp folder, loaded and checked against a set of offered columns.
#include "common/filter/LFilter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<FilterField> fields = {{"姓名", "Name", FilterFieldClass::Text},
                                       {"出生日期", "BornDate", FilterFieldClass::Date},
                                       {"身高", "Stature", FilterFieldClass::Number},
                                       {"照片", "Photo", FilterFieldClass::Other}};
    QList<FilterRow> rows;
    if (filter_builder::loadFile(fuzz::writeInput(data, size, "Studtnes.Flt"), &rows, nullptr) &&
        !filter_builder::checkRows(rows, fields))
        filter_builder::buildCondition(rows, fields);
    return 0;
}
