#include "grades/LMultIpt.h"
#include "markkeep/app/LMain.h"
#include "markkeep/base/GradeTables.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/ModalScript.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

class MarkkeepExamCentre : public grades_test::GradesTest {};

// From the main window a user opens the exam centre, opens an examination, enters a score for a whole class in
// batch, saves and leaves the centre: the scores are in the grade table and the program goes on.
TEST_F(MarkkeepExamCentre, BatchScoresReachTheGradeTableAndTheProgramGoesOn) {
    grades_test::setTemplate(data, {{"语文"}});
    const int exam = createExam();
    auto dml = install.createDataModule<markkeep::TLDmlF>();
    markkeep::TLMainF w;
    w.show();

    auto chooseExam = [](QWidget* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("ListView1");
        list->setCurrentItem(list->topLevelItem(1));
        dialog->findChild<QPushButton*>("Button1")->click();
    };
    bool centreSeen = false;
    test::ModalScript centre;
    // The open dialog that greets the user is cancelled; the examination is opened through the centre's command.
    centre.then("grades::TLOpenExamF", [](QWidget* dialog) { dialog->close(); });
    centre.then("grades::TLExamMangF", [&](QWidget* window) {
        centreSeen = true;
        test::ModalScript open;
        open.then("grades::TLOpenExamF", chooseExam);
        window->findChild<QAction*>("ToolButton2")->trigger();
        test::ModalScript batch;
        batch.then("grades::TLMultIptF", [](QWidget* wizard) {
            auto* multi = static_cast<grades::TLMultIptF*>(wizard);
            multi->findChild<QPushButton*>("SpeedButton2")->click();
            multi->findChild<QPushButton*>("Button2")->click();
            multi->ClientDataSet1.setValue(multi->ClientDataSet1.findRow({"F1"}, {"语文"}), "F2", "90");
            dialog_script::pushAnswer(QMessageBox::Yes);
            multi->findChild<QPushButton*>("Button6")->click();
        });
        window->findChild<QAction*>("ToolButton9")->trigger();
        EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
        window->findChild<QAction*>("ToolButton11")->trigger();
        window->findChild<QAction*>("ToolButton21")->trigger();
    });
    w.findChild<QAction*>("CustomItem4")->trigger();
    EXPECT_TRUE(centreSeen);
    EXPECT_TRUE(w.isVisible());
    // The first class's three students have the score, the others none.
    EXPECT_EQ(db::scalar(data, "SELECT group_concat(CAST(语文 AS INTEGER) || ':' || ClassID) FROM " +
                                   markkeep::GradeTableNameOf(exam) + " WHERE 语文 IS NOT NULL")
                  .toString(),
              QString("90:%1,90:%1,90:%1").arg(district.classA1));
}
