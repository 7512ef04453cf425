/*
 * Exercises the admission screens of the roll against a fixture database: the entry form,
 * filtering and deleting, batch deletion, batch entry, and placing and enrolling entrants. It also
 * covers the assignment dialog that places the unplaced entrants by quota, either in score blocks
 * or alternating by sex. The fixture fixes the clock, so date checks and enrolment dates do not
 * depend on the day the tests run. Its helpers write rows into XToSchool and read them back by ID
 * or by name. Modal forms are driven by a test::ModalScript registered before the click that opens
 * them, and message boxes are read through dialog_script::lastText and answered with pushAnswer,
 * queued before the click that asks.
 */
#include "roll/Admission.h"
#include "platform/Clock.h"
#include "roll/DBatchDel.h"
#include "roll/DCommentSet.h"
#include "roll/DNewMdiStu.h"
#include "roll/DToSchl.h"
#include "roll/LInClass.h"
#include "roll/LSetClass.h"
#include "roll/LToShl.h"
#include "rollkeep/base/StudentNumbers.h"
#include "tests/roll/RollTest.h"
#include "tests/support/WindowTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>

using namespace rolltest;

namespace {

// Every test of this fixture starts with the clock at 2026-12-12 09:00, so "today" and the
// enrolment date are known values.
struct Admission : RollFixture {
    // With today fixed, a birth date of 2026-12-12 is refused as not before today, 2026-12-11 is
    // taken, and an enrolment writes InSchoolDate 2026-12-12.
    Admission() { appclock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0))); }
    // Hands setFixed an empty date-time when the test ends, undoing what the constructor set.
    ~Admission() override { appclock::setFixed({}); }

    // The defaults, ClassID -1 and StudentNo "未分配", are the values the tests read as an unplaced
    // entrant without number; the returned row ID is what entrant() looks rows up by.
    int addEntrant(const QString& name, const QString& sex, double score, int classId = -1,
                   const QString& no = "未分配") {
        QVariantMap values{{"Name", name}, {"Score", score}, {"ClassID", classId}, {"StudentNo", no}};
        // Only a null sex (QString()) leaves Sex out of the insert; an empty but non-null string
        // would still be written as "".
        if (!sex.isNull())
            values.insert("Sex", sex);
        return test::insertRow(data(), "XToSchool", values);
    }
    // Reads one column of the admission row with that ID; the tests take an invalid result to mean
    // the row has left XToSchool, as after enrolment.
    QVariant entrant(int id, const QString& field) {
        return db::scalar(data(), "Select " + db::quoteName(field) + " From XToSchool Where ID=:ID", {{"ID", id}});
    }
    // name -> "ClassID StudentNo" of every admission row.
    QMap<QString, QString> placements() {
        // Keyed by name, so two entrants of one name would leave only the last row read; every
        // test here gives distinct names.
        QMap<QString, QString> result;
        QSqlQuery q = db::run(data(), "Select Name, ClassID, StudentNo From XToSchool");
        while (q.next())
            result.insert(q.value(0).toString(), q.value(1).toString() + " " + q.value(2).toString());
        return result;
    }
};

// The texts of one column of a list's top-level items, top to bottom.
QStringList captions(QTreeWidget* list, int column = 0) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Replaces the selection with the given rows; the current item moves to the first of them with
// NoUpdate, so moving it does not undo the selection just made. An empty list clears the selection
// and leaves the current item where it was.
void selectItems(QTreeWidget* list, const QList<int>& rows) {
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
    if (!rows.isEmpty())
        list->setCurrentItem(list->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
}

// A line edit of that name is typed into first, then a combo box (as Sex is) through its edit
// text; neither existing fails the test with the name.
void type(QWidget* form, const char* name, const QString& text) {
    if (auto* edit = form->findChild<QLineEdit*>(name))
        edit->setText(text);
    else if (auto* box = form->findChild<QComboBox*>(name))
        box->setEditText(text);
    else
        ADD_FAILURE() << name;
}

// The three date boxes, year, month and day, in that order.
void typeDate(QWidget* form, const QString& y, const QString& m, const QString& d) {
    type(form, "BornDate1", y);
    type(form, "BornDate2", m);
    type(form, "BornDate3", d);
}

} // namespace

// Box 0 is the year, 1 the month, 2 the day. Two-digit years split at 50: "50" becomes 2050 and
// "51" becomes 1951. Months and days out of range are shown as the table gives them, an empty box
// stays empty, and "19." gives no text at all.
TEST(AdmissionDates, BoxesAreNormalisedWhenLeft) {
    struct Case {
        int box;
        QString typed;
        std::optional<QString> shown;
    };
    // Each case is the box, the text typed, and the text expected once the box is left, or nullopt
    // where normalisedBox returns nothing.
    const Case cases[] = {
        {0, "50", "2050"}, {0, "51", "1951"}, {0, "1949", "2049"}, {0, "00", "2000"},        {0, "2012", "2012"},
        {1, "0", "12"},    {1, "24", "12"},   {1, "13", "01"},     {1, "5", "05"},           {2, "62", "31"},
        {2, "32", "01"},   {2, "0", "31"},    {2, "", ""},         {0, "19.", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admission::normalisedBox(c.typed, c.box), c.shown) << c.typed.toStdString();
}

// With no rows, the change, delete, batch delete and batch entry buttons start disabled, and batch
// entry explains why it does nothing.
TEST_F(Admission, EntryFormAddsChangesAndRefusesBadDates) {
    TDToSchlF w;
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "[学生人数]:0");
    for (const char* name : {"ToolButton3", "ToolButton4", "ToolButton15", "ToolButton14"})
        EXPECT_FALSE(enabled(&w, name)) << name;
    click(&w, "ToolButton16");
    EXPECT_EQ(dialog_script::lastText(), "没有学生，不能进行批量录入！");

    // The script's callback runs inside the modal TDNewMdiStuF that the ToolButton1 click below
    // opens; script.done() afterwards proves it ran.
    test::ModalScript script;
    script.then("TDNewMdiStuF", [&](QWidget* f) {
        EXPECT_EQ(f->windowTitle(), "新增");
        EXPECT_FALSE(enabled(f, "Button1"));
        EXPECT_EQ(f->findChild<QComboBox*>("Sex")->currentText(), "男"); // the first code value
        type(f, "Name", "赵一");
        // The fixed clock makes this date today, which is refused because a birth date must come
        // before the current date.
        typeDate(f, "2026", "12", "12"); // today
        click(f, "Button1");
        EXPECT_EQ(dialog_script::lastText(), "你输入的日期不正确〖学生出生日期不能大于等于当前日期〗，请重新输入！");
        // "14" becomes 2014 by the two-digit rule, and February 2014 has no 30th.
        typeDate(f, "14", "2", "30"); // no 30 February
        click(f, "Button1");
        EXPECT_EQ(dialog_script::lastText(), "你输入的日期不正确〖这个月没有这一天〗，请重新输入！");
        typeDate(f, "2026", "12", "11"); // yesterday
        type(f, "Score", "88");
        type(f, "Sex", "女");
        type(f, "HouseholderName", "赵父");
        // A successful add keeps the form open, empties Name and puts Sex back to its first code
        // value, ready for the next entrant.
        click(f, "Button1");
        // The form stays open, emptied for the next entrant.
        EXPECT_TRUE(f->findChild<QLineEdit*>("Name")->text().isEmpty());
        EXPECT_EQ(f->findChild<QComboBox*>("Sex")->currentText(), "男");
        type(f, "Name", "钱二");
        // A year with empty month and day boxes gives no date and no message; the row is still
        // added, with a null BornDate and a score of 0.
        type(f, "BornDate1", "2012"); // only the year: no date, no message
        dialog_script::clear();
        click(f, "Button1");
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
        // Closing the form ends the modal loop, so the click on ToolButton1 returns and
        // script.done() can be checked.
        click(f, "Button2");
    });
    click(&w, "ToolButton1");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w.Rows.rowCount(), 2);
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "[学生人数]:2");
    EXPECT_TRUE(enabled(&w, "ToolButton3"));

    // Ordered by ID, so the first row read is the first entrant added.
    QSqlQuery q = db::run(data(), "Select Name, Sex, BornDate, Score, ClassID, StudentNo, HouseHolderName "
                                  "From XToSchool Order By ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), "赵一女2026-12-11");
    EXPECT_EQ(q.value(3).toDouble(), 88.0);
    EXPECT_EQ(q.value(4).toInt(), -1);
    EXPECT_EQ(q.value(5).toString(), "未分配");
    EXPECT_EQ(q.value(6).toString(), "赵父");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toDouble(), 0.0);
    // Releases the open result set before the table is written again below.
    q.finish();

    // Changing: the row's values in the boxes, a sex outside the code values kept, and a 民族 and an address longer
    // than their boxes take when typed (20 and 40 characters) kept whole.
    db::run(data(), "Update XToSchool Set Sex='未知' Where Name='钱二'");
    const QString folk = QString("少数民族").repeated(6);
    const QString address = QString("东街").repeated(25);
    db::run(data(), "Update XToSchool Set Folk=:F, HomeAddress=:A Where Name='钱二'", {{"F", folk}, {"A", address}});
    w.reload();
    // Row 1 of the grid's model is the second entrant, 钱二, which the form then opens to change.
    w.DBGrid1()->setCurrentIndex(w.Model->index(1, 0));
    script.then("TDNewMdiStuF", [&](QWidget* f) {
        EXPECT_EQ(f->windowTitle(), "修改〖钱二〗……");
        EXPECT_EQ(f->findChild<QComboBox*>("Sex")->currentText(), "未知");
        type(f, "Tel", "5551234");
        typeDate(f, "2013", "3", "4");
        click(f, "Button1");
    });
    click(&w, "ToolButton3");
    EXPECT_TRUE(script.done());
    // Only Tel and the date were typed, yet Sex keeps "未知" although the combo offers only code
    // values.
    EXPECT_EQ(db::scalar(data(), "Select Sex||Tel||BornDate From XToSchool Where Name='钱二'").toString(),
              "未知55512342013-03-04");
    EXPECT_EQ(db::scalar(data(), "Select Folk || '|' || HomeAddress From XToSchool Where Name='钱二'").toString(),
              folk + "|" + address);
}

// The boxes of digits take them typed or pasted in full-width forms, as a Chinese input method types them in its
// full-width mode, as the digits they stand for: the entrant is stored with them, without a word.
TEST_F(Admission, EntryFormTakesFullWidthDigits) {
    TDToSchlF w;
    test::ModalScript script;
    script.then("TDNewMdiStuF", [&](QWidget* f) {
        // Activating the form lets typed keys reach its boxes through the window system.
        f->activateWindow();
        type(f, "Name", "孙三");
        // Half of the boxes are typed into and half pasted into, so both ways of entry are
        // covered.
        for (const auto& [name, text, paste] : {std::tuple{"BornDate1", "２０１４", false},
                                                {"BornDate2", "９", true},
                                                {"BornDate3", "１", false},
                                                {"Score", "８８．５", true},
                                                {"Postalcode", "１０００８０", false}})
            test::typeOrPaste(f->findChild<QLineEdit*>(name), QString::fromUtf8(text), paste);
        dialog_script::clear();
        click(f, "Button1");
        // On failure, the last message shown is printed beside the assertion.
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << dialog_script::lastText().toStdString();
        click(f, "Button2");
    });
    click(&w, "ToolButton1");
    EXPECT_TRUE(script.done());
    QSqlQuery q = db::run(data(), "Select Name, BornDate, Score, Postalcode From XToSchool");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}),
              QStringList({"孙三", "2014-09-01", "88.5", "100080"}));
}

// Each filter runs over the whole admission table, not over the rows the last filter left.
TEST_F(Admission, FilterStartsFromTheBaseEachTimeAndDeleteAsks) {
    addEntrant("甲", "男", 90);
    addEntrant("乙", "女", 80);
    addEntrant("丙", "男", 70);
    TDToSchlF w;
    QString error;
    // Writes the filter file that the filter dialog reads and accepts it with BitBtn1; ToolButton5
    // opens that dialog modally.
    auto filterBy = [&](const QList<FilterRow>& rows) {
        ASSERT_TRUE(filter_builder::saveFile(t.path("Temp/StudtnesRS.Flt"), rows, &error)) << error.toStdString();
        test::ModalScript script;
        script.then("TLFilterF", [](QWidget* f) { click(f, "BitBtn1"); });
        click(&w, "ToolButton5");
    };
    filterBy({{1, "性别", "等于", "男", "并且"}});
    EXPECT_EQ(w.Rows.rowCount(), 2);
    // 乙 is a girl, so a filter applied to the boys' result would give 0 rows; 1 row proves this
    // one started from the full table.
    filterBy({{1, "姓名", "等于", "乙", "并且"}}); // the whole table, not the boys
    EXPECT_EQ(w.Rows.rowCount(), 1);
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "[学生人数]:1");
    // ToolButton9 drops the filter and shows all three rows again.
    click(&w, "ToolButton9");
    EXPECT_EQ(w.Rows.rowCount(), 3);

    w.DBGrid1()->setCurrentIndex(w.Model->index(0, 0));
    // The answer is queued before the click that asks for it; No keeps the row, and the question
    // names the student.
    dialog_script::pushAnswer(QMessageBox::No);
    click(&w, "ToolButton4");
    EXPECT_EQ(dialog_script::lastText(), "你真的要删除学生【甲】吗？");
    EXPECT_EQ(w.Rows.rowCount(), 3);
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "ToolButton4");
    EXPECT_EQ(w.Rows.rowCount(), 2);
    EXPECT_EQ(db::scalar(data(), "Select count(*) From XToSchool Where Name='甲'").toInt(), 0);
}

// Moving rows to the chosen list and back changes nothing in the table; only Button2 deletes the
// chosen rows, together, and the reload hook then refreshes the window.
TEST_F(Admission, BatchDeleteRemovesTheChosenRowsTogether) {
    for (const char* name : {"甲", "乙", "丙", "丁"})
        addEntrant(name, "男", 60);
    TDToSchlF w;
    TDBatchDelF dialog(&w);
    // Table, number field, name field and ID field; each caption reads "[number]name", as
    // "[未分配]甲".
    dialog.LoadRecords(&w.Rows, "XToSchool", "StudentNo", "Name", "ID");
    dialog.ReloadRows = [&] { w.reload(); };
    auto* source = dialog.findChild<QTreeWidget*>("SourceView");
    auto* chosen = dialog.findChild<QTreeWidget*>("DesView");
    EXPECT_EQ(captions(source), QStringList({"[未分配]甲", "[未分配]乙", "[未分配]丙", "[未分配]丁"}));
    // The header shows the count in brackets, and drops it when its list is empty.
    EXPECT_EQ(source->headerItem()->text(0), "现有学生列表[4]");
    EXPECT_FALSE(enabled(&dialog, "Button2"));
    selectItems(source, {1, 2});
    click(&dialog, "SpeedButton1");
    EXPECT_EQ(captions(chosen), QStringList({"[未分配]乙", "[未分配]丙"}));
    EXPECT_EQ(chosen->headerItem()->text(0), "确定要删除的学生列表[2]");
    // After 乙 and 丙 move, the selection falls on the row now at their first index, 丁.
    EXPECT_TRUE(source->topLevelItem(1)->isSelected()); // 丁, where 乙 stood
    click(&dialog, "SpeedButton4");                     // << and back again
    EXPECT_EQ(chosen->headerItem()->text(0), "确定要删除的学生列表");
    // "<<" sends every chosen row back, appended after those that stayed: 甲, 丁, then 乙, 丙.
    EXPECT_EQ(captions(source), QStringList({"[未分配]甲", "[未分配]丁", "[未分配]乙", "[未分配]丙"}));
    selectItems(source, {2, 3});
    click(&dialog, "SpeedButton1");
    click(&dialog, "Button2");
    EXPECT_EQ(dialog_script::lastText(), "批量删除成功！");
    EXPECT_EQ(captions(source), QStringList({"[未分配]甲", "[未分配]丁"}));
    EXPECT_EQ(chosen->topLevelItemCount(), 0);
    EXPECT_FALSE(enabled(&dialog, "Button2"));
    EXPECT_EQ(w.Rows.rowCount(), 2);
    EXPECT_EQ(db::scalar(data(), "Select group_concat(Name) From XToSchool").toString(), "甲,丁");
}

// With 3001 rows, batch deletion first asks whether to filter, and Yes opens no dialog; at exactly
// 3000 the dialog opens without a question and lists all 3000.
TEST_F(Admission, BatchDeleteAsksFirstAboveThreeThousandRows) {
    // A recursive CTE inserts S1 to S3001, one over the limit.
    db::run(data(), "With recursive n(i) as (Select 1 Union All Select i+1 From n Where i<3001) "
                    "Insert Into XToSchool (Name) Select 'S'||i From n");
    TDToSchlF w;
    dialog_script::pushAnswer(QMessageBox::Yes); // filter first
    click(&w, "ToolButton15");
    EXPECT_EQ(dialog_script::lastText(), "当前记录数据过多，你是否先过滤后再进行批量删除！");
    db::run(data(), "Delete From XToSchool Where Name='S1'");
    w.reload();
    dialog_script::clear();
    test::ModalScript script;
    script.then("TDBatchDelF", [](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QTreeWidget*>("SourceView")->topLevelItemCount(), 3000);
        dialog->close();
    });
    click(&w, "ToolButton15");
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
}

// Only the rows moved to the chosen list are written: 乙 and 甲 take the values, while 丙 keeps a
// null Tel and its score of 60.
TEST_F(Admission, BatchEntryWritesTheChosenEntrantsOnly) {
    const int a = addEntrant("甲", "男", 60), b = addEntrant("乙", "男", 60), c = addEntrant("丙", "男", 60);
    TDToSchlF w;
    TDCommentSetF wizard(w.Rows, w.Model, w.DBGrid1(), &w);
    QTreeWidget* source = wizard.SourceView();
    EXPECT_EQ(captions(source), QStringList({"甲", "乙", "丙"}));
    selectItems(source, {1});
    click(&wizard, "SpeedButton1");
    EXPECT_TRUE(source->topLevelItem(1)->isSelected()); // 丙 is ready to move next
    selectItems(source, {0});
    click(&wizard, "SpeedButton1"); // chosen: 乙, 甲
    click(&wizard, "Button2");

    // The value grid offers a row per field, titled in column F1, with the value in F2; 姓名 is
    // never offered.
    DataSet& values = wizard.ClientDataSet1;
    QStringList offered;
    for (int r = 0; r < values.rowCount(); ++r)
        offered << values.value(r, "F1").toString();
    EXPECT_FALSE(offered.contains("姓名"));
    EXPECT_EQ(offered.first(), "性别");
    // A column's code class is its title; a title that names no class offers only the skip value.
    auto* grid = wizard.findChild<QTableView*>("DBGrid1");
    // Double-clicking a value cell fills PopupMenu1 from the code class named by that row's title,
    // always followed by the skip value.
    auto menuFor = [&](const QString& caption) {
        grid->setCurrentIndex(grid->model()->index(values.findRow({"F1"}, {caption}), 1));
        wizard.DBGrid1DblClick();
        QStringList items;
        for (QAction* action : wizard.findChild<QMenu*>("PopupMenu1")->actions())
            items << (action->isSeparator() ? "-" : action->text());
        return items;
    };
    EXPECT_EQ(menuFor("性别"), QStringList({"男", "女", "-", "[此列不录入]"}));
    EXPECT_EQ(menuFor("联系电话"), QStringList({"[此列不录入]"}));

    // 12.5 as the score is refused with a message and nothing written; 95 is taken.
    values.setValue(values.findRow({"F1"}, {"入学总分"}), "F2", "12.5");
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "你录入的数值数据有误，请重新录入！");
    values.setValue(values.findRow({"F1"}, {"入学总分"}), "F2", "95");
    values.setValue(values.findRow({"F1"}, {"联系电话"}), "F2", "123");
    // A date typed in full-width forms is written in the one form of a date.
    values.setValue(values.findRow({"F1"}, {"出生日期"}), "F2", "２０１２／５／６");
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&wizard, "Button6");
    EXPECT_EQ(dialog_script::lastText(), "批量录入工作执行完成！");
    EXPECT_EQ(entrant(a, "Tel").toString() + entrant(b, "Tel").toString(), "123123");
    EXPECT_EQ(entrant(a, "Score").toDouble(), 95.0);
    EXPECT_EQ(entrant(b, "BornDate").toString(), "2012-05-06");
    EXPECT_TRUE(entrant(c, "Tel").isNull());
    EXPECT_EQ(entrant(c, "Score").toDouble(), 60.0);
}

// Placement numbers each entrant in list order after the numbers already taken in that school, and
// enrolment moves placed entrants to XStudents with the state named RJ.
TEST_F(Admission, EntrantsArePlacedNumberedAndEnrolledWithTheStateOfRJ) {
    const int a = addEntrant("甲", "男", 90), b = addEntrant("乙", "女", 80), c = addEntrant("丙", "男", 70),
              e = addEntrant("丁", "女", 60);
    // Already placed in class A2 with 010240050, so it is missing from the unplaced list; the next
    // number in this school is 010240051.
    const int f = addEntrant("戊", "女", 50, d.classA2, "010240050"); // placed already
    TLToShlF w;
    QTreeWidget* list = w.ListView1();
    // The unplaced are listed best score first; column 6 shows the score with two decimals.
    EXPECT_EQ(captions(list, 1), QStringList({"甲", "乙", "丙", "丁"})); // the unplaced ones, best first
    EXPECT_EQ(captions(list, 6).first(), "90.00");

    // Two to a class of the first school, two to the other school: numbers follow the list.
    selectItems(list, {0, 1});
    w.SendToClass(d.classA1);
    EXPECT_EQ(captions(list, 1), QStringList({"丙", "丁"}));
    selectItems(list, {0, 1});
    // The other school's numbers have their own prefix and run on separately, 011240002 and
    // 011240003.
    w.SendToClass(d.classB1);
    // An empty list holds a single item with this text, not zero items.
    EXPECT_EQ(captions(list), QStringList({"没有学生数据。"}));
    EXPECT_EQ(placements().value("甲"), QString("%1 010240051").arg(d.classA1));
    EXPECT_EQ(placements().value("乙"), QString("%1 010240052").arg(d.classA1));
    EXPECT_EQ(placements().value("丙"), QString("%1 011240002").arg(d.classB1));
    EXPECT_EQ(placements().value("丁"), QString("%1 011240003").arg(d.classB1));

    // A grade lists the entrants of all its classes; sending to the selected class itself is refused.
    w.TreeView1()->setCurrentItem(test::treeNode(w.TreeView1(), "0100"));
    EXPECT_EQ(captions(list, 1), QStringList({"甲", "乙", "戊"}));
    w.TreeView1()->setCurrentItem(test::treeNode(w.TreeView1(), "01000"));
    EXPECT_EQ(captions(list, 1), QStringList({"甲", "乙"}));
    selectItems(list, {0});
    QAction* toA1 = nullptr;
    for (QAction* action : w.SendToMenu->actions())
        if (action->data().toInt() == d.classA1)
            toA1 = action;
    ASSERT_NE(toA1, nullptr);
    // Sending entrants to the class already selected in the tree is refused with a message.
    w.SendToMenuItemClick(toA1);
    EXPECT_EQ(dialog_script::lastText(), "选定的学生已经在此班级中！");

    // Enrolment of both: on the roll with the state of "RJ", off the admission list, one log line each.
    const int inSchool = GetStateIdByName(data(), "RJ");
    ASSERT_GT(inSchool, 0);
    selectItems(list, {0, 1});
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "ToolButton6");
    EXPECT_EQ(dialog_script::lastText(), "当前选定学生的入籍处理工作完成！");
    EXPECT_EQ(captions(list), QStringList({"没有学生数据。"}));
    // The status names the class shown and its remaining entrants, now none.
    EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text(), "初一(1)班有0个学生。");
    ASSERT_NE(w.InClassLog, nullptr);
    EXPECT_EQ(w.InClassLog->lines(), QStringList({"开始对选定的学生进行入籍处理……", "学生 [甲] 已成功入籍。",
                                                  "学生 [乙] 已成功入籍。", " ", "当前选定学生的入籍处理工作完成！"}));
    QSqlQuery q = db::run(data(), "Select Name, Sex, StudentNo, ClassID, State, InSchoolDate, StudentKind "
                                  "From XStudents Where Name in ('甲','乙') Order By StudentNo");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()}
                    .join(' ');
    // Each enrolled row carries its class, the RJ state, the fixed clock's date and StudentKind 0.
    const QString tail = QString(" %1 %2 2026-12-12 0").arg(d.classA1).arg(inSchool);
    EXPECT_EQ(rows, QStringList({"甲 男 010240051" + tail, "乙 女 010240052" + tail}));
    // The enrolled entrants are gone from XToSchool, while 丙, in the other school, is still there.
    EXPECT_FALSE(entrant(a, "ID").isValid());
    EXPECT_FALSE(entrant(b, "ID").isValid());
    EXPECT_TRUE(entrant(c, "ID").isValid());

    // The entrants of the other school's class, enrolled with their own numbers.
    w.TreeView1()->setCurrentItem(test::treeNode(w.TreeView1(), "01100"));
    // After A1Click on this class node, the one enrolment moves both of its entrants.
    w.A1Click();
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&w, "ToolButton6");
    EXPECT_FALSE(entrant(c, "ID").isValid());
    EXPECT_FALSE(entrant(e, "ID").isValid());
    EXPECT_EQ(db::scalar(data(), "Select group_concat(StudentNo||' '||ClassID||' '||State, ',') From "
                                 "(Select * From XStudents Where Name in ('丙','丁') Order By StudentNo)")
                  .toString(),
              QString("011240002 %1 %2,011240003 %1 %2").arg(d.classB1).arg(inSchool));

    // Cancelling a placement puts the entrant back among the unplaced, without number.
    w.TreeView1()->setCurrentItem(test::treeNode(w.TreeView1(), "01001"));
    selectItems(list, {0});
    dialog_script::pushAnswer(QMessageBox::Yes);
    // C2Click, confirmed with Yes, undoes the placement of the selected entrant: ClassID -1 and
    // StudentNo "未分配" again.
    w.C2Click();
    EXPECT_EQ(entrant(f, "ClassID").toInt(), -1);
    EXPECT_EQ(entrant(f, "StudentNo").toString(), "未分配");
}

// A number typed into column 0 is stored only if it is all digits, fits an int and is not on the
// roll; a refused one shows a message and puts "未分配" back in the cell.
TEST_F(Admission, TypedNumbersAreCheckedAndStored) {
    const int a = addEntrant("甲", "男", 90);
    TLToShlF w;
    QTreeWidgetItem* item = w.ListView1()->topLevelItem(0);
    struct Case {
        QString typed;
        QString message;
        QString stored;
    };
    const Case cases[] = {
        {"010240001", "此学生编号已经存在！", "未分配"}, // on the roll
        {"12a", "学生编号只能为数字！", "未分配"},
        {"2147483648", "学生编号只能为数字！", "未分配"},
        {"777", "", "777"},
    };
    for (const Case& c : cases) {
        dialog_script::clear();
        item->setText(0, c.typed);
        // The check's message is posted and shown only after the edit has been committed, so the
        // test waits for posted events before reading it.
        ASSERT_TRUE(test::waitForPosted()); // the message comes once the edit's commit is over
        EXPECT_EQ(dialog_script::lastText(), c.message) << c.typed.toStdString();
        EXPECT_EQ(entrant(a, "StudentNo").toString(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(item->text(0), c.stored) << c.typed.toStdString();
    }
}

// Placing needs a class with number rules and enrolment a configured RJ state; without either
// nothing changes.
TEST_F(Admission, EnrolmentAndPlacingAreRefusedWithoutStateOrNumberRules) {
    const int a = addEntrant("甲", "男", 90, d.classA1, "010240051");
    // A class under grade 0100 added without number rules.
    const int ruleless = test::insertUnit(data(), "01002", "0100", "初一(3)班", 4, 1);
    const int b = addEntrant("乙", "男", 80);
    db::run(data(), "Delete From XStateSet Where NameEn='RJ'");
    TLToShlF w;
    // Row 0 of the unplaced list is 乙, since 甲 is placed already.
    selectItems(w.ListView1(), {0});
    w.SendToClass(ruleless);
    EXPECT_EQ(dialog_script::lastText(), "此班级没有设置学号规则，不能给学生分配学号！请先设置班级的学号规则。");
    EXPECT_EQ(entrant(b, "ClassID").toInt(), -1);

    // Class A1's node lists 甲, who is placed there and can be enrolled.
    w.TreeView1()->setCurrentItem(test::treeNode(w.TreeView1(), "01000"));
    selectItems(w.ListView1(), {0});
    click(&w, "ToolButton6");
    EXPECT_EQ(dialog_script::lastText(), "没有配置此动作发生后的学生状态，请配置！");
    EXPECT_TRUE(entrant(a, "ID").isValid());
    EXPECT_EQ(db::scalar(data(), "Select count(*) From XStudents Where Name='甲'").toInt(), 0);
}

namespace {

// The assignment dialog over the enrolment window, with the targets and quotas given.
struct Assignment {
    // The window is declared before the dialog so it is built first: the dialog's initializer
    // takes the window's unplaced students.
    TLToShlF window;
    TLSetClassF dialog{window.unplacedStudents(), &window};
    // Each target is added, and its quota set on the last row of the targets list, which is the
    // one just added.
    explicit Assignment(const QList<std::pair<int, QString>>& targets) {
        auto* list = dialog.findChild<QTreeWidget*>("ClassListView");
        for (const auto& [classId, quota] : targets) {
            addTarget(classId);
            dialog.setQuota(list->topLevelItem(list->topLevelItemCount() - 1), quota);
        }
    }
    // Adds the class to the targets, which opens the editor of its quota.
    void addTarget(int classId) {
        // Makes the class with that ID, held in the UserRole data, current in the source list,
        // then clicks ">" to add it; with no match, the click adds whatever item was current.
        auto* classes = dialog.findChild<QTreeWidget*>("SourceClassView");
        for (int i = 0; i < classes->topLevelItemCount(); ++i)
            if (classes->topLevelItem(i)->data(0, Qt::UserRole).toInt() == classId)
                classes->setCurrentItem(classes->topLevelItem(i));
        click(&dialog, "SpeedButton1");
    }
};

} // namespace

// The dialog opens with the count of unplaced entrants only: 3, the placed 甲 left out.
TEST_F(Admission, AssignmentShowsTheUnplacedCountWhenItOpens) {
    for (int i = 0; i < 3; ++i)
        addEntrant(QString("生%1").arg(i), "男", i);
    addEntrant("甲", "男", 90, d.classA1, "010240051"); // placed: not counted
    TLToShlF w;
    QTreeWidget* tree = w.TreeView1();
    tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
    QString shown;
    // Captures the label as the dialog opens, before the click that opens it has returned.
    test::onNextDialog<TLSetClassF>(
        [&shown](TLSetClassF* dialog) { shown = dialog->findChild<QLabel*>("Label5")->text(); });
    click(&w, "ToolButton1");
    EXPECT_EQ(shown, "3");
}

// Two quotas of 30 sum to 60, more than the 50 unplaced, so Button1 refuses and places nobody.
TEST_F(Admission, QuotasAreCheckedBeforeAnybodyIsPlaced) {
    for (int i = 0; i < 50; ++i)
        addEntrant(QString("生%1").arg(i), "男", i);
    Assignment a({{d.classA1, "30"}, {d.classA2, "30"}});
    auto* list = a.dialog.findChild<QTreeWidget*>("ClassListView");
    EXPECT_EQ(captions(list, 1), QStringList({"初一(1)班", "初一(2)班"}));
    click(&a.dialog, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "各个班级分配的学生名额总数不能大于未分班学生总数！");

    // Quotas are whole numbers of at least 1; a class comes once; ">>" gives every class, unset.
    struct Case {
        QString typed;
        QString message;
        QString kept;
    };
    // A refused quota leaves the cell at its last accepted value, 30; 25 is taken without a
    // message.
    for (const Case& c : {Case{"0", "不能小于1！", "30"}, Case{"-3", "不能小于1！", "30"},
                          Case{"x", "只能为数字！", "30"}, Case{"25", "", "25"}}) {
        dialog_script::clear();
        a.dialog.setQuota(list->topLevelItem(0), c.typed);
        EXPECT_EQ(dialog_script::lastText(), c.message);
        EXPECT_EQ(list->topLevelItem(0)->text(0), c.kept);
    }
    a.addTarget(d.classA2);
    EXPECT_EQ(dialog_script::lastText(), "此班级已在列表中！");
    click(&a.dialog, "SpeedButton2");
    // ">>" adds every class not yet listed, and every row then shows "未设置" until a quota is set.
    EXPECT_EQ(captions(list), QStringList({"未设置", "未设置", "未设置"}));
    click(&a.dialog, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "请先给所有班级分配学生名额！");
    // Neither refusal placed anybody.
    EXPECT_EQ(db::scalar(data(), "Select count(*) From XToSchool Where ClassID<>-1").toInt(), 0);
}

// A quota typed into its cell in full-width digits, as a Chinese input method types them, is the number they stand
// for: the class takes that many entrants.
TEST_F(Admission, AQuotaTypedInFullWidthDigitsIsItsNumber) {
    for (int i = 1; i <= 60; ++i)
        addEntrant(QString("生%1").arg(i), "男", i);
    Assignment a({});
    // The dialog must be shown and active for the key presses below to reach the quota editor.
    ASSERT_TRUE(test::showActive(&a.dialog));
    a.addTarget(d.classA1);
    auto* list = a.dialog.findChild<QTreeWidget*>("ClassListView");
    QLineEdit* editor = nullptr;
    // The visible line edit in the list's viewport is the quota editor that adding the target
    // opened.
    for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor);
    editor->selectAll();
    test::typeKeys(editor, "５０");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntilEditorClosed(editor));
    EXPECT_TRUE(dialog_script::shownBoxes().isEmpty());
    EXPECT_EQ(list->topLevelItem(0)->text(0), "50");

    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&a.dialog, "Button1");
    // The message leads with the number placed, 50.
    EXPECT_EQ(dialog_script::lastText(), "50当前未分班学生的分班工作完成！");
    EXPECT_EQ(db::scalar(data(), "Select count(*) From XToSchool Where ClassID=:C", {{"C", d.classA1}}).toInt(), 50);
}

// Targets take consecutive score blocks in list order: with 50 entrants scored 1 to 50 and two
// quotas of 20, the first target gets 生50 to 生31 and the second 生30 to 生11. 生10 and below stay
// unplaced, 10 still listed.
TEST_F(Admission, ScoreBlocksGiveTheBestToTheFirstTarget) {
    for (int i = 1; i <= 50; ++i)
        addEntrant(QString("生%1").arg(i), "男", i);
    Assignment a({{d.classA2, "20"}, {d.classA1, "20"}});
    // Dragging the second target before the first gives it the best block.
    auto* list = a.dialog.findChild<QTreeWidget*>("ClassListView");
    // Dropping the second target on the first moves it to the top, so A1, added second, takes the
    // best block.
    a.dialog.moveTarget(list->topLevelItem(1), list->topLevelItem(0));
    EXPECT_EQ(captions(list, 1), QStringList({"初一(1)班", "初一(2)班"}));
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&a.dialog, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "40当前未分班学生的分班工作完成！");
    const QMap<QString, QString> placed = placements();
    // Numbers run on across both classes in placing order, 010240006 to 010240045 here.
    EXPECT_EQ(placed.value("生50"), QString("%1 010240006").arg(d.classA1));
    EXPECT_EQ(placed.value("生31"), QString("%1 010240025").arg(d.classA1));
    EXPECT_EQ(placed.value("生30"), QString("%1 010240026").arg(d.classA2));
    EXPECT_EQ(placed.value("生11"), QString("%1 010240045").arg(d.classA2));
    EXPECT_EQ(placed.value("生10"), "-1 未分配");
    EXPECT_EQ(a.window.listedCount(), 10);
    const QStringList log = a.dialog.logLines();
    EXPECT_EQ(log.mid(0, 4),
              QStringList({"开始对 50 个未分班学生进行分班处理……", " ", "把 20 个学生分到[初一(1)班]中……",
                           "学生[ 生50] 已经分到 [初一(1)班] 中，给定学号为 [010240006]！"}));
    EXPECT_EQ(log.mid(23, 4),
              QStringList({"20 个学生已经分到 [初一(1)班] 中！", " ", "把 20 个学生分到 [初一(2)班] 中……",
                           "学生[ 生30] 已经分到 [初一(2)班] 中，给定学号为 [010240026]！"}));
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({" ", "40 个学生分班工作完成！"}));
}

// Each turn, one class takes the best remaining boy and then the best remaining other; turns
// alternate between the classes, and once the others run out, boys alone fill the places.
TEST_F(Admission, AlternatingBySexTakesTheBestBoyAndTheBestOtherInTurn) {
    for (const auto& [name, sex, score] : {std::tuple{"男1", "男", 99},
                                           {"男2", "男", 98},
                                           {"男3", "男", 97},
                                           {"男4", "男", 96},
                                           {"女1", "女", 95},
                                           {"女2", "女", 94}})
        addEntrant(name, sex, score);
    Assignment a({{d.classA1, "3"}, {d.classA2, "3"}});
    a.dialog.findChild<QRadioButton*>("RadioButton2")->setChecked(true);
    dialog_script::pushAnswer(QMessageBox::Yes);
    click(&a.dialog, "Button1");
    EXPECT_EQ(dialog_script::lastText(), "6当前未分班学生的分班工作完成！");
    const QMap<QString, QString> placed = placements();
    const QString a1 = QString::number(d.classA1) + " ", a2 = QString::number(d.classA2) + " ";
    // Numbers are given per class in the order each class received its entrants: A1 006 to 008 for
    // 男1, 女1, 男3, and A2 009 to 011 for 男2, 女2, 男4.
    EXPECT_EQ(placed.value("男1"), a1 + "010240006");
    EXPECT_EQ(placed.value("女1"), a1 + "010240007");
    EXPECT_EQ(placed.value("男3"), a1 + "010240008");
    EXPECT_EQ(placed.value("男2"), a2 + "010240009");
    EXPECT_EQ(placed.value("女2"), a2 + "010240010");
    EXPECT_EQ(placed.value("男4"), a2 + "010240011");
    const QStringList log = a.dialog.logLines();
    // The log lists the placements in turn order, which is not the numbering order.
    EXPECT_EQ(log.mid(2, 6),
              QStringList({"学生[ 男1][男] 已经分到 [初一(1)班] 中！", "学生[ 女1][女] 已经分到 [初一(1)班] 中！",
                           "学生[ 男2][男] 已经分到 [初一(2)班] 中！", "学生[ 女2][女] 已经分到 [初一(2)班] 中！",
                           "学生[ 男3][男] 已经分到 [初一(1)班] 中！", "学生[ 男4][男] 已经分到 [初一(2)班] 中！"}));
    EXPECT_TRUE(log.contains("[初一(1)班]学生[ 女1][女] 新学号为 [010240007] ！"));
    EXPECT_EQ(log.last(), "6 个学生排班工作完成！");
}

// An entrant with no sex is picked among the others, not the boys, and 无1 at 80 beats 女1 at 70 for
// A1's second place.
TEST_F(Admission, AnEmptySexCountsWithTheOthersAndARunEndsWhenTheListsRunOut) {
    addEntrant("男1", "男", 90);
    addEntrant("无1", QString(), 80);
    addEntrant("女1", "女", 70);
    admission::AssignmentSink sink;
    // Quotas above what the lists hold: the run stops and reports the number actually placed.
    EXPECT_EQ(admission::assignBySex(data(), {{d.classA1, "初一(1)班", 2}, {d.classA2, "初一(2)班", 3}}, 3, sink), 3);
    const QMap<QString, QString> placed = placements();
    EXPECT_EQ(placed.value("男1"), QString("%1 010240006").arg(d.classA1));
    EXPECT_EQ(placed.value("无1"), QString("%1 010240007").arg(d.classA1));
    EXPECT_EQ(placed.value("女1"), QString("%1 010240008").arg(d.classA2));
}
