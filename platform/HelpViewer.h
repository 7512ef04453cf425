// Shows a help file with the desktop's viewer.
#pragma once

#include <QString>

// Shows a help file with the desktop's viewer. The viewer is looked up once, on the first request.
namespace help_viewer {
// Loads the viewer when not yet loaded; false when none is available.
bool load();
bool loaded();
int loadCount(); // how often a viewer was loaded (tests)
// Opens the file at its default page.
void display(const QString& helpFile);
// Tests: record instead of opening a viewer.
void setRecording(bool on);
QString lastDisplayed();
// Tests: whether a viewer can be loaded (true unless set otherwise).
void setAvailable(bool available);
void reset();
} // namespace help_viewer
