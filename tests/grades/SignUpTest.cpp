#include "common/core/GridEnterKeys.h"
#include "common/filter/LFilter.h"
#include "common/report/LRepGrid.h"
#include "common/report/RepInfo.h"
#include "grades/DExamNum.h"
#include "grades/DNewRecruit.h"
#include "grades/DOpenSign.h"
#include "grades/DSetExamNum.h"
#include "grades/DSignMang.h"
#include "grades/DSignPL.h"
#include "grades/ExamUnits.h"
#include "grades/LExamMang.h"
#include "grades/SignStore.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/WindowTesting.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <utility>

using namespace grades;
using namespace grades_test;
using dialog_script::pushAnswer;
using dialog_script::shownBoxes;

namespace {

class SignUp : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        dml = install.createDataModule<markkeep::TLDmlF>();
    }
    int createSign(const QString& name, const QStringList& units = {"01"}) {
        return CreateSign(data, {name, {district.stateInSchool}, units});
    }
    // The register's rows as "StudentNo|StudentType|ExamNumber", by student number.
    QStringList signRows(int signId) {
        return rowsOf(data,
                      "SELECT StudentNo, StudentType, ExamNumber FROM ZSignTable WHERE SignID = :S ORDER BY StudentNo",
                      {{"S", signId}});
    }
    void addCodes(const QString& codeClass, const QStringList& values) {
        test::insertRow(data, "XCodeData", {{"CodeTypeName", codeClass}, {"CodeValue", "#Keep Kind#"}});
        for (const QString& v : values)
            test::insertRow(data, "XCodeData", {{"CodeTypeName", codeClass}, {"CodeValue", v}});
    }

    std::unique_ptr<markkeep::TLDmlF> dml;
};

} // namespace

TEST_F(SignUp, CreationTakesEachChosenStudentOnceWithHisKind) {
    // One student came from elsewhere, one has left (a state not chosen), one lives at a known address.
    const int left = test::insertRow(data, "XCodeData", {{"CodeTypeName", "学生状态"}, {"CodeValue", "离校"}});
    db::run(data, "UPDATE XStudents SET StudentKind = 2 WHERE ID = :ID", {{"ID", district.studentsA1[1]}});
    db::run(data, "UPDATE XStudents SET State = :S WHERE ID = :ID", {{"S", left}, {"ID", district.studentsA2[0]}});
    db::run(data, "UPDATE XStudents SET HomeAddress = '东街1号' WHERE ID = :ID", {{"ID", district.studentsA1[0]}});

    // The school and one of its classes: every student once.
    const int id = createSign("2024年招生报名登记册", {"010", "01000"});
    EXPECT_EQ(signRows(id),
              QStringList({"010240001|直升|~", "010240002|转复|~", "010240003|直升|~", "010240005|直升|~"}));
    EXPECT_EQ(
        rowsOf(data, "SELECT Name, Sex, BornDate, MsgPlace, ClassID FROM ZSignTable WHERE StudentNo = '010240001'"),
        QStringList({QString("张伟|男|2012-05-01|东街1号|%1").arg(district.classA1)}));
    EXPECT_EQ(rowsOf(data, "SELECT SignName, ExamName FROM ZSign WHERE ID = :ID", {{"ID", id}}),
              QStringList({"2024年招生报名登记册|~"}));
    EXPECT_TRUE(SignNameExists(data, "2024年招生报名登记册"));
    EXPECT_FALSE(SignNameExists(data, "2024年招生报名登记册 "));

    // A second register over the other school leaves the first alone; deleting it takes its rows only.
    const int other = createSign("B", {"011"});
    EXPECT_EQ(signRows(other), QStringList({"011240001|直升|~"}));
    DeleteSign(data, other);
    EXPECT_EQ(FindSign(data, other).ID, -2);
    EXPECT_TRUE(signRows(other).isEmpty());
    EXPECT_EQ(signRows(id).size(), 4);
}

TEST_F(SignUp, FailedCreationLeavesNothingBehind) {
    db::run(data, "CREATE TRIGGER Fail AFTER UPDATE OF StudentType ON ZSignTable BEGIN SELECT RAISE(ABORT, 'x'); END");
    EXPECT_THROW(createSign("A"), DbError);
    db::run(data, "DROP TRIGGER Fail");
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM ZSign").toInt(), 0);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM ZSignTable").toInt(), 0);
    // The next register takes only its own students.
    const int id = createSign("B", {"011"});
    EXPECT_EQ(signRows(id), QStringList({"011240001|直升|~"}));
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM ZSignTable WHERE SignID = -1").toInt(), 0);
}

TEST_F(SignUp, ExamNumbersFromAnExaminationAndCleared) {
    const int exam = createExam("期末考试", {"010"});
    const QString table = markkeep::GradeTableNameOf(exam);
    db::run(data, "UPDATE " + table + " SET ExamNumber = 'K' || substr(StudentNo, 8) WHERE StudentNo <> '010240003'");
    db::run(data, "UPDATE " + table + " SET ExamNumber = '' WHERE StudentNo = '010240002'");
    const int id = createSign("A");
    const int other = createSign("B");
    db::run(data, "UPDATE ZSignTable SET ExamNumber = 'OLD'");

    SetSignExamNumbers(data, id, exam, table, "期末考试");
    // Without a row (011…) or without a number (…002, …003) there, a student keeps his number.
    EXPECT_EQ(signRows(id), QStringList({"010240001|直升|K01", "010240002|直升|OLD", "010240003|直升|OLD",
                                         "010240004|直升|K04", "010240005|直升|K05", "011240001|直升|OLD"}));
    EXPECT_EQ(FindSign(data, id).ExamName, "期末考试");
    EXPECT_EQ(
        db::scalar(data, "SELECT COUNT(*) FROM ZSignTable WHERE SignID = :S AND ExamNumber = 'OLD'", {{"S", other}})
            .toInt(),
        6);

    SetSignExamNumbers(data, id, -1, " ", " ");
    EXPECT_EQ(
        db::scalar(data, "SELECT COUNT(*) FROM ZSignTable WHERE SignID = :S AND ExamNumber IS NOT NULL", {{"S", id}})
            .toInt(),
        0);
    EXPECT_EQ(FindSign(data, id).ExamName, " ");
    // A score-table name that is not the examination's own never reaches a statement.
    EXPECT_THROW(SetSignExamNumbers(data, id, exam, "XStudents", "x"), DbError);
}

TEST_F(SignUp, BatchValuesStayInTheirRegisterAndWriteWhole) {
    const int id = createSign("A");
    const int other = createSign("B");
    const auto rowOf = [&](int signId) {
        return db::scalar(data, "SELECT ID FROM ZSignTable WHERE SignID = :S AND StudentNo = '010240001'",
                          {{"S", signId}})
            .toLongLong();
    };
    const QList<qlonglong> ids = {rowOf(id), rowOf(other)};
    const QString sql = "SELECT SignID = :S, MsgPlace, GradNumber FROM ZSignTable WHERE StudentNo = '010240001' "
                        "ORDER BY SignID";
    WriteSignValues(data, id, ids, {{"MsgPlace", "东街"}, {"GradNumber", 3}});
    EXPECT_EQ(rowsOf(data, sql, {{"S", id}}), QStringList({"1|东街|3", "0|~|~"}));

    // A field the register does not take, or its keys, stop the whole write.
    for (const char* field : {"Bogus", "SignID", "ID"}) {
        EXPECT_THROW(WriteSignValues(data, id, ids, {{"MsgPlace", QVariant()}, {field, 9}}), DbError) << field;
        EXPECT_EQ(rowsOf(data, sql, {{"S", id}}), QStringList({"1|东街|3", "0|~|~"}));
    }
    WriteSignValues(data, id, ids, {{"MsgPlace", QVariant()}});
    EXPECT_EQ(rowsOf(data, sql, {{"S", id}}), QStringList({"1|~|3", "0|~|~"}));
}

// The proposed name stands with the cursor after it and nothing selected: what is typed is added to it, whether the
// focus came by Tab, back by Shift+Tab or by a click.
TEST_F(SignUp, TypingIntoTheProposedNameAddsToIt) {
    const test::FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    TDNewRecruitF dialog;
    // Hidden before it goes, as it is once it has ended, so that the name field loses the focus while it lives.
    const std::shared_ptr<void> hide(nullptr, [&dialog](void*) { dialog.hide(); });
    auto* name = dialog.findChild<QLineEdit*>("Edit1");
    ASSERT_TRUE(test::showActive(&dialog));
    for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != name; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, "A1");
    EXPECT_EQ(name->text(), "2024年招生报名登记册A1");

    name->clear();
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_FALSE(name->hasSelectedText());
    QTest::keyClicks(name, "B");
    EXPECT_EQ(name->text(), "2024年招生报名登记册B");

    // A click at the field's left end gives it the focus: the cursor is still after the name.
    name->clear();
    QTest::keyClick(name, Qt::Key_Tab);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, "C");
    EXPECT_EQ(name->text(), "2024年招生报名登记册C");
    // The next click puts the cursor where it is given, as always.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(2, name->height() / 2));
    QTest::keyClicks(name, "D");
    EXPECT_EQ(name->text(), "D2024年招生报名登记册C");
}

TEST_F(SignUp, NewRegisterDialogProposesChecksAndCreates) {
    const test::FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    createSign("2024年招生报名登记册");
    TDNewRecruitF dialog;
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>("Edit1");
    auto* ok = dialog.findChild<QPushButton*>("Button1");
    auto* tree = dialog.findChild<QTreeWidget*>("TreeView1");
    auto* units = dialog.findChild<UnitListWidget*>("ListView2");
    auto* states = dialog.findChild<StateCheckList*>("ListView1");
    EXPECT_EQ(dialog.windowTitle(), "新增招生报名登记册");
    name->setFocus();
    EXPECT_TRUE(test::waitFor([name] { return name->text() == "2024年招生报名登记册"; })) << name->text().toStdString();
    EXPECT_FALSE(ok->isEnabled()); // no unit, no state
    dialog_script::clear();
    QTest::keyClick(name, Qt::Key_Escape); // the proposed name is no entry: Escape closes at once
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(shownBoxes().isEmpty());
    dialog.show();

    tree->setCurrentItem(test::treeNode(tree, "010"));
    dialog.findChild<QToolButton*>("SpeedButton1")->click();
    dialog_script::pushAnswer(QMessageBox::No); // a unit chosen: Escape asks, and No keeps the dialog
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(dialog_script::lastText(), "真的要退出吗？");
    EXPECT_TRUE(dialog.isVisible());
    tree->setCurrentItem(test::treeNode(tree, "01000"));
    dialog.findChild<QToolButton*>("SpeedButton1")->click();
    dialog.findChild<QToolButton*>("SpeedButton1")->click();
    EXPECT_EQ(dialog_script::lastText(), "不能加入已在列表中的班级单位！");
    EXPECT_EQ(units->unitCodes(), QStringList({"010", "01000"}));
    EXPECT_FALSE(ok->isEnabled());
    QListWidgetItem* state = nullptr;
    for (int i = 0; i < states->count(); ++i)
        if (states->item(i)->data(Qt::UserRole).toInt() == district.stateInSchool)
            state = states->item(i);
    ASSERT_TRUE(state);
    emit states->itemDoubleClicked(state);
    EXPECT_EQ(state->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.CheckedStateIDs(), QString::number(district.stateInSchool));
    EXPECT_TRUE(ok->isEnabled());
    name->setText("   ");
    EXPECT_FALSE(ok->isEnabled());

    // The same name is refused and the dialog stays; a name with blanks around it is stored trimmed.
    name->setText("2024年招生报名登记册");
    ok->click();
    EXPECT_EQ(dialog_script::lastText(), "[2024年招生报名登记册] 已存在,不能创建！");
    EXPECT_EQ(dialog.NewSignID, -2);
    name->setText("  初三报名  ");
    ok->click();
    ASSERT_GE(dialog.NewSignID, 0);
    EXPECT_EQ(FindSign(data, dialog.NewSignID).SignName, "初三报名");
    EXPECT_EQ(signRows(dialog.NewSignID).size(), 5);
}

TEST_F(SignUp, OpenDialogChoosesAndDeletes) {
    const int a = createSign("A");
    const int b = createSign("B");
    SetSignExamNumbers(data, b, -1, " ", "期末考试");
    TDOpenSignF dialog;
    EXPECT_EQ(DOpenSignF, &dialog);
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(1), "招生报名考试名称");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "新建招生报名登记…");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "期末考试");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("Button3")->isHidden()); // no help button

    list->setCurrentItem(list->topLevelItem(0));
    dialog.Label1Click(); // the first item is never deleted
    EXPECT_TRUE(shownBoxes().isEmpty());
    dialog.SetCurrentSignID(a);
    list->setCurrentItem(list->topLevelItem(1));
    dialog.Label1Click();
    EXPECT_EQ(dialog_script::lastText(), "此招生报名登记册已打开，不能删除！");
    list->setCurrentItem(list->topLevelItem(2));
    pushAnswer(QMessageBox::No);
    dialog.Label1Click();
    EXPECT_EQ(FindSign(data, b).ID, b);
    pushAnswer(QMessageBox::Yes);
    dialog.Label1Click();
    EXPECT_EQ(dialog_script::lastText(), "您真的要删除所选定的招生报名登记册吗？");
    EXPECT_EQ(FindSign(data, b).ID, -2);
    EXPECT_TRUE(signRows(b).isEmpty());
    EXPECT_EQ(list->topLevelItemCount(), 2);

    list->setCurrentItem(list->topLevelItem(1));
    QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(dialog.ChosenSignID, a);
}

namespace {

class SignCentre : public SignUp {
protected:
    // The centre shown, its first open dialog answered with the register (or cancelled for -2).
    std::unique_ptr<TDSignMangF> showCentre(int signId) {
        auto asked = std::make_shared<bool>(false);
        test::onNextDialog<TDOpenSignF>([asked, signId](TDOpenSignF* d) {
            *asked = true;
            auto* list = d->findChild<QTreeWidget*>("ListView1");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == signId) {
                    list->setCurrentItem(list->topLevelItem(i));
                    d->findChild<QPushButton*>("Button1")->click();
                }
        });
        auto centre = std::make_unique<TDSignMangF>();
        centre->show();
        centre->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([asked] { return *asked && !QApplication::activeModalWidget(); }));
        return centre;
    }
    QAction* command(TDSignMangF& c, const char* name) { return c.findChild<QAction*>(name); }
    QModelIndex cell(TDSignMangF& c, int row, const QString& field) {
        return c.GridModel()->index(row, c.GridModel()->modelColumn(field));
    }
    // Types text into a cell, presses Enter, then leaves the row.
    void type(TDSignMangF& c, int row, const QString& field, const QString& text) {
        ScoreGrid* grid = c.Grid();
        grid->setCurrentIndex(cell(c, row, field));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // editors closed before
        grid->edit(grid->currentIndex());
        auto* line = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(line) << field.toStdString();
        line->selectAll();
        line->insert(text);
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(test::waitUntilEditorClosed(line));
        grid->setCurrentIndex(cell(c, row == 0 ? 1 : 0, field));
    }
    // The menu a double-click on the cell offers, as its item texts (empty when none came up).
    QStringList menuOf(TDSignMangF& c, int row, const QString& field) {
        c.PickMenu()->hide();
        c.PickMenu()->clear();
        c.Grid()->setCurrentIndex(cell(c, row, field));
        emit c.Grid()->doubleClicked(c.Grid()->currentIndex());
        QStringList items;
        for (QAction* a : c.PickMenu()->actions())
            items << a->text();
        return items;
    }
    QString stored(int signId, const QString& no, const QString& field) {
        const QVariant v = db::scalar(data, "SELECT " + field + " FROM ZSignTable WHERE SignID = :S AND StudentNo = :N",
                                      {{"S", signId}, {"N", no}});
        return v.isNull() ? "~" : v.toString();
    }
};

} // namespace

TEST_F(SignCentre, CancellingTheFirstDialogLeavesTheCentreEmpty) {
    auto centre = showCentre(-2);
    EXPECT_EQ(DSignMangF, centre.get());
    EXPECT_EQ(centre->CurrentSignID, -2);
    EXPECT_FALSE(centre->findChild<QTreeWidget*>("ActiveTreeView")->isVisible());
    QStringList enabled;
    for (QAction* a : centre->findChild<QToolBar*>("ToolBar1")->actions())
        if (a->isEnabled() && !a->isSeparator())
            enabled << a->objectName();
    EXPECT_EQ(enabled, QStringList({"ToolButton1", "ToolButton2", "ToolButton10", "ToolButton11", "ToolButton14",
                                    "ToolButton15"}));
}

TEST_F(SignCentre, OpensTheFirstClassAndEditsOnlyWithTheToggle) {
    const int id = createSign("初三报名");
    addCodes("普高", {"一中", "二中"});
    auto centre = showCentre(id);
    EXPECT_EQ(centre->windowTitle(), "招生报名管理--[初三报名]");
    EXPECT_EQ(centre->StatusPanel0()->text(), "[初一(1)班] 有 [3] 个学生。");
    DataSet* rows = centre->SignRows();
    EXPECT_EQ(rows->text(0, rows->columnIndex("StudentNo")), "010240001");
    EXPECT_EQ(rows->text(2, rows->columnIndex("StudentNo")), "010240003");
    EXPECT_EQ(centre->GridModel()->fieldName(0), "ExamNumber");
    EXPECT_EQ(centre->GridModel()->headerData(4, Qt::Horizontal).toString(), "出生年月");

    // Up toggle: no entry, no menu.
    EXPECT_EQ(centre->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(menuOf(*centre, 0, "Sex").isEmpty());
    EXPECT_FALSE(command(*centre, "ToolButton7")->isEnabled());
    command(*centre, "ToolButton5")->trigger();
    EXPECT_NE(centre->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(command(*centre, "ToolButton7")->isEnabled());
    EXPECT_TRUE(command(*centre, "ToolButton6")->isEnabled());

    // Wishes follow the row's kind of school; a pick is written at once.
    EXPECT_TRUE(menuOf(*centre, 0, "Wish1").isEmpty());
    EXPECT_EQ(menuOf(*centre, 0, "SignType"), QStringList({"普高", "职高", "师范", "中专", "不升学"}));
    centre->PickMenu()->actions()[0]->trigger();
    EXPECT_EQ(stored(id, "010240001", "SignType"), "普高");
    EXPECT_EQ(menuOf(*centre, 0, "LWish2"), QStringList({"一中", "二中"}));
    centre->PickMenu()->actions()[1]->trigger();
    EXPECT_EQ(stored(id, "010240001", "LWish2"), "二中");
    menuOf(*centre, 0, "SignType");
    centre->PickMenu()->actions()[1]->trigger(); // 职高: a class without values
    EXPECT_TRUE(menuOf(*centre, 0, "Wish1").isEmpty());
    EXPECT_TRUE(menuOf(*centre, 0, "MsgPlace").isEmpty());

    // The register prints in layout 0 of its own layout file, titled with its name, every shown column.
    bool shown = false;
    test::onNextDialog<TLRepGridF>([&](TLRepGridF* r) {
        shown = true;
        EXPECT_EQ(r->LayoutKind, 0);
        EXPECT_TRUE(r->RepFileName.endsWith("Reports/SignS.rep")) << r->RepFileName.toStdString();
        EXPECT_EQ(r->RepInfo->TitleText, "初三报名");
        EXPECT_EQ(r->gridColumns().size(), 17);
    });
    command(*centre, "ToolButton12")->trigger();
    EXPECT_TRUE(shown);
}

// A register over one school opens on that school's first class, in a window whose frame fills the screen's
// available area.
TEST_F(SignCentre, ARegisterOverOneSchoolOpensOnItsFirstClass) {
    const int id = createSign("B", {"011"});
    auto centre = showCentre(id);
    EXPECT_EQ(centre->frameGeometry(), centre->screen()->availableGeometry());
    EXPECT_EQ(centre->StatusPanel0()->text(), "[一年级(1)班] 有 [1] 个学生。");
    EXPECT_EQ(centre->SignRows()->text(0, centre->SignRows()->columnIndex("StudentNo")), "011240001");
}

// The export asks its question once, proposes the register's window title and the date as the workbook's name, and
// writes the register's columns only where the clerk chose.
TEST_F(SignCentre, ExportAsksOnceAndWritesTheRegistersColumnsOnly) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    spreadsheet_program::setRecording(true);
    const QTemporaryDir home;
    pushAnswer(QMessageBox::Yes);
    dialog_script::pushFile(home.filePath("报名.xlsx"));
    command(*centre, "ToolButton13")->trigger();
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes()[0].text, "您真的要把这些数据导出到Excel文件中吗？");
    ASSERT_EQ(dialog_script::fileRequests().size(), 1);
    EXPECT_EQ(QFileInfo(dialog_script::fileRequests()[0].dir).fileName(),
              "招生报名管理--[初三报名]-" + appclock::today().toString("yyyy-MM-dd") + ".xlsx");
    EXPECT_EQ(spreadsheet_program::lastOpened(), home.filePath("报名.xlsx"));
    EXPECT_EQ(workbookHeader(spreadsheet_program::lastOpened()),
              QStringList({"考号", "学号", "姓名", "性别", "出生年月", "通讯地址", "毕业班次", "考生类别", "报考类别",
                           "(联)第一志愿", "(联)第二志愿", "(联)第三志愿", "(联)第四志愿", "第一志愿", "第二志愿",
                           "第三志愿", "第四志愿"}));
}

TEST_F(SignCentre, NumberAndDateChecksAndEnter) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    const QString no = "010240001";

    struct Case {
        const char* field;
        const char* text;
        const char* stored; // "~": no value
        const char* message;
    };
    const Case cases[] = {
        {"GradNumber", "3", "3", ""},
        {"GradNumber", "3a", "3", "毕业班次必须是数字！"},
        {"GradNumber", "４", "4", ""}, // in full-width forms, as a Chinese input method types them
        {"GradNumber", "", "~", ""},
        {"BornDate", "2008-02-29", "2008-02-29", ""},
        {"BornDate", "2008-13-45", "2008-02-29", "日期格式不对，请重新录入！"},
        {"BornDate", "２００８－０３－０１", "2008-03-01", ""},
        {"BornDate", "", "~", ""},
        {"MsgPlace", "南街2号", "南街2号", ""},
        // in full-width forms, as a Chinese input method types them in its full-width mode: a text keeps them
        {"MsgPlace", "南街２号", "南街２号", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        dialog_script::clear();
        type(*centre, 0, c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(stored(id, no, c.field), QString::fromUtf8(c.stored));
        EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(c.message));
        if (*c.message) {
            EXPECT_EQ(shownBoxes().last().icon, MsgIcon::None);
        }
    }
    // A refused number or date keeps the row's other pending edits, which go with the row.
    for (const auto& [field, place] : {std::pair{"GradNumber", "东街"}, std::pair{"BornDate", "北街"}}) {
        SCOPED_TRACE(field);
        centre->Grid()->setCurrentIndex(cell(*centre, 0, "MsgPlace"));
        centre->SignRows()->setValue(0, "MsgPlace", QString::fromUtf8(place));
        type(*centre, 0, field, "x");
        EXPECT_EQ(stored(id, no, "MsgPlace"), QString::fromUtf8(place));
        EXPECT_EQ(centre->SignRows()->text(0, centre->SignRows()->columnIndex("MsgPlace")), QString::fromUtf8(place));
        EXPECT_EQ(stored(id, no, "GradNumber"), "~");
    }

    // Enter: mode 0 from the last column to the third of the next row, from the last row to the first.
    ScoreGrid* grid = centre->Grid();
    const int last = centre->GridModel()->modelColumn("Wish4");
    struct Move {
        int mode, row, column, toRow, toColumn;
    };
    for (const Move& m : {Move{0, 0, last, 1, 2},
                          {0, 2, last, 0, 2},
                          {0, 1, 4, 1, 5},
                          {1, 0, 4, 1, 4},
                          {1, 2, 4, 0, 5},
                          {1, 2, last, 0, 2}}) {
        centre->EnterMode = m.mode;
        grid->setCurrentIndex(centre->GridModel()->index(m.row, m.column));
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(grid->currentIndex().row(), m.toRow);
        EXPECT_EQ(grid->currentIndex().column(), m.toColumn);
    }

    // The row being edited is written when the centre closes.
    grid->setCurrentIndex(cell(*centre, 0, "MsgPlace"));
    centre->SignRows()->setValue(0, "MsgPlace", "西街");
    centre->close();
    EXPECT_EQ(stored(id, no, "MsgPlace"), "西街");
}

// A value typed into a cell without Enter, or pasted there as one value, waits in the cell's editor: it is written
// before a command on the register (the export) and before the centre closes. A date its check refuses keeps the
// centre open, with the check's message, once the close has ended; a number refused stops the export with its own.
TEST_F(SignCentre, AValueLeftInACellsEditorIsWrittenBeforeACommandOrClosing) {
    const int id = createSign("初三报名");
    const QString no = "010240001";
    struct Case {
        const char* field;
        QString value;
        bool paste;
        bool closing;       // else the export, its question answered 是
        const char* stored; // null: as it was
        const char* message;
    };
    const Case cases[] = {
        {"MsgPlace", "abc", false, false, "abc", ""},
        {"MsgPlace", "100008", true, false, "100008", ""},
        {"MsgPlace", "def", false, true, "def", ""},
        {"MsgPlace", "100009", true, true, "100009", ""},
        {"BornDate", "2008-13-45", false, true, nullptr, "日期格式不对，请重新录入！"},
        {"GradNumber", "3a", false, false, nullptr, "毕业班次必须是数字！"},
    };
    spreadsheet_program::setRecording(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString() + (c.closing ? " closing" : " exported"));
        const QString before = stored(id, no, c.field);
        auto centre = showCentre(id);
        command(*centre, "ToolButton5")->trigger();
        ScoreGrid* grid = centre->Grid();
        grid->setCurrentIndex(cell(*centre, 0, c.field));
        test::typeIntoGrid(grid, {}); // the centre active, the grid with the focus
        if (c.paste) {
            QApplication::clipboard()->setText(c.value);
            QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        } else {
            for (const QChar key : c.value)
                QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
        }
        ASSERT_NE(GridEnterKeys::openEditor(grid), nullptr);
        dialog_script::clear();
        if (c.closing) {
            centre->close();
        } else {
            pushAnswer(QMessageBox::Yes);
            command(*centre, "ToolButton13")->trigger();
        }
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_EQ(stored(id, no, c.field), c.stored ? QString::fromUtf8(c.stored) : before);
        EXPECT_EQ(centre->isVisible(), !c.closing || *c.message);
        EXPECT_EQ(dialog_script::lastText(),
                  QString::fromUtf8(*c.message || c.closing ? c.message : "您真的要把这些数据导出到Excel文件中吗？"));
    }
}

// Values typed into the grid with Enter after each go into successive cells, right or down as the mode says; the
// rows left are written. A column pasted goes down the rows from the current cell, none beyond the last: a number
// refused in a row drops that row's edit only, the rows above keep what was pasted, and a number in full-width
// digits is the number it stands for.
TEST_F(SignCentre, TypedAndPastedValuesGoIntoSuccessiveCells) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    DataSet& rows = *centre->SignRows();
    const auto number = [&rows](int row) { return rows.text(row, rows.columnIndex("StudentNo")); };
    ScoreGrid* grid = centre->Grid();
    ASSERT_EQ(rows.rowCount(), 3);

    centre->EnterMode = 0;
    grid->setCurrentIndex(cell(*centre, 0, "MsgPlace"));
    test::typeIntoGrid(grid, {"12", "3"});
    EXPECT_EQ(rows.text(0, rows.columnIndex("MsgPlace")), "12");
    EXPECT_EQ(rows.text(0, rows.columnIndex("GradNumber")), "3");

    centre->EnterMode = 1;
    grid->setCurrentIndex(cell(*centre, 0, "GradNumber"));
    test::typeIntoGrid(grid, {"5", "6"});
    EXPECT_EQ(stored(id, number(0), "MsgPlace"), "12");
    EXPECT_EQ(stored(id, number(0), "GradNumber"), "5");
    EXPECT_EQ(stored(id, number(1), "GradNumber"), "6");
    EXPECT_EQ(grid->currentIndex(), cell(*centre, 2, "GradNumber"));

    const QModelIndex from = cell(*centre, 0, "GradNumber");
    grid->setCurrentIndex(from);
    QApplication::clipboard()->setText("8\n9x\n１０\n11\n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(grid->currentIndex(), from);
    EXPECT_EQ(rows.rowCount(), 3);
    grid->setCurrentIndex(cell(*centre, 1, "GradNumber"));
    EXPECT_EQ(QStringList({stored(id, number(0), "GradNumber"), stored(id, number(1), "GradNumber"),
                           stored(id, number(2), "GradNumber")}),
              QStringList({"8", "6", "10"}));
}

// A value stored longer than its field's size (a 通讯地址 of 60 characters, copied from a roster's home address) stays
// whole when its editor is opened with F2 and left, and a birth date stored with its time keeps it, also when a key
// was typed and deleted in its editor, or the date it shows was typed again in another form.
TEST_F(SignCentre, AnEditorOpenedAndLeftKeepsAStoredValueWhole) {
    const int id = createSign("初三报名");
    const QString address = QString("东街").repeated(30);
    const QString born = "2012-03-02 08:00:00";
    db::run(data, "UPDATE ZSignTable SET MsgPlace = :P, BornDate = :B WHERE SignID = :S",
            {{"P", address}, {"B", born}, {"S", id}});
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    DataSet& rows = *centre->SignRows();
    const QString number = rows.text(0, rows.columnIndex("StudentNo"));
    ScoreGrid* grid = centre->Grid();
    grid->setCurrentIndex(cell(*centre, 0, "MsgPlace"));
    test::typeEntriesIntoGrid(grid, {{"", Qt::Key_F2}, {"", Qt::Key_Down}});
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(grid->currentIndex(), cell(*centre, 1, "MsgPlace"));
    EXPECT_EQ(rows.text(0, rows.columnIndex("MsgPlace")), address);
    EXPECT_EQ(stored(id, number, "MsgPlace"), address);

    const auto retyped = [](const QString& date) {
        return QList<test::GridEntry>{{"", Qt::Key_F2}, {"", Qt::Key_Backspace}, {date, Qt::Key_Down}};
    };
    for (const QList<test::GridEntry>& keys :
         {QList<test::GridEntry>{{"", Qt::Key_F2}, {"", Qt::Key_Down}},
          QList<test::GridEntry>{{"", Qt::Key_F2}, {"", Qt::Key_End}, {"x", Qt::Key_Backspace}, {"", Qt::Key_Down}},
          retyped("2012-03-02"), retyped("２０１２－０３－０２"), retyped("2012/3/2"), retyped("２０１２．３．２")}) {
        SCOPED_TRACE(keys.last().value.toStdString());
        grid->setCurrentIndex(cell(*centre, 0, "BornDate"));
        test::typeEntriesIntoGrid(grid, keys);
        ASSERT_TRUE(test::waitForPosted());
        EXPECT_TRUE(shownBoxes().isEmpty());
        EXPECT_EQ(stored(id, number, "BornDate"), born);
    }
}

// A date refused in a row refuses only itself: the cell keeps its date, its message comes once the commit is over, and
// the 毕业班次 typed before it in the row stays and is written with the row when the row is left.
TEST_F(SignCentre, ARefusedDateKeepsTheRowsOtherValues) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    DataSet& rows = *centre->SignRows();
    const QString number = rows.text(0, rows.columnIndex("StudentNo"));
    const QString born = stored(id, number, "BornDate");
    ScoreGrid* grid = centre->Grid();
    grid->setCurrentIndex(cell(*centre, 0, "GradNumber"));
    test::typeIntoGrid(grid, {"5"});
    grid->setCurrentIndex(cell(*centre, 0, "BornDate"));
    test::typeIntoGrid(grid, {"2019.2.30"});
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(dialog_script::lastText(), "日期格式不对，请重新录入！");
    EXPECT_EQ(rows.text(0, rows.columnIndex("BornDate")), born);
    EXPECT_EQ(rows.text(0, rows.columnIndex("GradNumber")), "5");

    grid->setCurrentIndex(cell(*centre, 1, "BornDate"));
    EXPECT_EQ(stored(id, number, "GradNumber"), "5");
    EXPECT_EQ(stored(id, number, "BornDate"), born);
}

// Several dates a pasted column holds that are no dates give one real box, once the paste is over, not one box after
// each click; the rows whose dates were refused keep theirs, and a paste made right after goes in.
TEST_F(SignCentre, BadDatesOfAPasteGiveOneBox) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    DataSet& rows = *centre->SignRows();
    const auto born = [&rows] {
        QStringList dates;
        for (int row = 0; row < rows.rowCount(); ++row)
            dates << rows.text(row, rows.columnIndex("BornDate"));
        return dates;
    };
    const QStringList before = born();
    ScoreGrid* grid = centre->Grid();
    grid->setCurrentIndex(cell(*centre, 0, "BornDate"));
    test::typeIntoGrid(grid, {});
    test::RealMessageBoxes boxes;
    QApplication::clipboard()->setText("2008-13-45\n2008-05-06\nabc\n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(boxes.waitFor(1));
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(boxes.pressed(), QStringList({"日期格式不对，请重新录入！"}));
    EXPECT_EQ(born(), QStringList({before[0], "2008-05-06", before[2]}));

    QApplication::clipboard()->setText("2008-01-02\n2008-03-04\n");
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(test::waitForPosted());
    EXPECT_EQ(boxes.pressed().size(), 1);
    EXPECT_EQ(born(), QStringList({"2008-01-02", "2008-03-04", before[2]}));
}

// A row of a pasted column that the register's table refuses when the rows are written is put back as stored, and
// the clerk is told in the program's words once the change of row is over (the database's own to the error log); the
// rows around it are written.
TEST_F(SignCentre, ARowTheTableRefusesIsPutBackAndTheOtherRowsAreWritten) {
    const int id = createSign("初三报名");
    db::run(data, "CREATE TRIGGER RefuseAddress BEFORE UPDATE OF MsgPlace ON ZSignTable WHEN NEW.MsgPlace = '坏' "
                  "BEGIN SELECT RAISE(ABORT, 'address refused'); END");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    DataSet& rows = *centre->SignRows();
    const auto number = [&rows](int row) { return rows.text(row, rows.columnIndex("StudentNo")); };
    const QString address1 = stored(id, number(1), "MsgPlace");
    ScoreGrid* grid = centre->Grid();
    grid->setCurrentIndex(cell(*centre, 0, "MsgPlace"));
    test::typeIntoGrid(grid, {});
    QApplication::clipboard()->setText("东街\n坏\n西街\n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(test::waitForPosted());
    dialog_script::clear();
    grid->setCurrentIndex(cell(*centre, 1, "MsgPlace"));
    ASSERT_TRUE(test::waitForPosted());

    QStringList stored, shown;
    for (int row = 0; row < 3; ++row) {
        stored << this->stored(id, number(row), "MsgPlace");
        shown << rows.text(row, rows.columnIndex("MsgPlace"));
    }
    EXPECT_EQ(stored, QStringList({"东街", address1, "西街"}));
    EXPECT_EQ(shown, QStringList({"东街", address1 == "~" ? QString() : address1, "西街"}));
    EXPECT_EQ(rows.ChangeCount(), 0);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes().front().text, QString::fromUtf8(kDatabaseErrorText));
    EXPECT_EQ(shownBoxes().front().icon, MsgIcon::Error);
    EXPECT_TRUE(install.logText().contains("address refused")) << install.logText().toStdString();
}

TEST_F(SignCentre, DeleteEmptyUnitMessagesAndFilterFile) {
    const int id = createSign("初三报名", {"010"});
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    centre->Grid()->setCurrentIndex(cell(*centre, 1, "Name"));
    pushAnswer(QMessageBox::Yes);
    command(*centre, "ToolButton7")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "你真的要删除招考学生[王芳]吗？");
    EXPECT_EQ(signRows(id).size(), 4);
    EXPECT_EQ(centre->StatusPanel0()->text(), "[初一(1)班] 有 [2] 个学生。");

    // A unit without students of the register: nothing to print or export, no entry.
    auto* tree = centre->findChild<QTreeWidget*>("ActiveTreeView");
    tree->setCurrentItem(test::treeNode(tree, "011"));
    EXPECT_EQ(centre->StatusPanel0()->text(), "[实验小学] 有 [0] 个学生。");
    EXPECT_EQ(centre->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    command(*centre, "ToolButton12")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "没有可打印的数据！");
    command(*centre, "ToolButton13")->trigger();
    EXPECT_EQ(dialog_script::lastText(), "没有可导出的数据！");

    // The filter file is the register table's, whichever register is open.
    const QString file = install.path("Temp/ZSignTable.Flt");
    QString error;
    ASSERT_TRUE(filter_builder::saveFile(file, {{1, "性别", "等于", "女", "并且"}}, &error)) << error.toStdString();
    tree->setCurrentItem(test::treeNode(tree, "0100"));
    test::onNextDialog<TLFilterF>([](TLFilterF* f) { f->findChild<QPushButton*>("BitBtn1")->click(); });
    command(*centre, "ToolButton8")->trigger();
    EXPECT_EQ(centre->SignRows()->rowCount(), 2); // 李娜 and 陈静
    command(*centre, "ToolButton9")->trigger();
    EXPECT_EQ(centre->SignRows()->rowCount(), 4);
}

TEST_F(SignCentre, ExamNumbersFromTheChosenExamination) {
    const int exam = createExam("期末考试");
    const QString table = markkeep::GradeTableNameOf(exam);
    db::run(data, "UPDATE " + table + " SET ExamNumber = 'K' || substr(StudentNo, 8)");
    const int id = createSign("初三报名");
    auto centre = showCentre(id);

    // Unchanged choice: nothing written.
    test::onNextDialog<TDSetExamNumF>([](TDSetExamNumF* d) {
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(combo->count(), 2);
        d->findChild<QPushButton*>("Button1")->click();
    });
    command(*centre, "ToolButton3")->trigger();
    EXPECT_EQ(FindSign(data, id).ExamName, "");

    test::onNextDialog<TDSetExamNumF>([](TDSetExamNumF* d) {
        d->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
        d->findChild<QPushButton*>("Button1")->click();
    });
    command(*centre, "ToolButton3")->trigger();
    EXPECT_EQ(FindSign(data, id).ExamName, "期末考试");
    EXPECT_EQ(stored(id, "011240001", "ExamNumber"), "K01");
    EXPECT_EQ(centre->SignRows()->text(0, centre->SignRows()->columnIndex("ExamNumber")), "K01");
    EXPECT_EQ(centre->StatusPanel0()->text(), "学生考号生成完毕。");

    // Preselected now; the blank entry clears every number of the register.
    test::onNextDialog<TDSetExamNumF>([](TDSetExamNumF* d) {
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        EXPECT_EQ(combo->currentIndex(), 1);
        combo->setCurrentIndex(0);
        d->findChild<QPushButton*>("Button1")->click();
    });
    command(*centre, "ToolButton3")->trigger();
    EXPECT_EQ(FindSign(data, id).ExamName, " ");
    EXPECT_EQ(stored(id, "011240001", "ExamNumber"), "~");
    EXPECT_EQ(centre->SignRows()->text(0, centre->SignRows()->columnIndex("ExamNumber")), "");
}

TEST_F(SignCentre, GeneratedNumbersShowAtOnce) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    test::onNextDialog<TDExamNumF>([](TDExamNumF* w) {
        auto* tree = w->findChild<QTreeWidget*>("TreeView1");
        tree->setCurrentItem(test::treeNode(tree, "01000"));
        w->findChild<QToolButton*>("SpeedButton1")->click();
        w->findChild<QPushButton*>("BtnNext")->click();
        w->findChild<QRadioButton*>("RadioButton2")->setChecked(true); // student number descending
        w->findChild<QPushButton*>("BtnNext")->click();
        QTest::keyClicks(w->findChild<QLineEdit*>("Edit1"), "Z");
        QTest::keyClicks(w->findChild<QLineEdit*>("Edit2"), "2");
        pushAnswer(QMessageBox::Yes);
        w->findChild<QPushButton*>("BtnExecute")->click();
    });
    command(*centre, "ToolButton4")->trigger();
    EXPECT_EQ(signRows(id), QStringList({"010240001|直升|Z03", "010240002|直升|Z02", "010240003|直升|Z01",
                                         "010240004|直升|~", "010240005|直升|~", "011240001|直升|~"}));
    const DataSet* rows = centre->SignRows();
    EXPECT_EQ(rows->text(0, rows->columnIndex("ExamNumber")), "Z03");
    EXPECT_EQ(centre->StatusPanel0()->text(), "学生考号生成完毕。");
}

namespace {

QStringList texts(const QList<QAction*>& actions) {
    QStringList items;
    for (QAction* a : actions)
        items << (a->isSeparator() ? "-" : a->text());
    return items;
}

QStringList captions(QTreeWidget* list) {
    QStringList items;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        items << list->topLevelItem(i)->text(0);
    return items;
}

// The wizard's value row of a column title.
int valueRow(TDSignPLF* w, const QString& title) {
    return w->ClientDataSet1.findRow({"F1"}, {title});
}

void setValue(TDSignPLF* w, const QString& title, const QString& value) {
    w->ClientDataSet1.setValue(valueRow(w, title), "F2", value);
}

// The menu a double-click on a value row offers (empty when none came up).
QStringList valueMenu(TDSignPLF* w, const QString& title) {
    auto* grid = w->findChild<QTableView*>("DBGrid1");
    auto* menu = w->findChild<QMenu*>("PopupMenu1");
    menu->hide();
    menu->clear();
    grid->setCurrentIndex(grid->model()->index(valueRow(w, title), 1));
    w->DBGrid1DblClick();
    return texts(menu->actions());
}

} // namespace

TEST_F(SignCentre, BatchEntryWritesTheChosenStudentsAfterItsChecks) {
    const int id = createSign("初三报名", {"010"});
    const int other = createSign("其他");
    addCodes("普高", {"一中", "二中"});
    db::run(data, "UPDATE ZSignTable SET GradNumber = 1, MsgPlace = '旧址'");
    auto centre = showCentre(id);
    // Up toggle: no batch entry; no rows: its message.
    EXPECT_FALSE(command(*centre, "ToolButton6")->isEnabled());
    command(*centre, "ToolButton5")->trigger();
    centre->SignRows()->sortBy({{"StudentNo", true}});

    bool ran = false;
    test::onNextDialog<TDSignPLF>([&](TDSignPLF* w) {
        ran = true;
        EXPECT_EQ(w->windowTitle(), "批量录入向导");
        auto* available = w->findChild<QTreeWidget*>("ListView1");
        auto* next = w->findChild<QPushButton*>("Button2");
        // The students in the grid's order.
        EXPECT_EQ(captions(available), QStringList({"[010240003]李娜", "[010240002]王芳", "[010240001]张伟"}));
        EXPECT_FALSE(next->isEnabled());
        available->topLevelItem(0)->setSelected(true);
        available->topLevelItem(2)->setSelected(true);
        w->findChild<QPushButton*>("SpeedButton1")->click();
        EXPECT_TRUE(next->isEnabled());
        next->click();
        EXPECT_EQ(w->findChild<QStackedWidget*>("PageControl1")->currentIndex(), 1);

        // The grid's shown, editable columns.
        QStringList offered;
        for (int r = 0; r < w->ClientDataSet1.rowCount(); ++r)
            offered << w->ClientDataSet1.value(r, "F1").toString();
        EXPECT_EQ(offered, QStringList({"性别", "出生年月", "通讯地址", "毕业班次", "考生类别", "报考类别",
                                        "(联)第一志愿", "(联)第二志愿", "(联)第三志愿", "(联)第四志愿", "第一志愿",
                                        "第二志愿", "第三志愿", "第四志愿"}));
        w->findChild<QPushButton*>("Button6")->click();
        EXPECT_EQ(dialog_script::lastText(), "不能执行！您至少要设置一列的值。");

        // The wishes follow the kind of school set here, not the students' own.
        EXPECT_TRUE(valueMenu(w, "第一志愿").isEmpty());
        EXPECT_EQ(valueMenu(w, "性别"), QStringList({"男", "女", "-", "[此列不录入]"}));
        EXPECT_EQ(valueMenu(w, "通讯地址"), QStringList({"[此列不录入]"}));
        EXPECT_EQ(valueMenu(w, "报考类别"),
                  QStringList({"普高", "职高", "师范", "中专", "不升学", "-", "[此列不录入]"}));
        w->PickValue(w->findChild<QMenu*>("PopupMenu1")->actions().at(0));
        EXPECT_EQ(w->ChosenSignType, "普高");
        EXPECT_EQ(valueMenu(w, "第一志愿"), QStringList({"一中", "二中", "-", "[此列不录入]"}));
        w->PickValue(w->findChild<QMenu*>("PopupMenu1")->actions().at(1));
        setValue(w, "报考类别", " 职高 ");
        EXPECT_EQ(valueMenu(w, "(联)第一志愿"), QStringList({"[此列不录入]"})); // a class without values

        // A bad number or date stops before anything is written.
        struct Refusal {
            const char* title;
            const char* value;
            const char* message;
        };
        for (const Refusal& r : {Refusal{"毕业班次", "3a", "你录入的数值数据有误，请重新录入！"},
                                 {"毕业班次", "2.5", "你录入的数值数据有误，请重新录入！"},
                                 {"出生年月", "2008-13-45", "你录入的日期型数据有误，请重新录入！"}}) {
            setValue(w, "毕业班次", "[此列不录入]");
            setValue(w, "出生年月", "[此列不录入]");
            setValue(w, QString::fromUtf8(r.title), QString::fromUtf8(r.value));
            w->findChild<QPushButton*>("Button6")->click();
            EXPECT_EQ(dialog_script::lastText(), QString::fromUtf8(r.message)) << r.value;
            EXPECT_EQ(w->findChild<QStackedWidget*>("PageControl1")->currentIndex(), 1);
        }
        EXPECT_EQ(rowsOf(data, "SELECT DISTINCT GradNumber, BornDate FROM ZSignTable"), QStringList({"1|2012-05-01"}));

        // Blanks only store no value, in number columns too; a date in full-width forms is the one it stands for.
        setValue(w, "毕业班次", " ");
        setValue(w, "出生年月", "２００８－０２－２９");
        setValue(w, "通讯地址", "   ");
        pushAnswer(QMessageBox::No);
        w->findChild<QPushButton*>("Button6")->click();
        EXPECT_EQ(dialog_script::lastText(), "真的要执行吗？");
        EXPECT_EQ(rowsOf(data, "SELECT DISTINCT MsgPlace FROM ZSignTable"), QStringList({"旧址"}));
        pushAnswer(QMessageBox::Yes);
        w->findChild<QPushButton*>("Button6")->click();
    });
    command(*centre, "ToolButton6")->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    // Only the chosen students of the open register changed.
    const QString sql =
        "SELECT StudentNo, GradNumber, BornDate, MsgPlace, SignType, Wish1 FROM ZSignTable WHERE SignID = "
        ":S AND ClassID = :C ORDER BY StudentNo";
    const QStringList changed = {"010240001|~|2008-02-29|~|职高|二中", "010240002|1|2012-05-01|旧址|~|~",
                                 "010240003|~|2008-02-29|~|职高|二中"};
    EXPECT_EQ(rowsOf(data, sql, {{"S", id}, {"C", district.classA1}}), changed);
    EXPECT_EQ(rowsOf(data, "SELECT DISTINCT GradNumber, MsgPlace FROM ZSignTable WHERE SignID = :S", {{"S", other}}),
              QStringList({"1|旧址"}));
    // The grid shows the values written.
    const DataSet* rows = centre->SignRows();
    EXPECT_EQ(rows->text(0, rows->columnIndex("Wish1")), "二中");

    // A unit without students has no batch entry.
    auto* tree = centre->findChild<QTreeWidget*>("ActiveTreeView");
    tree->setCurrentItem(test::treeNode(tree, "011"));
    EXPECT_FALSE(command(*centre, "ToolButton6")->isEnabled());
    centre->BatchEntryClick();
    EXPECT_EQ(dialog_script::lastText(), "没有学生，不能进行批量录入！");
}

// A date typed into the register, in its grid or in its batch entry, is read as every date field of the programs reads
// one: the year first, the parts parted by "-", "/" or "." alike, in ASCII or full-width forms or with an input
// method's full stop; it is stored as yyyy-MM-dd. Anything else is refused with the message of the place it was typed.
TEST_F(SignCentre, DatesAreReadAsEveryDateFieldReadsThem) {
    const struct {
        const char* typed;
        const char* stored; // null: refused
    } dates[] = {
        {"2012-6-1", "2012-06-01"},
        {"2012/6/1", "2012-06-01"},
        {"2012.6.1", "2012-06-01"},
        {"２０１２／０６／０１", "2012-06-01"},
        {"２０１２．６．１", "2012-06-01"},
        {"2012。6。1", "2012-06-01"},
        {"2019.2.30", nullptr},
        {"2012/6.1", nullptr},
        {"20120601", nullptr},
        {"6/1/2012", nullptr},
    };
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    command(*centre, "ToolButton5")->trigger();
    const QString number = centre->SignRows()->text(0, centre->SignRows()->columnIndex("StudentNo"));
    const QString before = "2000-01-01";
    const auto storedBefore = [&] {
        db::run(data, "UPDATE ZSignTable SET BornDate = :B WHERE SignID = :S", {{"B", before}, {"S", id}});
        centre->ReloadRows();
        dialog_script::clear();
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.typed);
        const QString typed = QString::fromUtf8(d.typed);
        const QString kept = d.stored ? QString::fromUtf8(d.stored) : before;

        storedBefore();
        type(*centre, 0, "BornDate", typed);
        EXPECT_EQ(stored(id, number, "BornDate"), kept);
        EXPECT_EQ(dialog_script::lastText(), d.stored ? "" : "日期格式不对，请重新录入！");

        storedBefore();
        test::onNextDialog<TDSignPLF>([&](TDSignPLF* w) {
            w->findChild<QTreeWidget*>("ListView1")->topLevelItem(0)->setSelected(true);
            w->findChild<QPushButton*>("SpeedButton1")->click();
            w->findChild<QPushButton*>("Button2")->click();
            setValue(w, "出生年月", typed);
            if (d.stored)
                pushAnswer(QMessageBox::Yes);
            w->findChild<QPushButton*>("Button6")->click();
            if (!d.stored)
                w->findChild<QPushButton*>("Button7")->click();
        });
        command(*centre, "ToolButton6")->trigger();
        EXPECT_EQ(stored(id, number, "BornDate"), kept);
        EXPECT_EQ(dialog_script::lastText(),
                  d.stored ? "批量录入工作执行完成！" : "你录入的日期型数据有误，请重新录入！");
    }
}

// The list of a cell opens from its open editor too, by Alt+Down or F4, under the cell and without a move to another
// row: a pick from it is written, and the grid keeps the keys.
TEST_F(SignCentre, ACellsListOpensFromItsEditor) {
    const int id = createSign("初三报名");
    auto centre = showCentre(id);
    centre->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(centre.get()));
    command(*centre, "ToolButton5")->trigger();
    ScoreGrid* grid = centre->Grid();
    const QString number = centre->SignRows()->text(0, centre->SignRows()->columnIndex("StudentNo"));
    for (const Qt::KeyboardModifiers alt : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        SCOPED_TRACE(alt ? "Alt+Down" : "F4");
        grid->setCurrentIndex(cell(*centre, 0, "StudentType"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()); // the editor just opened
        ASSERT_TRUE(line);
        QTest::keyClick(line, alt ? Qt::Key_Down : Qt::Key_F4, alt);
        QMenu* menu = centre->PickMenu();
        ASSERT_TRUE(test::waitFor([menu] { return menu->isVisible(); }));
        EXPECT_EQ(grid->currentIndex(), cell(*centre, 0, "StudentType"));
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        EXPECT_EQ(items, QStringList({"直升", "转复"}));
        // The list opens at the cell's value.
        const QString value = centre->SignRows()->text(0, centre->SignRows()->columnIndex("StudentType"));
        ASSERT_TRUE(menu->activeAction());
        EXPECT_EQ(menu->activeAction()->text(), value);
        const QString pick = alt ? "转复" : "直升";
        menu->setActiveAction(menu->actions().at(items.indexOf(pick)));
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([menu] { return !menu->isVisible(); }));
        EXPECT_EQ(stored(id, number, "StudentType"), pick);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
    // Down moves on from the cell's value: from 师范 to 中专.
    centre->SignRows()->setValue(0, "SignType", "师范");
    grid->setCurrentIndex(cell(*centre, 0, "SignType"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QMenu* menu = centre->PickMenu();
    ASSERT_TRUE(test::waitFor([menu] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([menu] { return !menu->isVisible(); }));
    EXPECT_EQ(stored(id, number, "SignType"), "中专");
}
