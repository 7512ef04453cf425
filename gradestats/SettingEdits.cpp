/*
 * Ties line edits to statistic settings. add registers each edit with its setting and Rule,
 * LoadSettings fills the edits from the ini file, the event filter checks an edit as it loses the
 * focus, and SaveSettings writes back only what needs writing. Each Entry keeps the text as
 * loaded, for SaveSettings, and the text on entering, to put back a refused value.
 * TEvaluationSettingsDialog builds group boxes of such edits and loads them in finish.
 */
#include "gradestats/SettingEdits.h"

#include "common/core/AfterEvent.h"
#include "common/core/InstallAccess.h"
#include "common/core/LDmlBase.h"
#include "common/core/SaveWait.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/NumberTyping.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <cmath>
#include <limits>

using namespace gradestats;
namespace rules = gradestats::edit_rules;

SettingEdits::SettingEdits(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}

void SettingEdits::add(QLineEdit* edit, const char* section, const char* key, Rule rule) {
    const StatSetting* setting = FindStatSetting(QLatin1String(section), QLatin1String(key));
    // The section and key must name a known setting; the assertion checks this only in debug
    // builds.
    Q_ASSERT(setting);
    entries_.append({edit, setting, rule, QString(), QString()});
    // Digits typed or pasted in full-width forms are the digits they stand for.
    takeFullWidthNumbers(edit);
    edit->installEventFilter(this);
}

void SettingEdits::addSumCheck(QLineEdit* last, const QList<QLineEdit*>& weights, const char* message,
                               QLineEdit* focus) {
    // A second sum check for the same last edit replaces the first.
    sums_.insert(last, {weights, QString::fromUtf8(message), focus});
}

void SettingEdits::LoadSettings(const QString& path) {
    const IniFile ini(path);
    for (Entry& e : entries_) {
        e.edit->setText(SettingText(ini, *e.setting));
        // Both the loaded and the entered text start as the shown text.
        e.entered = e.loaded = e.edit->text();
    }
    // Another clerk's link or pipe in the file's place is not read: the clerk is told, with what stands there and who
    // mends it, before he takes the defaults shown for the settings; OK puts a file of its own in its place.
    if (ini.readRefused()) {
        const TLDmlBase* dml = sharedDml();
        showError(dialog_, install_access::cannotOpenText(path, dml ? dml->AppDir : QFileInfo(path).absolutePath()),
                  QStringLiteral("%1 is no file of its own, read as empty").arg(QDir::toNativeSeparators(path)));
    }
}

bool SettingEdits::SaveSettings(const QString& path) {
    // A setting left as it was read is not written: another program may have saved it since. One the file does not
    // hold is written as shown, since the statistics would otherwise count with their own default.
    const IniFile now(path);
    QList<const StatSetting*> settings;
    QStringList texts;
    for (const Entry& e : entries_) {
        // A setting is skipped only when it is unchanged and the file holds a number for it. For
        // example, "80" loaded and still shown, with 80 in the file, is skipped; the same "80"
        // with the key missing is written.
        if (e.edit->text() == e.loaded &&
            !std::isnan(ReadFloat(now, e.setting->section, e.setting->key, std::numeric_limits<double>::quiet_NaN())))
            continue;
        settings << e.setting;
        texts << e.edit->text();
    }
    // With nothing to write, the file is not touched.
    if (settings.isEmpty())
        return true;
    QString why;
    QString cause;
    bool saved = false;
    {
        const SaveWaitShown shown(dialog_);
        saved = SaveSettingTexts(path, settings, texts, &why, &cause);
    }
    // The wait display ends with its scope, before any error is shown.
    if (saved)
        return true;
    showError(dialog_, why, cause);
    return false;
}

SettingEdits::Entry* SettingEdits::entry(const QObject* edit) {
    for (Entry& e : entries_)
        if (e.edit == edit)
            return &e;
    return nullptr;
}

QLineEdit* SettingEdits::editOf(Rule rule) const {
    for (const Entry& e : entries_)
        if (e.rule == rule)
            return e.edit;
    return nullptr;
}

bool SettingEdits::eventFilter(QObject* watched, QEvent* event) {
    Entry* e = entry(watched);
    // Objects that were never added pass through unfiltered.
    if (!e)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // This text is what a refused value goes back to.
        e->entered = e->edit->text();
        break;
    case QEvent::FocusOut: {
        // A message box or a popup taking the focus is no leaving of the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CheckEdit(e->edit);
        break;
    }
    case QEvent::KeyPress:
        return keyPress(*e, static_cast<QKeyEvent*>(event));
    default:
        break;
    }
    return false;
}

bool SettingEdits::keyPress(Entry& e, QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is sent on as a Tab, so the focus moves on and the check runs on FocusOut.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(e.edit, &tab);
        return true;
    }
    const QString text = event->text();
    if (!typesCharacter(*event))
        return false; // Backspace, and the keys that type nothing (arrows, Tab, Delete, Ctrl+V)
    // A character the rules refuse, or a text of more than one character, is swallowed.
    if (text.size() != 1 || !rules::acceptsKey(text[0]))
        return true;
    // The selected text would be replaced, so only the rest counts toward the limit.
    const int kept = int(e.edit->text().size() - e.edit->selectedText().size());
    return kept >= rules::kMaxTyped;
}

void SettingEdits::CheckEdit(QLineEdit* edit) {
    Entry* e = entry(edit);
    // checking_ makes a check that starts while another one runs return at once.
    if (!e || checking_)
        return;
    checking_ = true;
    rules::ExitCheck check;
    QLineEdit* firstWeight = editOf(Rule::Weight);
    switch (e->rule) {
    case Rule::ExcellenceLine:
        check = rules::scoreLine(edit->text());
        break;
    case Rule::PassLine: {
        QLineEdit* excellence = editOf(Rule::ExcellenceLine);
        // Without an excellence edit, -1 is passed in place of its value.
        check = rules::scoreLine(edit->text(), excellence ? excellence->text().toDouble() : -1,
                                 QString::fromUtf8(rules::kPassAboveExcellent));
        break;
    }
    case Rule::LowLine: {
        QLineEdit* pass = editOf(Rule::PassLine);
        check = rules::scoreLine(edit->text(), pass ? pass->text().toDouble() : -1,
                                 QString::fromUtf8(rules::kLowAbovePass));
        break;
    }
    case Rule::Weight:
        check = rules::weight(edit->text());
        break;
    case Rule::LastWeight: {
        QStringList others;
        for (const Entry& other : entries_)
            if (other.rule == Rule::Weight)
                others << other.edit->text();
        check = rules::weight(edit->text(), &others);
        break;
    }
    case Rule::ArchiveLine:
        check = rules::archiveLine(edit->text());
        break;
    }
    QLineEdit* sumFocus = nullptr;
    // A sum check registered for this edit replaces the rule's result. Only when it asks for the
    // first weight do its own message and focus edit take over.
    if (const auto sum = sums_.constFind(edit); sum != sums_.cend()) {
        QStringList others;
        for (QLineEdit* weight : sum->weights)
            if (weight != edit)
                others << weight->text();
        check = rules::weight(edit->text(), &others);
        if (check.focusFirstWeight) {
            check.message = sum->message;
            sumFocus = sum->focus;
        }
    }
    // An accepted value, or one kept despite its message, is shown as the check wrote it.
    if (check.ok || check.keepText)
        edit->setText(check.text);
    if (!check.ok) {
        if (!check.keepText)
            edit->setText(e->entered);
        // The check runs as the edit loses the focus: the message, and the focus going back, come once that is over.
        QPointer<QLineEdit> focus = sumFocus ? sumFocus : check.focusFirstWeight && firstWeight ? firstWeight : edit;
        showAfterEvent(dialog_, [dialog = dialog_, message = check.message, focus] {
            showInfo(dialog, message);
            if (focus)
                focus->setFocus(Qt::OtherFocusReason);
        });
    }
    // The checked text becomes the fallback for the next refusal.
    e->entered = edit->text();
    checking_ = false;
}

// ---- The evaluation dialogs' frame

TEvaluationSettingsDialog::TEvaluationSettingsDialog(const QSqlDatabase& data, const QString& sysConfigFile,
                                                     QWidget* owner)
    : TStatSettingsDialog(data, QStringLiteral("请选择要参与统计的考试，并设置统计项属性。"), owner),
      SysConfigFile(sysConfigFile), edits_(new SettingEdits(this)) {
    groups_ = new QHBoxLayout;
    // The kind panel's layout must be a box layout for this cast.
    static_cast<QBoxLayout*>(kindPanel()->layout())->addLayout(groups_);
}

void TEvaluationSettingsDialog::LoadSettings() {
    edits_->LoadSettings(SysConfigFile);
}

bool TEvaluationSettingsDialog::SaveSettings() {
    return edits_->SaveSettings(SysConfigFile);
}

void TEvaluationSettingsDialog::addEditGroup(const QString& title, const QList<EditRow>& rows) {
    auto* group = new QGroupBox(title, kindPanel());
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < rows.size(); ++i) {
        const EditRow& row = rows[i];
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(row.name));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), i, 0);
        grid->addWidget(edit, i, 1);
        // An edit registered after finish is not loaded, since LoadSettings fills only the edits
        // added so far.
        edits_->add(edit, row.section, row.key, row.rule);
    }
    groups_->addWidget(group, 0, Qt::AlignTop);
}

void TEvaluationSettingsDialog::finish() {
    hideUnits();
    // Settings are loaded before start, so all edit groups must be added before finish is called.
    LoadSettings();
    start();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
