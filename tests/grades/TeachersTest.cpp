#include "grades/LTeachers.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;

namespace {

class SubjectTeachers : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
        for (const auto& [cid, name] : {std::pair{"011", "王老师"}, {"012", "A欧阳修远"}, {"013", "司马相如君"}})
            test::insertRow(data, "CTeacherCode", {{"CID", cid}, {"TeacherName", QString::fromUtf8(name)}});
    }
    int subjectId(int exam, const QString& name) {
        return db::scalar(data, "SELECT ID FROM CSubjects WHERE ExamID = :E AND SubjectName_c = :N",
                          {{"E", exam}, {"N", name}})
            .toInt();
    }
    // Sets a teacher row of an examination directly.
    void setTeacher(int exam, int classId, int subject, const QString& name, const QString& code) {
        db::run(data,
                "UPDATE CTeachers SET TeacherName = :N, TeacherCode = :C WHERE ExamID = :E AND ClassID = :K AND "
                "SubjectID = :S",
                {{"N", name}, {"C", code}, {"E", exam}, {"K", classId}, {"S", subject}});
    }
    // The stored teachers of an examination: "class name|subject|teacher|code" for the rows that have a name or code.
    QStringList stored(int exam) {
        return rowsOf(data,
                      "SELECT X.UnitCode_c, COALESCE(S.SubjectName_c, '班主任'), T.TeacherName, T.TeacherCode "
                      "FROM CTeachers T JOIN XClassStru X ON X.ID = T.ClassID LEFT JOIN CSubjects S ON S.ID = "
                      "T.SubjectID WHERE T.ExamID = :E AND (COALESCE(T.TeacherName, '') <> '' OR "
                      "COALESCE(T.TeacherCode, '') <> '') ORDER BY T.ClassID, T.SubjectID",
                      {{"E", exam}});
    }
    // The grid's cell text of a class row and column title.
    QString shown(TLTeachersF& form, int classId, const QString& field) {
        const int row = form.Tables.Names.findRow({"ClassID"}, {classId});
        return row < 0 ? QString("?") : form.Tables.Names.value(row, field).toString();
    }
    void pick(TLTeachersF& form, int classId, const QString& field, const QString& teacher) {
        auto* grid = form.findChild<QTableView*>("DBGrid1");
        auto* model = static_cast<DataSetModel*>(grid->model());
        grid->setCurrentIndex(
            model->index(form.Tables.Names.findRow({"ClassID"}, {classId}), model->modelColumn(field)));
        for (QAction* item : form.TeacherMenu()->actions())
            if (item->text() == teacher)
                return form.TeacherClick(item);
        ADD_FAILURE() << "no teacher " << teacher.toStdString();
    }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(SubjectTeachers, ChoosingTypingAndSavingWithNamesCutToTheirWidth) {
    setTemplate(data, {{"语文"}, {"数学"}});
    const int exam = createExam();
    const int chinese = subjectId(exam, "语文");
    setTeacher(exam, district.classA1, chinese, "王老师", "011");

    TLTeachersF form;
    form.LoadExam(FindExamInfo(data, exam));
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    auto* model = static_cast<DataSetModel*>(grid->model());
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"班级", "班主任", "语文", "数学"}));
    EXPECT_EQ(form.Tables.Names.rowCount(), 3);
    // Classes are shown with their school, as "school:class".
    EXPECT_EQ(shown(form, district.classA1, "班级"), "第一中学:初一(1)班");
    EXPECT_EQ(shown(form, district.classB1, "班级"), "实验小学:一年级(1)班");
    EXPECT_EQ(shown(form, district.classA1, "语文"), "王老师");
    // The class column opens wide enough to show every class whole.
    const int classColumn = model->modelColumn("班级");
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_GT(grid->columnWidth(classColumn),
                  grid->fontMetrics().horizontalAdvance(model->index(r, classColumn).data().toString()))
            << r;
    EXPECT_TRUE(model->isColumnReadOnly(model->modelColumn("班级")));
    // The only examination: the history menu has nothing to offer.
    ASSERT_EQ(form.HistoryMenu()->actions().size(), 1);
    EXPECT_EQ(form.HistoryMenu()->actions()[0]->text(), "没有可用的历史考试！");
    EXPECT_FALSE(form.HistoryMenu()->actions()[0]->isEnabled());

    // Names longer than their column are cut on a character boundary: 6 bytes for the head teacher, 8 for a subject.
    pick(form, district.classA2, "班主任", "A欧阳修远");
    EXPECT_EQ(shown(form, district.classA2, "班主任"), "A欧阳");
    pick(form, district.classA2, "数学", "司马相如君");
    EXPECT_EQ(shown(form, district.classA2, "数学"), "司马相如");
    // A name typed by hand has no code, also over a chosen teacher: it is stored empty.
    model->setData(model->index(form.Tables.Names.findRow({"ClassID"}, {district.classB1}), model->modelColumn("语文")),
                   "李四");
    model->setData(model->index(form.Tables.Names.findRow({"ClassID"}, {district.classA1}), model->modelColumn("语文")),
                   "赵六");
    EXPECT_EQ(shown(form, district.classA1, "语文"), "赵六");

    form.Button1Click();
    EXPECT_EQ(stored(exam), QStringList({"初一(2)班|班主任|A欧阳|012", "初一(2)班|数学|司马相如|013"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Without a teacher code a right click on a teacher's cell says where teachers are set up, and no empty menu is left
// to take the next click.
TEST_F(SubjectTeachers, WithoutTeacherCodesARightClickSaysWhereTeachersAreSetUp) {
    db::run(data, "DELETE FROM CTeacherCode");
    setTemplate(data, {{"语文"}});
    const int exam = createExam();
    TLTeachersF form;
    form.LoadExam(FindExamInfo(data, exam));
    ASSERT_TRUE(test::showActive(&form));
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    auto* model = static_cast<DataSetModel*>(grid->model());
    const int column = model->modelColumn("语文");
    // Clicks through the window, as the window system delivers them (a right press asks for the context menu).
    const auto click = [&](Qt::MouseButton button, const QModelIndex& cell) {
        QTest::mouseClick(form.windowHandle(), button, {},
                          grid->viewport()->mapTo(&form, grid->visualRect(cell).center()));
    };
    click(Qt::RightButton, model->index(0, column));
    ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
    EXPECT_EQ(dialog_script::lastText(), "没有教师代码，请先在主窗口的[基础数据管理]菜单的[教师代码设置]中设置教师！");
    EXPECT_FALSE(QApplication::activePopupWidget());
    const QModelIndex next = model->index(1, column);
    click(Qt::LeftButton, next);
    EXPECT_EQ(grid->currentIndex(), next);
}

TEST_F(SubjectTeachers, HistoryImportMatchesClassesAndSubjectNames) {
    setTemplate(data, {{"语文"}, {"数学"}});
    const int earlier = createExam("期中");
    setTemplate(data, {{"语文"}, {"英语"}});
    const int exam = createExam("期末");
    setTeacher(earlier, district.classA1, -1, "甲", "011");
    setTeacher(earlier, district.classA1, subjectId(earlier, "语文"), "乙", "012");
    setTeacher(earlier, district.classA1, subjectId(earlier, "数学"), "丙", "013");
    db::run(data, "DELETE FROM CTeachers WHERE ExamID = :E AND ClassID = :K",
            {{"E", earlier}, {"K", district.classB1}});
    setTeacher(exam, district.classB1, -1, "丁", "011");
    setTeacher(exam, district.classB1, subjectId(exam, "英语"), "戊", "012");
    const QStringList before = stored(exam);

    TLTeachersF form;
    form.LoadExam(FindExamInfo(data, exam));
    ASSERT_EQ(form.HistoryMenu()->actions().size(), 1);
    QAction* item = form.HistoryMenu()->actions()[0];
    EXPECT_EQ(item->text(), "期中");

    pushAnswer(QMessageBox::No);
    form.HistoryClick(item);
    EXPECT_EQ(dialog_script::lastText(), "您真的要从 [期中] 中调入任课教师信息吗？");
    EXPECT_EQ(shown(form, district.classB1, "班主任"), "丁");

    pushAnswer(QMessageBox::Yes);
    form.HistoryClick(item);
    EXPECT_EQ(shown(form, district.classA1, "班主任"), "甲");
    EXPECT_EQ(shown(form, district.classA1, "语文"), "乙");
    // No rows there: the head teacher is emptied, the subject the earlier exam lacks keeps its teacher.
    EXPECT_EQ(shown(form, district.classB1, "班主任"), "");
    EXPECT_EQ(shown(form, district.classB1, "英语"), "戊");

    form.reject(); // cancelling writes nothing
    EXPECT_EQ(stored(exam), before);

    TLTeachersF again;
    again.LoadExam(FindExamInfo(data, exam));
    pushAnswer(QMessageBox::Yes);
    again.HistoryClick(again.HistoryMenu()->actions()[0]);
    QTest::mouseClick(again.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(stored(exam),
              QStringList({"初一(1)班|班主任|甲|011", "初一(1)班|语文|乙|012", "一年级(1)班|英语|戊|012"}));
}

// Two windows over one examination's teachers, the second reading through another connection: A chooses 语文's
// teacher of a class and saves, then B, read before, chooses 数学's of the same class and saves. Both are stored. B's
// choice for the cell A changed is refused, naming the class and subject, and writes nothing.
TEST_F(SubjectTeachers, TwoWindowsSavingInTurnKeepBothChanges) {
    setTemplate(data, {{"语文"}, {"数学"}});
    const int exam = createExam();
    TLTeachersF a;
    a.LoadExam(FindExamInfo(data, exam));
    QSqlDatabase other = db::openDatabase("second window", install.dataPath());
    SubjectTeacherTables b;
    b.Load(other, exam, ExamSubjects(other, exam));
    const int row = b.Names.findRow({"ClassID"}, {district.classA1});

    pick(a, district.classA1, "语文", "王老师");
    a.Button1Click();
    b.SetTeacher(row, "数学", "司马相如君", "013");
    EXPECT_EQ(b.Save(other, exam), "");
    const QStringList both = {"初一(1)班|语文|王老师|011", "初一(1)班|数学|司马相如|013"};
    EXPECT_EQ(stored(exam), both);

    b.SetTeacher(row, "语文", "A欧阳修远", "012");
    EXPECT_EQ(b.Save(other, exam),
              "班级 [第一中学:初一(1)班] 的 [语文] 任课教师在打开本窗口以后已被其他程序修改，不能保存这里的修改！"
              "\r\r请取消后重新打开本窗口再设置。");
    EXPECT_EQ(stored(exam), both);
    other = {};
    db::closeDatabase("second window");
}

// The grid takes typed names as every editing grid: a key opens the cell's editor, Enter commits and moves right,
// after the last subject to the head teacher of the next class; Ctrl+V puts values parted by tabs into the cells to
// the right.
TEST_F(SubjectTeachers, TypingEnterAndPasteGoThroughTheSharedGridKeys) {
    setTemplate(data, {{"语文"}});
    const int exam = createExam();
    TLTeachersF form;
    form.LoadExam(FindExamInfo(data, exam));
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    auto* model = static_cast<DataSetModel*>(grid->model());
    const int first = form.Tables.Names.findRow({"ClassID"}, {district.classA1});
    ASSERT_EQ(first, 0);
    grid->setCurrentIndex(model->index(first, model->modelColumn("班主任")));
    test::typeIntoGrid(grid, {"Zhang", "Li", "Wang"});
    EXPECT_EQ(shown(form, district.classA1, "班主任"), "Zhang");
    EXPECT_EQ(shown(form, district.classA1, "语文"), "Li");
    EXPECT_EQ(form.Tables.Names.value(1, "班主任").toString(), "Wang");

    grid->setCurrentIndex(model->index(2, model->modelColumn("班主任")));
    QApplication::clipboard()->setText("赵六\t孙七");
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.Tables.Names.value(2, "班主任").toString(), "赵六");
    EXPECT_EQ(form.Tables.Names.value(2, "语文").toString(), "孙七");
}
