/*
 * Tests two score-entry helpers, each walking a table of cases: RangeTest, which checks a value
 * against a subject's MinValue and MaxValue and returns a message with clear and stay flags, and
 * cellAfterEnter, which picks the grid cell reached after Enter.
 */
#include "grades/ScoreEntry.h"
#include "common/core/GridEnterKeys.h"

#include <gtest/gtest.h>

using namespace grades;

TEST(ScoreEntry, RangeTestByValueBoundsAndLeaving) {
    markkeep::TSubjectInfo s;
    s.ID = 7;
    s.SubjectName_c = "A";
    s.MaxValue = 100;
    s.MinValue = 60;
    struct Case {
        QVariant value;
        CellLeave how;
        const char* message; // empty: passes
        bool stay;
    };
    // Leaving sideways out of range gives a generic message and keeps the cursor; leaving by row
    // names the subject in brackets and moves on. A null value passes.
    const Case cases[] = {
        {100, CellLeave::Sideways, "", false},
        {60, CellLeave::Row, "", false},
        {QVariant(), CellLeave::Sideways, "", false},
        {100.5, CellLeave::Sideways, "录入的成绩分数大于科目满分！", true},
        {120, CellLeave::Row, "[A]的值大于科目满分！", false},
        {59.9, CellLeave::Sideways, "录入的成绩分数小于科目最低分！", true},
        {0, CellLeave::Row, "[A]的值小于科目最低分！", false},
    };
    for (const Case& c : cases) {
        const RangeVerdict v = RangeTest(s, "A", c.value, c.how);
        EXPECT_EQ(v.message, QString::fromUtf8(c.message)) << c.value.toString().toStdString();
        EXPECT_EQ(v.clear, !v.message.isEmpty());
        EXPECT_EQ(v.stay, c.stay);
    }
    s.SubjectKind = 1; // assessed subjects are never tested
    EXPECT_FALSE(RangeTest(s, "A", 500, CellLeave::Row).clear);
}

TEST(ScoreEntry, EnterTargets) {
    // Columns 0 and 1 and the last (5) take no entries.
    const auto editable = [](int c) { return c >= 2 && c <= 4; };
    struct Case {
        GridCell at;
        int mode;
        GridCell target;
    };
    // On a 3-row grid, mode 0 runs right and wraps to column 2 of the next row, while mode 1 runs
    // down, so {2,2} goes to {0,3}. From the last cell, {2,4}, both modes return to {0,2}.
    const Case cases[] = {
        {{0, 2}, 0, {0, 3}}, {{0, 4}, 0, {1, 2}}, {{2, 4}, 0, {0, 2}}, {{2, 2}, 1, {0, 3}},
        {{0, 3}, 1, {1, 3}}, {{2, 4}, 1, {0, 2}}, {{1, 0}, 0, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellAfterEnter(c.at, 3, 6, c.mode, 2, editable), c.target)
            << c.at.row << ',' << c.at.column << ' ' << c.mode;
}
