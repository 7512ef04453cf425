// Tests' switches of the scripted message boxes: boxes that run for real, and a look at each box as it is asked.
#pragma once

#include <functional>

// Switches of the scripted message boxes (platform/Dialogs.h) for tests, kept out of that header, which nearly every
// unit includes.
namespace dialog_script {

struct ShownBox;

// In scripted mode, lets message boxes run for real while on: each box is still recorded, then shown with its own
// event loop until one of its buttons is pressed, and answers with that button (the queued answers are not used).
// For tests of what a user's session meets when a box comes up in the middle of an edit.
void setRealBoxes(bool on);

// In scripted mode, runs at each box as it is asked, once it is recorded and before it answers: for tests that look
// at the windows as they stand while the box waits. An empty function ends it.
void setBoxHook(std::function<void(const ShownBox&)> hook);

} // namespace dialog_script
