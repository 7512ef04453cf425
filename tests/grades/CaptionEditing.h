#pragma once

#include "tests/support/WindowTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace grades_test {

// The open in-place editor of a list; closed editors linger hidden until deleted later.
inline QLineEdit* openCaptionEditor(QAbstractItemView* view) {
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    return editor;
}

// Puts text (when not null) into the open editor and confirms it with Enter.
inline bool confirmCaption(QAbstractItemView* view, const QString& text) {
    QLineEdit* editor = openCaptionEditor(view);
    if (!editor)
        return false;
    if (!text.isNull())
        editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    return test::waitUntilEditorClosed(editor);
}

} // namespace grades_test
