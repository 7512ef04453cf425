// Tests' switch that lets message boxes run for real, with their own event loop, in scripted mode.
#pragma once

// A switch of the scripted message boxes (platform/Dialogs.h) for tests, kept out of that header, which nearly every
// unit includes.
namespace dialog_script {

// In scripted mode, lets message boxes run for real while on: each box is still recorded, then shown with its own
// event loop until one of its buttons is pressed, and answers with that button (the queued answers are not used).
// For tests of what a user's session meets when a box comes up in the middle of an edit.
void setRealBoxes(bool on);

} // namespace dialog_script
