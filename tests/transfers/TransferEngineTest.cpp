/*
 * Tests the transfer engine end to end between two test installations. A exports chosen classes or
 * whole schools into password-protected transfer files, and B merges them. SetUp gives A a sample
 * district and leaves B with only the root unit "01", so every class of A is new to B at first.
 * Each test opens files through OpenFile to check their contents, or merges them with a Recorder
 * that scripts the questions and keeps the logged lines. Several tests change A, export again to
 * the same path and merge again, so the order of steps within a test matters.
 */
#include "common/core/LongWork.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/IniFile.h"
#include "rollkeep/base/LDml.h"
#include "tests/support/TestInstall.h"
#include "transfers/TransferExport.h"
#include "transfers/TransferFile.h"
#include "transfers/TransferMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace transfers;
using test::insertRow;
using test::insertUnit;

namespace {

// The same password serves both for exporting and for opening the files afterwards.
const QString kPassword = QString::fromLatin1(kDefaultTransferPassword);

// Returns the first column of every row as text, or an empty list when the query returns no rows.
QStringList column(const QSqlDatabase& database, const QString& sql, const QVariantMap& params = {}) {
    QSqlQuery q = db::run(database, sql, params);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// An opened transfer file, for reading what was written.
struct OpenFile {
    ProtectedDatabase file;
    explicit OpenFile(const QString& path) {
        // The counter is shared across the run, so each OpenFile passes a different numbered name,
        // even when several files are open at once.
        static int n = 0;
        EXPECT_TRUE(file.open(QString("transfer-test-%1").arg(++n), path, kPassword));
    }
    QSqlDatabase db() const { return file.database(); }
};

// What the merge asked and logged, the questions answered from a script (Yes when it runs out).
struct Recorder {
    // Questions and log lines are kept in the order the merge produced them; images runs parallel
    // to lines, one entry per line.
    QStringList questions;
    QStringList lines;
    QList<int> images;
    QList<bool> answers;
    // The hooks capture this, so the Recorder must outlive any merge that uses them.
    MergeHooks hooks() {
        MergeHooks h;
        h.ask = [this](const QString& text) {
            questions << text;
            return answers.isEmpty() ? true : answers.takeFirst();
        };
        h.log = [this](const QString& text, int image) {
            lines << text;
            images << image;
        };
        return h;
    }
};

class TransferEngine : public ::testing::Test {
protected:
    void SetUp() override {
        a = std::make_unique<test::TestInstall>();
        b = std::make_unique<test::TestInstall>();
        a->createDml(); // lays down the start-up tables (health) in both
        b->createDml();
        district = test::SampleDistrict::create(a->data());
        // B's unit table is replaced by the root unit alone, so A's classes and their parent units
        // all arrive as new.
        db::run(b->data(), "DELETE FROM XClassStru");
        insertUnit(b->data(), "01", "", "示范区教育局", 1, -2);
        out = a->path("DBOut/");
        QDir().mkpath(out);
    }
    // Opens the file fresh for every merge; the three options default to true.
    void merge(const QString& file, Recorder& r, MergeOptions options = {true, true, true}) {
        OpenFile f(file);
        TransferMerge(b->data(), f.db(), options).mergeDirect(r.hooks());
    }
    // Returns the first column of the first row from the install's data database, as an integer.
    int count(test::TestInstall& install, const QString& sql, const QVariantMap& params = {}) {
        return db::scalar(install.data(), sql, params).toInt();
    }

    std::unique_ptr<test::TestInstall> a, b;
    test::SampleDistrict district;
    QString out;
};

TEST_F(TransferEngine, ChosenClassesRoundTripMergesStudentsCardsAndJournalAsked) {
    const int zhang = district.studentsA1[0];
    insertRow(a->data(), "XResume", {{"StudentID", zhang}, {"DateFromTo", "2018-2024"}, {"InSchool", "实验小学"}});
    insertRow(a->data(), "XHealth", {{"StudentID", zhang}, {"AcademicYear", "2024-2025"}});
    db::run(a->data(), "UPDATE XStudents SET Photo=X'0102' WHERE ID=:id", {{"id", zhang}});
    insertRow(a->data(), "XResume", {{"StudentID", district.studentsA1[2]}, {"InSchool", "第二小学"}});

    const QString file = out + "classes.mdb";
    // The last argument, false, leaves photos out: the file below has none, while the second
    // export, made with true, brings the photo to B.
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);
    {
        OpenFile f(file);
        EXPECT_EQ(column(f.db(), "SELECT UnitCode FROM XClassStru ORDER BY UnitCode"),
                  (QStringList{"01", "010", "0100", "01000"}));
        EXPECT_EQ(db::scalar(f.db(), "SELECT count(*) FROM XStudents").toInt(), 3);
        EXPECT_EQ(db::scalar(f.db(), "SELECT count(*) FROM XStudents WHERE Photo<>''").toInt(), 0);
        EXPECT_EQ(db::tableNames(f.db(), true).size(), 9);
    }
    EXPECT_TRUE(isProtectedDatabaseFile(file));

    // A class new to B: its units with their rules, its students and their cards, no questions.
    Recorder first;
    merge(file, first);
    EXPECT_TRUE(first.questions.isEmpty());
    EXPECT_EQ(first.lines, (QStringList{"开始对 【初一(1)班 】 的学生新数据进行数据转入……", " "}));
    // Classes are looked up by code, because their row IDs differ between the two installations.
    const int classB = count(*b, "SELECT ID FROM XClassStru WHERE UnitCode='01000'");
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE ClassID=:c", {{"c", classB}}), 3);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudentNoRole WHERE UnitID=:c", {{"c", classB}}), 3);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XResume r JOIN XStudents s ON s.ID=r.StudentID "
                        "WHERE s.StudentNo='010240001' AND r.InSchool='实验小学'"),
              1);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XHealth"), 1);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XResume"), 2);
    // The levels follow the depth of the codes 01, 010, 0100 and 01000.
    EXPECT_EQ(column(b->data(), "SELECT CodeLevel FROM XClassStru ORDER BY UnitCode"),
              (QStringList{"1", "2", "3", "4"}));

    // A changes: a name and a state (with a journal row), a new student with a history, one who left.
    const int other = district.stateInSchool + 1;
    db::run(a->data(), "UPDATE XStudents SET Name='王芳芳', State=:s WHERE StudentNo='010240002'", {{"s", other}});
    insertRow(a->data(), "XUnconvty",
              {{"ClassID", district.classA1},
               {"Name", "王芳芳"},
               {"StudentNo", "010240002"},
               {"UnconvKind", "休学"},
               {"UnconvDate", "2025-03-01"},
               {"ChangeKind", 2}});
    insertRow(a->data(), "XStudents",
              {{"StudentNo", "010240009"},
               {"Name", "赵敏"},
               {"Sex", "女"},
               {"ClassID", district.classA1},
               {"State", district.stateInSchool}});
    insertRow(a->data(), "XUnconvty",
              {{"ClassID", district.classA1},
               {"Name", "赵敏"},
               {"StudentNo", "010240009"},
               {"UnconvKind", "转入"},
               {"UnconvDate", "2025-02-01"},
               {"ChangeKind", 0}});
    // A student missing from A's export counts as one who left, and the merge asks whether to
    // deregister him.
    db::run(a->data(), "DELETE FROM XStudents WHERE StudentNo='010240003'");
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, true);

    Recorder second;
    // One yes for each of the three questions expected below.
    second.answers = {true, true, true};
    merge(file, second);
    EXPECT_EQ(second.questions,
              (QStringList{"学生:王芳芳姓名改变[王芳→王芳芳]学生   【王芳芳】 因 〖休学〗 状态改变!，是否确认其改变?",
                           "学生[赵敏]为〖转入〗学生！是否增加?", "学生   【李娜】 已离校!系统是否要注销此学生?"}));
    EXPECT_EQ(second.lines,
              (QStringList{"开始对 【初一(1)班 】 的学生进行数据更新转入,异动情况如下……", " ",
                           "学生:王芳芳姓名改变[王芳→王芳芳]学生   【王芳芳】 因 〖休学〗 状态改变!",
                           "学生   【赵敏】 为 〖转入〗 学生,新增此学生?", "学生   【李娜】 已离校!系统将注销此学生。",
                           " ", "       【初一(1)班 】 的学生数据转入结束……", " "}));
    // Blank spacer lines carry -1, the opening and closing lines carry 0, and each of the three
    // change lines carries 2.
    EXPECT_EQ(second.images, (QList<int>{0, -1, 2, 2, 2, -1, 0, -1}));
    EXPECT_EQ(column(b->data(), "SELECT Name FROM XStudents WHERE ClassID=:c ORDER BY StudentNo", {{"c", classB}}),
              (QStringList{"张伟", "王芳芳", "赵敏"}));
    EXPECT_EQ(count(*b, "SELECT State FROM XStudents WHERE StudentNo='010240002'"), other);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE Photo<>''"), 1); // photos this time
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XUnconvty WHERE ClassID=:c", {{"c", classB}}), 2);
    // The card of the student who left went with him.
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XResume WHERE InSchool='第二小学'"), 0); // left with 李娜

    // The same file again: nothing differs, so nothing is asked; journal and card rows are not doubled.
    Recorder third;
    merge(file, third);
    EXPECT_TRUE(third.questions.isEmpty());
    // Counts unchanged from the second merge show that re-merging an identical file adds no
    // journal or card rows.
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XUnconvty"), 2);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XResume"), 1);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XHealth"), 1);
}

TEST_F(TransferEngine, RefusedChangesLeaveStudentsAndGraduatedClassTakesNone) {
    const QString file = out + "a1.mdb";
    exportClasses(a->dataPath(), {"01000", "01001"}, file, kPassword, false);
    Recorder first;
    merge(file, first);
    // Both local edits exist only in B: a changed value for a field the file leaves empty, and a
    // student the file lacks.
    db::run(b->data(), "UPDATE XStudents SET Folk='回族' WHERE StudentNo='010240001'");
    // The merge log below shows this value as marking the class graduated in B.
    db::run(b->data(), "UPDATE XClassStru SET CodeKind=2 WHERE UnitCode='01001'");
    insertRow(b->data(), "XStudents",
              {{"StudentNo", "010249999"},
               {"Name", "孙丽"},
               {"ClassID", count(*b, "SELECT ID FROM XClassStru WHERE UnitCode='01000'")}});

    Recorder second;
    // Refusing both questions keeps B's local value and its local student.
    second.answers = {false, false};
    merge(file, second);
    EXPECT_EQ(second.questions, (QStringList{"学生:张伟民族改变[回族→]，是否确认其改变?",
                                             "学生   【孙丽】 已离校!系统是否要注销此学生?"}));
    EXPECT_TRUE(second.lines.contains("学生:张伟民族改变[回族→]未确认更新！"));
    EXPECT_TRUE(second.lines.contains("学生   【刘洋】 所在班级 【初一(2)班】 已毕业，未转入！"));
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE Folk='回族'"), 1);
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE Name='孙丽'"), 1);
    // The graduated class keeps the two students it got from the first merge, even though it takes
    // nothing new.
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE StudentNo IN ('010240004','010240005')"), 2);
}

TEST_F(TransferEngine, NoWriteLockIsHeldWhileAQuestionWaits) {
    const QString file = out + "a1.mdb";
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);
    Recorder first;
    merge(file, first);
    // The third student's new name is asked after the first two were written again.
    db::run(a->data(), "UPDATE XStudents SET Name='李娜娜' WHERE StudentNo='010240003'");
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);

    QList<bool> writable;
    OpenFile f(file);
    MergeHooks hooks;
    hooks.ask = [&](const QString&) {
        sqlite3* other = nullptr;
        // A separate raw connection competes for the lock the way another process would.
        sqlite3_open_v2(b->dataPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        // BEGIN IMMEDIATE needs the write lock at once, so it succeeds only if the merge holds no
        // write transaction while the question waits.
        writable << (sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_close(other);
        return true;
    };
    // Default options, with a hook that answers every question with yes.
    TransferMerge(b->data(), f.db(), {}).mergeDirect(hooks);
    EXPECT_EQ(writable, QList<bool>{true});
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE Name='李娜娜'"), 1);
}

// A card row the local database refuses stops the merge inside a new class, in either mode: the student it met is
// undone whole (his row was written before his card), those before him stay with their cards, and nothing is left
// open on the connection.
TEST_F(TransferEngine, AFailedStudentIsUndoneAloneAndThoseBeforeHimStay) {
    insertRow(a->data(), "XResume", {{"StudentID", district.studentsA1[0]}, {"InSchool", "实验小学"}});
    insertRow(a->data(), "XResume", {{"StudentID", district.studentsA1[1]}, {"InSchool", "拒收小学"}});
    const QString file = out + "a1.mdb";
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);
    // Only the second student's card is refused, so the first student and his card should survive.
    db::run(b->data(), "CREATE TRIGGER refuse BEFORE INSERT ON XResume WHEN NEW.InSchool='拒收小学' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The two modes: merging everything directly, and merging a selection of all three students.
    const std::function<void(TransferMerge&)> modes[] = {
        [](TransferMerge& m) { m.mergeDirect({}); },
        [](TransferMerge& m) {
            m.mergeSelected(
                {"01", "010", "0100", "01000"},
                {studentKey("01000", "010240001"), studentKey("01000", "010240002"), studentKey("01000", "010240003")});
        },
    };
    for (const auto& mode : modes) {
        // Each mode starts from empty student and card tables, so one round does not see the
        // other's rows.
        db::run(b->data(), "DELETE FROM XResume");
        db::run(b->data(), "DELETE FROM XStudents");
        OpenFile f(file);
        TransferMerge engine(b->data(), f.db(), {false, true, false});
        EXPECT_ANY_THROW(mode(engine));
        // A nonzero autocommit means no transaction was left open after the failure.
        EXPECT_NE(sqlite3_get_autocommit(db::handle(b->data())), 0);
        EXPECT_EQ(column(b->data(), "SELECT StudentNo FROM XStudents ORDER BY StudentNo"), QStringList{"010240001"});
        EXPECT_EQ(column(b->data(), "SELECT InSchool FROM XResume"), QStringList{"实验小学"});
    }
}

// The same with the refused card row at the first or the last student of the class, in either mode: with the
// first nothing of the class stays, with the last both students before him stay with their cards; the progress
// reaches each student once, up to the one refused.
TEST_F(TransferEngine, AFailureAtAnyStudentKeepsExactlyThoseBeforeHim) {
    const QStringList schools{"一小", "二小", "三小"};
    for (int i = 0; i < 3; ++i)
        insertRow(a->data(), "XResume", {{"StudentID", district.studentsA1[i]}, {"InSchool", schools[i]}});
    const QString file = out + "a1.mdb";
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);
    const QStringList numbers{"010240001", "010240002", "010240003"};
    // Refuses the card of the first student, then of the last.
    for (const int refused : {0, 2}) {
        // Drops the previous round's trigger so only one school is refused at a time.
        db::run(b->data(), "DROP TRIGGER IF EXISTS refuse");
        db::run(b->data(), QString("CREATE TRIGGER refuse BEFORE INSERT ON XResume WHEN NEW.InSchool='%1' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(schools[refused]));
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(QString("refused %1, %2").arg(refused).arg(direct ? "direct" : "check").toStdString());
            db::run(b->data(), "DELETE FROM XResume");
            db::run(b->data(), "DELETE FROM XStudents");
            OpenFile f(file);
            TransferMerge engine(b->data(), f.db(), {false, true, false});
            QList<int> positions;
            MergeHooks hooks;
            // Records each progress position, so the test can check that every student was reached
            // exactly once.
            hooks.progress = [&](const QString&, int position, int) { positions << position; };
            try {
                if (direct)
                    engine.mergeDirect(hooks);
                else
                    engine.mergeSelected({"01", "010", "0100", "01000"},
                                         {studentKey("01000", numbers[0]), studentKey("01000", numbers[1]),
                                          studentKey("01000", numbers[2])},
                                         hooks);
                // Reached only if no exception was thrown.
                ADD_FAILURE() << "the refused card row did not stop the merge";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), "refused");
            }
            EXPECT_NE(sqlite3_get_autocommit(db::handle(b->data())), 0);
            // numbers.mid(0, refused) gives no students when the first is refused, and the first
            // two when the third is refused.
            EXPECT_EQ(column(b->data(), "SELECT StudentNo FROM XStudents ORDER BY StudentNo"), numbers.mid(0, refused));
            EXPECT_EQ(column(b->data(), "SELECT InSchool FROM XResume ORDER BY ID"), schools.mid(0, refused));
            QList<int> expected;
            // The refused student is reported before the failure: refused 2 expects the positions
            // 1, 2 and 3, and refused 0 expects only 1.
            for (int p = 1; p <= refused + 1; ++p)
                expected << p;
            EXPECT_EQ(positions, expected);
        }
    }
}

// Card values of every SQLite type reach the local database as the file holds them: the type and the bytes, text
// that is not valid UTF-8 and blobs in a text column included.
TEST_F(TransferEngine, ValuesOfEveryTypeAreCopiedExactly) {
    // Pairs of SQL literals for Name and Age: text, NULL, real, a blob, bytes that are not valid
    // UTF-8 cast to text, an integer one above 2^53 that a double cannot hold, an empty text and
    // an empty blob.
    const char* const values[][2] = {
        {"'张三'", "40"}, {"NULL", "40.5"}, {"X'00FF00'", "'四十'"}, {"CAST(X'E4B8AD80' AS TEXT)", "9007199254740993"},
        {"''", "NULL"},   {"'0.1'", "X''"},
    };
    for (const auto& v : values)
        db::run(a->data(), QString("INSERT INTO XFamilial (StudentID, Name, Age) VALUES (%1, %2, %3)")
                               .arg(district.studentsA1[0])
                               .arg(v[0], v[1]));
    const QString file = out + "a1.mdb";
    exportClasses(a->dataPath(), {"01000"}, file, kPassword, false);
    // Pairing typeof with hex or quote captures both the storage type and the exact bytes, so any
    // conversion would change the string.
    const QString rows = "SELECT typeof(Name) || ':' || hex(Name) || '|' || typeof(Age) || ':' || quote(Age) "
                         "FROM XFamilial ORDER BY ID";
    const QStringList source = column(a->data(), rows);
    // Stops the test if the rows did not all go in, since the comparisons below would then prove
    // nothing.
    ASSERT_EQ(source.size(), int(std::size(values)));
    {
        OpenFile f(file);
        // The file already matches the source before the merge, so a mismatch later points at the
        // merge rather than the export.
        ASSERT_EQ(column(f.db(), rows), source);
    }
    Recorder r;
    merge(file, r);
    EXPECT_EQ(column(b->data(), rows), source);
}

TEST_F(TransferEngine, SchoolFilesAndCheckModeMergeOnlyTheChosen) {
    // Unit 02 lies outside B's root "01".
    insertUnit(a->data(), "02", "", "别区教育局", 1, -2);
    insertUnit(a->data(), "01002", "0100", "初一(3)班", 4, 2); // graduated: left out
    const QStringList files = exportSchools(
        a->dataPath(), {{"010", "第一中学"}, {"011", "实验小学"}, {"012", "第一中学"}}, out, kPassword, false);
    // Two schools share a name, so both get their code as a suffix; the school with a unique name
    // gets none.
    EXPECT_EQ(files, (QStringList{out + "第一中学(010).mdb", out + "实验小学.mdb", out + "第一中学(012).mdb"}));
    {
        OpenFile f(files[0]);
        // The school's file also carries unit 02 and class 01001, but not the graduated 01002.
        EXPECT_EQ(column(f.db(), "SELECT UnitCode FROM XClassStru ORDER BY UnitCode"),
                  (QStringList{"01", "010", "0100", "01000", "01001", "02"}));
        EXPECT_EQ(db::scalar(f.db(), "SELECT count(*) FROM XStudents").toInt(), 5);
    }

    // B already has class 01000 with one changed and one extra student.
    Recorder first;
    exportClasses(a->dataPath(), {"01000"}, out + "one.mdb", kPassword, false);
    merge(out + "one.mdb", first);
    db::run(b->data(), "UPDATE XStudents SET Sex='女' WHERE StudentNo='010240001'");
    insertRow(b->data(), "XStudents",
              {{"StudentNo", "010249999"},
               {"Name", "孙丽"},
               {"Sex", "女"},
               {"ClassID", count(*b, "SELECT ID FROM XClassStru WHERE UnitCode='01000'")}});

    OpenFile f(files[0]);
    TransferMerge engine(b->data(), f.db(), {});
    const QList<StudentChange> changes = engine.buildChangeList();
    QStringList texts;
    for (const StudentChange& c : changes)
        texts << c.unitCode + "|" + c.text + "|" + QString::number(c.image);
    // Each change is shown as its unit code, its text and its image.
    EXPECT_EQ(texts, (QStringList{"01000|学生:张伟    性别改变[女→男]|0",
                                  "01000|学生[孙丽    ] 因 {} 已离校!,同意并注销此学生?|2",
                                  "01001|学生[刘洋    ] 为 {新增} 学生!,新增此学生?|0",
                                  "01001|学生[陈静    ] 为 {新增} 学生!,新增此学生?|2"}));

    // The second class with only 刘洋, the first class with the sex change but not the leaving.
    engine.mergeSelected({"01", "010", "0100", "01000", "01001"},
                         {studentKey("01000", "010240001"), studentKey("01001", "010240004")});
    EXPECT_EQ(column(b->data(), "SELECT Name FROM XStudents ORDER BY StudentNo"),
              (QStringList{"张伟", "王芳", "李娜", "刘洋", "孙丽"}));
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XStudents WHERE Sex='男' AND StudentNo='010240001'"), 1);
    // Unit 02 is not merged, because it is not below B's root.
    EXPECT_EQ(count(*b, "SELECT count(*) FROM XClassStru WHERE UnitCode='02'"), 0); // not below the local root
}

TEST_F(TransferEngine, ExportStepsReachTheProgressUnderTheirSchool) {
    Progress progress;
    // The recording hooks forward each call to the real progress hooks, then read back what the
    // progress shows.
    const ExportHooks shown = progressHooks(progress);
    QStringList texts;
    QList<int> values;
    ExportHooks hooks;
    hooks.item = [&](const QString& text) {
        shown.item(text);
        texts << progress.text();
        values << progress.value();
    };
    hooks.step = [&](const QString& text) {
        shown.step(text);
        texts << progress.text();
    };
    exportSchools(a->dataPath(), {{"010", "第一中学"}, {"011", "实验小学"}}, out, kPassword, false, hooks);
    const QStringList steps{"创建转出数据库...",     "连接转出数据库...",     "转出班级表...",
                            "转出班级规则表...",     "转出异动情况表...",     "转出学籍表...",
                            "更新照片信息...",       "转出学生个人简历表...", "转出学生家庭成员表...",
                            "转出学生学年评语表...", "转出学生考勤统计表...", "转出学生健康数据表..."};
    QStringList expected;
    // Each school contributes its own line, followed by every step shown beneath it after a line
    // break.
    for (const QString school : {"正在转出[第一中学]", "正在转出[实验小学]"}) {
        expected << school;
        for (const QString& step : steps)
            expected << school + '\n' + step;
    }
    EXPECT_EQ(texts, expected);
    // One item value per school, counted from 0.
    EXPECT_EQ(values, (QList<int>{0, 1}));

    // Chosen classes have no school line; with photos kept there is no photo step.
    Progress classes;
    ExportHooks classHooks = progressHooks(classes);
    QStringList classTexts;
    // The inner hook is captured by value, so the new step hook calls the original one instead of
    // itself.
    classHooks.step = [&, inner = classHooks.step](const QString& text) {
        inner(text);
        classTexts << classes.text();
    };
    exportClasses(a->dataPath(), {"01000"}, out + "one.mdb", kPassword, true, classHooks);
    QStringList withPhotos = steps;
    // When photos are kept, the photo step is left out.
    withPhotos.removeAll("更新照片信息...");
    EXPECT_EQ(classTexts, withPhotos);
}

// The export's working copy, in the program's private folder, is its owner's alone at every step, with its journal.
TEST_F(TransferEngine, TheExportsWorkingCopyIsItsOwnersAlone) {
    // The folder where the program puts its temporary files.
    const QDir folder = QFileInfo(MakeTempFileName()).dir();
    QStringList seen;
    bool ownersAlone = true;
    ExportHooks hooks;
    hooks.step = [&](const QString&) {
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            seen << file.fileName();
            // 0x0077 covers Qt's group and other permission bits, so any of them set fails the
            // check.
            ownersAlone = ownersAlone && (file.permissions() & 0x0077) == 0;
        }
    };
    exportSchools(a->dataPath(), {{"010", "第一中学"}}, out, kPassword, false, hooks);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(ownersAlone) << seen.join(' ').toStdString();
    // The working copy and its journal are gone once the export ends.
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(TransferEngine, OnlyProtectedFilesOfKnownTablesAreTransferFiles) {
    // A's table names serve as the list of known tables.
    const QStringList local = db::tableNames(a->data());
    exportClasses(a->dataPath(), {"01000"}, out + "ok.mdb", kPassword, false);
    EXPECT_TRUE(isTransferFile(out + "ok.mdb", kPassword, local));
    EXPECT_FALSE(isTransferFile(out + "ok.mdb", "another", local));
    EXPECT_FALSE(isTransferFile(a->dataPath(), kPassword, local)); // unprotected

    struct Case {
        const char* statements;
        bool accepted;
    };
    // An empty file and one with an unknown table or a trigger are rejected; one with an extra
    // table named cExtra is accepted.
    const Case cases[] = {
        {"", false},
        {"CREATE TABLE cExtra (A)", true},
        {"CREATE TABLE XStudents (A)|CREATE TABLE Foreign1 (A)", false},
        {"CREATE TABLE XStudents (A)|CREATE TRIGGER t AFTER INSERT ON XStudents BEGIN SELECT 1; END", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = out + QString("case%1.mdb").arg(++n);
        ASSERT_TRUE(CreateEmptyDatabase(path, kPassword, 1));
        {
            ProtectedDatabase file;
            ASSERT_TRUE(file.open("case", path, kPassword));
            for (const QString& s : QString(c.statements).split('|', Qt::SkipEmptyParts))
                db::run(file.database(), s);
            // The check below reads the file from its path only after it has been saved and
            // closed.
            ASSERT_TRUE(file.save());
        }
        EXPECT_EQ(isTransferFile(path, kPassword, local), c.accepted) << c.statements;
    }
}

TEST_F(TransferEngine, AFileBelowTheLocalRootGoesOneLevelDeeper) {
    db::run(b->data(), "DELETE FROM XClassStru");
    // B's root "0" sits one level above the file's root "01", so every imported unit moves down
    // one level.
    insertUnit(b->data(), "0", "", "市教育局", 1, -2);
    exportClasses(a->dataPath(), {"01000"}, out + "deeper.mdb", kPassword, false);
    Recorder r;
    merge(out + "deeper.mdb", r);
    EXPECT_EQ(column(b->data(), "SELECT UnitCode || ':' || ParentCode || ':' || CodeLevel FROM XClassStru ORDER BY "
                                "UnitCode"),
              (QStringList{"0::1", "01:0:2", "010:01:3", "0100:010:4", "01000:0100:5"}));
}

TEST_F(TransferEngine, PasswordIsASettingAndAFailedWriteLeavesNothing) {
    EXPECT_EQ(transferPassword(a->path("System")), "plomvirtuskadenhowle");
    // Writing the ini key changes the password that is returned.
    writeIniString(a->path("System/System.Ini"), "Transfer", "Password", "another");
    EXPECT_EQ(transferPassword(a->path("System")), "another");
    // A plain file where the target's folder should be: the write fails, and the file stays as it was.
    QFile taken(a->path("taken"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_THROW(exportClasses(a->dataPath(), {"01000"}, a->path("taken/x.mdb"), kPassword, false), TransferError);
    EXPECT_TRUE(QFileInfo(a->path("taken")).isFile());
    // No partial or temporary file beginning with "taken" is left behind.
    EXPECT_EQ(QDir(a->dir()).entryList({"taken*"}, QDir::AllEntries | QDir::Hidden), QStringList{"taken"});
}

TEST_F(TransferEngine, SchoolNamesTooLongForAFileNameAreCutAtACharacter) {
    // 90 Chinese characters take 270 bytes in a file name; the two schools differ only after the cut. The other
    // name puts a character outside the BMP where the cut falls.
    const QString common = QString(90, QChar(0x4E2D));
    // The supplementary character is a surrogate pair in UTF-16 and takes 4 bytes in UTF-8, so a
    // cut that splits it would leave a broken character.
    const QString wide = QString(80, QChar(0x4E2D)) + "x" + QString::fromUcs4(U"\U00020000") + "y";
    const QStringList files = exportSchools(
        a->dataPath(), {{"010", common + "一"}, {"011", common + "二"}, {"012", wide}}, out, kPassword, false);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 3);
    const struct {
        QString start, end;
    } expected[] = {{QString(79, QChar(0x4E2D)), "(010).mdb"},
                    {QString(79, QChar(0x4E2D)), "(011).mdb"},
                    {QString(80, QChar(0x4E2D)) + "x", QString(80, QChar(0x4E2D)) + "x.mdb"}};
    for (int i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        // The name it is written under until whole must fit too.
        EXPECT_LE(name.toUtf8().size() + kWritingNameExtraBytes, kMaxFileNameBytes) << name.toStdString();
        EXPECT_TRUE(name.startsWith(expected[i].start) && name.endsWith(expected[i].end)) << name.toStdString();
        // No replacement character means the surrogate pair was never split.
        EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter)));
        OpenFile f(files[i]);
        EXPECT_GT(db::scalar(f.db(), "SELECT count(*) FROM XClassStru").toInt(), 0);
    }
}

TEST_F(TransferEngine, TargetsStayInTheFolderAndNeverReplaceTheDataDatabase) {
    // Exporting onto the data database itself is refused, and that file is left a SQLite database.
    EXPECT_THROW(exportClasses(a->dataPath(), {"01000"}, a->dataPath(), kPassword, false), TransferError);
    EXPECT_TRUE(db::isSqliteFile(a->dataPath()));
    // Separators become underscores and a leading dot is dropped, so "../Datas/Quilldata" stays in
    // the folder as "_Datas_Quilldata.mdb".
    EXPECT_EQ(schoolFileNames({{"010", "../Datas/Quilldata"}, {"011", ".hidden/x"}}, out),
              (QStringList{out + "_Datas_Quilldata.mdb", out + "hidden_x.mdb"}));
    // An empty name still gives a usable file name.
    EXPECT_EQ(safeFileName(""), "_");
}

} // namespace
