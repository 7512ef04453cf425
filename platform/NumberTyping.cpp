#include "platform/NumberTyping.h"

#include "platform/TypingLimit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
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
// separators, a filter that takes digits only) meets the ASCII key; a paste by the keys and an input method's text go
// in as their ASCII forms. The validator turns what comes in other ways (a drop, the context menu's paste).
class FullWidthFields : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return pasteAsAscii(object, event);
            return typeAsAscii(object, static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            return typeAsAscii(object, static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return commitAsAscii(object, static_cast<QInputMethodEvent*>(event));
        case QEvent::Show:
        case QEvent::Polish:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            wrappedNumberLine(object);
            return false;
        default:
            return false;
        }
    }

private:
    // The number line an event is sent to, its validator wrapped before any text of the event reaches it; null for
    // any other object.
    static QLineEdit* wrappedNumberLine(QObject* object) {
        QLineEdit* line = numberLine(object);
        if (line)
            wrapValidator(line);
        return line;
    }

    static bool typeAsAscii(QObject* object, QKeyEvent* key) {
        if (!wrappedNumberLine(object))
            return false;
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

    // The paste keys put the clipboard's text in its ASCII forms into a number line, as one step of the line's undo
    // history, as its own paste does: the wrapping validator would turn it only after it is in, and QLineEdit forgets
    // its undo history when a validator changes its text. A text of several lines or of tabs is a block of values for
    // a grid's paste, left to the line's and the grid's own paste.
    static bool pasteAsAscii(QObject* object, QEvent* event) {
        QLineEdit* line = wrappedNumberLine(object);
        if (!line || line->isReadOnly())
            return false;
        const QString text = QGuiApplication::clipboard()->text();
        const QString ascii = asciiNumberForms(text);
        if (ascii == text || ascii.contains(u'\t') || ascii.contains(u'\n') || ascii.contains(u'\r'))
            return false;
        endUndoStep(line);
        line->insert(ascii);
        endUndoStep(line);
        event->accept();
        return true;
    }

    // Ends the step of the line's undo history that typing makes, as a move of its cursor does: what comes next is a
    // step of its own. A selection to be replaced ends it by itself. The move there and back is not told to the field
    // (a date editor selects a section where its cursor goes).
    static void endUndoStep(QLineEdit* line) {
        if (line->text().isEmpty() || line->hasSelectedText())
            return;
        const QSignalBlocker quiet(line);
        const int at = line->cursorPosition();
        line->setCursorPosition(at > 0 ? at - 1 : at + 1);
        line->setCursorPosition(at);
    }

    // An input method's commit into a number line goes in as its ASCII forms, for the same reason as a paste.
    static bool commitAsAscii(QObject* object, QInputMethodEvent* event) {
        if (!wrappedNumberLine(object))
            return false;
        const QString ascii = asciiNumberForms(event->commitString());
        if (ascii == event->commitString())
            return false;
        QInputMethodEvent typed(event->preeditString(), event->attributes());
        typed.setCommitString(ascii, event->replacementStart(), event->replacementLength());
        QCoreApplication::sendEvent(object, &typed);
        event->accept();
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
