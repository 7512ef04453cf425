/*
 * Lets a test's message boxes run in their own event loops and presses them automatically. A timer
 * fires every millisecond, looks for the active modal message box and, from inside that box's
 * event loop, clicks one of its buttons or sends Escape, recording the box's text first. The
 * constructor switches dialog_script to real boxes and starts the timer, and the destructor
 * switches it back. waitFor pumps events until enough boxes have been handled and none is still
 * up.
 */
#include "tests/support/RealBoxes.h"

#include "platform/Dialogs.h"
#include "platform/RealBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace test {

// The timer lives inside State, so destroying State also ends the connection whose lambda holds a
// raw State pointer.
struct RealMessageBoxes::State {
    QTimer timer;
    QStringList pressed;
    QPointer<QMessageBox> pressing; // a box whose button press is on its way
    bool escape = false;

    // Picks the default button first, then Ok, then Yes, then the first button; value(0) gives
    // null when the box has no buttons, and look() then closes the box instead.
    static QAbstractButton* buttonToPress(QMessageBox* box) {
        if (QAbstractButton* b = box->defaultButton())
            return b;
        for (auto which : {QMessageBox::Ok, QMessageBox::Yes})
            if (QAbstractButton* b = box->button(which))
                return b;
        return box->buttons().value(0);
    }

    // Looks for a box that is up, and presses its button from the box's own event loop.
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box already in pressing is skipped because the timer keeps firing while its queued
        // press waits; QPointer turns null when that box is deleted, so a later box is not
        // mistaken for it.
        if (!box || !box->isVisible() || box == pressing)
            return;
        pressing = box;
        // With the box as context, the press runs inside the box's exec loop and is dropped if the
        // box is destroyed first.
        QTimer::singleShot(0, box, [this, box] {
            // The text is recorded before acting, so pressed() also lists boxes left by Escape or
            // by close().
            pressed << box->text();
            if (escape) // to the box's focused button, whence the key goes up to the box as a typed one does
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
            else if (QAbstractButton* button = buttonToPress(box))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                box->close();
        });
    }
};

RealMessageBoxes::RealMessageBoxes() : state_(std::make_unique<State>()) {
    dialog_script::setRealBoxes(true);
    state_->timer.setInterval(1);
    QObject::connect(&state_->timer, &QTimer::timeout, [state = state_.get()] { state->look(); });
    state_->timer.start();
}

RealMessageBoxes::~RealMessageBoxes() {
    dialog_script::setRealBoxes(false);
}

void RealMessageBoxes::pressEscape(bool on) {
    state_->escape = on;
}

QStringList RealMessageBoxes::pressed() const {
    return state_->pressed;
}

bool RealMessageBoxes::waitFor(int count, int boundMs) {
    QElapsedTimer waiting;
    waiting.start();
    auto boxUp = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; };
    // Both conditions must hold before returning: with count 1, a box already pressed but still
    // the active modal widget keeps the loop going.
    while (state_->pressed.size() < count || boxUp()) {
        if (waiting.elapsed() > boundMs) {
            ADD_FAILURE() << state_->pressed.size() << " of " << count << " message boxes pressed within " << boundMs
                          << " ms";
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace test
