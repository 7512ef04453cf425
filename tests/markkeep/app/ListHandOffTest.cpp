#include "grades/ExamRowLists.h"
#include "grades/LExamMang.h"
#include "markkeep/app/MarkkeepProgram.h"
#include "markkeep/base/LDml.h"
#include "tests/grades/GradesFixture.h"

#include <QAction>
#include <gtest/gtest.h>

class MarkkeepListHandOff : public grades_test::GradesTest {};

// The program hands the exam centre the pass and fail lists at start-up: once an examination is open, their
// commands can be used.
TEST_F(MarkkeepListHandOff, TheExamCentreGetsThePassAndFailLists) {
    grades_test::setTemplate(data, {{"语文"}});
    const int exam = createExam();
    auto dml = install.createDataModule<markkeep::TLDmlF>();
    grades::SetRowListOpeners({}, {});
    markkeep::applyMarkkeepRules();
    grades::TLExamMangF centre;
    centre.OpenExam(exam);
    for (const char* command : {"ToolButton16", "ToolButton17"})
        EXPECT_TRUE(centre.findChild<QAction*>(command)->isEnabled()) << command;
}
