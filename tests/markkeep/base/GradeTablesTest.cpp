#include "markkeep/base/GradeTables.h"
#include "platform/Database.h"
#include "tests/support/TestInstall.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace markkeep;
using test::TestInstall;

namespace {

// Fills only the name, kind and decimal digits. The defaults give a scored subject with one
// decimal.
TSubjectInfo subject(const QString& name, int kind = 0, int decimals = 1) {
    TSubjectInfo s;
    s.SubjectName_c = name;
    s.SubjectKind = kind;
    s.DecimalDigits = quint16(decimals);
    return s;
}

// Column name and declared type of every column, in order.
QStringList columnsOf(const QSqlDatabase& d, const QString& table) {
    QStringList columns;
    QSqlQuery q = db::run(d, "SELECT name, type, pk FROM pragma_table_info(:t)", {{"t", table}});
    while (q.next())
        columns << q.value(0).toString() + ' ' + q.value(1).toString() + (q.value(2).toInt() ? " key" : "");
    return columns;
}

QStringList indexesOf(const QSqlDatabase& d, const QString& table) {
    QStringList names;
    QSqlQuery q =
        db::run(d, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:t ORDER BY name", {{"t", table}});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Every row as text, in ID order: "ID|column|column...", NULL as "~".
QStringList rowsOf(const QSqlDatabase& d, const QString& table) {
    QStringList rows;
    // ORDER BY ID makes the dump deterministic, so tables compare row by row.
    QSqlQuery q = db::run(d, "SELECT * FROM " + db::quoteName(table) + " ORDER BY ID");
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? "~" : q.value(i).toString());
        rows << cells.join('|');
    }
    return rows;
}

// Four indexes named table_column. The tests expect them after every create, restructure and save
// of CGradeScore1.
const QStringList kIndexes = {"CGradeScore1_ClassID", "CGradeScore1_State", "CGradeScore1_StudentID",
                              "CGradeScore1_StudentNo"};

class GradeTables : public ::testing::Test {
protected:
    TestInstall t;
    QSqlDatabase d = t.data();
    // Bound by connection name to the same database as d, and handed to the routines under test.
    DbQuery command{d.connectionName()};
};

} // namespace

TEST_F(GradeTables, TheRuleMakesFixedColumnsQuotedSubjectsAndFourIndexes) {
    // "Order" is an SQL keyword, so creation only succeeds with quoted subject columns. Kind 0
    // becomes REAL and kind 1 TEXT.
    const QList<TSubjectInfo> subjects = {subject("语文", 0, 1), subject("Order", 0, 0), subject("品德", 1)};
    for (bool withAddress : {false, true}) {
        SCOPED_TRACE(withAddress ? "with addresses" : "without addresses");
        // Dropping first lets the second pass create the table afresh.
        db::run(d, "DROP TABLE IF EXISTS CGradeScore1");
        CreateGradeTable(command, "CGradeScore1", subjects, withAddress);
        // The fixed columns come before the subjects, and HomeAddress sits between StudentNo and
        // ExamNumber only when requested.
        QStringList expected = {"ID INTEGER key", "StudentID INTEGER", "ClassID INTEGER", "Name TEXT",
                                "StudentNo TEXT"};
        if (withAddress)
            expected << "HomeAddress TEXT";
        expected << "ExamNumber TEXT"
                 << "State INTEGER"
                 << "语文 REAL"
                 << "Order REAL"
                 << "品德 TEXT";
        EXPECT_EQ(columnsOf(d, "CGradeScore1"), expected);
        EXPECT_EQ(indexesOf(d, "CGradeScore1"), kIndexes);
    }
    // A score row's key is its ID: rows added without one are numbered on.
    db::run(d, "INSERT INTO CGradeScore1 (ID, Name) VALUES (41, 'a')");
    db::run(d, "INSERT INTO CGradeScore1 (Name) VALUES ('b')");
    // ID is an INTEGER primary key, so SQLite numbers the row after explicit ID 41 as 42.
    EXPECT_EQ(db::scalar(d, "SELECT ID FROM CGradeScore1 WHERE Name='b'").toInt(), 42);
}

TEST_F(GradeTables, ANameIsUsedOnlyAsItsExaminationsOwn) {
    EXPECT_EQ(GradeTableNameOf(17), "CGradeScore17");
    // The examination's own name is accepted whatever its letter case and comes back double-quoted
    // as given.
    EXPECT_EQ(QuotedGradeTable(17, "CGradeScore17"), "\"CGradeScore17\"");
    EXPECT_EQ(QuotedGradeTable(17, "cgradescore17"), "\"cgradescore17\"");
    // Another examination's table, an unrelated table, a suffixed working name, an empty name and
    // a name carrying a quote all throw DbError.
    for (const char* name : {"CGradeScore18", "XStudents", "CGradeScore17Temp", "", "CGradeScore17\"; DROP"})
        EXPECT_THROW(QuotedGradeTable(17, name), DbError) << name;
}

TEST(GradeTableRules, SubjectNames) {
    const QStringList others = {"语文", "Math"};
    struct Case {
        const char* name;
        SubjectNameFault fault;
    };
    // Blank includes whitespace only. Spaces, operators, quotes, brackets, parentheses, dots and
    // colons are bad characters. Fixed column names match regardless of case ("studentno"), and so
    // do duplicates ("MATH" against "Math").
    const Case cases[] = {
        {"数学", SubjectNameFault::None},
        {"英语2", SubjectNameFault::None},
        {"总分（折算）", SubjectNameFault::None}, // full-width brackets are letters of the name
        {"", SubjectNameFault::Blank},
        {"   ", SubjectNameFault::Blank},
        {"物 理", SubjectNameFault::BadCharacter},
        {"语文+数学", SubjectNameFault::BadCharacter},
        {"a-b", SubjectNameFault::BadCharacter},
        {"x\"y", SubjectNameFault::BadCharacter},
        {"x'y", SubjectNameFault::BadCharacter},
        {"[x]", SubjectNameFault::BadCharacter},
        {"f(x)", SubjectNameFault::BadCharacter},
        {"a.b", SubjectNameFault::BadCharacter},
        {":p", SubjectNameFault::BadCharacter},
        {"studentno", SubjectNameFault::FixedColumn},
        {"HomeAddress", SubjectNameFault::FixedColumn},
        {"ID", SubjectNameFault::FixedColumn},
        {"MATH", SubjectNameFault::Duplicate},
        {"语文", SubjectNameFault::Duplicate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSubjectName(QString::fromUtf8(c.name), others), c.fault) << c.name;
}

TEST(GradeTableRules, ScoresAreRoundedHalfAwayFromZeroToTheirDecimals) {
    struct Case {
        double score;
        int decimals;
        double rounded;
    };
    // Values held just below the half in binary, such as 2.675 and 1.005, still round up. -2.5
    // goes to -3, 99.96 carries to 100, and 12 decimals are honoured.
    const Case cases[] = {
        {2.675, 2, 2.68}, // 2.67499999... in binary
        {1.005, 2, 1.01}, {80.45, 1, 80.5}, {80.44, 1, 80.4}, {85.5, 0, 86},
        {-2.5, 0, -3},    {99.96, 1, 100},  {60, 0, 60},      {0.123456789, 12, 0.12345679},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundScore(c.score, c.decimals), c.rounded) << c.score << " to " << c.decimals;
}

TEST(GradeTableRules, EveryValueWrittenAsAScoreIsStoredRoundedOrRefused) {
    struct Case {
        QVariant value;
        int decimals;
        bool accepted;
        QVariant stored;
    };
    // Text is trimmed and parsed, so " 80.6 " with 0 decimals stores 81. Integers are accepted,
    // and null or blank input stores no score. Words, a thousands separator and "inf" are refused.
    const Case cases[] = {
        {85.6, 0, true, 86.0},
        {80.56, 1, true, 80.6},
        {QString(" 80.6 "), 0, true, 81.0}, // a text as a file or an editor gives it
        {qlonglong(85), 1, true, 85.0},
        {QString("-2.5"), 0, true, -3.0},
        {QVariant(), 1, true, QVariant()}, // no score
        {QString("  "), 1, true, QVariant()},
        {QString("优"), 1, false, QVariant()},
        {QString("1,000"), 0, false, QVariant()},
        {QString("inf"), 0, false, QVariant()},
    };
    for (const Case& c : cases) {
        // Seeding "before" proves that a refused value leaves the output untouched.
        QVariant stored = QString("before");
        EXPECT_EQ(StoredScore(c.value, c.decimals, &stored), c.accepted) << c.value.toString().toStdString();
        EXPECT_EQ(stored, c.accepted ? c.stored : QVariant(QString("before"))) << c.value.toString().toStdString();
    }
}

TEST_F(GradeTables, RestructuringKeepsRowsIdsAndTheScoresOfSubjectsThatRemain) {
    // 语文 has two decimals so that 85.55 is stored as written before the restructure.
    const QList<TSubjectInfo> made = {subject("语文", 0, 2), subject("数学", 0, 1), subject("品德", 1),
                                      subject("体育", 1), subject("旧科", 0, 1)};
    CreateGradeTable(command, "CGradeScore1", made, true);
    db::run(d, "INSERT INTO CGradeScore1 (ID, StudentID, ClassID, Name, StudentNo, HomeAddress, ExamNumber, State, "
               "语文, 数学, 品德, 体育, 旧科) VALUES "
               "(5, 105, 3, '张伟', '0101', '东街1号', 'K01', 7, 85.55, 80, '优', '92', 10),"
               "(9, 109, 3, '王芳', '0102', NULL, NULL, 7, 70.25, 85.5, NULL, '良', NULL),"
               "(12, 112, 4, '李娜', '0103', '西街2号', 'K03', 8, NULL, 0, '及格', NULL, 20)");
    // Order changed, 语文 to whole numbers, 数学 now assessed, 体育 now scored, 旧科 removed, 英语 new.
    RestructureGradeTable(
        command, "CGradeScore1",
        {subject("英语", 0, 1), subject("数学", 1), subject("语文", 0, 0), subject("品德", 1), subject("体育", 0, 1)},
        made);

    EXPECT_EQ(columnsOf(d, "CGradeScore1"),
              QStringList({"ID INTEGER key", "StudentID INTEGER", "ClassID INTEGER", "Name TEXT", "StudentNo TEXT",
                           "HomeAddress TEXT", "ExamNumber TEXT", "State INTEGER", "英语 REAL", "数学 TEXT",
                           "语文 REAL", "品德 TEXT", "体育 REAL"}));
    // Traced per column: 语文 rounds to whole numbers (85.55 to 86, 70.25 to 70), 数学 keeps its
    // values as text, 体育 turns '92' into 92 and '良' into NULL, the new 英语 is NULL and 旧科 is gone.
    // The IDs and fixed columns are kept.
    EXPECT_EQ(rowsOf(d, "CGradeScore1"), QStringList({
                                             "5|105|3|张伟|0101|东街1号|K01|7|~|80|86|优|92",
                                             "9|109|3|王芳|0102|~|~|7|~|85.5|70|~|~",
                                             "12|112|4|李娜|0103|西街2号|K03|8|~|0|~|及格|~",
                                         }));
    EXPECT_EQ(indexesOf(d, "CGradeScore1"), kIndexes);
    // The temporary rebuild table must be gone once the restructure is done.
    EXPECT_FALSE(db::tableExists(d, "CGradeScore1ReStru"));

    // A table made without addresses stays without them.
    CreateGradeTable(command, "CGradeScore2", {subject("语文")}, false);
    RestructureGradeTable(command, "CGradeScore2", {subject("数学")}, {subject("语文")});
    // The restructure keeps the table's own fixed-column layout and adds no HomeAddress.
    EXPECT_FALSE(db::columnNames(d, "CGradeScore2").contains("HomeAddress"));
}

TEST_F(GradeTables, SavingPutsTheWorkingTableInPlaceWithItsKeyAndIndexes) {
    CreateGradeTable(command, "CGradeScore1", {subject("语文"), subject("品德", 1)}, false);
    db::run(d,
            "INSERT INTO CGradeScore1 (ID, StudentID, Name, 语文) VALUES (3, 103, '张伟', 70), (8, 108, '王芳', 60)");
    CopyGradeTable(command, "CGradeScore1", "CGradeScore1Temp");
    EXPECT_EQ(rowsOf(d, "CGradeScore1Temp"), rowsOf(d, "CGradeScore1"));

    db::run(d, "UPDATE CGradeScore1Temp SET 语文=88.5, 品德='优' WHERE ID=8");
    db::run(d, "DELETE FROM CGradeScore1Temp WHERE ID=3");
    db::run(d, "INSERT INTO CGradeScore1Temp (ID, StudentID, Name) VALUES (20, 120, '李娜')");
    // Saving must carry the update, the delete and the insert made in the working copy.
    SaveGradeTable(command, "CGradeScore1");

    EXPECT_EQ(rowsOf(d, "CGradeScore1"), rowsOf(d, "CGradeScore1Temp"));
    // Nine columns: seven fixed ones without HomeAddress, then 语文 and 品德.
    EXPECT_EQ(rowsOf(d, "CGradeScore1"), QStringList({"8|108|~|王芳|~|~|~|88.5|优", "20|120|~|李娜|~|~|~|~|~"}));
    EXPECT_EQ(columnsOf(d, "CGradeScore1"), columnsOf(d, "CGradeScore1Temp"));
    EXPECT_EQ(indexesOf(d, "CGradeScore1"), kIndexes);
    // The working copy stays in place after the save.
    EXPECT_TRUE(db::tableExists(d, "CGradeScore1Temp"));
    EXPECT_FALSE(db::tableExists(d, "CGradeScore1ReStru"));
}

TEST_F(GradeTables, AFailedSwapLeavesTheScoreTableAsItWas) {
    CreateGradeTable(command, "CGradeScore1", {subject("语文")}, false);
    db::run(d, "INSERT INTO CGradeScore1 (ID, Name, 语文) VALUES (3, '张伟', 70)");
    CopyGradeTable(command, "CGradeScore1", "CGradeScore1Temp");
    db::run(d, "UPDATE CGradeScore1Temp SET 语文=99");
    const QStringList before = rowsOf(d, "CGradeScore1");

    struct Case {
        const char* what;
        const char* arrange;
        const char* undo;
    };
    // Each case sets up one obstacle. Both save and restructure must then throw, the rows and
    // index list must be unchanged, and the undo script restores the set-up.
    const Case cases[] = {
        // The last index cannot be made: everything before it is undone.
        {"index name taken", "DROP INDEX CGradeScore1_State;\nCREATE INDEX CGradeScore1_State ON CExam (ID);",
         "DROP INDEX CGradeScore1_State;\nCREATE INDEX CGradeScore1_State ON CGradeScore1 (State);"},
        // A copy an earlier rebuild left behind holds scores: never replaced.
        {"rebuild copy left behind", "CREATE TABLE CGradeScore1ReStru (ID INTEGER, 语文 REAL);",
         "DROP TABLE CGradeScore1ReStru;"},
    };
    for (const Case& c : cases) {
        db::runScript(d, c.arrange);
        // Read after the set-up, because the first case moves an index onto CExam.
        const QStringList indexes = indexesOf(d, "CGradeScore1");
        EXPECT_THROW(SaveGradeTable(command, "CGradeScore1"), DbError) << c.what;
        EXPECT_THROW(RestructureGradeTable(command, "CGradeScore1", {subject("数学")}, {subject("语文")}), DbError)
            << c.what;
        EXPECT_EQ(rowsOf(d, "CGradeScore1"), before) << c.what;
        EXPECT_EQ(indexesOf(d, "CGradeScore1"), indexes) << c.what;
        db::runScript(d, c.undo);
    }
    EXPECT_EQ(indexesOf(d, "CGradeScore1"), kIndexes);
    EXPECT_FALSE(db::tableExists(d, "CGradeScore1ReStru"));
    // A database whose views do not all resolve does not stop a swap.
    db::run(d, "CREATE VIEW VBroken AS SELECT Missing FROM NoSuchTable");
    SaveGradeTable(command, "CGradeScore1");
    // 99 is the value written into the working copy, so the save went through.
    EXPECT_EQ(db::scalar(d, "SELECT 语文 FROM CGradeScore1").toDouble(), 99);
}
