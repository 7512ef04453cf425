#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"
#include "platform/NumberTyping.h"

#include <malloc.h>

namespace {

// Freed memory up to this much stays with the process, and blocks up to this size come from its heap, which keeps
// them when freed, rather than from mappings of their own, which go back to the system at once. A district's roster
// held twice over (the one shown and the one loading) fits within it.
constexpr int kKeptFreeMemory = 64 << 20;
constexpr int kLargestHeapBlock = 32 << 20; // the most the C library lets the heap take

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    takeFullWidthNumbersInEveryField(this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showApplicationError(nullptr, e, QStringLiteral("not caught by its handler: "));
    } catch (...) {
        showApplicationError(nullptr, QString::fromUtf8(error_log::kUnknownErrorText),
                             QStringLiteral("not caught by its handler: ") + error_log::kUnknownErrorCause);
    }
    return false;
}
