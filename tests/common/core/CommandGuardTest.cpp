/*
 * Checks that a handler connected with connectGuarded never lets its exception reach Qt's event
 * dispatch: each kind of exception becomes exactly one error box, with the program's own words for
 * database errors, and one log line naming the cause. A single button is reused across the cases,
 * so each case clears the dialog script first and disconnects its handler afterwards. The button
 * still works after all four failures. A second test shows that a guarded handler may take all,
 * some or none of the signal's arguments, or be a member function of the receiver.
 */
#include "common/core/CommandGuard.h"
#include "tests/support/TestInstall.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(CommandGuard, AHandlersErrorIsShownAndLoggedWithItsCauseWithoutReachingQtsDispatch) {
    test::TestInstall t;
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString shown;
        QString cause;
    };
    const Case cases[] = {
        // The database's own text is the cause in the log; the user reads the program's words.
        {"database", [] { throw DbError("UNIQUE constraint failed: XCodeData.ID"); },
         QString::fromUtf8(kDatabaseErrorText), "DbError: UNIQUE constraint failed: XCodeData.ID"},
        {"dataset", [] { throw DataSetError("no field 年级"); }, "no field 年级", "DataSetError: no field 年级"},
        {"other", [] { throw std::invalid_argument("filter row names an unknown operator"); },
         "filter row names an unknown operator", "std::invalid_argument: filter row names an unknown operator"},
        {"not a std::exception", [] { throw 42; }, "程序发生未知错误！", "an exception that is not a std::exception"},
    };
    QWidget window;
    auto* save = new QPushButton("保存", &window);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must see only its own box, so the previous case's box is cleared first.
        dialog_script::clear();
        const QMetaObject::Connection connection = connectGuarded(save, &QPushButton::clicked, &window, c.fail);
        // Clicked as a user clicks: the mouse events go through the application's dispatch.
        QTest::mouseClick(save, Qt::LeftButton);
        // Without this the next click would also run the earlier failing handlers and show several
        // boxes.
        QObject::disconnect(connection);

        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        const dialog_script::ShownBox& box = dialog_script::shownBoxes().front();
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.title, QApplication::applicationName());
        EXPECT_EQ(box.icon, MsgIcon::Error);
        EXPECT_TRUE(t.logText().contains("[QWidget] " + c.shown + " -- cause: " + c.cause))
            << t.logText().toStdString();
    }
    // Nothing reached the application's last resort, and the window still works.
    EXPECT_FALSE(t.logText().contains("not caught by its handler"));
    // Four cases log one line each, so any extra line would mean a second report of one failure.
    EXPECT_EQ(t.logText().count('\n'), 4);
    bool saved = false;
    connectGuarded(save, &QPushButton::clicked, &window, [&saved] { saved = true; });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(saved);
}

TEST(CommandGuard, AGuardedHandlerTakesAsManyOfTheSignalsArgumentsAsItNeeds) {
    QLineEdit window;
    QString typed;
    int changes = 0;
    connectGuarded(&window, &QLineEdit::textChanged, &window, [&typed](const QString& text) { typed = text; });
    // Takes none of textChanged's arguments; one setText emits once, so the count must end at 1.
    connectGuarded(&window, &QLineEdit::textChanged, &window, [&changes] { ++changes; });
    connectGuarded(&window, &QLineEdit::textChanged, &window, &QLineEdit::setPlaceholderText);
    window.setText("三年级");
    EXPECT_EQ(typed, "三年级");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window.placeholderText(), "三年级");
}
