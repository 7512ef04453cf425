// An INI file, read and looked up.
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

// The file is opened once, and each lookup below reads it: one fixed key, then every key of
// UserNames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const IniFile ini(fuzz::writeInput(data, size, "DBInfo.Ini"));
    ini.readString("Database Info", "Database Name");
    // Every key listed in UserNames is read as an integer, so values that are not numbers go
    // through that path too.
    for (const QString& key : ini.readSection("UserNames"))
        ini.readInteger("UserNames", key);
    return 0;
}
