#pragma once

#include <QStringList>
#include <memory>

namespace test {

// Lets the programs' message boxes run for real while it lives: each box is shown with its own event loop, as in a
// user's session, and a timer presses its default button (else Ok, Yes or its first button) once the box is up.
// The boxes are recorded as scripted ones are (dialog_script::shownBoxes()).
//
//     test::RealMessageBoxes boxes;
//     QTest::keyClick(editor, Qt::Key_Return); // the edit's check shows a box once the key has been handled
//     ASSERT_TRUE(boxes.waitFor(1));
class RealMessageBoxes {
public:
    static constexpr int kBoundMs = 30000;

    RealMessageBoxes();
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    // While on, a box that comes up is left with the Escape key, as a user leaves it, instead of a button press.
    void pressEscape(bool on);
    // The texts of the boxes pressed (or left with Escape) so far, in order.
    QStringList pressed() const;
    // Handles events until count boxes have been pressed and none is up any more; false (and a failure) when that
    // has not happened within the bound.
    bool waitFor(int count, int boundMs = kBoundMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace test
