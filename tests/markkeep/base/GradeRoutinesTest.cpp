/*
 * Checks the grade helper routines against small widgets and a test installation's database. The
 * cases cover padding texts, choosing a free numbered caption, changing the check state of every
 * item on tree and list widgets, and filling a field list, a grid column list and an examination
 * combo box from the CSubjects and CExam tables. Each database test builds its own TestInstall, so
 * rows added in one test are never seen by another.
 */
#include "markkeep/base/GradeRoutines.h"
#include "common/core/ClassTree.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace markkeep;
using test::TestInstall;

namespace {

// Caption, type and field of every item of a field list.
QStringList itemsOf(const QTreeWidget& list) {
    // Each row joins column 0, column 1 and the kItemDataRole data with '|', so a subject entry
    // reads like "语文|数值|语文".
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows << item->text(0) + '|' + item->text(1) + '|' + item->data(0, kItemDataRole).toString();
    }
    return rows;
}

// The data type follows the kind: kind 0 stores "数值" and any other kind "文本". The input kind is
// stored as given so the filter cases can select on it.
void addSubject(const QSqlDatabase& d, int examId, const char* name, int kind, int inputKind) {
    test::insertRow(d, "CSubjects",
                    {{"ExamID", examId},
                     {"SubjectName_c", QString::fromUtf8(name)},
                     {"SubjectKind", kind},
                     {"SubjectDataType", kind == 0 ? "数值" : "文本"},
                     {"InputKind", inputKind}});
}

} // namespace

TEST(GradeRoutines, PadString) {
    struct Case {
        const char* s;
        char ch;
        int width;
        int flag;
        const char* padded;
    };
    // Flag 0 pads on the left and flag 1 on the right, and flag 7 still fills an empty text to the
    // width. A text at or past the width comes back unchanged. The width counts bytes, so "考号"
    // fills four of six and gets two pad characters, while "考号1" is five bytes, past width 4, and
    // stays as it is.
    const Case cases[] = {
        {"12", '0', 5, 0, "00012"},      {"12", '0', 5, 1, "12000"}, {"12345", '0', 5, 0, "12345"},
        {"123456", '0', 5, 0, "123456"}, {"", '*', 3, 7, "***"},     {"考号", '0', 6, 0, "00考号"}, // two bytes each
        {"考号1", '0', 4, 0, "考号1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadString(QString::fromUtf8(c.s), QChar(c.ch), c.width, c.flag), QString::fromUtf8(c.padded))
            << c.s << " " << c.width;
}

TEST(GradeRoutines, MakeUniqueCaptionTakesTheFirstFreeNumber) {
    struct Case {
        QStringList items;
        const char* unique;
    };
    // Numbering starts at 1 and the lowest unused number fills a gap: with 1 and 3 taken, 2 is
    // returned. The bare base caption blocks no number, and a caption with a space does not occupy
    // 1.
    const Case cases[] = {
        {{}, "新考试科目1"},
        {{"新考试科目1", "新考试科目3"}, "新考试科目2"},
        {{"新考试科目", "新考试科目1", "新考试科目2"}, "新考试科目3"},
        {{"新考试科目 1"}, "新考试科目1"}, // captions compare exactly
    };
    // Each case starts from a fresh tree and list holding the same captions, so both overloads
    // must give the same answer.
    for (const Case& c : cases) {
        QTreeWidget tree;
        QListWidget list;
        for (const QString& caption : c.items) {
            new QTreeWidgetItem(&tree, {caption});
            list.addItem(caption);
        }
        EXPECT_EQ(MakeUniqueCaption("新考试科目", &tree), QString::fromUtf8(c.unique));
        EXPECT_EQ(MakeUniqueCaption("新考试科目", &list), QString::fromUtf8(c.unique));
    }
}

TEST(GradeRoutines, SetListViewChecksTicksClearsAndInverts) {
    QTreeWidget tree;
    QListWidget list;
    for (int i = 0; i < 3; ++i) {
        (new QTreeWidgetItem(&tree, {"x"}))->setCheckState(0, i == 1 ? Qt::Checked : Qt::Unchecked);
        list.addItem("x");
        list.item(i)->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // Checks that the tree and the list agree after each step, and returns the tree's ticks as one
    // character per item.
    auto ticks = [&] {
        QString treeTicks, listTicks;
        for (int i = 0; i < 3; ++i) {
            treeTicks += tree.topLevelItem(i)->checkState(0) == Qt::Checked ? '1' : '0';
            listTicks += list.item(i)->checkState() == Qt::Checked ? '1' : '0';
        }
        EXPECT_EQ(treeTicks, listTicks);
        return treeTicks;
    };
    struct Step {
        int mode;
        const char* after;
    };
    // Traced from "010": mode 2 inverts to "101", mode 7 changes nothing, mode 0 ticks all, mode 1
    // clears all, and mode 2 then inverts "000" to "111".
    for (const Step& s : {Step{2, "101"}, Step{7, "101"}, Step{0, "111"}, Step{1, "000"}, Step{2, "111"}}) {
        SetListViewChecks(&tree, s.mode);
        SetListViewChecks(&list, s.mode);
        EXPECT_EQ(ticks(), s.after) << "mode " << s.mode;
    }
}

TEST(GradeRoutines, ExamSubjectsFillTheFieldListAndTheGridColumns) {
    TestInstall t;
    QSqlDatabase d = t.data();
    addSubject(d, 3, "语文", 0, 0);
    addSubject(d, 3, "品德", 1, 0);
    addSubject(d, 3, "总分", 0, 1);
    // Belongs to examination -1, so it must not appear among examination 3's subjects.
    addSubject(d, -1, "模板", 0, 0);

    QTreeWidget list;
    GridColumnList grid;
    // With -1 for both filters, every subject of examination 3 follows the three fixed fields, and
    // kind 1 shows as 文本. The grid receives (field, caption) pairs in the same order.
    LoadExamSubjects(d, &grid, &list, 3, -1, -1);
    EXPECT_EQ(itemsOf(list), QStringList({"学号|文本|StudentNo", "姓名|文本|Name", "考号|文本|ExamNumber",
                                          "语文|数值|语文", "品德|文本|品德", "总分|数值|总分"}));
    EXPECT_EQ(grid, GridColumnList({{"StudentNo", "学号"},
                                    {"Name", "姓名"},
                                    {"ExamNumber", "考号"},
                                    {"语文", "语文"},
                                    {"品德", "品德"},
                                    {"总分", "总分"}}));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));

    // Scored subjects entered by hand only.
    LoadExamSubjects(d, nullptr, &list, 3, 0, 1);
    // With filters 0 and 1 and no grid, only 语文 follows the fixed fields: 品德 (kind 1) and 总分
    // (input kind 1) are dropped. Only one subject stays after the fixed fields, so the list is
    // refilled rather than appended to.
    EXPECT_EQ(itemsOf(list).mid(3), QStringList({"语文|数值|语文"}));

    // An examination without such subjects leaves the list and the grid as they were.
    const QStringList before = itemsOf(list);
    const GridColumnList gridBefore = grid;
    // Examination 99 has no subjects, and no subject has kind 2, so neither call may touch the
    // earlier content.
    LoadExamSubjects(d, &grid, &list, 99, -1, -1);
    LoadExamSubjects(d, &grid, &list, 3, 2, -1);
    EXPECT_EQ(itemsOf(list), before);
    EXPECT_EQ(grid, gridBefore);
}

TEST(GradeRoutines, ExamListKeepsNamesIdsAndTablesInStep) {
    TestInstall t;
    QSqlDatabase d = t.data();
    QComboBox combo;
    combo.addItem("旧");
    QStringList ids, tables;
    // With no CExam rows, the combo keeps its existing item and no ids are collected.
    LoadExamList(d, &combo, &ids, &tables);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "旧");
    EXPECT_TRUE(ids.isEmpty());

    const int a = test::insertRow(d, "CExam", {{"ExamName", "期中考试"}, {"GradeTableName", "CGradeScore1"}});
    const int b = test::insertRow(d, "CExam", {{"ExamName", "期末考试"}, {"GradeTableName", "CGradeScore2"}});
    // Once rows exist, the combo is refilled: "旧" is gone, the first examination is selected, and
    // ids and tables line up index by index with the combo items.
    LoadExamList(d, &combo, &ids, &tables);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), "期末考试");
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(ids, QStringList({QString::number(a), QString::number(b)}));
    EXPECT_EQ(tables, QStringList({"CGradeScore1", "CGradeScore2"}));
}
