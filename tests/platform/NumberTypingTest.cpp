#include "platform/NumberTyping.h"
#include "platform/TypingLimit.h"
#include "tests/support/WindowTesting.h"

#include <QClipboard>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

enum class Entry { Keys, Paste, InputMethod };

// Puts text into a field as a clerk does: typed as keys, pasted with Ctrl+V, or committed by an input method, in
// place of the field's text.
void enter(QWidget* field, Entry how, const QString& text) {
    switch (how) {
    case Entry::Keys:
        // A date editor takes a date typed from its first section on, as its sections come.
        if (auto* date = qobject_cast<QDateTimeEdit*>(field)) {
            date->setFocus();
            date->setSelectedSection(QDateTimeEdit::YearSection);
            test::typeKeys(field, text);
        } else {
            test::typeOrPaste(field, text, false);
        }
        break;
    case Entry::Paste:
        test::typeOrPaste(field, text, true);
        break;
    case Entry::InputMethod: {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(field, &commit);
        break;
    }
    }
}

// Takes typed characters that are ASCII digits only, as the key filters of some number lines do.
class AsciiDigitKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty() || !text[0].isPrint() || key->modifiers().testFlag(Qt::ControlModifier))
            return false;
        return !(text[0] >= '0' && text[0] <= '9');
    }
};

} // namespace

TEST(NumberTyping, AsciiFormsOfFullWidthNumbersAndDates) {
    EXPECT_EQ(asciiNumberForms("８５．５－＋３ａ"), "85.5-+3ａ");
    EXPECT_EQ(asciiNumberForms("２０２６／５／１，２０２６－０５－０１"), "2026/5/1，2026-05-01");
    EXPECT_EQ(asciiNumberForms("三年级１班。"), "三年级1班。");
}

// Every number and date field of a window takes digits, point, minus and date separators typed, pasted or committed
// by an input method in full-width forms as the ASCII ones they stand for, whenever its validator was set: a spin
// box, a date editor, a line with a number validator (under a typing limit too), a line made a number field whose
// filter takes ASCII digits only. A field of texts keeps exactly what was put in.
TEST(NumberTyping, EveryNumberFieldTakesFullWidthForms) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QSpinBox;
    box->setRange(0, 200);
    auto* real = new QDoubleSpinBox;
    real->setRange(-100, 100);
    auto* date = new QDateEdit(QDate(2000, 1, 1));
    date->setDisplayFormat("yyyy-MM-dd");
    auto* whole = new QLineEdit;
    auto* digits = new QLineEdit;
    auto* filtered = new QLineEdit;
    filtered->installEventFilter(new AsciiDigitKeys(filtered));
    takeFullWidthNumbers(filtered);
    auto* text = new QLineEdit;
    auto* limitedText = new QLineEdit;
    limitTyping(limitedText, 20);
    auto* bytes = new QLineEdit;
    limitTypingToBytes(bytes, 20);
    auto* pattern = new QLineEdit;
    pattern->setValidator(new QRegularExpressionValidator(QRegularExpression("[^']*"), pattern));
    for (QWidget* w :
         std::initializer_list<QWidget*>{box, real, date, whole, digits, filtered, text, limitedText, bytes, pattern})
        layout->addWidget(w);
    ASSERT_TRUE(test::showActive(&window));
    // Validators set once the window is up, as a cell's editor or a form sets them.
    whole->setValidator(new QIntValidator(-100, 100, whole));
    digits->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), digits));
    limitTyping(digits, 4);

    struct Case {
        QWidget* field;
        Entry how;
        QString entered;
        QString shown;
    };
    const Case cases[] = {
        {box, Entry::Keys, "１２０", "120"},
        {box, Entry::Paste, "１２０", "120"},
        {real, Entry::Keys, "－１．５", "-1.5"},
        {real, Entry::InputMethod, "２．２５", "2.25"},
        {date, Entry::Keys, "２０２６０５０１", "2026-05-01"}, // each section full moves on to the next
        {date, Entry::Paste, "２０２５－１２－３１", "2025-12-31"},
        {whole, Entry::Keys, "－３", "-3"},
        {whole, Entry::Paste, "８ａ", "-3"},          // no number: refused
        {digits, Entry::Paste, "１２３４５", "1234"}, // cut at the size, as typing stops there
        {digits, Entry::InputMethod, "９９", "99"},
        {filtered, Entry::Keys, "９５", "95"},
        {filtered, Entry::Paste, "－１", "-1"},
        {text, Entry::Keys, "三年级１班", "三年级１班"},
        {text, Entry::Paste, "１２", "１２"},
        {limitedText, Entry::Keys, "１２", "１２"},
        {bytes, Entry::Paste, "１２", "１２"},
        {pattern, Entry::InputMethod, "１２", "１２"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->metaObject()->className() + (" " + c.entered.toStdString()) + std::to_string(int(c.how)));
        enter(c.field, c.how, c.entered);
        auto* line = qobject_cast<QLineEdit*>(c.field);
        const QString shown = line ? line->text() : qobject_cast<QAbstractSpinBox*>(c.field)->text();
        EXPECT_EQ(shown, c.shown) << shown.toStdString();
    }
    box->interpretText();
    EXPECT_EQ(box->value(), 120);
    date->interpretText();
    EXPECT_EQ(date->date(), QDate(2025, 12, 31));
}

// A full-width number pasted by the keys or committed by an input method into a number line is undone by Ctrl+Z as its
// ASCII form is: the line keeps its undo history, and the step taken back is the same.
TEST(NumberTyping, AFullWidthNumberIsUndoneAsItsAsciiForm) {
    QLineEdit line;
    line.setValidator(new QIntValidator(0, 1000000, &line));
    ASSERT_TRUE(test::showActive(&line));
    // The line's text after each of two Ctrl+Z, once the text was entered after one typed digit or over a selection.
    const auto undone = [&line](Entry how, const QString& text, bool overSelection) {
        line.setText("7");
        QTest::keyClick(&line, Qt::Key_End);
        if (overSelection)
            QTest::keyClick(&line, Qt::Key_Left, Qt::ShiftModifier);
        else
            QTest::keyClick(&line, Qt::Key_1);
        if (how == Entry::Paste) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(&line, &commit);
        }
        QStringList texts{line.text()};
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(&line, Qt::Key_Z, Qt::ControlModifier);
            texts << line.text();
        }
        return texts;
    };
    for (const Entry how : {Entry::Paste, Entry::InputMethod})
        for (const bool overSelection : {false, true}) {
            SCOPED_TRACE(std::to_string(int(how)) + (overSelection ? " over a selection" : " after a digit"));
            const QStringList ascii = undone(how, "23", overSelection);
            EXPECT_EQ(ascii.front(), overSelection ? "23" : "7123");
            EXPECT_NE(ascii[1], ascii.front());
            EXPECT_EQ(undone(how, "２３", overSelection), ascii);
        }
}
