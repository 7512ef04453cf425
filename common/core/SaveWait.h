// A save that meets another program's save: the hourglass and a status text while it waits, the words when it gave up.
#pragma once

#include "platform/SaveLock.h"

#include <QString>
#include <functional>

class QWidget;

// While it lives, a save on this thread that waits for another program's save of a file of its folder (save_lock: a
// save of System.Ini, SysConfig.Ini or a report's layout waits up to ten seconds) shows the clerk that he waits: the
// hourglass, and "其他程序正在保存文件，请稍候……" in the status bar of the window where it has one, until the wait
// ends. A save that takes its lock at once shows nothing.
class SaveWaitShown {
public:
    explicit SaveWaitShown(QWidget* window);

private:
    save_lock::WaitShown shown_;
};

// The text of the status bar while a save waits.
inline constexpr char kSaveWaitText[] = "其他程序正在保存文件，请稍候……";

// The second line of a box about a save that gave up waiting for another program's save of its file:
// "其他程序正在保存该文件，请稍后重试。"
QString savingElsewhereText();

// Runs save, the save of a window's layout or placement as the window closes, showing its wait on window
// (SaveWaitShown). Where another program's save held the lock past the wait (save throws save_lock::Busy), the clerk is
// asked in a box of text (its first line, as the window's other failures to save) and savingElsewhereText, the lock's
// cause going to the error log: 重试 saves again, 丢弃 closes the window without its change, 取消 (and Escape) keeps
// the window open with its change. True when the window may close: saved, or dropped by the clerk. Any other exception
// of save goes on to the caller, which reports it as before.
bool saveOnClosing(QWidget* window, const QString& text, const std::function<void()>& save);
