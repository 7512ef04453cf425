// Rollkeep's seven statistics as plain functions, run on a worker thread, each giving a result table.
#pragma once

#include "common/stats/TotalTable.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class Progress;

// Rollkeep's seven statistics as plain functions: each counts, per chosen unit, over a connection of its own and
// returns the result table (one row per unit, in the order given; the basic-data statistic one row per group). They
// run on a worker thread, set the progress maximum to units x columns and step it once per cell. A database error
// is thrown as DbError.

// A unit of the class structure: it stands for itself and everything below it (every unit whose code begins with
// its code).
struct TotalUnit {
    QString code;
    QString name;
};

// The condition that selects the rows of a unit's subtree by their ClassID, the classes found by a range of unit
// codes (unitCodeRange); binds :Code and :Code_next.
QString unitRowsCondition();

// ---- Counts by category (kinds 1, 5 and 6)

// A statistic that counts the rows of a table per category: one column per category, named by it, and a total.
struct CategoryTotal {
    const char* title;       // the unit dialog's caption
    const char* captionBase; // the tab caption, numbered
    const char* categories;  // statement giving the categories in column order
    const char* table;       // the rows counted
    const char* key;         // their category column
    const char* totalColumn; // the caption of the total
};
extern const CategoryTotal kStateTotal;     // students per student state
extern const CategoryTotal kHortationTotal; // rewards per reward kind
extern const CategoryTotal kPunishTotal;    // punishments per punishment kind

// "统计单位名称", one column per category (a category listed twice, or again in other letter case, gets one
// column), the total; each category's count is that of the rows whose key equals it, the letter case of ASCII
// letters aside as the database groups the keys, the total their sum.
TotalTable buildCategoryTotal(const QSqlDatabase& data, const CategoryTotal& kind, const QList<TotalUnit>& units,
                              Progress& progress);

// ---- Ratios (kind 4)

// Intake (students of the class's own intake, those who left included), direct promotion rate, total on the roll,
// attending students, retention and loss rates.
TotalTable buildRatioTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, Progress& progress);

// ---- Basic data (kind 0)

// A column of the student table to group by.
struct StudBaseField {
    QString fieldName; // must be a column of XStudents
    QString caption;
    bool isDate = false; // values shown as yyyy-MM-dd
};
// One row per combination of the fields' values that occurs in a unit, with its number of students; a unit without
// students one row of "没有数据".
TotalTable buildStudBaseTotal(const QSqlDatabase& data, const QList<TotalUnit>& units,
                              const QList<StudBaseField>& fields, Progress& progress);

// ---- Movements (kind 3)

// A movement table the statistic counts: its records dated within the range, those meeting the condition only.
struct MovementEntry {
    const char* table;
    const char* caption;
    const char* dateColumn;
    const char* condition; // empty: every record
};
extern const MovementEntry kMovements[12];

// Intake, head count at the end date, the sum of the twelve movements and each movement's count; both ends of the
// range are included.
TotalTable buildExceptDtlTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, const QDate& from,
                               const QDate& to, Progress& progress);

// ---- Age sections (kind 2)

// Whole years, both bounds included.
struct TAgeSection {
    int Low = 0;
    int High = 0;
};
struct AgeColumn {
    QString caption;
    TAgeSection section;
};
// Students of the given states per age section; the age is the whole years of the month difference between the
// birth month and the reference date's month (the day of birth plays no part).
TotalTable buildAgeSectionTotal(const QSqlDatabase& data, const QList<TotalUnit>& units, const QList<int>& states,
                                const QList<AgeColumn>& sections, const QDate& reference, Progress& progress);
