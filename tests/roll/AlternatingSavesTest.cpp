/*
 * Parameterized test that checks two programs saving the same window one after the other on a
 * shared data folder. Each case supplies an open function that builds the window for program A or
 * B and returns a closure that makes that program's change and saves it, plus a check that reads
 * the stored rows. The test opens B, then A, runs A's save, then B's save, and finally runs the
 * check. Each closure holds the window by shared_ptr, so the window that loaded its data at open
 * time stays alive until its save runs.
 */
#include "common/users/LAddUser.h"
#include "common/users/UserAccounts.h"
#include "roll/DGrdInfo.h"
#include "roll/LClsInfo.h"
#include "roll/LStuMang.h"
#include "rollkeep/base/LSetTitle.h"
#include "tests/roll/RollTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace rolltest;

// Two programs on one install folder have the same window open, each with the copy it read on opening. A changes
// one thing and saves; then B changes another and saves from its older copy. Both changes must be stored: B's save
// writes only what its clerk changed, never its stale copy of what A changed.

namespace {

// Saves one program's change through the window it opened.
using Save = std::function<void()>;

// The name is used both for failure output and as the generated test name, so it must stay a valid
// gtest name (letters, digits, underscores).
struct AlternatingCase {
    const char* name;
    // Opens the window as one program has it (first: program A, else B) and returns the save of its clerk's change.
    std::function<Save(RollFixture& f, bool first)> open;
    // Both programs' changes are stored.
    std::function<void(RollFixture& f)> bothKept;
};

// Lets gtest print a failing parameter by its case name.
void PrintTo(const AlternatingCase& c, std::ostream* os) {
    *os << c.name;
}

// The column name is pasted into the SQL text and only the field name is bound, so column must be
// a literal column name.
QVariant dictionary(RollFixture& f, const char* field, const char* column) {
    return db::scalar(f.data(),
                      QString("SELECT %1 FROM XDataDict WHERE TableName='XStudents' AND FieldName=:F").arg(column),
                      {{"F", field}});
}

// Returns null if no item has exactly this caption, and callers dereference the result directly.
QTreeWidgetItem* listItem(QTreeWidget* list, const QString& caption) {
    return list->findItems(caption, Qt::MatchExactly).value(0);
}

// The column settings dialog as the roster opens it; A puts 姓名 before 学号.
std::shared_ptr<TLSetTitleF> columnSettings(RollFixture& f) {
    // The table parameter is set on the shared data module before the dialog loads its field list.
    f.dml->LQyDataDict_TblInfo.setParam("ATableName", "XStudents");
    auto dialog = std::make_shared<TLSetTitleF>();
    dialog->LoadFieldList(false);
    return dialog;
}

// Selects 姓名 and drops it on 学号; nameBeforeNumberStored then compares the two stored FieldIndex
// values.
void nameBeforeNumber(TLSetTitleF& dialog) {
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    listItem(list, "姓名")->setSelected(true);
    dialog.ListView1DragDrop(listItem(list, "学号"));
}

bool nameBeforeNumberStored(RollFixture& f) {
    return dictionary(f, "Name", "FieldIndex").toInt() < dictionary(f, "StudentNo", "FieldIndex").toInt();
}

// A class or grade dialog on a unit, with its boxes and rule list.
template <class Dialog> std::shared_ptr<Dialog> unitDialog(int id, const QString& code) {
    // SetUnit loads the unit's stored values into the dialog when the window is opened, not when
    // it is saved.
    auto dialog = std::make_shared<Dialog>();
    dialog->SetUnit(id, code, "unit");
    return dialog;
}

void setBox(QDialog& dialog, const char* name, const QString& text) {
    dialog.findChild<QLineEdit*>(name)->setText(text);
}

QVariant unitValue(RollFixture& f, int id, const char* column) {
    return db::scalar(f.data(), QString("SELECT %1 FROM XClassStru WHERE ID=:i").arg(column), {{"i", id}});
}

QStringList ruleNames(RollFixture& f, int unitId) {
    QStringList names;
    for (const NumberRule& r : readNumberRules(f.data(), unitId))
        names << r.name;
    return names;
}

// Fills every field of the user chen, including both question and answer pairs, and returns the id
// that addUser gives back.
int protectedUser(RollFixture& f) {
    users::UserFields u;
    u.userName = "chen";
    u.password = u.confirmation = "pw";
    u.kind = 0;
    u.certificateName = "身份证";
    u.certificateNo = "110";
    u.question1 = "小学的名字？";
    u.answer1 = "一小";
    u.question2 = "家乡？";
    u.answer2 = "北京";
    return users::addUser(*f.dml, u, true);
}

QVariant userValue(RollFixture& f, int id, const char* column) {
    return db::scalar(f.t.system(), QString("SELECT %1 FROM LUsers WHERE UserID=:i").arg(column), {{"i", id}});
}

const AlternatingCase kCases[] = {
    {"ColumnSettings",
     [](RollFixture& f, bool first) -> Save {
         // Each call builds its own dialog, so A and B each hold their own copy loaded at open
         // time.
         auto dialog = columnSettings(f);
         return [dialog, first] {
             auto* list = dialog->findChild<QTreeWidget*>("ListView1");
             if (first) {
                 nameBeforeNumber(*dialog);
                 listItem(list, "性别")->setCheckState(0, Qt::Unchecked);
             } else {
                 listItem(list, "入队日期")->setCheckState(0, Qt::Checked);
             }
             dialog->Button1Click();
         };
     },
     [](RollFixture& f) {
         EXPECT_TRUE(nameBeforeNumberStored(f));
         EXPECT_EQ(dictionary(f, "Sex", "FieldVisibled").toInt(), 0);
         EXPECT_EQ(dictionary(f, "InteamDate", "FieldVisibled").toInt(), 1);
     }},
    // The roster writes its column layout back when it closes; A's column settings were stored meanwhile.
    {"RosterColumnLayoutAfterColumnSettings",
     [](RollFixture& f, bool first) -> Save {
         if (first) {
             auto dialog = columnSettings(f);
             return [dialog] {
                 nameBeforeNumber(*dialog);
                 dialog->Button1Click();
             };
         }
         // Closing the roster writes its column layout, so this program's save happens in close().
         auto roster = std::make_shared<TLStuMangF>();
         roster->show();
         return [roster] {
             // Width 77 on the Sex column is what bothKept reads back as FieldColWidth.
             roster->DBGrid1->setColumnWidth(column(*roster->Students, "Sex"), 77);
             roster->close();
         };
     },
     [](RollFixture& f) {
         EXPECT_TRUE(nameBeforeNumberStored(f));
         EXPECT_EQ(dictionary(f, "Sex", "FieldColWidth").toInt(), 77);
     }},
    {"ClassDialog",
     [](RollFixture& f, bool first) -> Save {
         auto dialog = unitDialog<TLClsInfoF>(f.d.classA1, "01000");
         return [dialog, first] {
             if (first)
                 setBox(*dialog, "Edit2", "6");
             else
                 setBox(*dialog, "Edit1", "2023-09-01");
             dialog->Button1Click();
         };
     },
     [](RollFixture& f) {
         EXPECT_EQ(unitValue(f, f.d.classA1, "LengthOfSchooling").toInt(), 6);
         EXPECT_EQ(unitValue(f, f.d.classA1, "ClassStartDate").toString().left(10), "2023-09-01");
         // The expected OverDate needs both changes: start year 2023 from B plus schooling length
         // 6 from A gives 2029-07-01.
         EXPECT_EQ(unitValue(f, f.d.classA1, "OverDate").toString().left(10), "2029-07-01");
     }},
    {"GradeDialog",
     [](RollFixture& f, bool first) -> Save {
         auto dialog = unitDialog<TDGrdInfoF>(f.d.gradeA1, "0100");
         return [dialog, first] {
             if (first) {
                 listItem(dialog->ruleList(), "开班时间")->setSelected(true);
                 dialog->DeleteRuleClick();
             } else {
                 setBox(*dialog, "Edit2", "4");
             }
             dialog->Button1Click();
         };
     },
     [](RollFixture& f) {
         // The grade's changes are expected on the grade and on both of its classes: rule 开班时间
         // removed and length set to 4.
         for (int unit : {f.d.gradeA1, f.d.classA1, f.d.classA2}) {
             EXPECT_EQ(ruleNames(f, unit), QStringList({"学校代码", "顺序号"})) << unit;
             EXPECT_EQ(unitValue(f, unit, "LengthOfSchooling").toInt(), 4) << unit;
         }
     }},
    {"TopUnit",
     [](RollFixture& f, bool first) -> Save {
         const QString code = unitValue(f, f.d.topId, "UnitCode").toString();
         const QString name = unitValue(f, f.d.topId, "UnitCode_c").toString();
         // Code and name are read when the program opens; A writes code 7 and keeps that name,
         // while B keeps the code it read and writes a new name.
         return [&f, code, name, first] {
             writeTopUnit(f.data(), f.d.topId, {code, name, first ? "7" : code, first ? name : "新区教育局"});
         };
     },
     [](RollFixture& f) {
         EXPECT_EQ(unitValue(f, f.d.topId, "UnitCode").toString(), "7");
         EXPECT_EQ(unitValue(f, f.d.topId, "UnitCode_c").toString(), "新区教育局");
         // The class code is expected to follow the top unit's new code 7.
         EXPECT_EQ(unitValue(f, f.d.classA1, "UnitCode").toString(), "7000");
     }},
    {"UserEditor",
     [](RollFixture& f, bool first) -> Save {
         // B opens first and creates chen, so A's open finds that user instead of adding a second
         // one.
         const int user = f.dml->findUserId("chen") >= 0 ? f.dml->findUserId("chen") : protectedUser(f);
         auto editor = std::make_shared<TLAddUserF>();
         // The editor is filled from the user record as it is stored at open time.
         editor->editUser(*users::userById(*f.dml, user));
         return [editor, first] {
             if (first)
                 setBox(*editor, "Edit5", "母亲的名字？");
             else
                 editor->findChild<QComboBox*>("ComboBox2")->setCurrentIndex(1);
             editor->Button1Click();
         };
     },
     [](RollFixture& f) {
         const int user = f.dml->findUserId("chen");
         EXPECT_EQ(userValue(f, user, "Question1").toString(), "母亲的名字？");
         EXPECT_EQ(userValue(f, user, "SuperUser").toInt(), 1);
         // B's only change is the ComboBox2 index, yet both flags are expected to be 1 after the
         // two saves.
         EXPECT_EQ(userValue(f, user, "AutoFindPassWord").toInt(), 1);
     }},
};

// Each parameter runs on its own RollFixture instance.
class AlternatingSaves : public RollFixture, public ::testing::WithParamInterface<AlternatingCase> {};

} // namespace

TEST_P(AlternatingSaves, BothProgramsChangesAreKept) {
    const AlternatingCase& c = GetParam();
    // B opens first, so its copy is the older one.
    const Save b = c.open(*this, false);
    // A opens after B, so A's copy is the newer one; it saves first, which leaves B's copy stale.
    const Save a = c.open(*this, true);
    a();
    b();
    // This check only passes if B's save wrote just its own change and did not overwrite A's
    // change with its old copy.
    c.bothKept(*this);
}

// The name generator gives each instantiated test its case name.
INSTANTIATE_TEST_SUITE_P(Windows, AlternatingSaves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlternatingCase>& param) { return param.param.name; });
