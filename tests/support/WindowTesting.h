#pragma once

#include "common/core/ClassTree.h"
#include "tests/support/ModalScript.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Helpers of the tests that drive windows.
namespace test {

// Acts on the next modal dialog of the given class from inside its event loop, once it is up (bounded, see
// ModalScript), and closes it afterwards when the action left it open, so that a test never waits on a dialog.
template <class Dialog> void onNextDialog(std::function<void(Dialog*)> act) {
    auto* script = new ModalScript; // freed once its step has run
    script->then(Dialog::staticMetaObject.className(), [act, script](QWidget* window) {
        act(qobject_cast<Dialog*>(window));
        if (auto* open = qobject_cast<QDialog*>(window); open && open->isVisible())
            open->reject();
        QTimer::singleShot(0, [script] { delete script; });
    });
}

// Waits until the condition holds, within ModalScript's bound; false when it never did.
inline bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, ModalScript::kBoundMs);
}

// Waits until everything posted to the event loop before the call has been delivered.
inline bool waitForPosted() {
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [delivered] { *delivered = true; }, Qt::QueuedConnection);
    return waitFor([delivered] { return *delivered; });
}

// Waits until an in-place editor has closed, and then until what its closing posted has been delivered: the view
// commits and closes an editor after the key that ends it, and a check run by the commit shows its message after
// the commit.
inline bool waitUntilEditorClosed(QWidget* editor) {
    const QPointer<QWidget> open(editor);
    return waitFor([open] { return !open || !open->isVisible(); }) && waitForPosted();
}

// The node of a class tree whose record has this unit code.
inline QTreeWidgetItem* treeNode(QTreeWidget* tree, const QString& code) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (ClassNodeInfoPtr info = nodeInfo(*it); info && info->UnitCode == code)
            return *it;
    ADD_FAILURE() << "no node " << code.toStdString();
    return nullptr;
}

// Does something once, as soon as the start shows its wait notice, and keeps the notice's text as it was then.
class WhenWaitNoticeShown {
public:
    explicit WhenWaitNoticeShown(std::function<void()> act) {
        QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == "UseWaitNotice" && window->isVisible()) {
                    timer_.stop();
                    shown_ = static_cast<QLabel*>(window)->text();
                    act();
                    return;
                }
        });
        timer_.start(1);
    }
    QString shown() const { return shown_; }

private:
    QTimer timer_;
    QString shown_;
};

// True while the start's wait notice is shown.
inline bool waitNoticeUp() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return w->objectName() == "UseWaitNotice" && w->isVisible(); });
}

// Types text into a widget as a keyboard does, one key a character, each key with the text it types: characters that
// no key of QTest names too (full-width digits, as a Chinese input method types them in its full-width mode).
inline void typeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const int code = c.unicode() < 0x80 ? int(QTest::asciiToKey(char(c.unicode()))) : int(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(code), QString(c), Qt::NoModifier);
    }
}

// Puts text into a field in place of its text, as a clerk does: pasted with Ctrl+V, or typed as keys after Ctrl+A. The
// Ctrl keys carry the control characters the keyboard gives them (^A, ^V), as they reach the programs' key filters.
inline void typeOrPaste(QWidget* field, const QString& text, bool paste) {
    field->setFocus();
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    } else {
        typeKeys(field, text);
    }
}

// A value typed into a grid and the key that ends it.
struct GridEntry {
    QString value;
    Qt::Key end = Qt::Key_Return;
};

// Shows the window and makes it the active one, as the clerk's window is; false when it never became active.
[[nodiscard]] inline bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Types values into a grid as a user does, from its current cell: each value's keys, then the key that ends it,
// every key to the widget that has the focus (the grid, then the cell editor its first key opens), with no event
// handled between them beyond what the keys bring about themselves.
inline void typeEntriesIntoGrid(QAbstractItemView* grid, const QList<GridEntry>& entries) {
    ASSERT_TRUE(showActive(grid->window()));
    grid->setFocus();
    for (const GridEntry& entry : entries) {
        for (const QChar c : entry.value)
            typeKeys(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), entry.end);
    }
}

// typeEntriesIntoGrid with Enter after each value.
inline void typeIntoGrid(QAbstractItemView* grid, const QStringList& values) {
    QList<GridEntry> entries;
    for (const QString& value : values)
        entries << GridEntry{value};
    typeEntriesIntoGrid(grid, entries);
}

} // namespace test
