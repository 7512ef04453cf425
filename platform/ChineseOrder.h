// The Chinese (pinyin) order of texts wherever the programs sort them, in datasets and in SQL.
#pragma once

#include <QCollator>
#include <cstddef>

struct sqlite3;

// The order of texts wherever the program sorts them: Chinese (pinyin) order, the same in the dataset's sort and
// in SQL ("... order by UnitCode_c collate Chinese").
namespace chinese_order {

// The collation's name in SQL.
inline constexpr const char* kCollation = "Chinese";

// A collator in this order. A collator is not shared between threads: take one per sort or per connection.
QCollator collator();

// True when the text (UTF-8) holds only ASCII digits and capital letters. Such texts compare in this order exactly
// as their bytes compare (each of those characters has its own primary weight, in ASCII order), so a sort of texts
// that all pass this test may compare bytes instead of collating. Small letters and punctuation do not pass: "a"
// and "A" differ only in case there, and symbols are ordered otherwise than in ASCII.
bool sortsAsBytes(const char* text, size_t bytes);

// Registers the collation on one connection, with a collator of the connection's own.
void registerCollation(sqlite3* handle);

} // namespace chinese_order
