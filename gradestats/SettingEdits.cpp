#include "gradestats/SettingEdits.h"

#include "gradestats/SysConfig.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

using namespace gradestats;

SettingEdits::SettingEdits(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}

QLineEdit* SettingEdits::add(QWidget* parent, const QString& name, const char* section, const char* key) {
    const StatSetting* setting = FindStatSetting(QString::fromLatin1(section), QString::fromLatin1(key));
    Q_ASSERT(setting);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(edit_rules::kMaxTyped);
    edit->setAlignment(Qt::AlignRight);
    edit->installEventFilter(this);
    edits_ << edit;
    settings_ << setting;
    return edit;
}

void SettingEdits::setCeiling(QLineEdit* line, QLineEdit* ceiling, const char* message) {
    ceilings_.insert(line, ceiling);
    ceilingMessages_.insert(line, QString::fromUtf8(message));
}

void SettingEdits::addSumCheck(QLineEdit* last, const QList<QLineEdit*>& weights, const char* message,
                               QLineEdit* focus) {
    sums_.insert(last, {weights, QString::fromUtf8(message), focus});
}

void SettingEdits::LoadSettings(const QString& path) {
    const IniFile ini(path);
    for (int i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(SettingText(ini, *settings_[i]));
}

bool SettingEdits::SaveSettings(const QString& path, QString* why) const {
    QStringList texts;
    for (QLineEdit* edit : edits_)
        texts << edit->text();
    return SaveSettingTexts(path, settings_, texts, why);
}

bool SettingEdits::EditExit(QLineEdit* edit) {
    const int index = int(edits_.indexOf(edit));
    if (index < 0)
        return true;
    const StatSetting* setting = settings_[index];
    edit_rules::ExitCheck check;
    QLineEdit* focus = edit;
    if (QString(setting->key) == QLatin1String("SendArchivesLine")) {
        check = edit_rules::archiveLine(edit->text());
    } else if (setting->isLine) {
        QLineEdit* ceiling = ceilings_.value(edit);
        check = edit_rules::scoreLine(edit->text(), ceiling ? ceiling->text().toDouble() : -1,
                                      ceilingMessages_.value(edit));
    } else if (sums_.contains(edit)) {
        const SumCheck& sum = sums_[edit];
        QStringList others;
        for (QLineEdit* w : sum.weights)
            if (w != edit)
                others << w->text();
        check = edit_rules::weight(edit->text(), &others);
        if (check.focusFirstWeight) {
            check.message = sum.message;
            focus = sum.focus;
        }
    } else {
        check = edit_rules::weight(edit->text());
    }
    if (check.ok) {
        edit->setText(check.text);
        return true;
    }
    checking_ = true;
    showInfo(dialog_, check.message);
    checking_ = false;
    if (check.keepText)
        edit->setText(check.text);
    else
        edit->setText(entered_.value(edit, edit->text()));
    QMetaObject::invokeMethod(focus, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    return false;
}

bool SettingEdits::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || checking_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        entered_.insert(edit, edit->text());
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            EditExit(edit);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &tab);
            return true;
        }
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->text().isEmpty())
            return false;
        return !edit_rules::acceptsKey(key->text().at(0));
    }
    return QObject::eventFilter(watched, event);
}
