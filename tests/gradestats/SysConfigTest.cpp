/*
 * Tests the system settings against real INI files written into a temporary folder. The tests
 * cover reading numbers with fallbacks, turning stored settings into display text and builder
 * values, printing floats, saving several settings as one all-or-nothing write, and the edit rules
 * for each field at their bounds. Each test writes its own file with writeFile and checks the
 * result by reading it back with fileText, so no test depends on another.
 */
#include "gradestats/SysConfig.h"
#include "platform/IniFile.h"
#include "tests/support/BusySaveLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gradestats;
namespace rules = gradestats::edit_rules;

namespace {

// An unopened file reads as empty text, so a missing file compares as "".
QString fileText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString& path, const char* text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

} // namespace

TEST(SysConfig, ReadsNumbersWithDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SysConfig.Ini");
    // Section and key names differ in letter case from the lookups below, so the passing reads
    // show that lookups ignore case. A non-number ("abc") or an empty value falls back to the
    // given default, just as a missing key does.
    writeFile(path, "[curmarkline]\nexcellenceLINE=85.5\neligibilityLine=abc\ndifferenceLine=\n"
                    "[MassSchoolLayRatio]\n");
    IniFile ini(path);
    EXPECT_DOUBLE_EQ(ReadFloat(ini, "CurMarkLine", "ExcellenceLine", 80), 85.5);
    EXPECT_DOUBLE_EQ(ReadFloat(ini, "CurMarkLine", "eligibilityLine", 60), 60);
    EXPECT_DOUBLE_EQ(ReadFloat(ini, "CurMarkLine", "differenceLine", 60), 60);
    EXPECT_DOUBLE_EQ(ReadFloat(ini, "CurMarkLine", "nothing", 7), 7);

    // The key is absent here, so both the text and the builder value come from the setting's own
    // fallbacks. These differ: the text is "30.00" while the builder gets 20.
    const StatSetting* average = FindStatSetting("massschoollayratio", "AVERAGEVALUE");
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(SettingText(ini, *average), "30.00");
    EXPECT_DOUBLE_EQ(BuilderSetting(ini, *average), 20);
    // A stored value keeps its own text ("85.5"). The empty differenceLine shows "60.0" as text
    // but gives the builder 40.
    EXPECT_EQ(SettingText(ini, *FindStatSetting("CurMarkLine", "ExcellenceLine")), "85.5");
    EXPECT_EQ(SettingText(ini, *FindStatSetting("CurMarkLine", "differenceLine")), "60.0");
    EXPECT_DOUBLE_EQ(BuilderSetting(ini, *FindStatSetting("CurMarkLine", "differenceLine")), 40);
    // A key outside the known settings has no entry, so callers must check for nullptr before
    // dereferencing.
    EXPECT_EQ(FindStatSetting("CurMarkLine", "cementValue"), nullptr);
}

TEST(SysConfig, NumberTexts) {
    EXPECT_EQ(FloatText(80), "80");
    EXPECT_EQ(FloatText(21.6), "21.6");
    EXPECT_EQ(FloatText(0), "0");
    EXPECT_EQ(FloatText(99.99), "99.99");
    // Trailing zeros are dropped, and up to 15 significant digits are kept, as 1/3 shows.
    EXPECT_EQ(FloatText(1.0 / 3), "0.333333333333333");
}

TEST(SysConfig, SavesWholeOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SysConfig.Ini");
    writeFile(path, "[Other]\nKeep=1\n[CurMarkLine]\nExcellenceLine=70\n");
    const QList<const StatSetting*> lines = {FindStatSetting("CurMarkLine", "ExcellenceLine"),
                                             FindStatSetting("CurMarkLine", "eligibilityLine"),
                                             FindStatSetting("CurMarkLine", "differenceLine")};
    QString why;
    // A text that is not a number leaves the file as it was.
    const QString before = fileText(path);
    // The bad middle text stops the whole save. Comparing with the earlier text shows nothing was
    // written in part.
    EXPECT_FALSE(SaveSettingTexts(path, lines, {"80.0", "..", "40.0"}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(fileText(path), before);

    // Saved texts are rewritten in short form ("80.0" becomes "80"), and the untouched [Other]
    // section survives.
    ASSERT_TRUE(SaveSettingTexts(path, lines, {"80.0", "60.0", "40.5"}, &why)) << why.toStdString();
    const QString text = fileText(path);
    EXPECT_TRUE(text.contains("[Other]\nKeep=1\n"));
    EXPECT_TRUE(text.contains("ExcellenceLine=80\n"));
    EXPECT_TRUE(text.contains("differenceLine=40.5\n"));

    // A folder that is missing: the write fails and says so, naming the file alone; its whole path is the cause, for
    // the error log.
    QString cause;
    EXPECT_FALSE(SaveSettingTexts(dir.filePath("none/SysConfig.Ini"), lines, {"1", "2", "3"}, &why, &cause));
    EXPECT_EQ(why, "无法写入文件 SysConfig.Ini。");
    EXPECT_TRUE(cause.contains(dir.filePath("none/SysConfig.Ini"))) << cause.toStdString();

    // Another program's save holds the folder's lock past the wait: the clerk is told to try again in a moment, and
    // the cause names the lock.
    const test::ScopedSaveWait wait(50);
    // The lock is held for the rest of the test, so the save gives up after the shortened wait and
    // the file keeps its last saved text.
    test::FolderLockedElsewhere elsewhere(dir.path());
    ASSERT_TRUE(elsewhere.isHeld());
    EXPECT_FALSE(SaveSettingTexts(path, lines, {"1", "2", "3"}, &why, &cause));
    EXPECT_EQ(why, "无法写入文件 SysConfig.Ini。\r\r其他程序正在保存该文件，请稍后重试。");
    EXPECT_TRUE(cause.contains("another program held the lock of the saves of the folder " + dir.path()))
        << cause.toStdString();
    EXPECT_EQ(fileText(path), text);
}

TEST(SysConfig, EditRulesAtTheirBounds) {
    EXPECT_TRUE(rules::acceptsKey('7'));
    EXPECT_TRUE(rules::acceptsKey('.'));
    EXPECT_FALSE(rules::acceptsKey('-'));
    EXPECT_FALSE(rules::acceptsKey('e'));

    struct LineCase {
        const char* text;
        double ceiling;
        bool ok;
        const char* shown;
    };
    // A ceiling of -1 leaves 100 as the only bound. An empty entry is accepted as 0.0. 59.96
    // passes under 60 and is shown rounded to one decimal as "60.0".
    const LineCase lines[] = {
        {"100", -1, true, "100.0"}, {"100.01", -1, false, ""}, {"", -1, true, "0.0"},
        {"60", 60, true, "60.0"},   {"70", 60, false, ""},     {"59.96", 60, true, "60.0"},
    };
    for (const LineCase& c : lines) {
        const auto check = rules::scoreLine(c.text, c.ceiling, "ceiling");
        EXPECT_EQ(check.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(check.text, c.shown) << c.text;
        }
    }
    EXPECT_EQ(rules::scoreLine("101").message, QString::fromUtf8(rules::kLineAbove100));
    EXPECT_FALSE(rules::scoreLine("..").ok);

    // A single weight of 100 is refused, while 99.99 keeps its two decimals.
    EXPECT_FALSE(rules::weight("100").ok);
    EXPECT_EQ(rules::weight("99.99").text, "99.99");
    // These four weights sum to 95, so adding 5 reaches 100 and is accepted, while 10 makes 105
    // and is refused with focus sent to the first weight. The tens sum to 40, so 10 more is fine.
    const QStringList four = {"20.00", "30.00", "20.00", "25.00"};
    EXPECT_TRUE(rules::weight("5", &four).ok);
    const auto over = rules::weight("10", &four);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.focusFirstWeight);
    EXPECT_EQ(over.message, QString::fromUtf8(rules::kWeightSumAbove100));
    const QStringList tens = {"10", "10", "10", "10"};
    EXPECT_TRUE(rules::weight("10", &tens).ok);

    EXPECT_EQ(rules::archiveLine("1000").text, "1000.0");
    EXPECT_TRUE(rules::archiveLine("1000").ok);
    EXPECT_FALSE(rules::archiveLine("1001").ok);
    // The archive line accepts up to 1000. An empty entry is refused, yet its shown text "0.0" is
    // kept.
    const auto zero = rules::archiveLine("");
    EXPECT_FALSE(zero.ok);
    EXPECT_TRUE(zero.keepText);
    EXPECT_EQ(zero.text, "0.0");
}
