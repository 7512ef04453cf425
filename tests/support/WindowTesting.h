#pragma once

#include "common/core/ClassTree.h"
#include "tests/support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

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

// The node of a class tree whose record has this unit code.
inline QTreeWidgetItem* treeNode(QTreeWidget* tree, const QString& code) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (ClassNodeInfoPtr info = nodeInfo(*it); info && info->UnitCode == code)
            return *it;
    ADD_FAILURE() << "no node " << code.toStdString();
    return nullptr;
}

} // namespace test
