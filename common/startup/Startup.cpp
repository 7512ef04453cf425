#include "common/startup/Startup.h"

#include "common/core/CommandEdits.h"
#include "common/core/LDmlBase.h"
#include "common/core/RunLeftovers.h"
#include "common/setup/InstallSetup.h"
#include "common/startup/LStart.h"
#include "common/users/LoginStep.h"
#include "platform/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

namespace startup {

void installChineseTranslations() {
    // Qt's own texts (standard buttons, file dialogs) in Chinese, like the rest of the program, and its names of
    // months and days (calendars, dates in file lists) too, whatever the machine's locale. Without the translation
    // files Qt keeps its English texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator qtTexts;
    if (qtTexts.isEmpty() && qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
}

void processMessages(int count) {
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

std::unique_ptr<QWidget> showWaitNotice(const QString& text) {
    auto notice = std::make_unique<QLabel>(text);
    notice->setObjectName(QStringLiteral("UseWaitNotice"));
    notice->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    notice->setAlignment(Qt::AlignCenter);
    notice->setMargin(24);
    notice->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        notice->move(screen->geometry().center() - notice->rect().center());
    notice->show();
    notice->raise();
    notice->repaint();
    return notice;
}

Session defaultSession() {
    return {runLoginDialog, [] { return QApplication::exec(); }};
}

int run(const Program& program, const QString& appDir, const Session& session) {
    const QString folder = installFolder(appDir);
    // What the program makes in the install takes the install's rights from here on, before anything is written there
    // (the data module registers the data database too); elsewhere the clerk's umask holds.
    data_files::setInstallDatabases(folder + "System/QKSystem.mdb", QString());
    error_log::install();
    error_log::setFile(folder + "Temp/" + error_log::kFileName);
    QCoreApplication::setApplicationName(program.title);
    installChineseTranslations();
    open_edits::handOverBeforeCommands();

    auto splash = std::make_unique<TLStartF>(folder + program.splashPicture, program.programName);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    std::unique_ptr<TLDmlBase> dml = program.createDataModule(appDir);
    dml->setWaitNotice(showWaitNotice);
    if (!dml->DataModuleCreate())
        return 1; // the data module has shown why
    RemoveDeadRunsLeftovers(
        {dml->ADOConnTeacher(), dml->DataDir, dml->BackupDir, {dml->SystemDir, dml->ReportsDir, dml->TempDir}});
    // A working folder deleted since the last start (Temp, Reports, ...) is there again before anything is written,
    // where this account may write the install folder (its owner's alone). Where it cannot, one box names every such
    // folder and who makes it again, as a writer into it names it later, and the start goes on. (Without Temp there
    // is no log: its entries, this box's too, go to the error output, as where no log file is set.)
    QStringList workingFolders;
    for (const QString& name : install_setup::workingFolderNames())
        workingFolders << folder + name;
    makeWorkingFolders(nullptr, workingFolders);
    std::unique_ptr<QWidget> mainWindow = program.createMainWindow();
    processMessages(program.splashDelay);
    splash.reset();

    if (!session.login(mainWindow.get())) {
        dml.reset(); // marks the user offline and closes both connections
        mainWindow.reset();
        return 0;
    }
    mainWindow->show();
    const int result = session.messageLoop();
    mainWindow.reset();
    dml.reset();
    return result;
}

} // namespace startup
