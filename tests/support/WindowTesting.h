#pragma once

#include "common/core/ClassTree.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

// Helpers of the tests that drive windows.
namespace test {

// Acts on the next modal dialog of the given class from inside its event loop, and closes it afterwards when the
// action left it open, so that a test never waits on a dialog.
template <class Dialog> void onNextDialog(std::function<void(Dialog*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (dialog)
            act(dialog);
        else
            ADD_FAILURE() << "expected dialog not shown";
        if (auto* open = qobject_cast<QDialog*>(modal); open && open->isVisible())
            open->reject();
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
