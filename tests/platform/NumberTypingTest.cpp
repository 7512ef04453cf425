#include "platform/NumberTyping.h"
#include "platform/TypingLimit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Puts text into a line as an input method commits it, in place of the line's text.
void commitText(QLineEdit* line, const QString& text) {
    line->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(line, &commit);
}

} // namespace

// A number box takes a number an input method commits in full-width forms as the number it stands for: a spin box of
// a form, a line with a number validator, and one whose typing is limited too. A text that is no number stays out.
TEST(NumberTyping, FullWidthFormsAreTheNumberTheyStandFor) {
    EXPECT_EQ(asciiNumberForms("８５．５－＋３ａ"), "85.5-+3ａ");
    QWidget form;
    auto* box = new QSpinBox(&form);
    box->setRange(0, 200);
    auto* whole = new QLineEdit(&form);
    whole->setValidator(new QIntValidator(-100, 100, whole));
    auto* real = new QLineEdit("1", &form);
    real->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), real));
    takeFullWidthNumbersIn(&form);
    takeFullWidthNumbers(whole);
    takeFullWidthNumbers(real);
    limitTyping(real, 4);
    QLineEdit* boxLine = box->findChild<QLineEdit*>();
    ASSERT_NE(boxLine, nullptr);

    struct Case {
        QLineEdit* line;
        QString typed;
        QString text; // the line's afterwards
    };
    const Case cases[] = {
        {boxLine, "１２０", "120"}, {whole, "－３", "-3"},        {whole, "ａ", "-3"},
        {real, "８５．５", "85.5"}, {real, "９９．２５", "99.2"}, // cut at the size, as typing stops there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        commitText(c.line, c.typed);
        EXPECT_EQ(c.line->text(), c.text);
    }
    box->interpretText();
    EXPECT_EQ(box->value(), 120);
}
