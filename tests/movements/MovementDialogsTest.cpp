#include "movements/DChangeShool.h"
#include "movements/DLeaving.h"
#include "movements/DReClass.h"
#include "movements/DSduMlg.h"
#include "movements/DTakeIn.h"
#include "tests/movements/MovementFixture.h"
#include "tests/support/WindowTesting.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace movetest;

namespace {

class MovementDialogs : public ::testing::Test, public MovementFixture {
protected:
    MovementSelection chosen(const QList<int>& ids, const QString& schoolCode = "010") {
        return {listed(ids), nullptr, schoolCode};
    }
    // Fills a grid dialog: a date row gets the date, a class row the class picked from its menu, any other row
    // (the note left out) its caption with "值".
    static void fill(AttributeGridDialog& dialog, const QString& date, const QString& className) {
        QTableView* grid = dialog.findChild<QTableView*>("DBGrid1");
        QAbstractItemModel* m = grid->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QString caption = m->index(row, 0).data().toString();
            if (caption == "备注")
                continue;
            if (caption.contains("日期")) {
                m->setData(m->index(row, 1), date);
            } else if (caption.contains("班级")) {
                pick(dialog, row, className);
            } else {
                m->setData(m->index(row, 1), caption == "性别" ? "女" : caption + "值");
            }
        }
    }
    static void pick(AttributeGridDialog& dialog, int row, const QString& className) {
        QTableView* grid = dialog.findChild<QTableView*>("DBGrid1");
        grid->setCurrentIndex(grid->model()->index(row, 1));
        dialog.DBGrid1DblClick();
        for (QAction* a : dialog.PopupMenu1->findChildren<QAction*>())
            if (a->text() == className) {
                a->trigger();
                break;
            }
        dialog.PopupMenu1->hide();
    }
    static QString value(AttributeGridDialog& dialog, int row) {
        return dialog.findChild<QTableView*>("DBGrid1")->model()->index(row, 1).data().toString();
    }
    // Confirms a dialog and keeps its log.
    template <class Confirm> QList<movement::LogLine> confirm(Confirm&& press) {
        QList<movement::LogLine> log;
        keepNextLog(&log);
        dialog_script::pushAnswer(QMessageBox::Yes);
        press();
        return log;
    }
};

} // namespace

// Every batch dialog of the grid, filled and confirmed for 张伟: its caption, its run's success line, and one
// record in its table.
TEST_F(MovementDialogs, BatchDialogsRunTheirMovement) {
    const int later = test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 1);
    const int earlier = test::insertUnit(data, "01003", "0100", "初二(1)班", 4, 1);
    db::run(data, "UPDATE XClassStru SET OverDate='2028-07-01' WHERE ID=:id", {{"id", later}});
    db::run(data, "UPDATE XClassStru SET OverDate='2026-07-01' WHERE ID=:id", {{"id", earlier}});
    db::run(data,
            "INSERT INTO XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
            "SELECT c.ID, r.ValueIndex, r.RoleName, r.RoleLen, r.RoleValue, r.RoleKind FROM XStudentNoRole r, "
            "XClassStru c WHERE r.UnitID=:a AND c.ID IN (:l, :e)",
            {{"a", d.classA1}, {"l", later}, {"e", earlier}});
    struct Case {
        std::function<AttributeGridDialog*(const MovementSelection&)> make;
        const char* caption;
        const char* table;
        const char* target; // the class picked, where the dialog has a class row
        const char* success;
    };
    const QList<Case> cases = {
        {[](auto& s) { return new TDOutClassF(s); }, "学生借出管理", "XOutClassJ", "", "已成功进行借出处理！"},
        {[](auto& s) { return new TDStopClassF(s); }, "学生休学管理", "XStopClass", "", "已成功进行休学处理！"},
        {[](auto& s) { return new TDMissofF(s); }, "学生流失管理", "XLost", "", "已成功进行流失处理！"},
        {[](auto& s) { return new TDOptGradeF(s); }, "学生降级管理理", "XDegrade", "初一(3)班", "已成功进行降级处理！"},
        {[](auto& s) { return new TDSkipGradeF(s); }, "学生跳级处理", "XSkipGrade", "初二(1)班",
         "已成功进行跳级处理！"},
        {[](auto& s) { return new TDChangeClassF(s); }, "学生转班管理", "XChgClass", "初一(2)班",
         "已成功进行转班处理！"},
        {[](auto& s) { return new TDOutSchF(s); }, "学生转出管理", "XOutClassZ", "", "已成功进行转学处理！"},
        {[](auto& s) { return new TDLeaveSchF(s); }, "学生退学管理", "XLeaveSchool", "", "已成功进行退学处理！"},
        {[](auto& s) { return new TDDiedF(s); }, "死亡学生管理", "XDied", "", "死亡学生 [王芳] 已成功进行注销！"},
    };
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        db::run(data, "DELETE FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}});
        test::insertRow(data, "XStudents", before);
        std::unique_ptr<AttributeGridDialog> dialog(c.make(chosen({d.studentsA1[1]})));
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        fill(*dialog, "2025-03-08", c.target);
        const QList<movement::LogLine> log = confirm([&] { dialog->Button1Click(); });
        ASSERT_EQ(log.size(), 5);
        EXPECT_TRUE(log[2].text.endsWith(c.success)) << log[2].text.toStdString();
        EXPECT_EQ(count(data, QString("SELECT count(*) FROM %1 WHERE Name='王芳'").arg(c.table)), 1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

// A class row must hold a class picked from its menu: a typed name is refused; a class without a graduation date
// cannot be picked where the move compares dates, and the class remembered before stays.
TEST_F(MovementDialogs, TargetClassMustBePicked) {
    TDChangeClassF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    fill(dialog, "2025-03-08", "初一(2)班");
    dialog.findChild<QTableView*>("DBGrid1")->model()->setData(
        dialog.findChild<QTableView*>("DBGrid1")->model()->index(1, 1), "初一(9)班");
    dialog.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "您必须从弹出的班级菜单中选择目标班级!");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XChgClass"), 0);

    pick(dialog, 1, "初一(2)班");
    db::run(data, "UPDATE XClassStru SET OverDate=NULL WHERE ID=:id", {{"id", d.classA1}});
    pick(dialog, 1, "初一(1)班");
    EXPECT_EQ(dialog_script::lastText(), "所选班级没有设置毕业时间，不能作为目标班级!");
    EXPECT_EQ(value(dialog, 1), "初一(2)班");
    EXPECT_EQ(dialog.TargetClassID, d.classA2);
}

// A take-in stays open for the next student: the rows and the remembered class are emptied, so the next student
// needs a class picked again.
TEST_F(MovementDialogs, TakeInStaysOpenForTheNextStudent) {
    TDJoinSchF dialog;
    dialog.show();
    fill(dialog, "2025-03-09", "一年级(1)班");
    const QList<movement::LogLine> log = confirm([&] { dialog.Button1Click(); });
    EXPECT_EQ(log.value(2).text, "学生 [姓名值] 已成功进行转入处理！");
    EXPECT_EQ(row(data, "SELECT ClassID, StudentNo, Sex, StudentKind FROM XStudents WHERE Name='姓名值'"),
              QVariantMap({{"ClassID", d.classB1}, {"StudentNo", "011240002"}, {"Sex", "女"}, {"StudentKind", 1}}));
    EXPECT_TRUE(dialog.isVisible());
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(value(dialog, r), "[未录入转入属性]");
    EXPECT_EQ(dialog.TargetClassID, 0);
    EXPECT_EQ(dialog.findChild<QPushButton*>("Button1")->text(), "转入(&O)");
}

// The three date boxes: each part brought into its range when the box is left; a box emptied or holding a "."
// refuses the date; 30 February forms none.
TEST_F(MovementDialogs, DistrictDateBoxes) {
    struct Part {
        int v, modulus;
        const char* shown;
    };
    for (const Part& p : QList<Part>{{7, 2050, "2007"},
                                     {2007, 2050, "2007"},
                                     {98, 2050, "1998"},
                                     {1950, 2050, "2050"},
                                     {2051, 2050, "1951"},
                                     {0, 2050, "2000"},
                                     {49, 2050, "2049"},
                                     {51, 2050, "1951"},
                                     {13, 12, "01"},
                                     {0, 12, "12"},
                                     {9, 12, "09"},
                                     {32, 31, "01"},
                                     {0, 31, "31"}})
        EXPECT_EQ(TDChangeShoolF::NormalizeDatePart(p.v, p.modulus), p.shown) << p.v << " mod " << p.modulus;

    TDChangeShoolF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    auto* year = dialog.findChild<QLineEdit*>("BornDate1");
    auto* month = dialog.findChild<QLineEdit*>("BornDate2");
    auto* day = dialog.findChild<QLineEdit*>("BornDate3");
    dialog.BornDateExit(year, 2050);
    EXPECT_EQ(dialog.DateText, "2025-03-15");
    month->setText("2");
    day->setText("30");
    dialog.BornDateExit(day, 31);
    EXPECT_EQ(dialog.DateText, "");
    for (const char* bad : {"", "3.5"}) {
        day->setText("1");
        dialog.BornDateExit(day, 31);
        EXPECT_EQ(dialog.DateText, "2025-02-01");
        day->setText(bad);
        dialog.BornDateExit(day, 31);
        ASSERT_TRUE(test::waitForPosted()); // the message comes once the focus change is over
        EXPECT_EQ(dialog.DateText, "") << bad;
        EXPECT_EQ(dialog_script::lastText(), "你录入的日期型数据有误，请重新录入！");
    }
}

// The boxes of the date take digits typed or pasted in full-width forms, as a Chinese input method types them in its
// full-width mode, as the digits they stand for.
TEST_F(MovementDialogs, TheDateBoxesTakeFullWidthDigits) {
    TDChangeShoolF dialog(chosen({d.studentsA1[0]}));
    ASSERT_TRUE(test::showActive(&dialog));
    auto* day = dialog.findChild<QLineEdit*>("BornDate3");
    test::typeOrPaste(dialog.findChild<QLineEdit*>("BornDate1"), "２０２０", false);
    test::typeOrPaste(dialog.findChild<QLineEdit*>("BornDate2"), "１２", true);
    test::typeOrPaste(day, "３", false);
    dialog.BornDateExit(day, 31);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
    EXPECT_EQ(dialog.DateText, "2020-12-03");
}

// A district transfer from the dialog: a class of the students' own school is refused; one of another school takes
// the student with a new number.
TEST_F(MovementDialogs, DistrictTransferFromTheDialog) {
    TDChangeShoolF dialog(chosen({d.studentsA1[0]}));
    dialog.show();
    dialog.BornDateExit(dialog.findChild<QLineEdit*>("BornDate1"), 2050);
    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    auto* ok = dialog.findChild<QPushButton*>("Button1");
    tree->setCurrentItem(test::treeNode(tree, "010"));
    EXPECT_FALSE(ok->isEnabled());
    tree->setCurrentItem(test::treeNode(tree, "01001"));
    EXPECT_TRUE(ok->isEnabled());
    dialog.Button1Click();
    EXPECT_EQ(dialog_script::lastText(), "你必须选择不同的学校才能对学生进行转学!");

    tree->setCurrentItem(test::treeNode(tree, "01100"));
    dialog.findChild<QPlainTextEdit*>("Memo1")->setPlainText("随父母迁居");
    const QList<movement::LogLine> log = confirm([&] { dialog.Button1Click(); });
    EXPECT_EQ(log.value(2).text, "学生 [张伟] 已成功进行转学处理,新学号为[011240002]！");
    EXPECT_EQ(row(data, "SELECT ClassID, StudentNo, State FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[0]}}),
              QVariantMap({{"ClassID", d.classB1}, {"StudentNo", "011240002"}, {"State", stateOf("ZR")}}));
    EXPECT_EQ(row(data, "SELECT [From], Note FROM XInClassZ"),
              QVariantMap({{"From", "第一中学"}, {"Note", "随父母迁居"}}));
}

// The resumption wizard lists the school's open suspensions, moves the chosen ones (several at once arrive in
// reverse order), takes the attributes on its second page and closes the records; the return wizard runs from
// its first page.
TEST_F(MovementDialogs, WizardsListMoveAndRun) {
    for (int id : d.studentsA1) {
        const QVariantMap s = row(data, "SELECT Name, StudentNo FROM XStudents WHERE ID=:id", {{"id", id}});
        test::insertRow(data, "XStopClass",
                        {{"Name", s.value("Name")},
                         {"StudentNo", s.value("StudentNo")},
                         {"ClassID", d.classA1},
                         {"SrcClass", "初一(1)班"},
                         {"EndDAte", "2025-07-01"}});
    }
    test::insertRow(data, "XStopClass", {{"Name", "杨勇"}, {"StudentNo", "011240001"}, {"ClassID", d.classB1}});
    TDReClassF wizard(chosen({}, "010"));
    wizard.show();
    QTreeWidget* source = wizard.sourceView();
    ASSERT_EQ(source->topLevelItemCount(), 3);
    EXPECT_EQ(source->topLevelItem(0)->text(0), "[010240001]张伟");
    EXPECT_EQ(source->topLevelItem(0)->text(2), "2025-07-01");
    EXPECT_FALSE(wizard.findChild<QPushButton*>("Button2")->isEnabled());
    source->topLevelItem(0)->setSelected(true);
    source->topLevelItem(2)->setSelected(true);
    wizard.SpeedButton1Click(false);
    EXPECT_EQ(wizard.desView()->topLevelItem(0)->text(0), "[010240003]李娜");
    EXPECT_EQ(wizard.desView()->topLevelItem(1)->text(0), "[010240001]张伟");
    EXPECT_EQ(source->topLevelItemCount(), 1);
    EXPECT_TRUE(wizard.findChild<QPushButton*>("Button2")->isEnabled());

    wizard.Button2Click();
    AttributeGridDialog* page = wizard.attributePage();
    ASSERT_TRUE(page);
    fill(*page, "2025-03-12", "初一(2)班");
    const QList<movement::LogLine> log = confirm([&] { page->Button1Click(); });
    EXPECT_EQ(log.value(2).text, "学生 [李娜] 已成功进行复学处理！新编学号为 [010240006] 。");
    EXPECT_EQ(log.value(3).text, "学生 [张伟] 已成功进行复学处理！新编学号为 [010240007] 。");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass WHERE IsResume=1"), 2);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    test::insertRow(data, "XOutClassJ",
                    {{"Name", "杨勇"}, {"StudentNo", "011240001"}, {"ClassID", d.classB1}, {"To", "第一中学"}});
    TDReSchoolF back;
    back.show();
    ASSERT_EQ(back.sourceView()->topLevelItemCount(), 1);
    back.SpeedButton1Click(true);
    const QList<movement::LogLine> returned = confirm([&] { back.Button6Click(); });
    EXPECT_EQ(returned.value(2).text, "借读学生 [杨勇] 已成功进行返校处理！");
    EXPECT_EQ(count(data, "SELECT IsReSchool FROM XOutClassJ"), 1);
}

// The daily-management window opens each movement's dialog with the chosen students and lists the node's
// students again when it has gone.
TEST_F(MovementDialogs, DailyManagementOpensTheMovementDialogs) {
    TDSduMlgF window;
    window.show();
    auto* list = window.findChild<QTreeView*>("ListView1");
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString names;
    onNextDialog<TDOutClassF>([&](TDOutClassF* dialog) {
        names = dialog->studentNames();
        fill(*dialog, "2025-03-08", "");
        QList<movement::LogLine> log;
        keepNextLog(&log);
        dialog_script::pushAnswer(QMessageBox::Yes);
        dialog->Button1Click();
    });
    window.findChild<QToolButton*>("ToolButton8")->click();
    EXPECT_EQ(names, "张伟");
    EXPECT_EQ(list->model()->index(0, 5).data().toString(), stateText(stateOf("JC")));

    bool opened = false;
    onNextDialog<TDReSchoolF>([&](TDReSchoolF* wizard) { opened = wizard->sourceView()->topLevelItemCount() == 1; });
    window.findChild<QToolButton*>("ToolButton30")->click();
    EXPECT_TRUE(opened);
}

// The status line counts the students the list holds: a class change, a leaving and a death that take students out
// of the class's list show the new count at once.
TEST_F(MovementDialogs, DailyManagementCountsTheStudentsLeftInTheList) {
    TDSduMlgF window;
    window.show();
    const QString status = "[示范区教育局\\第一中学\\初一年级\\初一(1)班] 有 [%1] 个学生。";
    ASSERT_EQ(window.statusText(0), status.arg(3));
    auto* list = window.findChild<QTreeView*>("ListView1");
    struct Case {
        const char* button;
        const char* target;
    };
    const Case cases[] = {{"ToolButton29", "初一(2)班"}, {"ToolButton20", ""}, {"ToolButton19", ""}};
    int left = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        onNextDialog<AttributeGridDialog>([&](AttributeGridDialog* dialog) {
            fill(*dialog, "2025-03-08", c.target);
            confirm([&] { dialog->Button1Click(); });
        });
        window.findChild<QToolButton*>(c.button)->click();
        EXPECT_EQ(window.statusText(0), status.arg(--left));
    }
}
