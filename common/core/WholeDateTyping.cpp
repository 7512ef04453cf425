#include "common/core/WholeDateTyping.h"

#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Watches a date field and its text box: the characters typed in one run (since the field was entered or clicked,
// or since a key that types no date character) are kept, and a run that spells a whole date sets it.
class WholeDateFilter : public QObject {
public:
    explicit WholeDateFilter(QDateEdit* field) : QObject(field), field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            typed_.clear();
            break;
        case QEvent::FocusOut:
            take(false);
            typed_.clear();
            break;
        case QEvent::KeyPress:
            if (watched == field_)
                return keyPress(static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool keyPress(QKeyEvent* key) {
        const QString text = key->text();
        const bool dateCharacter = text.size() == 1 && (text[0].isDigit() || QStringLiteral("-/.").contains(text[0]));
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            take(false);
            typed_.clear();
            return false;
        }
        if (!dateCharacter) {
            typed_.clear();
            return false;
        }
        typed_ += text;
        // The field handles the key as it always does; a run that now spells a whole date overrides it.
        static_cast<QObject*>(field_)->event(key);
        take(true);
        return true;
    }

    // Sets the date the run spells; complete: only once its day has two digits.
    void take(bool complete) {
        static const QRegularExpression whole(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
        const QRegularExpressionMatch m = whole.match(typed_);
        if (!m.hasMatch() || (complete && m.captured(3).size() < 2))
            return;
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (date.isValid())
            field_->setDate(date);
    }

    QDateEdit* field_;
    QString typed_;
};

} // namespace

void takeWholeTypedDates(QDateEdit* field) {
    auto* filter = new WholeDateFilter(field);
    field->installEventFilter(filter);
    if (auto* box = field->findChild<QLineEdit*>())
        box->installEventFilter(filter);
}
