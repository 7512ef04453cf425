// The statistics settings file "SysConfig.Ini": score lines and rate weights, and the rules of their edits.
#pragma once

#include <QList>
#include <QString>

class IniFile;

// The statistics settings file "SysConfig.Ini": the score lines and rate weights of the evaluations and integral
// tables, each a decimal number under a section and key, and the rules their edits follow.
namespace gradestats {

// One setting: where it is stored, what a settings dialog shows without it, and what a builder computes with
// without it.
struct StatSetting {
    const char* section;
    const char* key;
    double dialogDefault;
    double builderDefault;
    bool isLine; // a score line (shown with one decimal); otherwise a weight (two decimals)
};

// Every setting of the file, in the order a dialog writes them.
const QList<StatSetting>& StatSettings();
// The setting of a section and key (letter case aside); null when there is none.
const StatSetting* FindStatSetting(const QString& section, const QString& key);

// A number of the file: missing, empty or not a number gives def. Numbers are written in their shortest form of
// up to 15 significant digits with "." (80 as "80", 21.6 as "21.6").
double ReadFloat(const IniFile& ini, const QString& section, const QString& key, double def);
void WriteFloat(IniFile& ini, const QString& section, const QString& key, double value);
QString FloatText(double value);

// A setting as a dialog shows it ("80.0" for a line, "20.00" for a weight), read with the dialog's default; and as
// a builder computes with it, read with the builder's default and rounded the same way.
QString SettingText(const IniFile& ini, const StatSetting& setting);
double BuilderSetting(const IniFile& ini, const StatSetting& setting);

// Writes the settings from the texts of a dialog's edits (parallel lists): every text is converted first, so that
// a text that is not a number changes nothing; then the file is saved whole. False with *why set when a text is not
// a number or the file cannot be written (naming the file alone, and that another program is saving it where its save
// kept the file past the wait; its whole path and the cause in *cause, for the error log); the file is unchanged then.
bool SaveSettingTexts(const QString& path, const QList<const StatSetting*>& settings, const QStringList& texts,
                      QString* why, QString* cause = nullptr);

// The rules of the settings edits.
namespace edit_rules {

constexpr int kMaxTyped = 5; // characters a user may type into a line or weight edit

// Whether a typed character may enter an edit: digits and ".".
bool acceptsKey(QChar ch);

// The outcome of leaving an edit: the text to show, or a message (the edit then goes back to its text from when it
// got the focus, unless keepText) and where the focus goes.
struct ExitCheck {
    bool ok = true;
    QString text;    // the rewritten text when ok
    QString message; // shown when not ok
    bool keepText = false;
    bool focusFirstWeight = false; // the sum check sends the focus to the first weight
};

// A score line: empty is 0; above 100 refused; one decimal. ceiling: the line it may not exceed (the excellent line
// for the pass line, the pass line for the low line), or a negative number for none; ceilingMessage goes with it.
ExitCheck scoreLine(const QString& text, double ceiling = -1, const QString& ceilingMessage = QString());
// A weight: empty is 0; 100 or more refused; two decimals. otherWeights: for the last weight edit, the texts of
// the dialog's other weights, whose sum with this one (single precision) may not exceed 100.
ExitCheck weight(const QString& text, const QStringList* otherWeights = nullptr);
// The archive-sending line: empty is 0; above 1000 refused; one decimal; 0 is kept but reported.
ExitCheck archiveLine(const QString& text);

// The messages of the checks.
extern const char* const kLineAbove100;
extern const char* const kPassAboveExcellent;
extern const char* const kLowAbovePass;
extern const char* const kWeightAbove100;
extern const char* const kWeightSumAbove100;
extern const char* const kArchiveAbove1000;
extern const char* const kArchiveZero;

} // namespace edit_rules

} // namespace gradestats
