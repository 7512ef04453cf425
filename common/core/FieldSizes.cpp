/*
 * Keeps the most characters of the sign-up and health tables' text columns in one table and gives
 * a model the limits of the table it shows. limitToFieldSizes walks every entry and sets only
 * those whose table matches.
 */
#include "common/core/FieldSizes.h"

#include "platform/DataSetModel.h"

namespace {

// One entry: a table, one of its fields, and the most characters that field takes.
struct FieldSize {
    const char* table;
    const char* field;
    int characters;
};

// The sizes, table by table, as the columns were first declared.
constexpr FieldSize kFieldSizes[] = {
    {"ZSignTable", "StudentNo", 15},
    {"ZSignTable", "Name", 12},
    {"ZSignTable", "ExamNumber", 15},
    {"ZSignTable", "TExamNumber", 15},
    {"ZSignTable", "WExamNumber", 15},
    {"ZSignTable", "LExamNumber", 15},
    {"ZSignTable", "Sex", 2},
    {"ZSignTable", "MsgPlace", 50},
    {"ZSignTable", "StudentType", 8},
    {"ZSignTable", "SignType", 12},
    {"ZSignTable", "LWish1", 50},
    {"ZSignTable", "LWish2", 50},
    {"ZSignTable", "LWish3", 50},
    {"ZSignTable", "LWish4", 50},
    {"ZSignTable", "Wish1", 50},
    {"ZSignTable", "Wish2", 50},
    {"ZSignTable", "Wish3", 50},
    {"ZSignTable", "Wish4", 50},
    {"XHealth", "AcademicYear", 20},
    {"XHealth", "Term", 10},
    {"XHealth", "SG_Stature", 10},
    {"XHealth", "TZ_Avoirdupois", 10},
    {"XHealth", "SL_Eye_Left", 10},
    {"XHealth", "SL_Eye_Right", 10},
    {"XHealth", "XW_Circumference", 10},
    {"XHealth", "FHL_Vital_capacity", 10},
    {"XHealth", "LC_Age_Tooth", 10},
    {"XHealth", "H_Note", 50},
};

} // namespace

void limitToFieldSizes(DataSetModel& model, const QString& table) {
    // The match ignores letter case: "zsigntable" gets all eighteen ZSignTable limits. A table
    // with no entry leaves the model unchanged.
    for (const FieldSize& s : kFieldSizes)
        if (table.compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0)
            model.setMaxLength(QString::fromLatin1(s.field), s.characters);
}
