// The start-up both programs run: title, splash, wait notice, data module, main window, login, then the message loop.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TLDmlBase;

// The start-up of a program: the install made known (what the program makes in it takes the install's rights), title,
// the hand-over of open cell editors' values before every command, splash, data module, the install's working folders
// made again where they are missing, main window, splash delay, login, and
// then the message loop or the tear-down.
namespace startup {

// Loads Qt's own Chinese texts when the translation files are installed.
void installChineseTranslations();

// Processes pending window messages count times in a row: the splash delay, a count and not a duration.
void processMessages(int count);

// The notice shown above the splash, in the middle of the screen, while the start waits for another program (its
// restore, data clear or upgrade), until the window goes: what the start-up hands the data module.
std::unique_ptr<QWidget> showWaitNotice(const QString& text);

struct Program {
    QString title;         // the application's title
    QString splashPicture; // the splash picture file, relative to the install folder
    QString programName;   // the name on the built-in splash picture
    int splashDelay = 0;   // message-processing calls while the splash is up
    // The data module over the install folder, not yet created.
    std::function<std::unique_ptr<TLDmlBase>(const QString& appDir)> createDataModule;
    std::function<std::unique_ptr<QWidget>()> createMainWindow;
};

// How the session after the start-up runs: the login, and the message loop that runs while the main window is
// open. Tests replace both.
struct Session {
    std::function<bool(QWidget* mainWindow)> login;
    std::function<int()> messageLoop;
};
Session defaultSession();

// Runs the start-up; the result is the program's exit code. appDir: the install folder (empty: the
// executable's folder).
int run(const Program& program, const QString& appDir, const Session& session);

} // namespace startup
