#include "platform/TypingLimit.h"

#include "platform/Gb2312.h"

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
        if (line_->isUndoAvailable() && input.size() > characters_ && !fitToSize(input, position))
            return Invalid;
        return inner_ ? inner_->validate(input, position) : Acceptable;
    }

    void fixup(QString& input) const override {
        if (inner_)
            inner_->fixup(input);
    }

    const QValidator* inner() const { return inner_; }

private:
    // Fits an edit that makes the text longer than the size as typing its characters one by one would: what it put
    // in at the cursor (a paste, a drop, an input method's text) keeps its first characters as far as the size goes
    // beside the text it kept, at least one where it replaced a selection (a key typed over a long stored value).
    // False when nothing of it fits. The text before the edit ends with what follows the cursor and begins with what
    // precedes the insertion.
    bool fitToSize(QString& input, int& position) const {
        const qsizetype after = input.size() - position;
        if (position < 0 || after < 0 || after > before_.size() || !before_.endsWith(QStringView(input).right(after)))
            return input.size() <= before_.size();
        qsizetype start = 0;
        const qsizetype most = std::min(qsizetype(position), before_.size() - after);
        while (start < most && input[start] == before_[start])
            ++start;
        const qsizetype kept = start + after;
        const qsizetype put = position - start;
        qsizetype room = std::max(characters_ - kept, qsizetype(before_.size() > kept ? 1 : 0));
        if (put <= room)
            return true;
        // A character of two UTF-16 units is taken whole or not at all.
        if (room > 0 && input[start + room - 1].isHighSurrogate())
            --room;
        if (room <= 0)
            return false;
        input = input.left(start + room) + input.right(after);
        position = int(start + room);
        return true;
    }

    QLineEdit* line_;
    QPointer<const QValidator> inner_;
    int characters_;
    QString before_;
};

// The limit in GB2312 bytes: what an edit puts in (a typed character, a pasted or dropped text) is cut to the bytes
// left, on a character boundary. A text set into the line is taken whole, as the character limit takes it.
class ByteTypingLimit : public QValidator {
public:
    ByteTypingLimit(QLineEdit* line, int bytes) : QValidator(line), line_(line), bytes_(bytes), last_(line->text()) {}

    State validate(QString& input, int& position) const override {
        const int most = std::max(bytes_, gb2312::byteLength(last_));
        if (line_->isUndoAvailable() && gb2312::byteLength(input) > most) {
            // The inserted part is what lies between the beginning and the end that the text had before.
            const qsizetype common = std::min(input.size(), last_.size());
            qsizetype head = 0;
            while (head < common && input[head] == last_[head])
                ++head;
            qsizetype tail = 0;
            while (tail < common - head && input[input.size() - 1 - tail] == last_[last_.size() - 1 - tail])
                ++tail;
            const QString before = input.left(head), after = input.right(tail);
            const int room = bytes_ - gb2312::byteLength(before + after);
            const QString inserted = gb2312::leftBytes(input.mid(head, input.size() - head - tail), std::max(0, room));
            input = before + inserted + after;
            position = int(before.size() + inserted.size());
            if (gb2312::byteLength(input) > most)
                return Invalid;
        }
        last_ = input;
        return Acceptable;
    }

private:
    QLineEdit* line_;
    int bytes_;
    mutable QString last_; // the text as last accepted
};

} // namespace

void limitTypingToBytes(QLineEdit* line, int bytes) {
    if (line && bytes > 0)
        line->setValidator(new ByteTypingLimit(line, bytes));
}

void limitTyping(QLineEdit* line, int characters) {
    if (!line || characters <= 0)
        return;
    // A new size takes the place of the one the line had.
    const QValidator* before = line->validator();
    const auto* limit = dynamic_cast<const TypingLimit*>(before);
    line->setValidator(new TypingLimit(line, limit ? limit->inner() : before, characters));
    delete limit;
}

const QValidator* checksUnderTypingLimit(const QValidator* validator) {
    const auto* limit = dynamic_cast<const TypingLimit*>(validator);
    return limit ? limit->inner() : validator;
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
