/*
 * Tests the number formatting used by statistics and the path from TotalTable into a DataSet and
 * back from a file. The covered cases are fixed-decimal rounding, percentages and quotients with a
 * zero divisor, name and width rules when a TotalTable fills a DataSet, and readTotalFile, which
 * either returns a dataset or gives null with a reason. The TotalTable test fills a dataset that
 * already holds a column, so the fill is expected to replace the dataset's layout, not add to it.
 */
#include "common/stats/StatFormat.h"
#include "common/stats/TotalTable.h"
#include "tests/platform/FileHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Each case pairs a value and a decimal count with the expected text. The halves round away from
// zero, so -1.005 gives -1.01 and 99.995 carries into a new digit as 100.00. A tiny negative such
// as -0.001 comes out unsigned as 0.00. NaN and infinity are expected to print as zero with the
// requested decimals, so 3 decimals give 0.000.
TEST(StatFigures, FixedDecimalsRoundHalvesAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.5, 2, "12.50"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"}, // 2.675 is stored a little below
        {-1.005, 2, "-1.01"},
        {99.995, 2, "100.00"},
        {1.0005, 3, "1.001"},
        {0.5, 0, "1"},
        {28.499999999, 2, "28.50"},
        {1e-9, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {123456789.0, 2, "123456789.00"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0.00"},
        {INFINITY, 3, "0.000"},
    };
    // The streamed value and decimal count identify the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(stats::formatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// Percentages keep two decimals and a percent sign: 19/20 is 0.95, shown as 95.00%, and 2/3 is
// 66.666…, rounded to 66.67%.
TEST(StatFigures, PercentagesAndQuotientsWithAZeroDivisor) {
    EXPECT_EQ(stats::formatPercent(19, 20), "95.00%");
    EXPECT_EQ(stats::formatPercent(2, 40), "5.00%");
    EXPECT_EQ(stats::formatPercent(1, 800), "0.13%"); // exactly 0.125
    EXPECT_EQ(stats::formatPercent(2, 3), "66.67%");
    // A zero divisor gives a plain 0.00 with no percent sign, whatever the numerator.
    EXPECT_EQ(stats::formatPercent(0, 0), "0.00");
    EXPECT_EQ(stats::formatPercent(5, 0), "0.00");
    EXPECT_EQ(stats::formatQuotient(10, 4, 3), "2.500");
    // With a zero divisor the quotient is 0.00 even though three decimals were asked for, whereas
    // 10/4 gives 2.500.
    EXPECT_EQ(stats::formatQuotient(10, 0, 3), "0.00");
}

// addTextColumn returns the name it actually used. A name already taken, compared without letter
// case, gets a numeral suffix that starts at 2.
TEST(TotalTables, NamesAreMadeDistinctAndTextIsCutAtACharacterBoundary) {
    TotalTable table;
    EXPECT_EQ(table.addTextColumn("统计单位名称", 15), "统计单位名称");
    EXPECT_EQ(table.addTextColumn("三好学生", 4), "三好学生");
    // Empty and all-space names both become the same placeholder, so the second one is suffixed.
    EXPECT_EQ(table.addTextColumn("", 10), "(空白)");
    EXPECT_EQ(table.addTextColumn("  ", 10), "(空白)2");
    EXPECT_EQ(table.addTextColumn("三好学生", 10), "三好学生2");
    EXPECT_EQ(table.addTextColumn("Merit", 10), "Merit");
    EXPECT_EQ(table.addTextColumn("MERIT", 10), "MERIT2"); // a dataset's names ignore letter case
    EXPECT_EQ(table.addIntegerColumn("人数"), "人数");
    // The first row holds one value per column, with a null third value. The second row holds only
    // two values.
    table.appendRow({"第一中学实验小学初中部", "A初一", QVariant(), "x", "y", "z", "w", 42});
    table.appendRow({"短", "ABCDE"});

    // The dataset starts with a Float column of its own, yet after the fill it has exactly the
    // table's eight columns.
    DataSet set;
    set.addColumn("old", DataSet::Type::Float);
    table.fillDataSet(set);
    ASSERT_EQ(set.columnCount(), 8);
    EXPECT_EQ(set.column(0).size, 15);
    EXPECT_EQ(set.column(7).type, DataSet::Type::Integer);
    ASSERT_EQ(set.rowCount(), 2);
    // Widths count bytes in an encoding where each of these Chinese characters takes two bytes and
    // a Latin letter one. So width 15 holds seven characters, and width 4 holds A plus one
    // character, 3 bytes.
    EXPECT_EQ(set.text(0, 0), "第一中学实验小"); // 14 bytes: the next character would need 16
    EXPECT_EQ(set.text(0, 1), "A初");            // 3 bytes of 4
    // A null value stays null instead of becoming an empty text.
    EXPECT_TRUE(set.isNull(0, 2));
    EXPECT_EQ(set.value(0, 7).toLongLong(), 42);
    EXPECT_EQ(set.text(1, 1), "ABCD");
    EXPECT_TRUE(set.isNull(1, 7)); // a row shorter than the columns
    // A freshly filled dataset is expected to report no pending changes.
    EXPECT_EQ(set.ChangeCount(), 0);
}

TEST(TotalTables, AStatisticFileReadsBackAlikeAndAnythingElseIsRefused) {
    QTemporaryDir dir;
    DataSet set;
    set.addColumn("统计单位名称", DataSet::Type::Text, 30);
    set.addColumn("人数", DataSet::Type::Integer);
    set.appendRow({{"统计单位名称", "第一中学"}, {"人数", 45}});
    set.appendRow({{"统计单位名称", "实验小学"}});
    const QString good = dir.filePath("学生年龄分段统计表1.QKT");
    set.SaveToFile(good);

    QString why;
    // readTotalFile returns null on failure and puts the reason into why. The reason is printed if
    // the assertion fails.
    std::unique_ptr<DataSet> read = readTotalFile(good, &why);
    ASSERT_TRUE(read) << why.toStdString();
    ASSERT_EQ(read->columnCount(), 2);
    EXPECT_EQ(read->column(0).name, "统计单位名称");
    EXPECT_EQ(read->column(0).size, 30);
    EXPECT_EQ(read->column(1).type, DataSet::Type::Integer);
    ASSERT_EQ(read->rowCount(), 2);
    EXPECT_EQ(read->text(0, 0), "第一中学");
    EXPECT_EQ(read->value(0, 1).toInt(), 45);
    // The second row never set its count, so the value read back is null, not zero.
    EXPECT_TRUE(read->isNull(1, 1));

    QByteArray bytes = readFile(good);
    // Writes content under the given name and reports whether reading it gave no dataset and a
    // non-empty reason.
    const auto refused = [&](const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        writeFile(path, content);
        why.clear();
        const bool none = !readTotalFile(path, &why);
        return none && !why.isEmpty();
    };
    QByteArray damaged = bytes;
    // XOR with 0x55 changes one byte 40 bytes before the end, and the file is then expected to be
    // refused.
    damaged[damaged.size() - 40] = char(damaged[damaged.size() - 40] ^ 0x55);
    EXPECT_TRUE(refused("damaged.QKT", damaged));
    QByteArray newer = bytes;
    newer[8] = 2; // the version
    EXPECT_TRUE(refused("newer.QKT", newer));
    EXPECT_TRUE(refused("text.QKT", "统计单位名称,人数\n第一中学,45\n"));
    EXPECT_TRUE(refused("empty.QKT", QByteArray()));
    // A file that does not exist gives no dataset. Only the null result is checked here, not the
    // reason.
    EXPECT_FALSE(readTotalFile(dir.filePath("missing.QKT"), &why));

    // A dataset file of another kind: a float column is nothing a statistic writes.
    DataSet foreign;
    // A well-formed dataset file is still refused when its columns are not of the kinds a
    // statistic writes, or when it has no columns at all.
    foreign.addColumn("Score", DataSet::Type::Float);
    foreign.SaveToFile(dir.filePath("foreign.QKT"));
    EXPECT_FALSE(readTotalFile(dir.filePath("foreign.QKT"), &why));
    DataSet noColumns;
    noColumns.SaveToFile(dir.filePath("nothing.QKT"));
    EXPECT_FALSE(readTotalFile(dir.filePath("nothing.QKT"), &why));
}
