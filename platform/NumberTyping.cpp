#include "platform/NumberTyping.h"

#include "platform/TypingLimit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QValidator>

namespace {

// The line's validator, with the full-width forms turned into ASCII ones before it checks the text. The line's
// QLineEdit takes a text its validator changed and accepts as the text it shows.
class FullWidthNumbers : public QValidator {
public:
    FullWidthNumbers(QLineEdit* line, const QValidator* inner) : QValidator(line), inner_(inner) {}

    State validate(QString& input, int& position) const override {
        input = asciiNumberForms(input);
        return inner_ ? inner_->validate(input, position) : Acceptable;
    }

    void fixup(QString& input) const override {
        input = asciiNumberForms(input);
        if (inner_)
            inner_->fixup(input);
    }

private:
    QPointer<const QValidator> inner_;
};

bool takesFullWidthForms(const QValidator* validator) {
    return dynamic_cast<const FullWidthNumbers*>(validator) ||
           dynamic_cast<const FullWidthNumbers*>(checksUnderTypingLimit(validator));
}

// A pattern of a number (digits, a point, a sign) takes no letter, where a pattern of a text takes them.
bool takesNoLetter(const QRegularExpressionValidator* pattern) {
    for (QString letter : {QStringLiteral("a"), QStringLiteral("中")}) {
        int position = 0;
        if (pattern->validate(letter, position) != QValidator::Invalid)
            return false;
    }
    return true;
}

bool checksNumbers(const QValidator* validator) {
    if (takesFullWidthForms(validator))
        return true;
    const QValidator* checks = checksUnderTypingLimit(validator);
    if (qobject_cast<const QIntValidator*>(checks) || qobject_cast<const QDoubleValidator*>(checks))
        return true;
    const auto* pattern = qobject_cast<const QRegularExpressionValidator*>(checks);
    return pattern && takesNoLetter(pattern);
}

// The line of the number or date field an event is sent to: a spin box's or a date editor's own line, or a line whose
// validator checks a number. Null for any other object.
QLineEdit* numberLine(QObject* object) {
    if (auto* box = qobject_cast<QAbstractSpinBox*>(object))
        object = box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    auto* line = qobject_cast<QLineEdit*>(object);
    if (!line || !line->validator())
        return nullptr;
    return qobject_cast<QAbstractSpinBox*>(line->parent()) || checksNumbers(line->validator()) ? line : nullptr;
}

void wrapValidator(QLineEdit* line) {
    if (!takesFullWidthForms(line->validator()))
        line->setValidator(new FullWidthNumbers(line, line->validator()));
}

// The application's filter of the events that put text into a field. A line's validator is wrapped as soon as the
// line is shown, polished, entered or clicked, or gets a key, a drop or an input method's text: before any text of the
// clerk's reaches it, whenever the line or its validator was made. A key that types a full-width form is sent on as
// the key of its ASCII form in its place, so that the field's own handling of keys (a date editor's sections and
// separators, a filter that takes digits only) meets the ASCII key.
class FullWidthFields : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return typeAsAscii(object, static_cast<QKeyEvent*>(event));
        case QEvent::Show:
        case QEvent::Polish:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::Drop:
            if (QLineEdit* line = numberLine(object))
                wrapValidator(line);
            return false;
        default:
            return false;
        }
    }

private:
    static bool typeAsAscii(QObject* object, QKeyEvent* key) {
        QLineEdit* line = numberLine(object);
        if (!line)
            return false;
        wrapValidator(line);
        const QString ascii = asciiNumberForms(key->text());
        if (ascii == key->text())
            return false;
        // The code of a key that types one ASCII digit or sign is that character's.
        const int code = ascii.size() == 1 ? ascii.front().unicode() : key->key();
        QKeyEvent typed(key->type(), code, key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                        key->nativeModifiers(), ascii, key->isAutoRepeat(), quint16(key->count()), key->device());
        QCoreApplication::sendEvent(object, &typed);
        // The ASCII key went to the field and on to its parents, as far as it was left: the full-width one goes no
        // further.
        key->accept();
        return true;
    }
};

} // namespace

QString asciiNumberForms(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(u - u'０' + u'0');
        else if (u == u'．')
            c = u'.';
        else if (u == u'－')
            c = u'-';
        else if (u == u'＋')
            c = u'+';
        else if (u == u'／')
            c = u'/';
    }
    return text;
}

void takeFullWidthNumbersInEveryField(QApplication* application) {
    application->installEventFilter(new FullWidthFields(application));
}

void takeFullWidthNumbers(QLineEdit* line) {
    if (line)
        wrapValidator(line);
}

bool typesCharacter(const QKeyEvent& key) {
    return !key.text().isEmpty() && key.text().at(0).isPrint() && !key.modifiers().testFlag(Qt::ControlModifier);
}
