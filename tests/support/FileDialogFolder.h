// A folder made as a clerk makes one through the programs' file dialog (新建文件夹).
#pragma once

#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSet>
#include <QTimer>

namespace test {

// Opens the programs' folder choice on folder, clicks its 新建文件夹 once the button may be used and closes the dialog;
// the path of the folder made, empty when none was. The real dialog is shown for the while (the message boxes too);
// a dialog whose button never comes up is closed after a generous bound, for a loaded machine.
inline QString newFolderThroughFileDialog(const QString& folder) {
    const auto entries = [&] {
        const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        return QSet<QString>(names.begin(), names.end());
    };
    const QSet<QString> before = entries();
    QTimer clicker;
    int ticks = 0;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* button = dialog ? dialog->findChild<QAbstractButton*>(QStringLiteral("newFolderButton")) : nullptr;
        if (button && button->isEnabled())
            button->click();
        else if (!dialog || ++ticks < 3000)
            return;
        clicker.stop();
        dialog->reject();
    });
    clicker.start(10);
    const bool scripted = dialog_script::scripted();
    dialog_script::setScripted(false);
    chooseFolder(nullptr, QString(), folder);
    dialog_script::setScripted(scripted);
    const QSet<QString> made = entries() - before;
    return made.size() == 1 ? QDir(folder).filePath(*made.begin()) : QString();
}

} // namespace test
