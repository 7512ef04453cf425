#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// What the fuzzing entry points share: the application object Qt's database drivers need, a private scratch
// folder, and the bytes of one input written to a file there (the readers read files).
namespace fuzz {

// The application object and the scratch folder, made on the first call (and by the calls below).
void init();

// The scratch folder, ending in '/'; removed when the program ends.
QString scratchDir();

// Writes one input to the file name in the scratch folder (replacing it) and returns its path.
QString writeInput(const uint8_t* data, size_t size, const QString& name);

// A fresh data database of the installed schema at path; false when it cannot be made.
bool makeDataDatabase(const QString& path);

} // namespace fuzz
