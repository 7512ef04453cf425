#include "platform/NumberTyping.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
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
    }
    return text;
}

void takeFullWidthNumbers(QLineEdit* line) {
    if (line && !dynamic_cast<const FullWidthNumbers*>(line->validator()))
        line->setValidator(new FullWidthNumbers(line, line->validator()));
}

void takeFullWidthNumbers(QAbstractSpinBox* box) {
    // The spin box checks its line's text through the validator it gave the line.
    if (box)
        takeFullWidthNumbers(box->findChild<QLineEdit*>());
}

void takeFullWidthNumbersIn(QWidget* form) {
    for (QAbstractSpinBox* box : form->findChildren<QAbstractSpinBox*>())
        if (qobject_cast<QSpinBox*>(box) || qobject_cast<QDoubleSpinBox*>(box))
            takeFullWidthNumbers(box);
}
