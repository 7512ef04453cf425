/*
 * Builds Markkeep's start-up description. applyMarkkeepRules sets switches in the shared windows
 * and the report grid, and hooks the pass and fail list openers into the grades module.
 * markkeepProgram calls it first, then fills a startup::Program with the title, splash picture and
 * program name, plus factories for the data module and the main window.
 */
#include "markkeep/app/MarkkeepProgram.h"

#include "common/core/ProgramTitles.h"
#include "common/report/LRepGrid.h"
#include "common/setup/DataBackup.h"
#include "common/users/UserForms.h"
#include "grades/ExamRowLists.h"
#include "grades/LExamMang.h"
#include "gradestats/DSetIfPassExam.h"
#include "markkeep/app/LMain.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"

namespace markkeep {

void applyMarkkeepRules() {
    user_forms::setUserHelpActive(false);
    data_backup::setMarkkeepRules(true);
    TLRepGridF::AutoFitRowLimit = kAutoFitRows;
    grades::SetRowListOpeners(ShowPassList, ShowFailList);
}

startup::Program markkeepProgram() {
    // The rules are applied here, and main passes this function's result to startup::run, so they
    // are in place before startup::run creates any window.
    applyMarkkeepRules();
    startup::Program p;
    p.title = QString::fromUtf8(kMarkkeepTitle);
    p.splashPicture = QStringLiteral("System/CJStart.bmp");
    p.programName = QString::fromUtf8(kMarkkeepName);
    p.splashDelay = 1000001;
    p.createDataModule = [](const QString& appDir) { return std::make_unique<TLDmlF>(appDir); };
    p.createMainWindow = [] { return std::make_unique<TLMainF>(); };
    return p;
}

} // namespace markkeep
