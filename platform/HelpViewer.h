// Shows a help file with the desktop's viewer.
#pragma once

#include <QString>
#include <functional>

// Shows a help file with the desktop's viewer. The viewer is looked up once, on the first request.
namespace help_viewer {
// Loads the viewer when not yet loaded; false when none is available.
bool load();
bool loaded();
int loadCount(); // how often a viewer was loaded (tests)
// Opens the file at its default page with the desktop's opener (the one the programs hand workbooks to), and returns at
// once; failed(why) is called once, on the calling thread, when the desktop did not open it (no opener, or one that
// ended with a failure).
void display(const QString& helpFile, const std::function<void(const QString& why)>& failed = {});
// Tests: record instead of opening a viewer.
void setRecording(bool on);
QString lastDisplayed();
// Tests: whether a viewer can be loaded (true unless set otherwise).
void setAvailable(bool available);
void reset();
} // namespace help_viewer
