/*
 * Keeps the viewer's state in file-level flags: load marks it loaded once while available and
 * counts that, and display remembers each file and hands it to the spreadsheet program's opener
 * unless recording.
 */
#include "platform/HelpViewer.h"

#include "platform/Spreadsheet.h"

namespace {
bool g_loaded = false;
int g_loadCount = 0;
bool g_recording = false;
bool g_available = true;
QString g_last;
} // namespace

namespace help_viewer {
// Further calls, or calls while unavailable, leave the count as it is; after reset the next call
// loads again.
bool load() {
    if (!g_loaded && g_available) {
        g_loaded = true;
        ++g_loadCount;
    }
    return g_loaded;
}
bool loaded() {
    return g_loaded;
}
int loadCount() {
    return g_loadCount;
}
void display(const QString& helpFile, const std::function<void(const QString& why)>& failed) {
    g_last = helpFile;
    if (!g_recording)
        spreadsheet_program::open(helpFile, failed);
}
void setRecording(bool on) {
    g_recording = on;
}
QString lastDisplayed() {
    return g_last;
}
void setAvailable(bool available) {
    g_available = available;
}
// Recording stays as last set.
void reset() {
    g_loaded = false;
    g_available = true;
    g_loadCount = 0;
    g_last.clear();
}
} // namespace help_viewer
