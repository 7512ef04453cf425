/*
 * Drives the teacher-code window TLTeacherSetF through its toolbar actions and its list's caption
 * editor, then checks the CTeacherCode rows, captions, status line and message boxes that result.
 * The fixture creates a data module, empties CTeacherCode and clears the scripted dialogs before
 * each test. Message boxes take answers pushed beforehand and are recorded for later checks.
 */
#include "grades/TeacherCodes.h"
#include "grades/LTeacherSet.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/grades/CaptionEditing.h"
#include "tests/grades/GradesFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::shownBoxes;

namespace {

class TeacherCodes : public GradesTest {
protected:
    // CTeacherCode is emptied so the form opens on its placeholder, and dialog_script::clear drops
    // answers and boxes left over from an earlier test.
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
        db::run(data, "DELETE FROM CTeacherCode");
        dialog_script::clear();
    }
    // Widgets and actions are looked up by object name, as the form names them.
    static QListWidget* list(TLTeacherSetF& f) { return f.findChild<QListWidget*>("ListView1"); }
    static QStringList captions(TLTeacherSetF& f) {
        QStringList names;
        for (int i = 0; i < list(f)->count(); ++i)
            names << list(f)->item(i)->text();
        return names;
    }
    // Sets the text of the open caption editor (closed editors linger hidden) and confirms it.
    static void typeCaption(TLTeacherSetF& f, const QString& text) { ASSERT_TRUE(confirmCaption(list(f), text)); }
    // Triggering the QAction runs the same handler as clicking its button.
    static void run(TLTeacherSetF& f, const char* action) { f.findChild<QAction*>(action)->trigger(); }
    QString status(TLTeacherSetF& f) { return f.findChild<QStatusBar*>("StatusBar1")->currentMessage(); }

    // The data module is held for the whole test.
    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(TeacherCodes, AddRenameAndDelete) {
    // Without a school at the top the code is the ID alone; with one, its unit code comes first.
    EXPECT_EQ(TeacherCodePrefix(data), "");
    // Turning the top node into a school (CodeKind -1, ParentCode '0') gives the prefix 01, which
    // the form picks up when shown.
    db::run(data, "UPDATE XClassStru SET CodeKind = -1, ParentCode = '0' WHERE ID = :ID", {{"ID", district.topId}});
    const QString prefix = "01";
    auto form = std::make_unique<TLTeacherSetF>();
    form->show();
    EXPECT_EQ(captions(*form), QStringList{"没有教师。"});
    EXPECT_EQ(status(*form), "共有 [0] 位教师。");
    ASSERT_EQ(form->CodePrefix, prefix);

    // ToolButton1 adds a teacher named 新教师N and opens its caption editor.
    for (int i = 0; i < 3; ++i) {
        run(*form, "ToolButton1");
        typeCaption(*form, QString()); // an empty name keeps the one given
    }
    EXPECT_EQ(captions(*form), QStringList({"新教师1", "新教师2", "新教师3"}));
    EXPECT_EQ(status(*form), "共有 [3] 位教师。");
    const QStringList rows = rowsOf(data, "SELECT ID, CID, TeacherName FROM CTeacherCode ORDER BY ID");
    ASSERT_EQ(rows.size(), 3);
    // Each CID is the prefix followed by the ID, e.g. ID 5 gives 015.
    for (const QString& row : rows) {
        const QStringList cells = row.split('|');
        EXPECT_EQ(cells[1], prefix + cells[0]);
    }

    // Renaming writes the name; the teacher in use cannot go until its assignment is cleared.
    list(*form)->setCurrentRow(1);
    run(*form, "ToolButton2");
    typeCaption(*form, "王老师");
    const QString cid = rows[1].split('|')[1];
    EXPECT_EQ(db::scalar(data, "SELECT TeacherName FROM CTeacherCode WHERE CID = :C", {{"C", cid}}).toString(),
              "王老师");
    // An assignment in an exam makes the teacher count as in use, so M1's deletion is refused with
    // a message.
    test::insertRow(data, "CTeachers",
                    {{"ExamID", 1}, {"ClassID", district.classA1}, {"SubjectID", 1}, {"TeacherCode", cid}});
    run(*form, "M1");
    EXPECT_EQ(shownBoxes().last().text, "教师 [王老师] 已在考试中使用过，不能删除！");
    db::run(data, "UPDATE CTeachers SET TeacherCode = NULL");
    pushAnswer(QMessageBox::Yes);
    // ToolButton3 deletes like M1, after a confirmation answered by the pushed Yes.
    run(*form, "ToolButton3");
    EXPECT_EQ(shownBoxes().last().text, "真的要删除教师 [王老师] 吗？");
    EXPECT_EQ(captions(*form), QStringList({"新教师1", "新教师3"}));

    for (int i = 0; i < 2; ++i) {
        list(*form)->setCurrentRow(0);
        pushAnswer(QMessageBox::Yes);
        run(*form, "M1");
    }
    EXPECT_EQ(captions(*form), QStringList{"没有教师。"});
    EXPECT_EQ(status(*form), "共有 [0] 位教师。");
    // The placeholder is neither edited nor deleted.
    list(*form)->setCurrentRow(0);
    // Counting the boxes shows that neither action even asks about the placeholder.
    const int boxes = shownBoxes().size();
    run(*form, "M1");
    run(*form, "ToolButton2");
    EXPECT_EQ(shownBoxes().size(), boxes);
    EXPECT_EQ(captions(*form), QStringList{"没有教师。"});
}
