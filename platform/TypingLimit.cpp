#include "platform/TypingLimit.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <algorithm>

namespace {

// The limit, over the validator the line had (its checks come first). An edit by the user leaves undo steps behind
// while a text set into the line clears them (QLineEdit::setText): a text validated without an undo step was set,
// and is taken whole.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* line, const QValidator* inner, int characters)
        : QValidator(line), line_(line), inner_(inner), characters_(characters), before_(line->text()) {
        // The text before the next edit: the one the last change left.
        connect(line, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }

    State validate(QString& input, int& position) const override {
        const State state = inner_ ? inner_->validate(input, position) : Acceptable;
        if (state != Invalid && line_->isUndoAvailable() &&
            input.size() > std::max(qsizetype(characters_), before_.size()))
            return Invalid;
        return state;
    }

    void fixup(QString& input) const override {
        if (inner_)
            inner_->fixup(input);
    }

    const QValidator* inner() const { return inner_; }

private:
    QLineEdit* line_;
    QPointer<const QValidator> inner_;
    int characters_;
    QString before_;
};

} // namespace

void limitTyping(QLineEdit* line, int characters) {
    if (!line || characters <= 0)
        return;
    // A new size takes the place of the one the line had.
    const QValidator* before = line->validator();
    const auto* limit = dynamic_cast<const TypingLimit*>(before);
    line->setValidator(new TypingLimit(line, limit ? limit->inner() : before, characters));
    delete limit;
}

void limitTypingAsLaidOut(QWidget* form) {
    // A line takes this many characters unless told otherwise (QLineEdit::maxLength).
    constexpr int kUnlimited = 32767;
    for (QLineEdit* line : form->findChildren<QLineEdit*>()) {
        const int characters = line->maxLength();
        if (characters >= kUnlimited)
            continue;
        line->setMaxLength(kUnlimited);
        limitTyping(line, characters);
    }
}
