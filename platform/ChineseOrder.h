#pragma once

#include <QCollator>

struct sqlite3;

// The order of texts wherever the program sorts them: Chinese (pinyin) order, the same in the dataset's sort and
// in SQL ("... order by UnitCode_c collate Chinese").
namespace chinese_order {

// The collation's name in SQL.
inline constexpr const char* kCollation = "Chinese";

// A collator in this order. A collator is not shared between threads: take one per sort or per connection.
QCollator collator();

// Registers the collation on one connection, with a collator of the connection's own.
void registerCollation(sqlite3* handle);

} // namespace chinese_order
