#pragma once

#include <QString>

// Texts measured the way the GB2312 code page stores them: one byte per ASCII character, two per other
// character. Column widths and value limits of the programs are counted in these bytes.
namespace gb2312 {

// Bytes the text takes.
int byteLength(const QString& text);

// The longest beginning of text that fits in maxBytes, cut at a character boundary (a two-byte character is
// never halved, nor a surrogate pair split).
QString leftBytes(const QString& text, int maxBytes);

} // namespace gb2312
