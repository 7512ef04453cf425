/*
 * Checks the pure builders of school statistics rows, which take counts structs and reference
 * texts and return QVariantLists compared cell by cell as text. References come from functions
 * applied to the whole set of counts, so a school whose counts equal the whole shows 1.00 in every
 * relative column. Rates are rounded to two decimals before being set against a reference, and a
 * zero reference or an empty school yields 0.00 instead of a division by zero. Ranking, band
 * captions, joint-test captions and the final-year date are checked on small hand-traced inputs.
 */
#include "gradestats/IntegralTables.h"
#include "gradestats/SchoolEvaluations.h"
#include "gradestats/SchoolFigures.h"
#include "platform/Database.h"

#include <gtest/gtest.h>

using namespace gradestats;

namespace {

// Turns each cell into text with QVariant::toString, keeping cell order, so numeric and text cells
// compare alike against QStringList literals.
QStringList texts(const QVariantList& row) {
    QStringList out;
    for (const QVariant& v : row)
        out << v.toString();
    return out;
}

} // namespace

// The quotient of the two texts is rounded half up to two decimals: 100.00 / 66.67 = 1.49992…
// gives 1.50, and 1.01 / 2.00 = 0.505 gives 0.51; a zero reference gives 0.00 instead of dividing.
TEST(SchoolRows, RelativeValuesComeFromTheTwoDecimalTexts) {
    struct Case {
        const char *value, *reference, *expected;
    } cases[] = {
        {"90.00", "90.00", "1.00"}, {"45.00", "90.00", "0.50"},  {"33.33", "0.00", "0.00"},
        {"0.00", "50.00", "0.00"},  {"100.00", "66.67", "1.50"}, {"1.01", "2.00", "0.51"}, // a half rounds up
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeText(c.value, c.reference), c.expected) << c.value << " / " << c.reference;
}

TEST(SchoolRows, JuniorSchoolAtTheReference) {
    JuniorCounts whole;
    // The whole district is also passed as the school, so each rate meets its own reference and
    // every relative cell is 1.00.
    whole.s0 = 8, whole.x = 1, whole.s1 = 1, whole.g = 9, whole.e = 12, whole.cE = 3, whole.cP = 9, whole.cL = 10;
    whole.sum = 900;
    const JuniorReferences refs = JuniorReferencesOf(whole);
    EXPECT_EQ(refs.a[0], "90.00");
    EXPECT_EQ(refs.a[2], "25.00");
    // The last cell, 108.00, is the 90.00 before it times the 1.20 passed in as the final
    // argument.
    const QStringList row = texts(JuniorSchoolRow("一中", whole, refs, JuniorWeights(), "1.20"));
    EXPECT_EQ(row,
              (QStringList{"一中", "", "1.00", "1.00", "1.00", "1.00", "1.00", "75.00", "90.00", "1.20", "108.00"}));

    // Nobody at the excellent line anywhere, and a school without classes: no division by zero.
    JuniorCounts none = whole;
    // With no one at the excellent line, that reference becomes 0.00, and cell 4 of the row, set
    // against it, falls to 0.00 under the zero-reference rule.
    none.cE = 0;
    const JuniorReferences noExcellent = JuniorReferencesOf(none);
    EXPECT_EQ(noExcellent.a[2], "0.00");
    EXPECT_EQ(texts(JuniorSchoolRow("一中", whole, noExcellent, JuniorWeights(), "1.00"))[4], "0.00");
    // Default counts give an all-zero row with only the name and the empty second cell left.
    EXPECT_EQ(texts(JuniorSchoolRow("空校", JuniorCounts(), refs, JuniorWeights(), "0.00")),
              (QStringList{"空校", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
}

TEST(SchoolRows, SeniorSchool) {
    SeniorCounts whole;
    whole.s0 = 9, whole.x = 1, whole.g = 8, whole.m = 20, whole.mE = 5, whole.mP = 15, whole.sc = 1400, whole.tt = 2800;
    const SeniorReferences refs = SeniorReferencesOf(whole, 400);
    EXPECT_EQ(refs.a[1], "70.00");
    EXPECT_EQ(refs.a[4], "200.00"); // 70 / 140 × 400
    SeniorWeights weights;
    weights.average = 30;
    EXPECT_EQ(texts(SeniorSchoolRow("一中", whole, refs, weights, 400, "1.00")),
              (QStringList{"一中", "1.00", "1.00", "1.00", "1.00", "1.00", "100.00", "1.00", "100.00"}));

    // The school's rate is rounded before it is set against the reference: 1 of 3 is 33.33, not 33.333...
    SeniorCounts third;
    // One of three gives 33.33; against a reference of 0.10 that is 333.30, where the unrounded
    // rate would give 333.33.
    third.m = 3, third.mE = 1, third.mP = 3, third.sc = 210, third.tt = 420;
    SeniorReferences small = refs;
    small.a[2] = "0.10";
    EXPECT_EQ(texts(SeniorSchoolRow("二中", third, small, weights, 400, "1.00"))[3], "333.30");

    // Without scores every relative figure is 0.00.
    EXPECT_EQ(SeniorReferencesOf(SeniorCounts(), 400).a[4], "0.00");
    // A school with default counts against real references still gives 0.00 in every figure.
    EXPECT_EQ(texts(SeniorSchoolRow("空校", SeniorCounts(), refs, weights, 400, "0.00")),
              (QStringList{"空校", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
}

// Values are compared as numbers, not as text: "9.50" ranks below "11.00", which a text sort would
// reverse. The two 88.50 rows take ranks 2 and 3 in row order.
TEST(SchoolRows, RanksFollowTheDescendingValueAndRowOrderOnTies) {
    QList<QVariantList> rows = {{"85.30", 0}, {"9.50", 0}, {"100.00", 0}, {"88.50", 0}, {"88.50", 0}, {"11.00", 0}};
    // Column 0 holds the value and column 1 receives the rank.
    RankRows(rows, 0, 1, false);
    QList<int> ranks;
    for (const QVariantList& r : rows)
        ranks << r[1].toInt();
    EXPECT_EQ(ranks, (QList<int>{4, 6, 1, 2, 3, 5}));
    RankRows(rows, 0, 1, true);
    // With the last argument true, the rank cell is stored as a QString instead of an int.
    EXPECT_EQ(rows[2][1].typeId(), QMetaType::QString);
}

TEST(SchoolRows, BandCaptionsCutTheLinesTowardZero) {
    struct Case {
        const char *fail, *pass, *good;
        QStringList expected;
    } cases[] = {
        {"40.0",
         "60.0",
         "80.0",
         {"语文0分～39分(人)", "语文40分～59分(人)", "语文60分～79分(人)", "语文80分～100分(人)"}},
        {"40.5",
         "59.9",
         "85",
         {"语文0分～39分(人)", "语文40分～58分(人)", "语文59分～84分(人)", "语文85分～100分(人)"}},
        {"0.5", "60", "80", {"语文0分～0分(人)", "语文0分～59分(人)", "语文60分～79分(人)", "语文80分～100分(人)"}},
    };
    for (const Case& c : cases) {
        IntegralSubject s{"语文", "100", c.fail, c.pass, c.good};
        EXPECT_EQ(BandCaptions(s, "100"), c.expected) << c.fail;
    }
    // An empty fail line cannot be read as a number and raises DbError.
    IntegralSubject bad{"语文", "100", "", "60", "80"};
    EXPECT_THROW(BandCaptions(bad, "100"), DbError);
}

TEST(SchoolRows, IntegralRows) {
    // Four typed, three present, one left in the final year; scores 50, 70 and 90.
    SchoolIntake c;
    c.n = 4, c.s0 = 3, c.xd = 1, c.t = 3;
    // One score in each band above the fail line (50, 70 and 90), summing to 210. That gives the
    // 70.00 average, 66.67 for two of three at or above 60, and 33.33 for one of three at 80.
    c.subjects = {SubjectCounts{{0, 1, 1, 1}, 210}};
    const QList<IntegralSubject> one = {{"语文", "100", "40", "60", "80", true}};
    const QStringList row = texts(PrimaryIntegralRow(1, "一小", c, one, PrimaryIntegralWeights()));
    EXPECT_EQ(row, (QStringList{"1", "一小",   "4",     "4",     "3",     "100.00", "75.00", "13.75", "0",     "1", "1",
                                "1", "210.00", "70.00", "66.67", "33.33", "62.75",  "0",     "70.00", "27.75", "0"}));

    // No class in the examination: every figure 0 but the typed count, the integrals equal to C (0); N = 0 too.
    SchoolIntake empty;
    // One empty SubjectCounts keeps the subject list as long as `one`.
    empty.subjects = {SubjectCounts()};
    const QStringList none = texts(PrimaryIntegralRow(2, "空校", empty, one, PrimaryIntegralWeights()));
    EXPECT_EQ(none[5], "0.00");
    EXPECT_EQ(none[16], "0.00");
    EXPECT_EQ(none[19], "0.00");

    const QStringList subjectRow = texts(SubjectIntegralRow(1, "一中", c, one, SubjectIntegralWeights()));
    EXPECT_EQ(subjectRow, (QStringList{"1", "一中", "4",      "3",     "100.00", "75.00", "22.50", "0", "0",     "1",
                                       "1", "1",    "210.00", "70.00", "66.67",  "33.33", "66.50", "0", "66.50", "0"}));
}

TEST(SchoolRows, CompositePrefixNeedsTwoTickedSubjects) {
    // With one ticked subject its name would make the composite average repeat the subject's own column.
    IntegralSubject chinese{"语文", "100", "40", "60", "80", true};
    IntegralSubject maths{"数学", "100", "40", "60", "80", false};
    EXPECT_EQ(CompositePrefix({chinese, maths}), "");
    maths.ticked = true;
    EXPECT_EQ(CompositePrefix({chinese, maths}), "语文/数学");
    // An empty list has no ticked subjects and gives no prefix.
    EXPECT_EQ(CompositePrefix({}), "");
}

TEST(SchoolRows, JointTestRowAndCaptions) {
    // The second count is shown as a share of the first: 4 of 6 is 66.67. Each entry of the list
    // adds a count and its share of the second count: 3 of 4 is 75.00, and 0 gives 0.00. A
    // trailing empty cell closes the row.
    EXPECT_EQ(texts(JointTestRow("一中", 0, 0, {0})), (QStringList{"一中", "0", "0", "0.00", "0", "0.00", ""}));
    EXPECT_EQ(texts(JointTestRow("一中", 6, 4, {3, 0})),
              (QStringList{"一中", "6", "4", "66.67", "3", "75.00", "0", "0.00", ""}));

    const QString thirteen = QString::fromUtf8("一二三四五六七八九十甲乙丙");
    // A caption too long is cut on a whole character and marked with "...".
    EXPECT_EQ(JointLineCaption(thirteen), QString::fromUtf8("一二三四五六七八九十...")); // 20 bytes, no half character
    EXPECT_EQ(JointLineCaption("A" + thirteen.left(12)), "A" + thirteen.left(10) + "...");
    EXPECT_EQ(JointLineCaption(thirteen.left(12)), thirteen.left(12)); // 24 bytes stay whole
}

TEST(SchoolRows, FinalYearDate) {
    // The date is moved forward by one year less than the count given: 2000 plus 6 gives 2005.
    EXPECT_EQ(FinalYearDate("2000-09-01", 6), "2005-09-01");
    // A 29 February start that lands in a common year falls back to 28 February.
    EXPECT_EQ(FinalYearDate("2020-02-29", 6), "2025-02-28");
    EXPECT_EQ(FinalYearDate("", 6), "");
}
