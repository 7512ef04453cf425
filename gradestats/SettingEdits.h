#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace gradestats {
struct StatSetting;
}

// The score-line, weight and archive-line edits of a settings dialog, each holding one setting of "SysConfig.Ini":
// typing limited to digits and ".", Enter moving on to the next control, and the check when an edit is left (the
// edit's text from when it got the focus comes back on a refusal, and the focus returns). Loads the settings into
// the edits and saves them from the edits' texts.
class SettingEdits : public QObject {
    Q_OBJECT
public:
    explicit SettingEdits(QWidget* dialog);

    // A new edit named name for the setting of section and key, in the file's order of the dialog.
    QLineEdit* add(QWidget* parent, const QString& name, const char* section, const char* key);
    // A score line that may not be above ceiling's line.
    void setCeiling(QLineEdit* line, QLineEdit* ceiling, const char* message);
    // Leaving last checks that the weights sum to at most 100; on a refusal message is shown and the focus goes to
    // focus.
    void addSumCheck(QLineEdit* last, const QList<QLineEdit*>& weights, const char* message, QLineEdit* focus);

    bool empty() const { return edits_.isEmpty(); }

    // The settings' texts as the dialog shows them, from the file (or the dialog defaults).
    void LoadSettings(const QString& path);
    // Writes every setting from its edit's text; false with *why when a text is not a number or the file cannot be
    // written (the file is unchanged then).
    bool SaveSettings(const QString& path, QString* why) const;

    // The check of an edit being left; false when it refused the text.
    bool EditExit(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SumCheck {
        QList<QLineEdit*> weights;
        QString message;
        QLineEdit* focus = nullptr;
    };
    QWidget* dialog_;
    QList<QLineEdit*> edits_;
    QList<const gradestats::StatSetting*> settings_;
    QHash<QLineEdit*, QLineEdit*> ceilings_;
    QHash<QLineEdit*, QString> ceilingMessages_;
    QHash<QLineEdit*, SumCheck> sums_;
    QHash<QLineEdit*, QString> entered_; // each edit's text when it got the focus
    bool checking_ = false;
};
