// The score-line and weight edits of an evaluation's settings dialog, bound to "SysConfig.Ini".
#pragma once

#include "gradestats/StatSettings.h"
#include "gradestats/SysConfig.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QWidget;

// The score-line and weight edits of an evaluation's settings dialog, each bound to its setting of "SysConfig.Ini":
// typing takes digits and "." up to five characters, Enter moves to the next control, and leaving an edit checks
// and rewrites its text by the edit rules (a refused text goes back to what the edit held when it got the focus,
// and the focus returns). The values come from the file when the dialog opens; on OK those changed go back to it.
class SettingEdits : public QObject {
    Q_OBJECT
public:
    enum class Rule {
        ExcellenceLine, // a score line; the ceiling of the pass line
        PassLine,       // may not exceed the excellent line
        LowLine,        // may not exceed the pass line
        Weight,
        LastWeight, // a weight; leaving it checks the sum of every weight
        ArchiveLine,
    };

    explicit SettingEdits(QWidget* dialog);

    // Binds an edit to the setting of section and key (which must be one of the file's settings).
    void add(QLineEdit* edit, const char* section, const char* key, Rule rule);
    // For a dialog with more than one group of weights: leaving last checks that the weights of its group sum to at
    // most 100, and a refusal shows message and sends the focus to focus.
    void addSumCheck(QLineEdit* last, const QList<QLineEdit*>& weights, const char* message, QLineEdit* focus);
    // Fills the edits from the file, with the dialogs' defaults where a key cannot be read. No file of its own at the
    // file's name (a link, a pipe) is read as empty and named in a box, with what stands there and who mends it.
    void LoadSettings(const QString& path);
    // Writes the value of every edit changed since LoadSettings (and of those the file lacks), in the order the edits
    // were added, keeping what the file holds now for the others; false after the message saying why (the file is
    // unchanged then).
    bool SaveSettings(const QString& path);
    // The check of leaving an edit (also run by the edit's own focus change).
    void CheckEdit(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QLineEdit* edit = nullptr;
        const gradestats::StatSetting* setting = nullptr;
        Rule rule = Rule::Weight;
        QString entered; // the text when the edit got the focus
        QString loaded;  // the text read from the file
    };
    Entry* entry(const QObject* edit);
    QLineEdit* editOf(Rule rule) const;
    bool keyPress(Entry& e, QKeyEvent* event);

    struct SumCheck {
        QList<QLineEdit*> weights;
        QString message;
        QLineEdit* focus = nullptr;
    };

    QWidget* dialog_;
    QList<Entry> entries_;
    QHash<QLineEdit*, SumCheck> sums_;
    bool checking_ = false;
};

// A settings dialog of an evaluation: the examination and groups of line and weight edits bound to the settings
// file, without units. OK writes every edit to the file first; a write that fails keeps the dialog open.
class TEvaluationSettingsDialog : public TStatSettingsDialog {
    Q_OBJECT
public:
    TEvaluationSettingsDialog(const QSqlDatabase& data, const QString& sysConfigFile, QWidget* owner);

    QString SysConfigFile;

    void LoadSettings();
    bool SaveSettings();
    SettingEdits* settingEdits() const { return edits_; }

protected:
    struct EditRow {
        const char* name;  // the edit's objectName
        const char* label; // the text before it
        const char* section;
        const char* key;
        SettingEdits::Rule rule;
    };
    // A group box titled title on the kind panel, beside the groups before it, with one labelled edit per row.
    void addEditGroup(const QString& title, const QList<EditRow>& rows);
    // Call at the end of the kind's constructor: the settings, the exams, and the dialog's fixed size.
    void finish();
    bool acceptKind() override { return SaveSettings(); }

private:
    SettingEdits* edits_;
    QHBoxLayout* groups_ = nullptr;
};
