/*
 * Checks how GenerateStudentNo builds a student number from a class's ordered rules and continues
 * the sequence of every number, in XStudents or XToSchool, that starts with the same leading part.
 * It also covers StudentNumberBatch, the refusal of a full sequence, FindSchoolUnitCode and the
 * small code, padding and character helpers. Each case builds a fresh NumberFixture, whose four
 * structure rows give one school, grade and class, then lays rules, students and entrants before
 * asking for a number. Whether a message box appeared is read from dialog_script::shownBoxes.
 */
#include "rollkeep/base/StudentNumbers.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "tests/support/TestInstall.h"

#include <gtest/gtest.h>

using test::insertRow;

namespace {
// One part of a number rule: its name as stored in RoleName, its width in characters and its
// stored value.
struct Rule {
    const char* name;
    int length;
    // The default stored value; a part named 校区 that keeps it comes out as zeros of its width, as
    // the automatic custom part case shows.
    const char* value = "自动";
};

// A school whose code, first character dropped, ends in 012, and one class of it.
struct NumberFixture {
    test::TestInstall t;
    // ID of the class row as insertRow returns it; every number in the tests is asked for this
    // class or one added beside it.
    int classId = 0;

    NumberFixture() {
        // Empties the structure first, so only the chain laid here is present.
        db::run(t.data(), "DELETE FROM XClassStru");
        // The top node 1 (kind -2), the school 10012 (kind -1), its grade 100120 (kind 0) and the
        // class 1001200 (kind 1) are chained by ParentCode, one level deeper each.
        insertRow(t.data(), "XClassStru", {{"UnitCode", "1"}, {"ParentCode", "0"}, {"CodeLevel", 1}, {"CodeKind", -2}});
        insertRow(t.data(), "XClassStru",
                  {{"UnitCode", "10012"}, {"ParentCode", "1"}, {"CodeLevel", 2}, {"CodeKind", -1}});
        insertRow(t.data(), "XClassStru",
                  {{"UnitCode", "100120"}, {"ParentCode", "10012"}, {"CodeLevel", 3}, {"CodeKind", 0}});
        // Only the class carries dates: start year 2006 feeds the 开班时间 part and end year 2012 the
        // 毕业时间 part.
        classId = insertRow(t.data(), "XClassStru",
                            {{"UnitCode", "1001200"},
                             {"ParentCode", "100120"},
                             {"CodeLevel", 4},
                             {"CodeKind", 1},
                             {"ClassStartDate", "2006-09-01"},
                             {"OverDate", "2012-07-01"}});
    }

    // Replaces every rule in the table with the given ones for the fixture's class.
    void setRules(const QList<Rule>& rules) {
        db::run(t.data(), "DELETE FROM XStudentNoRole");
        addRules(classId, rules);
    }
    // Adds rules for any unit, numbered by ValueIndex from 1 in list order, the order in which the
    // parts appear in the number.
    void addRules(int unitId, const QList<Rule>& rules) {
        int index = 1;
        for (const Rule& r : rules)
            insertRow(t.data(), "XStudentNoRole",
                      {{"UnitID", unitId},
                       {"ValueIndex", index++},
                       {"RoleName", QString::fromUtf8(r.name)},
                       {"RoleLen", r.length},
                       {"RoleValue", QString::fromUtf8(r.value)},
                       {"RoleKind", 0}});
    }
    void addStudent(const QString& no) { insertRow(t.data(), "XStudents", {{"StudentNo", no}, {"ClassID", classId}}); }
    // An entrant sits in XToSchool with ClassID -1, and its number still counts in the sequence,
    // as the admission-list case shows.
    void addEntrant(const QString& no) { insertRow(t.data(), "XToSchool", {{"StudentNo", no}, {"ClassID", -1}}); }
};

// Three characters of school code, four of start year, one of sex and three of sequence: the first
// boy gets 012 + 2006 + 1 + 001 = 01220061001, and a girl has 0 in the sex place.
const QList<Rule> kSchoolYearSexSeq{{"学校代码", 3}, {"开班时间", 4}, {"性别代码", 1}, {"顺序号", 3}};
} // namespace

TEST(StudentNumbers, NumbersFollowTheRulesAndShareOneSequence) {
    struct Case {
        const char* what;
        QList<Rule> rules;
        QStringList students;
        QStringList entrants;
        const char* sex;
        const char* expected;
    };
    // Traces: a girl after 01220061001 gets sequence 002, since the sex digit does not split the
    // sequence; 004 among students and 007 among entrants give 008; a fixed 9 is padded to 09 and
    // ABCD cut to CD; 12005 under graduation year 12 gives 12006; 2007050, 2006A99 and a bare 2006
    // give no sequence under prefix 2006; with no rules the result is -1.
    const QList<Case> cases{
        {"first boy", kSchoolYearSexSeq, {}, {}, "男", "01220061001"},
        {"girl after a boy", kSchoolYearSexSeq, {"01220061001"}, {}, "女", "01220060002"},
        {"boy after both", kSchoolYearSexSeq, {"01220061001", "01220060002"}, {}, "男", "01220061003"},
        {"admission list counts, unplaced rows do not",
         kSchoolYearSexSeq,
         {"01220061004"},
         {"01220060007", "未分配"},
         "男",
         "01220061008"},
        {"fixed part", {{"自定", 2, "9"}, {"顺序号", 3}}, {}, {}, "男", "09001"},
        {"fixed part keeps its last characters", {{"自定", 2, "ABCD"}, {"顺序号", 2}}, {}, {}, "女", "CD01"},
        {"automatic custom part is zeros", {{"校区", 2}, {"顺序号", 3}}, {}, {}, "女", "00001"},
        {"graduation year", {{"毕业时间", 2}, {"顺序号", 3}}, {"12005"}, {}, "女", "12006"},
        {"numbers of other prefixes and with letters hold no sequence",
         {{"开班时间", 4}, {"顺序号", 3}},
         {"2007050", "2006A99", "2006"},
         {},
         "男",
         "2006001"},
        {"a number already past the width is not repeated",
         {{"开班时间", 4}, {"顺序号", 3}},
         {"2006998"},
         {},
         "男",
         "2006999"},
        {"a fixed part ending in Z continues its sequence, letter case aside",
         {{"自定", 2, "AZ"}, {"顺序号", 2}},
         {"AZ05", "az07"},
         {},
         "男",
         "AZ08"},
        {"no rules", {}, {}, {}, "男", "-1"},
    };
    for (const Case& c : cases) {
        NumberFixture f;
        f.setRules(c.rules);
        for (const QString& no : c.students)
            f.addStudent(no);
        for (const QString& no : c.entrants)
            f.addEntrant(no);
        EXPECT_EQ(GenerateStudentNo(f.t.data(), f.classId, QString::fromUtf8(c.sex)), c.expected) << c.what;
        // None of these cases may show a message box.
        EXPECT_TRUE(dialog_script::shownBoxes().isEmpty()) << c.what;
    }
}

TEST(StudentNumbers, ABatchAcrossClassesGivesTheNumbersSingleCallsWould) {
    // Classes 1 and 2 share their prefix and so their sequence; class 3 has a sequence of its own.
    struct Request {
        int klass;
        const char* sex;
        const char* expected;
    };
    // Classes 1 and 2 draw 001, 002, 003, 004 from one counter while class 3 counts 07001 upward;
    // after the other connection writes 01220060010, the shared sequence goes on at 011 in both
    // modes.
    const Request requests[] = {
        {1, "男", "01220061001"},
        {3, "女", "07001"},
        {2, "女", "01220060002"},
        {1, "女", "01220060003"},
        {3, "男", "07002"},
        {2, "男", "01220061004"},
        {0, "", ""}, // another connection gives a number meanwhile
        {2, "女", "01220060011"},
        {1, "男", "01220061012"},
        {3, "男", "07003"},
    };
    // Each mode starts from a fresh fixture and must give the same list.
    for (bool batched : {false, true}) {
        NumberFixture f;
        f.setRules(kSchoolYearSexSeq);
        QList<int> classes{f.classId};
        // Two more classes under the same grade with the same start date, so class 2 shares class
        // 1's prefix 0122006.
        for (const char* code : {"1001201", "1001202"})
            classes << insertRow(f.t.data(), "XClassStru",
                                 {{"UnitCode", code},
                                  {"ParentCode", "100120"},
                                  {"CodeLevel", 4},
                                  {"CodeKind", 1},
                                  {"ClassStartDate", "2006-09-01"}});
        // classes[1] is class 2; setRules has already given class 1 its rules.
        f.addRules(classes[1], kSchoolYearSexSeq);
        // Class 3 uses a fixed part 7, padded to 07, and a three-digit sequence.
        f.addRules(classes[2], {{"自定", 2, "7"}, {"顺序号", 3}});

        StudentNumberBatch batch(f.t.data());
        for (const Request& r : requests) {
            // The request with class 0 writes a number through a separate connection to the same
            // file, so the batch has to see rows it did not write itself.
            if (r.klass == 0) {
                QString error;
                QSqlDatabase other = db::openDatabase("another-program", f.t.dataPath(), &error);
                ASSERT_TRUE(other.isOpen()) << error.toStdString();
                insertRow(other, "XStudents", {{"StudentNo", "01220060010"}});
                // The handle is dropped before the named connection is closed.
                other = QSqlDatabase();
                db::closeDatabase("another-program");
                continue;
            }
            const int classId = classes[r.klass - 1];
            const QString sex = QString::fromUtf8(r.sex);
            const QString number = batched ? batch.next(classId, sex) : GenerateStudentNo(f.t.data(), classId, sex);
            EXPECT_EQ(number.toStdString(), r.expected) << (batched ? "batch " : "single ") << r.klass << r.sex;
            // Each number given is recorded in XToSchool with its class, so the next single call
            // counts it.
            insertRow(f.t.data(), "XToSchool", {{"StudentNo", number}, {"ClassID", classId}});
        }
    }
}

TEST(StudentNumbers, AFullSequenceIsRefusedInsteadOfRepeatingANumber) {
    // 2006999 fills the three-digit sequence and 20061000 is already past it; either way the
    // result is -1 with one box titled 提示 holding kStudentNoSequenceFull.
    for (const char* highest : {"2006999", "20061000"}) {
        NumberFixture f;
        f.setRules({{"开班时间", 4}, {"顺序号", 3}});
        f.addStudent(highest);
        EXPECT_EQ(GenerateStudentNo(f.t.data(), f.classId, "男"), "-1") << highest;
        ASSERT_EQ(dialog_script::shownBoxes().size(), 1);
        EXPECT_EQ(dialog_script::shownBoxes()[0].title, "提示");
        EXPECT_EQ(dialog_script::shownBoxes()[0].text, QString::fromUtf8(kStudentNoSequenceFull));
    }
}

TEST(StudentNumbers, StartYearOfAClassWithoutDatesAndSchoolOfUnitsOutsideSchools) {
    NumberFixture f;
    // With no start date the 开班时间 part takes the year 1899, giving 1899001.
    db::run(f.t.data(), "UPDATE XClassStru SET ClassStartDate=NULL WHERE ID=:id", {{"id", f.classId}});
    f.setRules({{"开班时间", 4}, {"顺序号", 3}});
    EXPECT_EQ(GenerateStudentNo(f.t.data(), f.classId, "男"), "1899001");

    // A class directly under the top node that sorts after a school's units has no school.
    insertRow(f.t.data(), "XClassStru", {{"UnitCode", "11"}, {"ParentCode", "1"}, {"CodeLevel", 2}, {"CodeKind", 1}});
    // 1001200 lies under school 10012; the class 11 hangs directly under the top node, and 999
    // names no unit, so both give -1.
    EXPECT_EQ(FindSchoolUnitCode(f.t.data(), "1001200"), "10012");
    EXPECT_EQ(FindSchoolUnitCode(f.t.data(), "11"), "-1");
    EXPECT_EQ(FindSchoolUnitCode(f.t.data(), "999"), "-1");
}

TEST(StudentNumbers, StateAndCodeLookups) {
    test::TestInstall t;
    const QSqlDatabase data = t.data();
    // ID of the 在读 row among the student states, which the state lookups below are expected to
    // return.
    const int enrolled =
        db::scalar(data, "SELECT ID FROM XCodeData WHERE CodeTypeName='学生状态' AND CodeValue='在读'").toInt();
    EXPECT_EQ(GetCodeValueById(data, enrolled), "在读");
    EXPECT_EQ(GetCodeValueById(data, 999999), "");

    // RJ is found through NameEn in XStateSet in either letter case; QQ matches nothing, and
    // neither does a name holding quotes, which is taken as plain text.
    EXPECT_EQ(GetStateIdByName(data, "RJ"), enrolled);
    EXPECT_EQ(GetStateIdByName(data, "rj"), enrolled);
    EXPECT_EQ(GetStateIdByName(data, "QQ"), -1);
    EXPECT_EQ(GetStateIdByName(data, "x' or 'a'='a"), -1);
    // A state whose StateID names no code row, or whose code value is blank, also gives -1.
    db::run(data, "UPDATE XStateSet SET StateID=999999 WHERE NameEn='XX'");
    EXPECT_EQ(GetStateIdByName(data, "XX"), -1);
    db::run(data, "UPDATE XCodeData SET CodeValue='  ' WHERE ID=:id", {{"id", enrolled}});
    EXPECT_EQ(GetStateIdByName(data, "RJ"), -1);
}

TEST(StudentNumbers, PaddingAndAllCharTests) {
    // true pads on the left and false on the right; a text already longer than the width stays as
    // it is.
    EXPECT_EQ(PadString("7", '0', 3, true), "007");
    EXPECT_EQ(PadString("7", '0', 3, false), "700");
    EXPECT_EQ(PadString("1234", '0', 3, true), "1234");
    EXPECT_TRUE(IsAllChar("0000", "0"));
    EXPECT_FALSE(IsAllChar("0010", "0"));
    // An empty text counts as all of a character only when the character text is empty too.
    EXPECT_FALSE(IsAllChar("", "0"));
    EXPECT_TRUE(IsAllChar("", ""));
}
