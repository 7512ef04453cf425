// Escape in a dialog holding entries that closing would drop: the dialog asks before it closes.
#pragma once

#include <functional>

class QDialog;

// Escape closes the dialog only once "真的要退出吗？" is answered Yes while entriesMade() says it holds entries that
// closing would drop; with none it closes at once, as Escape does. An editor open inside the dialog takes its own
// Escape first.
void askBeforeEscape(QDialog* dialog, std::function<bool()> entriesMade);

// The question a window asks before Escape drops its entries.
extern const char* const kEscapeQuestion;
