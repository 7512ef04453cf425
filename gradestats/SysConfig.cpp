/*
 * Keeps the table of statistics settings and reads and writes them as decimal numbers in an ini
 * file. Each setting has a section, a key, separate defaults for dialogs and builders, and a flag
 * saying it is a line rather than a weight. Parsing is strict C form through std::from_chars.
 * Writing uses the shorter of two std::to_chars forms. Dialog and builder values both pass through
 * formatFixed at one decimal for lines or two for weights, so both see the same rounded figure.
 * SaveSettingTexts converts every text before writing any, and the edit_rules functions judge an
 * edit's text when it loses the focus, returning an ExitCheck.
 */
#include "gradestats/SysConfig.h"

#include "common/core/SaveWait.h"
#include "common/stats/StatFormat.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <charconv>

namespace gradestats {

const QList<StatSetting>& StatSettings() {
    // A function-local static is built once, on the first call, so the reference returned stays
    // valid for the program's life and FindStatSetting can hand out pointers into it.
    static const QList<StatSetting> settings = {
        {"CurMarkLine", "ExcellenceLine", 80, 80, true},
        {"CurMarkLine", "eligibilityLine", 60, 60, true},
        // The junior school evaluation computes with 60 without the key, the others with 40.
        {"CurMarkLine", "differenceLine", 60, 40, true},
        {"RightLayRatio", "cementValue", 20, 20, false},
        {"RightLayRatio", "FrankValue", 30, 30, false},
        {"RightLayRatio", "ExcellenceValue", 20, 20, false},
        {"RightLayRatio", "eligibilityValue", 25, 25, false},
        {"RightLayRatio", "differenceValue", 5, 5, false},
        {"SchoolLayRatio", "entranceValue", 10, 10, false},
        {"SchoolLayRatio", "cementValue", 20, 20, false},
        {"SchoolLayRatio", "FrankValue", 20, 20, false},
        {"SchoolLayRatio", "ExcellenceValue", 20, 20, false},
        {"SchoolLayRatio", "eligibilityValue", 25, 25, false},
        {"SchoolLayRatio", "differenceValue", 5, 5, false},
        {"MassCurMarkLine", "ExcellenceLine", 80, 80, true},
        {"MassCurMarkLine", "eligibilityLine", 60, 60, true},
        {"MassCurMarkLine", "differenceLine", 40, 40, true},
        {"MassCurMarkLine", "SendArchivesLine", 400, 400, true},
        {"MassRightLayRatio", "cementValue", 20, 20, false},
        {"MassRightLayRatio", "averageValue", 30, 30, false},
        {"MassRightLayRatio", "ExcellenceValue", 20, 20, false},
        {"MassRightLayRatio", "eligibilityValue", 25, 25, false},
        {"MassRightLayRatio", "availabilityValue", 5, 5, false},
        {"MassSchoolLayRatio", "cementValue", 20, 20, false},
        {"MassSchoolLayRatio", "averageValue", 30, 20, false},
        {"MassSchoolLayRatio", "ExcellenceValue", 20, 20, false},
        {"MassSchoolLayRatio", "eligibilityValue", 25, 25, false},
        {"MassSchoolLayRatio", "availabilityValue", 5, 5, false},
        {"SchoolIntegralRatio", "6YearcementValue", 10, 10, false},
        {"SchoolIntegralRatio", "1YearcementValue", 5, 5, false},
        {"SchoolIntegralRatio", "EligibilityValue", 40, 40, false},
        {"SchoolIntegralRatio", "ExcellenceValue", 25, 25, false},
        {"SchoolIntegralRatio", "AverageValue", 20, 20, false},
        {"SchoolIntegralRatio", "AvEligibilityValue", 40, 40, false},
        {"SchoolIntegralRatio", "AvExcellenceValue", 25, 25, false},
        {"SchoolIntegralRatio", "AllAverageValue", 20, 20, false},
        {"CentSchoolIntegralRatio", "6YearCementValue", 15, 15, false},
        {"CentSchoolIntegralRatio", "1YearCementValue", 10, 10, false},
        {"CentSchoolIntegralRatio", "EligibilityValue", 35, 35, false},
        {"CentSchoolIntegralRatio", "ExcellenceValue", 20, 20, false},
        {"CentSchoolIntegralRatio", "AverageValue", 20, 20, false},
    };
    return settings;
}

const StatSetting* FindStatSetting(const QString& section, const QString& key) {
    // A linear search in which the first entry matching both section and key (letter case aside)
    // wins. For example, "curmarkline" with "excellenceline" finds the first row.
    for (const StatSetting& s : StatSettings())
        if (section.compare(QLatin1String(s.section), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(s.key), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

namespace {

// A decimal number in the C form ("." and nothing around it but spaces); false for anything else.
bool parseNumber(const QString& text, double* value) {
    // toLatin1 turns characters outside Latin-1 into '?', which from_chars then rejects.
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    const char* end = bytes.constData() + bytes.size();
    // from_chars does not take a leading '+', so one is stepped over: " +5 " reads as 5.
    const char* begin = bytes.constData() + (bytes.startsWith('+') ? 1 : 0);
    // from_chars ignores the locale, so "1,5" stops at ',' and fails the end check below.
    const auto [ptr, error] = std::from_chars(begin, end, *value);
    // Both conditions are needed: "12abc" parses 12 but leaves ptr short of end, and a value out
    // of range sets an error.
    return error == std::errc() && ptr == end;
}

} // namespace

double ReadFloat(const IniFile& ini, const QString& section, const QString& key, double def) {
    double value = 0;
    // A missing key reads as empty text, which fails the parse and gives def.
    return parseNumber(ini.readString(section, key), &value) ? value : def;
}

QString FloatText(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    // The general form at 15 digits may keep trailing zeros of the fraction ("21.6000000000000"): take the
    // shortest form when it has no more digits.
    char shortest[64];
    // The shortest form round-trips exactly but may run to 17 digits. For 0.1+0.2 it is
    // "0.30000000000000004" (19 characters) against "0.3" from the 15-digit form, so the latter is
    // kept. For 80 both give "80".
    const auto shortEnd = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
    const QString a = QString::fromLatin1(buffer, int(end - buffer));
    const QString b = QString::fromLatin1(shortest, int(shortEnd - shortest));
    // On equal length the shortest form is taken.
    return b.size() <= a.size() ? b : a;
}

void WriteFloat(IniFile& ini, const QString& section, const QString& key, double value) {
    ini.writeString(section, key, FloatText(value));
}

QString SettingText(const IniFile& ini, const StatSetting& setting) {
    // A stored "80" shows as "80.0" for a line, and a missing weight of 20 shows as "20.00".
    return stats::formatFixed(ReadFloat(ini, setting.section, setting.key, setting.dialogDefault),
                              setting.isLine ? 1 : 2);
}

double BuilderSetting(const IniFile& ini, const StatSetting& setting) {
    // The value goes through the same text rounding as the dialog, so a stored 33.333 weight
    // computes as 33.33.
    const QString text = stats::formatFixed(ReadFloat(ini, setting.section, setting.key, setting.builderDefault),
                                            setting.isLine ? 1 : 2);
    return text.toDouble();
}

bool SaveSettingTexts(const QString& path, const QList<const StatSetting*>& settings, const QStringList& texts,
                      QString* why, QString* cause) {
    QList<double> values;
    // If texts is shorter than settings, the missing entries are empty, fail the parse, and stop
    // the save before anything is written.
    for (int i = 0; i < settings.size(); ++i) {
        double value = 0;
        const QString text = i < texts.size() ? texts[i] : QString();
        if (!parseNumber(text, &value)) {
            *why = QStringLiteral("'%1' 不是有效的数值。").arg(text);
            return false;
        }
        values << value;
    }
    IniFile ini(path);
    // Every value goes in before the single save, so the file is written once with all of them.
    for (int i = 0; i < settings.size(); ++i)
        WriteFloat(ini, settings[i]->section, settings[i]->key, values[i]);
    const IniFile::SaveResult saved = ini.save();
    if (!saved) {
        *why = QStringLiteral("无法写入文件 %1。").arg(QFileInfo(path).fileName());
        // Another program's save kept the file: the clerk may save again in a moment.
        if (saved.error == IniFile::SaveError::Busy)
            *why += QStringLiteral("\r\r") + savingElsewhereText();
        // cause may be null (its default), while why is written without a check and must be given.
        if (cause)
            *cause = QStringLiteral("cannot save %1: %2").arg(QDir::toNativeSeparators(path), saved.cause);
        return false;
    }
    return true;
}

namespace edit_rules {

const char* const kLineAbove100 = "不能大于100分,请重新设置!";
const char* const kPassAboveExcellent = "合极成绩线不能大于优生成绩线,请重新设置!";
const char* const kLowAbovePass = "差生成绩线不能大于合格成绩线,请重新设置!";
const char* const kWeightAbove100 = "不能设置为100以上的权重比分!";
const char* const kWeightSumAbove100 = "各项总和不为100分，请重新设置!";
const char* const kArchiveAbove1000 = "不能大于1000分,请重新设置!";
const char* const kArchiveZero = "送档分数线不能为零，请重新设置！";

bool acceptsKey(QChar ch) {
    // isDigit is true for any Unicode digit, so the < 128 test keeps only ASCII 0–9. Anything else
    // passes only if it is '.'.
    return ch.isDigit() && ch.unicode() < 128 ? true : ch == QLatin1Char('.');
}

namespace {

// The check carries no text, so the edit falls back to its earlier text unless keepText is set.
ExitCheck refuse(const char* message) {
    ExitCheck check;
    check.ok = false;
    check.message = QString::fromUtf8(message);
    return check;
}

// The number of an edit's text, empty being 0; false when it is not a number.
bool editValue(const QString& text, double* value, ExitCheck* failure) {
    // Blank or whitespace-only text counts as a valid 0.
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    if (parseNumber(text, value))
        return true;
    failure->ok = false;
    failure->message = QStringLiteral("'%1' 不是有效的数值。").arg(text);
    return false;
}

} // namespace

ExitCheck scoreLine(const QString& text, double ceiling, const QString& ceilingMessage) {
    ExitCheck check;
    double value = 0;
    if (!editValue(text, &value, &check))
        return check;
    // The 100 limit applies to the raw value: "100.04" is refused even though it would round to
    // "100.0".
    if (value > 100)
        return refuse(kLineAbove100);
    check.text = stats::formatFixed(value, 1);
    // The ceiling applies to the rounded value, so "80.04" against a ceiling of 80 becomes "80.0"
    // and passes. A negative ceiling turns the check off.
    if (ceiling >= 0 && check.text.toDouble() > ceiling) {
        check.ok = false;
        check.message = ceilingMessage;
    }
    return check;
}

ExitCheck weight(const QString& text, const QStringList* otherWeights) {
    ExitCheck check;
    double value = 0;
    if (!editValue(text, &value, &check))
        return check;
    // With >=, exactly 100 is refused as well.
    if (value >= 100)
        return refuse(kWeightAbove100);
    check.text = stats::formatFixed(value, 2);
    if (otherWeights) {
        // The sum uses this weight's rounded text and the raw texts of the others; texts that are
        // not numbers, empty ones included, add nothing. For example, 20+30+20+25+5 gives 100 and
        // passes, while a last weight of 5.01 gives 100.01 and is refused.
        float sum = check.text.toFloat();
        for (const QString& other : *otherWeights) {
            double v = 0;
            if (parseNumber(other, &v))
                sum += float(v);
        }
        if (sum > 100.0f) {
            // Replacing check drops the rewritten text, so the edit reverts.
            check = refuse(kWeightSumAbove100);
            check.focusFirstWeight = true;
        }
    }
    return check;
}

ExitCheck archiveLine(const QString& text) {
    ExitCheck check;
    double value = 0;
    if (!editValue(text, &value, &check))
        return check;
    if (value > 1000)
        return refuse(kArchiveAbove1000);
    check.text = stats::formatFixed(value, 1);
    // The zero test uses the raw value: "0.04" passes although its text becomes "0.0".
    if (value == 0) {
        check.ok = false;
        check.keepText = true;
        check.message = QString::fromUtf8(kArchiveZero);
    }
    return check;
}

} // namespace edit_rules

} // namespace gradestats
