#include "grades/LExamMang.h"
#include "markkeep/app/MarkkeepProgram.h"

#include <QAction>
#include <gtest/gtest.h>

// The program hands the exam centre the pass and fail lists at start-up: their commands have a window to open.
TEST(MarkkeepStartup, TheExamCentreGetsThePassAndFailLists) {
    grades::SetRowListOpeners({}, {});
    markkeep::applyMarkkeepRules();
    grades::TLExamMangF centre;
    for (const char* command : {"ToolButton16", "ToolButton17"})
        EXPECT_TRUE(centre.findChild<QAction*>(command)->property("hasHandler").toBool()) << command;
}
