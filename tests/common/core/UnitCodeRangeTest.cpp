/*
 * Checks that unitCodeRange turns a unit-code prefix into a half-open range on UnitCode, `col >=
 * :name AND col < :name_next`, that selects the same rows as an escaped LIKE of the prefix. It
 * also checks that the condition takes the caller's names and column, so SQLite searches the
 * index, and that unitCodeRanges selects the union of many prefixes. Every test runs against a
 * fresh table that SetUp fills.
 */
#include "common/core/UnitCodeRange.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A class table as the data database has it: UnitCode compared without ASCII case and indexed.
class UnitCodeRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QString error;
        data_ = db::createDatabase("unit-code-range", dir_.filePath("units.db"), &error);
        ASSERT_TRUE(data_.isOpen()) << error.toStdString();
        db::run(data_, "CREATE TABLE XClassStru (ID INTEGER PRIMARY KEY, UnitCode TEXT COLLATE NOCASE)");
        db::run(data_, "CREATE INDEX XClassStru_UnitCode ON XClassStru (UnitCode)");
        // The codes sit on range edges: '{' follows 'z', '@' precedes 'A', '[' and '_' lie between
        // the cases, '%', '_' and '\' are LIKE specials, and non-ASCII, empty and U+10FFFF codes
        // probe the upper bound.
        const QStringList codes{"01",   "010",  "0100", "01000", "0101", "011",  "02",  "1",
                                "ab",   "AB1",  "abz",  "ab{",   "aB@",  "aB@1", "ab[", "ab_",
                                "ab%x", "ab\\", "校01", "校011", "校02", "校",   "",    "\U0010FFFF1"};
        for (const QString& code : codes)
            db::run(data_, "INSERT INTO XClassStru (UnitCode) VALUES (:c)", {{"c", code}});
        // A NULL code must match no prefix, not even the empty one.
        db::run(data_, "INSERT INTO XClassStru (UnitCode) VALUES (NULL)");
    }
    void TearDown() override {
        // The handle is released first so no copy of the connection is still held when it is
        // closed by name.
        data_ = QSqlDatabase();
        db::closeDatabase("unit-code-range");
    }

    // The condition is spliced into the SQL while values are bound by name; ordering by ID makes
    // results comparable, and a NULL code reads back as an empty string.
    QStringList select(const QString& condition, const QVariantMap& values) {
        QStringList codes;
        QSqlQuery q = db::run(data_, "SELECT UnitCode FROM XClassStru WHERE " + condition + " ORDER BY ID", values);
        while (q.next())
            codes << q.value(0).toString();
        return codes;
    }

    QTemporaryDir dir_;
    QSqlDatabase data_;
};

} // namespace

TEST_F(UnitCodeRangeTest, SelectsWhatAnEscapedLikeOfThePrefixSelects) {
    // These include a prefix matching nothing ("03"), other cases ("AB"), LIKE specials, and the
    // empty prefix, which matches every non-NULL code.
    for (const QString& prefix : QStringList{"01", "010", "0100", "02", "03", "ab", "AB", "aB@", "abz", "ab_", "ab%",
                                             "ab\\", "校", "校01", "\U0010FFFF", ""}) {
        const UnitCodeRange range = unitCodeRange(prefix);
        const QStringList byRange = select(range.condition, range.values);
        const QStringList byLike =
            select("UnitCode LIKE :p" + QString(db::kLikeEscape), {{"p", db::likeEscaped(prefix) + '%'}});
        EXPECT_EQ(byRange, byLike) << prefix.toStdString();
    }
    const UnitCodeRange school = unitCodeRange("010");
    // "010" selects itself and longer codes beginning with it, but not "01" or "011".
    EXPECT_EQ(select(school.condition, school.values), (QStringList{"010", "0100", "01000", "0101"}));
}

TEST_F(UnitCodeRangeTest, IsServedByTheUnitCodeIndexUnderItsOwnNamesAndColumn) {
    const UnitCodeRange range = unitCodeRange("0100", "ASchool", "C.UnitCode");
    EXPECT_EQ(range.condition, "(C.UnitCode >= :ASchool AND C.UnitCode < :ASchool_next)");
    EXPECT_EQ(range.values.keys(), (QStringList{"ASchool", "ASchool_next"}));
    QSqlQuery plan =
        db::run(data_, "EXPLAIN QUERY PLAN SELECT ID FROM XClassStru C WHERE " + range.condition, range.values);
    QString details;
    while (plan.next())
        details += plan.value(3).toString();
    EXPECT_TRUE(details.contains("SEARCH")) << details.toStdString();
    EXPECT_TRUE(details.contains("XClassStru_UnitCode")) << details.toStdString();
}

TEST_F(UnitCodeRangeTest, SeveralUnitsSelectTheUnionOfTheirSubtreesEvenAThousandOfThem) {
    const struct {
        QStringList prefixes;
        QStringList codes;
    } cases[] = {
        {{}, {}},
        {{"0100"}, {"0100", "01000"}},
        {{"0101", "AB1", "010", "02"}, {"010", "0100", "01000", "0101", "02", "AB1"}},
        {{"校0", ""},
         {"01",  "010",  "0100", "01000", "0101", "011",  "02",   "1",     "ab",   "AB1", "abz", "ab{",
          "aB@", "aB@1", "ab[",  "ab_",   "ab%x", "ab\\", "校01", "校011", "校02", "校",  "",    "\U0010FFFF1"}},
    };
    for (const auto& c : cases) {
        const UnitCodeRange ranges = unitCodeRanges(c.prefixes, "U");
        EXPECT_EQ(select(ranges.condition, ranges.values), c.codes) << c.prefixes.join(',').toStdString();
    }
    // Far more units than SQLite takes terms in a chain of ORs.
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QString("x%1").arg(i);
    // Of a thousand prefixes that match nothing, only this last one selects a row.
    many << "ab{";
    const UnitCodeRange ranges = unitCodeRanges(many, "U");
    EXPECT_EQ(select(ranges.condition, ranges.values), QStringList{"ab{"});
}
