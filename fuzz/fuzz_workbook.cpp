// The cells of every sheet of a workbook.
#include "fuzz/FuzzSupport.h"
#include "platform/Spreadsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QVector<spreadsheet::SheetCells> sheets;
    spreadsheet::readWorkbook(fuzz::writeInput(data, size, "book.xlsx"), &sheets);
    return 0;
}
