/*
 * Tests how subject lists are saved for the template (exam ID -1) and for an exam with its own
 * score table, and how formula and number entries are checked. The fixture builds subject records
 * and a scored exam of the sample district, and reads back CSubjects rows and teacher assignments.
 * The exam tests compare score-table columns, kept values, the address column and the schema
 * version before and after SaveSubjects or SaveSubjectEdits. A refused save is expected to throw
 * DbError and leave everything as it was. The last test saves from two connections in turn, each
 * from its own earlier read, to see which concurrent edits are merged and which are refused.
 */
#include "grades/SubjectStore.h"
#include "tests/grades/GradesFixture.h"

#include <functional>

using namespace grades;
using namespace grades_test;
using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace {

// Adds to the shared grades fixture the helpers that build subject records and read back what a
// save stored.
class SubjectStore : public GradesTest {
protected:
    // Kind 0 is saved as a scored subject with data type 数值 and kind 1 as assessed with 文本, as the
    // saved rows in the tests show; decimals goes into DecimalDigits.
    TSubjectInfo subject(const char* name, int kind = 0, int decimals = 1) {
        TSubjectInfo s;
        s.SubjectName_c = QString::fromUtf8(name);
        s.SubjectKind = kind;
        s.DecimalDigits = quint16(decimals);
        return s;
    }
    // An examination of the sample district with 语文, 数学, 品德 and a score in each for every student.
    TExamInfo scoredExam(bool withAddress = false) {
        // The exam's score columns come from this template, so it is set before CreateExam; the
        // UPDATE below relies on the 语文, 数学 and 品德 columns existing.
        setTemplate(data, {{"语文"}, {"数学"}, {"品德", 1}});
        NewExamSetup setup;
        setup.name = QString::fromUtf8("期中考试");
        setup.academicYear = "2025-2026";
        setup.term = QString::fromUtf8("第一学期");
        setup.examKind = QString::fromUtf8("期中");
        setup.states = {district.stateInSchool};
        setup.unitCodes = {"01"};
        setup.withAddress = withAddress;
        const TExamInfo exam = FindExamInfo(data, CreateExam(data, setup));
        // 语文 becomes 80 plus the row ID, so every row differs and a test can tell whether each
        // score stayed with its own row; 数学 is 70.5 and 品德 is the text 优 in every row.
        db::run(data, QString::fromUtf8("UPDATE %1 SET 语文 = 80 + ID, 数学 = 70.5, 品德 = '优'")
                          .arg(db::quoteName(exam.GradeTableName)));
        return exam;
    }
    // Each CSubjects row of the exam becomes one string of its fields joined by '|', in
    // SubjectIndex order, e.g. 0|Subject0|新考试科目|0|数值.
    QStringList savedNames(int examId) {
        return rowsOf(data,
                      "SELECT SubjectIndex, SubjectName, SubjectName_c, SubjectKind, SubjectDataType FROM "
                      "CSubjects WHERE ExamID = :E ORDER BY SubjectIndex",
                      {{"E", examId}});
    }
    // Counts teacher rows by the subject's display name, so a renamed subject counts under its new
    // name only.
    int teacherRows(int examId, const QString& subjectName) {
        return db::scalar(data,
                          "SELECT COUNT(*) FROM CTeachers t JOIN CSubjects s ON s.ID = t.SubjectID "
                          "WHERE t.ExamID = :E AND s.SubjectName_c = :N",
                          {{"E", examId}, {"N", subjectName}})
            .toInt();
    }
};

} // namespace

TEST_F(SubjectStore, TemplateRowsFollowTheList) {
    setTemplate(data, {});
    // ID -1 addresses the template rows, which savedNames(-1) reads back.
    const TExamInfo templ{-1, {}, {}, false};
    SaveSubjects(data, templ, {subject("新考试科目")});
    // SubjectName follows the position (Subject0 at index 0), while the given name goes into
    // SubjectName_c.
    EXPECT_EQ(savedNames(-1), QStringList{QString::fromUtf8("0|Subject0|新考试科目|0|数值")});

    // Reordered, one kept by name (its row ID stays), one added as assessed, nothing for teachers.
    const int keptId = db::scalar(data, "SELECT ID FROM CSubjects WHERE ExamID = -1").toInt();
    // 品德 comes first and takes index 0 and Subject0; 新考试科目 moves to index 1 and Subject1 but keeps
    // its row ID, because rows are matched by display name rather than by position.
    SaveSubjects(data, templ, {subject("品德", 1), subject("新考试科目")});
    EXPECT_EQ(savedNames(-1), QStringList({QString::fromUtf8("0|Subject0|品德|1|文本"),
                                           QString::fromUtf8("1|Subject1|新考试科目|0|数值")}));
    EXPECT_EQ(
        db::scalar(data, QString::fromUtf8("SELECT ID FROM CSubjects WHERE SubjectName_c = '新考试科目'")).toInt(),
        keptId);
    // A template save creates no teacher rows.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers").toInt(), 0);
}

TEST_F(SubjectStore, ExamRebuildKeepsScoresByName) {
    const TExamInfo exam = scoredExam();
    const QString table = db::quoteName(exam.GradeTableName);
    // Since 语文 is 80 + ID, this snapshot shows after the rebuild whether each score still sits on
    // its own student's row.
    const QStringList before =
        rowsOf(data, QString::fromUtf8("SELECT ID, StudentID, 语文 FROM %1 ORDER BY ID").arg(table));
    ASSERT_FALSE(before.isEmpty());
    // Rows with SubjectID -1 are head-teacher assignments; the save must leave their number
    // unchanged.
    const int headTeachers = db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE SubjectID = -1").toInt();

    // 数学 moved to the top, 语文 kept, 品德 renamed to 思品, 英语 added.
    SaveSubjects(data, exam, {subject("数学"), subject("语文"), subject("思品", 1), subject("英语")});
    // The first seven columns hold student fields; the subject columns follow them in list order.
    EXPECT_EQ(db::columnNames(data, exam.GradeTableName).mid(7),
              QStringList({QString::fromUtf8("数学"), QString::fromUtf8("语文"), QString::fromUtf8("思品"),
                           QString::fromUtf8("英语")}));
    EXPECT_EQ(rowsOf(data, QString::fromUtf8("SELECT ID, StudentID, 语文 FROM %1 ORDER BY ID").arg(table)), before);
    // 数学 keeps 70.5 everywhere; 思品 is treated as a new subject, not as 品德 renamed, so like 英语 it
    // reads ~ in every row instead of 优.
    EXPECT_EQ(rowsOf(data, QString::fromUtf8("SELECT DISTINCT 数学, 思品, 英语 FROM %1").arg(table)),
              QStringList{"70.5|~|~"});
    EXPECT_EQ(savedNames(exam.ID).size(), 4);
    // Teacher rows: one per class for the new names, the old name's are gone, head teachers untouched.
    for (const char* name : {"数学", "语文", "思品", "英语"})
        EXPECT_EQ(teacherRows(exam.ID, QString::fromUtf8(name)), 3) << name;
    // Four subjects across three classes give 12 rows on top of the head teachers.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID = :E", {{"E", exam.ID}}).toInt(),
              headTeachers + 12);

    // Saving again adds no second set; the kind changes both ways carry the values over.
    SaveSubjects(data, exam, {subject("数学", 1), subject("语文", 0, 0), subject("思品", 1)});
    // With three subjects left there are 9 rows: the dropped 英语's rows are gone and saving again
    // duplicated none.
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE ExamID = :E", {{"E", exam.ID}}).toInt(),
              headTeachers + 9);
    // 数学 is now assessed, so its value is stored as the text 70.5.
    EXPECT_EQ(rowsOf(data, QString::fromUtf8("SELECT DISTINCT typeof(数学), 数学 FROM %1").arg(table)),
              QStringList{"text|70.5"});
    // Back to scored with one decimal, the text 70.5 turns into the real 70.5.
    SaveSubjects(data, exam, {subject("数学", 0, 1), subject("语文", 0, 0)});
    EXPECT_EQ(rowsOf(data, QString::fromUtf8("SELECT DISTINCT typeof(数学), 数学 FROM %1").arg(table)),
              QStringList{"real|70.5"});
}

TEST_F(SubjectStore, HomeAddressSurvivesAndFailureChangesNothing) {
    const TExamInfo exam = scoredExam(true);
    const QString table = db::quoteName(exam.GradeTableName);
    // Each row gets a distinct address, so the comparison below shows that addresses stayed with
    // their rows when dropping 数学 rebuilt the table.
    db::run(data, QString("UPDATE %1 SET HomeAddress = 'Addr' || ID").arg(table));
    const QStringList addresses = rowsOf(data, QString("SELECT ID, HomeAddress FROM %1 ORDER BY ID").arg(table));
    SaveSubjects(data, exam, {subject("语文"), subject("品德", 1)});
    EXPECT_EQ(rowsOf(data, QString("SELECT ID, HomeAddress FROM %1 ORDER BY ID").arg(table)), addresses);

    // An assessed subject holding a text that is no number cannot become scored: nothing at all changes.
    const QStringList schema = test::schemaOf(data);
    const QStringList subjects = savedNames(exam.ID);
    const QStringList scores = rowsOf(data, QString("SELECT * FROM %1 ORDER BY ID").arg(table));
    const int teachers = db::scalar(data, "SELECT COUNT(*) FROM CTeachers").toInt();
    // 品德 is to turn scored while it holds the text 优, which is no number, so the save must throw a
    // DbError naming 品德; the checks after the catch expect the schema, subject rows, scores and
    // teacher count all as before, even though 英语 was also being added.
    try {
        SaveSubjects(data, exam, {subject("英语"), subject("品德", 0)});
        FAIL() << "saved a text as a number";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("品德"))) << e.message().toStdString();
    }
    EXPECT_EQ(test::schemaOf(data), schema);
    EXPECT_EQ(savedNames(exam.ID), subjects);
    EXPECT_EQ(rowsOf(data, QString("SELECT * FROM %1 ORDER BY ID").arg(table)), scores);
    EXPECT_EQ(db::scalar(data, "SELECT COUNT(*) FROM CTeachers").toInt(), teachers);
}

// Scores stay exactly as stored (88.55 where 英语 keeps one decimal, 77.5 where 数学 keeps none) but where their own
// subject's decimals changed. Saving with nothing changed, or with marks and lines only, leaves the score table as it
// was, not made anew.
TEST_F(SubjectStore, ScoresChangeOnlyWithTheirOwnSubjectsDecimals) {
    // 英语 keeps one decimal by default, 数学 none, and 品德 is assessed.
    setTemplate(data, {{"英语"}, {"数学", 0, 0}, {"品德", 1}});
    const TExamInfo exam = FindExamInfo(data, createExam());
    const QString table = db::quoteName(exam.GradeTableName);
    // 88.55 has more decimals than 英语 keeps and 77.5 more than 数学 keeps, so any conversion would
    // show up as rounding.
    db::run(data, QString::fromUtf8("UPDATE %1 SET 英语 = 88.55, 数学 = 77.5, 品德 = '优'").arg(table));
    const QString scores =
        QString::fromUtf8("SELECT DISTINCT quote(英语), quote(数学), quote(品德) FROM %1").arg(table);
    ASSERT_EQ(rowsOf(data, scores), QStringList{"88.55|77.5|'优'"});
    // SQLite raises schema_version on every schema change, so a changed value means the score
    // table was made anew.
    const auto schemaVersion = [this] { return db::scalar(data, "PRAGMA schema_version").toInt(); };

    struct Case {
        const char* what;
        std::function<void(QList<TSubjectInfo>&)> edit;
        bool remade; // the score table made anew
        const char* scores;
    };
    // The cases run in order on one exam, each starting from what the previous one saved, so in
    // the last case 品德 is at index 0 and s[1] is 英语.
    const Case cases[] = {
        {"nothing changed", [](QList<TSubjectInfo>&) {}, false, "88.55|77.5|'优'"},
        {"marks and lines",
         [](QList<TSubjectInfo>& s) {
             s[0].MaxValue = 150;
             s[0].PassPoint = 90;
             s[1].MinValue = 10;
         },
         false, "88.55|77.5|'优'"},
        {"品德 moved to the top", [](QList<TSubjectInfo>& s) { s.move(2, 0); }, true, "88.55|77.5|'优'"},
        {"英语 to whole scores", [](QList<TSubjectInfo>& s) { s[1].DecimalDigits = 0; }, // 品德 is first now
         true, "89.0|77.5|'优'"},
    };
    for (const Case& c : cases) {
        // The loaded list is the earlier read that SaveSubjectEdits compares the edited list with;
        // an empty string returned means the save went through.
        const QList<TSubjectInfo> loaded = ExamSubjects(data, exam.ID);
        QList<TSubjectInfo> edited = loaded;
        c.edit(edited);
        const int version = schemaVersion();
        EXPECT_EQ(SaveSubjectEdits(data, exam, loaded, edited), "") << c.what;
        EXPECT_EQ(schemaVersion() != version, c.remade) << c.what;
        // In the last case 88.55 rounded to no decimals reads 89.0, while 数学's 77.5 is still
        // untouched.
        EXPECT_EQ(rowsOf(data, scores), QStringList{c.scores}) << c.what;
    }
}

// Operands are the scored subjects, 总分 among them; a formula and an optional condition may use
// only these, a trailing line break is accepted, % and a bare name as a condition are refused, and
// so is a blank formula.
TEST(SubjectChecks, FormulasAgainstTheScoredSubjects) {
    const QStringList operands = {"语文", "数学", "总分"};
    struct Case {
        const char* target;
        const char* formula;
        const char* condition;
        bool ok;
    };
    const Case cases[] = {
        {"总分", "语文+数学\n", "", true},
        {"总分", "总分+1", "", true}, // the target itself is an operand
        {"总分", "语文+数学", "语文>=60 and 数学>=60\n", true},
        {"总分", "语文+品德", "", false}, // an assessed subject is no operand
        {"总分", "语文%2", "", false},
        {"总分", "语文+数学", "\n\n", false}, // line breaks are a condition, and no valid one
        {"总分", "语文+数学", "语文", false},
        {"品德", "语文+数学", "", false}, // the target must be scored
        {"总分", "  ", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckExpression(operands, QString::fromUtf8(c.target), QString::fromUtf8(c.formula),
                                  QString::fromUtf8(c.condition)),
                  c.ok)
            << c.formula << " / " << c.condition;
}

// ReadSubjectNumbers reads decimals first and the maximum second, then six further entries;
// decimals must be a whole number from 0 to 8 and the maximum a whole number, so 99.5, an empty
// entry and 1. are refused.
TEST(SubjectChecks, NumbersMustBeWholeAndDecimalsInRange) {
    struct Case {
        const char* decimals;
        const char* maxValue;
        bool ok;
    };
    const Case cases[] = {{"2", "150", true},   {"0", "100", true},   {"8", "100", true}, {"9", "100", false},
                          {"-1", "100", false}, {"1", "99.5", false}, {"1", "", false},   {"1.", "100", false}};
    for (const Case& c : cases) {
        TSubjectInfo s;
        QString message;
        // A refusal must also fill in the message, and an acceptance must leave it empty.
        const bool ok = ReadSubjectNumbers({c.decimals, c.maxValue, "90", "80", "70", "60", "40", "0"}, &s, &message);
        EXPECT_EQ(ok, c.ok) << c.decimals << " " << c.maxValue;
        EXPECT_EQ(message.isEmpty(), c.ok);
        // A refused entry stores nothing.
        EXPECT_EQ(s.MaxValue, c.ok ? QString(c.maxValue).toInt() : 100);
    }
}

namespace {

using SubjectEdit = std::function<void(QList<TSubjectInfo>&)>;

// When nothing matches it records a test failure and returns 0, so the caller still gets an index
// that is valid on a non-empty list.
qsizetype indexOf(const QList<TSubjectInfo>& subjects, const char* name) {
    for (qsizetype i = 0; i < subjects.size(); ++i)
        if (subjects[i].SubjectName_c == QString::fromUtf8(name))
            return i;
    ADD_FAILURE() << "no subject " << name;
    return 0;
}
TSubjectInfo& named(QList<TSubjectInfo>& subjects, const char* name) {
    return subjects[indexOf(subjects, name)];
}

// Each edit is returned as a function so that a case can apply it to either window's own copy of
// the list.
SubjectEdit setExcellence(const char* name, int value) {
    return [=](QList<TSubjectInfo>& l) { named(l, name).ExcellencePoint = value; };
}
SubjectEdit setPass(const char* name, int value) {
    return [=](QList<TSubjectInfo>& l) { named(l, name).PassPoint = value; };
}
SubjectEdit renameTo(const char* from, const char* to) {
    return [=](QList<TSubjectInfo>& l) { named(l, from).SubjectName_c = QString::fromUtf8(to); };
}
SubjectEdit drop(const char* name) {
    return [=](QList<TSubjectInfo>& l) { l.removeAt(indexOf(l, name)); };
}
SubjectEdit moveToTop(const char* name) {
    return [=](QList<TSubjectInfo>& l) { l.prepend(l.takeAt(indexOf(l, name))); };
}
// Added as the window adds: after the last, with an ID above every ID it read.
SubjectEdit add(const char* name) {
    // s.ID ends up one above the largest ID in the list unless its starting value is higher, e.g.
    // IDs 5, 7 and 6 give 8.
    return [=](QList<TSubjectInfo>& l) {
        TSubjectInfo s;
        s.SubjectName_c = QString::fromUtf8(name);
        for (const TSubjectInfo& other : l)
            s.ID = qMax(s.ID, other.ID + 1);
        l << s;
    };
}

} // namespace

// Two windows read the template at once; A saves its change, then B saves its own from its older copy, on another
// connection. Both changes are kept, unless they are of the same thing: then B's save is refused and changes nothing.
TEST_F(SubjectStore, AlternatingSavesKeepWhatEachChanged) {
    struct Case {
        const char* what;
        SubjectEdit a, b;
        const char* refusedOver; // the subject B's save names when refused
        QStringList stored;      // name|excellence|pass in list order
    };
    // Stored rows read name|excellence|pass, and the template starts every subject at 90 and 60; a
    // refused B save leaves exactly what A saved, e.g. 数学 keeps pass 50 when B tries to drop it.
    const Case cases[] = {
        {"different subjects",
         setExcellence("语文", 91),
         setExcellence("数学", 92),
         nullptr,
         {"语文|91|60", "数学|92|60", "品德|90|60"}},
        {"one subject, other lines",
         setExcellence("语文", 91),
         setPass("语文", 55),
         nullptr,
         {"语文|91|55", "数学|90|60", "品德|90|60"}},
        {"one line set alike",
         setExcellence("语文", 91),
         setExcellence("语文", 91),
         nullptr,
         {"语文|91|60", "数学|90|60", "品德|90|60"}},
        {"an addition and a move",
         add("英语"),
         moveToTop("品德"),
         nullptr,
         {"品德|90|60", "语文|90|60", "数学|90|60", "英语|90|60"}},
        {"a deletion and a rename", drop("品德"), renameTo("语文", "国文"), nullptr, {"国文|90|60", "数学|90|60"}},
        {"one line set differently",
         setExcellence("语文", 91),
         setExcellence("语文", 92),
         "语文",
         {"语文|91|60", "数学|90|60", "品德|90|60"}},
        {"deleting what was changed",
         setPass("数学", 50),
         drop("数学"),
         "数学",
         {"语文|90|60", "数学|90|50", "品德|90|60"}},
        {"changing what was deleted", drop("数学"), setPass("数学", 50), "数学", {"语文|90|60", "品德|90|60"}},
        {"one name added twice",
         add("英语"),
         add("英语"),
         "英语",
         {"语文|90|60", "数学|90|60", "品德|90|60", "英语|90|60"}},
    };
    const TExamInfo templ{-1, {}, {}, false};
    // A second connection to the same data file plays window B, so B reads and saves on a
    // connection of its own.
    QSqlDatabase other = db::openDatabase("second window", install.dataPath());
    for (const Case& c : cases) {
        // The template is reset for each case, so the cases do not depend on each other.
        setTemplate(data, {{"语文"}, {"数学"}, {"品德", 1}});
        const QList<TSubjectInfo> readA = ExamSubjects(data, -1), readB = ExamSubjects(other, -1);
        QList<TSubjectInfo> editedA = readA, editedB = readB;
        c.a(editedA);
        c.b(editedB);
        // A saves first; B then saves from readB, which was read before A's change.
        EXPECT_EQ(SaveSubjectEdits(data, templ, readA, editedA), "") << c.what;
        const QString refusal = SaveSubjectEdits(other, templ, readB, editedB);
        EXPECT_EQ(refusal, c.refusedOver ? QString::fromUtf8("科目 “%1” "
                                                             "在打开本窗口以后已被其他程序修改，不能保存这里的修改！"
                                                             "\r\r请取消后重新打开本窗口再设置。")
                                               .arg(QString::fromUtf8(c.refusedOver))
                                         : QString())
            << c.what;
        EXPECT_EQ(rowsOf(data, "SELECT SubjectName_c, ExcellencePoint, PassPoint FROM CSubjects WHERE ExamID = -1 "
                               "ORDER BY SubjectIndex"),
                  c.stored)
            << c.what;
    }
    // The handle is released before the connection is closed by name, so no copy of it is left in
    // use.
    other = {};
    db::closeDatabase("second window");
}
