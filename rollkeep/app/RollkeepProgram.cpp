/*
 * Assembles Rollkeep's start-up description: title, splash picture, program name and splash delay,
 * plus factories that build the data module for the application directory and the main window.
 */
#include "rollkeep/app/RollkeepProgram.h"

#include "common/core/ProgramTitles.h"
#include "rollkeep/app/LMain.h"
#include "rollkeep/base/LDml.h"

startup::Program rollkeepProgram() {
    startup::Program p;
    p.title = QString::fromUtf8(kRollkeepTitle);
    p.splashPicture = QStringLiteral("System/XJStart.bmp");
    p.programName = QStringLiteral("学籍管理信息系统");
    p.splashDelay = 500001;
    p.createDataModule = [](const QString& appDir) { return std::make_unique<rollkeep::TLDmlF>(appDir); };
    p.createMainWindow = [] { return std::make_unique<TLMainF>(); };
    return p;
}
