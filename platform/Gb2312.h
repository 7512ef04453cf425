// Texts measured and ordered the way the GB2312 code page stores them.
#pragma once

#include <QString>
#include <QStringView>

// Texts measured the way the GB2312 code page stores them: one byte per ASCII character, two per other
// character. Column widths and value limits of the programs are counted in these bytes.
namespace gb2312 {

// Bytes the text takes.
int byteLength(const QString& text);

// The longest beginning of text that fits in maxBytes, cut at a character boundary (a two-byte character is
// never halved, nor a surrogate pair split).
QString leftBytes(const QString& text, int maxBytes);

// Orders texts the way a list sorted in the GB2312 code page does: ASCII characters by their code with letters
// compared without regard to case, every other character by its GB2312 code (so Chinese characters come in the
// code's order, the common ones by their pinyin), and characters GB2312 lacks after all of them, by their Unicode
// value. <0, 0 or >0 as a comes before, with or after b.
int compare(QStringView a, QStringView b);

} // namespace gb2312
