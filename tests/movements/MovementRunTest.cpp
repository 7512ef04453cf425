#include "movements/MovementBatch.h"
#include "movements/MovementRecords.h"
#include "tests/movements/MovementFixture.h"

using namespace movetest;
using movement::LogLine;
using movement::Outcome;

namespace {

class MovementRun : public ::testing::Test, public MovementFixture {
protected:
    movement::RunResult run(const movement::MovementRecord& record, const QList<int>& ids,
                            const QList<movement::AttributeValue>& attributes) {
        movement::RunInput input;
        input.students = listed(ids);
        input.attributes = attributes;
        input.today = appclock::today();
        return movement::runMovement(dml->ADOConnTeacher(), record, input);
    }
};

struct Movement {
    const char* name;
    const movement::MovementRecord& (*record)();
    const char* table;
    const char* kindText; // the journal's UnconvKind
    QList<movement::AttributeValue> attributes;
    const char* date;    // the journal's date
    QVariant dstClass;   // the journal's DstClass
    QStringList refused; // kinds refused
    const char* code;    // the state set, or null when the student is deleted
    int newKind;
    QStringList fromRow; // HomeAddr, HomeTel taken from the student's row
    const char* success; // the success line of 张伟
    const char* refusal; // the refusal line of 张伟
};

const QList<Movement>& movements() {
    static const QList<Movement> list = {
        {"lend out",
         &movement::lendOutRecord,
         "XOutClassJ",
         "借出",
         {{"OutDate", "2025-03-01"}, {"To", "第二中学"}, {"Note", "暂借一学期"}},
         "2025-03-01",
         "第二中学",
         {"2", "3"},
         "JC",
         3,
         {},
         "学生 [张伟] 已成功进行借出处理！",
         "学生 [张伟] 不为当前就读学生，不能进行借出处理！"},
        {"transfer out",
         &movement::transferOutRecord,
         "XOutClassZ",
         "转出",
         {{"OutDate", "2025-03-02"}, {"To", "外省学校"}},
         "2025-03-02",
         "外省学校",
         {"2"},
         nullptr,
         0,
         {},
         "学生 [张伟] 已成功进行转学处理！",
         "学生 [张伟] 不为当前就读学生，不能进行转学处理！"},
        {"suspension",
         &movement::suspensionRecord,
         "XStopClass",
         "休学",
         {{"StopDate", "2025-03-03"}, {"BeginDate", "2025-03-04"}, {"EndDAte", "2025-07-01"}, {"Note", "病休"}},
         "2025-03-03",
         QVariant(),
         {"2", "3"},
         "XX",
         2,
         {},
         "学生 [张伟] 已成功进行休学处理！",
         "学生 [张伟] 不为当前就读学生，不能进行休学处理！"},
        {"leaving",
         &movement::leavingRecord,
         "XLeaveSchool",
         "退学",
         {{"LeaveDate", "2025-03-05"}, {"LeaveCause", "家庭原因"}, {"Note", "随父母外出"}},
         "2025-03-05",
         "家庭原因",
         {},
         nullptr,
         0,
         {"HomeAddr"},
         "学生 [张伟] 已成功进行退学处理！",
         ""},
        {"death",
         &movement::deathRecord,
         "XDied",
         "死亡",
         {{"DieDate", "2025-03-06"}},
         "2025-03-06",
         QVariant(),
         {},
         nullptr,
         0,
         {"HomeAddr", "HomeTel"},
         "死亡学生 [张伟] 已成功进行注销！",
         ""},
        {"loss",
         &movement::lossRecord,
         "XLost",
         "流失",
         {{"LostDate", "2025-03-07"}, {"Note", "联系不上"}},
         "2025-03-07",
         QVariant(),
         {"2"},
         "LS",
         2,
         {"HomeAddr", "HomeTel"},
         "学生 [张伟] 已成功进行流失处理！",
         "学生 [张伟] 不为当前就读学生，不能进行流失处理！"},
    };
    return list;
}

// The value of an attribute, or null when the movement has none of that column.
QVariant attribute(const Movement& m, const QString& column) {
    for (const movement::AttributeValue& a : m.attributes)
        if (a.column == column)
            return a.value;
    return QVariant();
}

QList<int> images(const QList<LogLine>& lines) {
    QList<int> result;
    for (const LogLine& l : lines)
        result << l.image;
    return result;
}

} // namespace

// Every leaving movement against every kind a student may have before it: a refused student gets one refusal
// line and nothing written; any other student gets the movement's record, one exit row of the journal and the
// change or removal of the student's row, with one success line.
TEST_F(MovementRun, EveryMovementAgainstEveryKindBefore) {
    const int student = d.studentsA1[0]; // 张伟, 010240001, 初一(1)班
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", student}});
    for (const Movement& m : movements()) {
        for (const QString kind : {"0", "1", "2", "3", ""}) {
            SCOPED_TRACE(std::string(m.name) + " kind '" + kind.toStdString() + "'");
            db::run(data, "DELETE FROM XStudents WHERE ID=:id", {{"id", student}});
            test::insertRow(data, "XStudents", before);
            setKind(student, kind);
            db::run(data, QString("DELETE FROM %1").arg(m.table));
            db::run(data, "DELETE FROM XUnconvty");

            const movement::RunResult result = run(m.record(), {student}, m.attributes);
            const bool refused = m.refused.contains(kind);
            const QString middle = refused ? m.refusal : m.success;
            ASSERT_EQ(result.lines.size(), 5);
            EXPECT_EQ(result.lines[2].text, middle);
            EXPECT_EQ(images(result.lines), QList<int>({0, -1, refused ? 2 : 1, -1, 0}));
            EXPECT_FALSE(result.failed());

            const QVariantMap record = row(data, QString("SELECT * FROM %1").arg(m.table));
            const QVariantMap journal = row(data, "SELECT * FROM XUnconvty");
            const QVariantMap after = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", student}});
            if (refused) {
                EXPECT_TRUE(record.isEmpty());
                EXPECT_TRUE(journal.isEmpty());
                EXPECT_EQ(after.value("StudentKind").toString(), kind);
                EXPECT_EQ(after.value("State"), before.value("State"));
                continue;
            }
            // The movement record: who, from where, the attributes as entered; an unset note writes nothing.
            EXPECT_EQ(record.value("Name").toString(), "张伟");
            EXPECT_EQ(record.value("StudentNo").toString(), "010240001");
            EXPECT_EQ(record.value("ClassID").toInt(), d.classA1);
            EXPECT_EQ(record.value("SrcClass").toString(), "初一(1)班");
            for (const movement::AttributeValue& a : m.attributes)
                EXPECT_EQ(record.value(a.column).toString(), a.value) << a.column.toStdString();
            EXPECT_EQ(record.value("Note"), attribute(m, "Note"));
            EXPECT_EQ(record.value("HomeAddr"),
                      m.fromRow.contains("HomeAddr") ? before.value("HomeAddress") : QVariant());
            EXPECT_EQ(record.value("HomeTel"), m.fromRow.contains("HomeTel") ? before.value("Tel") : QVariant());
            for (const char* flag : {"IsReSchool", "IsResume", "IsUnLost"}) {
                if (record.contains(flag)) {
                    EXPECT_EQ(record.value(flag), QVariant(0)) << flag;
                }
            }
            // The journal's exit row.
            EXPECT_EQ(journal.value("ClassID").toInt(), d.classA1);
            EXPECT_EQ(journal.value("Name").toString(), "张伟");
            EXPECT_EQ(journal.value("StudentNo").toString(), "010240001");
            EXPECT_EQ(journal.value("UnconvKind").toString(), m.kindText);
            EXPECT_EQ(journal.value("UnconvDate").toString(), m.date);
            EXPECT_EQ(journal.value("SrcClass").toString(), "初一(1)班");
            EXPECT_EQ(journal.value("DstClass"), m.dstClass);
            EXPECT_EQ(journal.value("ChangeKind").toInt(), kind == "0" ? 1 : 2);
            EXPECT_EQ(journal.value("Note"), attribute(m, "Note"));
            // The student's row.
            if (m.code) {
                EXPECT_EQ(after.value("State").toInt(), stateOf(m.code));
                EXPECT_EQ(after.value("StudentKind").toInt(), m.newKind);
                EXPECT_EQ(result.stateText, stateText(stateOf(m.code)));
            } else {
                EXPECT_TRUE(after.isEmpty());
            }
        }
    }
}

// Three students lent out, the middle one not attending, and a fourth already listed as lent out: the lines come
// from the last listed student to the first, the refused one gets its line and no row at all, the one already in
// the state gets nothing; start and end count all four.
TEST_F(MovementRun, LinesRunFromTheLastListedStudentAndSkipTheStateAlreadySet) {
    const int zhang = d.studentsA1[0], wang = d.studentsA1[1], li = d.studentsA1[2], liu = d.studentsA2[0];
    setKind(wang, "2");
    movement::RunInput input;
    input.students = listed({zhang, wang, li, liu});
    input.students[3].stateText = stateText(stateOf("JC"));
    input.attributes = {{"OutDate", "2025-03-01"}, {"To", "第二中学"}};
    const movement::RunResult result = movement::runMovement(dml->ADOConnTeacher(), movement::lendOutRecord(), input);
    EXPECT_EQ(result.lines, QList<LogLine>({{"开始对 [4 ] 个学生进行借出处理……", 0},
                                            {" ", -1},
                                            {"学生 [李娜] 已成功进行借出处理！", 1},
                                            {"学生 [王芳] 不为当前就读学生，不能进行借出处理！", 2},
                                            {"学生 [张伟] 已成功进行借出处理！", 1},
                                            {" ", -1},
                                            {"对 [4] 个学生借出结束！", 0}}));
    EXPECT_EQ(result.count(Outcome::Skipped), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XOutClassJ"), 2);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 2);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XOutClassJ WHERE Name IN ('王芳','刘洋')"), 0);
    EXPECT_EQ(count(data, "SELECT StudentKind FROM XStudents WHERE ID=:id", {{"id", liu}}), 0);
}

// Rewards go in list order, to students of any kind, each with its own class; no journal row, no change of the
// student; an emptied value is written as it is.
TEST_F(MovementRun, RewardsGoInListOrderWithoutJournalOrStudentChange) {
    const int zhang = d.studentsA1[0], yang = d.studentsB1[0];
    setKind(yang, "2");
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", yang}});
    const movement::RunResult result =
        run(movement::hortationRecord(), {zhang, yang},
            {{"Kind", ""}, {"ByUnit", "学校"}, {"HortationDate", "2025-03-10"}, {"Note", "期中"}});
    EXPECT_EQ(result.lines, QList<LogLine>({{"开始对 [2 ] 个学生进行奖励……", 0},
                                            {" ", -1},
                                            {"学生 [张伟] 已成功进行奖励！", 1},
                                            {"学生 [杨勇] 已成功进行奖励！", 1},
                                            {" ", -1},
                                            {"对 [2] 个学生奖励结束！", 0}}));
    QSqlQuery q = db::run(data, "SELECT Name, StudentNo, ClassID, Kind, ByUnit, HortationDate, Note FROM XHortation "
                                "ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()}
                    .join('|');
    EXPECT_EQ(rows, QStringList({QString("张伟|010240001|%1||学校|2025-03-10|期中").arg(d.classA1),
                                 QString("杨勇|011240001|%1||学校|2025-03-10|期中").arg(d.classB1)}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 0);
    EXPECT_EQ(row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", yang}}), before);

    run(movement::punishRecord(), {zhang}, {{"Kind", "警告"}, {"ByUnit", "学校"}, {"PunishDate", "2025-03-11"}});
    EXPECT_EQ(row(data, "SELECT Kind, PunishDate, Note FROM XPunish"),
              QVariantMap({{"Kind", "警告"}, {"PunishDate", "2025-03-11"}, {"Note", QVariant()}}));
}

// A database error in the middle of a batch: the student in hand is rolled back whole, the ones done stay done,
// the rest are not visited, and the log says who failed.
TEST_F(MovementRun, DatabaseErrorLeavesNoHalfDoneStudent) {
    db::run(data, "CREATE TRIGGER refuse BEFORE INSERT ON XUnconvty WHEN NEW.Name='王芳' "
                  "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    const QList<int> ids = d.studentsA1; // 张伟, 王芳, 李娜: visited 李娜, 王芳, 张伟
    const movement::RunResult result =
        run(movement::suspensionRecord(), ids,
            {{"StopDate", "2025-03-03"}, {"BeginDate", "2025-03-04"}, {"EndDAte", "2025-07-01"}});
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.error, "disk I/O error");
    EXPECT_EQ(result.lines, QList<LogLine>({{"开始对 [3 ] 个学生进行休学处理……", 0},
                                            {" ", -1},
                                            {"学生 [李娜] 已成功进行休学处理！", 1},
                                            {"学生 [王芳] 处理失败，其数据未作改动：disk I/O error", 2},
                                            {"处理已中止，其余 [1] 个学生未处理！", 2},
                                            {" ", -1},
                                            {"对 [3] 个学生休学处理结束！", 0}}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass WHERE Name='李娜'"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE StudentKind=2"), 1);
    EXPECT_EQ(count(data, "SELECT StudentKind FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}}), 0);
    EXPECT_EQ(count(data, "SELECT State FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}}), d.stateInSchool);
}

// Inside a transaction of the caller's, the failing student is undone alone, the run goes on no further, and nothing
// is seen by another connection before the caller commits; then the students done are stored.
TEST_F(MovementRun, InsideTheCallersTransactionAFailingStudentIsUndoneAlone) {
    db::run(data, "CREATE TRIGGER refuse BEFORE INSERT ON XUnconvty WHEN NEW.Name='王芳' "
                  "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    const QSqlDatabase own = dml->ADOConnTeacher();
    {
        db::Transaction outer(own);
        const movement::RunResult result =
            run(movement::suspensionRecord(), d.studentsA1, {{"StopDate", "2025-03-03"}, {"BeginDate", "2025-03-04"}});
        EXPECT_EQ(result.error, "disk I/O error");
        EXPECT_EQ(result.count(Outcome::Done), 1);
        EXPECT_EQ(result.count(Outcome::Failed), 1);
        EXPECT_EQ(result.count(Outcome::NotVisited), 0);
        EXPECT_EQ(result.students.size(), 2);
        EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass"), 0);
        // The caller's own writes before the failure stay in its transaction.
        EXPECT_EQ(db::scalar(own, "SELECT count(*) FROM XStopClass WHERE Name='李娜'").toInt(), 1);
        outer.commit();
    }
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 1);
    EXPECT_EQ(count(data, "SELECT StudentKind FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[1]}}), 0);
    EXPECT_EQ(count(data, "SELECT StudentKind FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[2]}}), 2);
}

// Without the configured state nothing is done; a student gone from the roll is passed over with a line.
TEST_F(MovementRun, UnconfiguredStateAndMissingStudent) {
    db::run(data, "UPDATE XStateSet SET StateID=NULL WHERE NameEn='XX'");
    movement::RunResult result = run(movement::suspensionRecord(), {d.studentsA1[0]}, {{"StopDate", "2025-03-03"}});
    EXPECT_EQ(result.error, movement::kStateNotConfigured);
    EXPECT_TRUE(result.students.isEmpty());
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStopClass"), 0);

    const movement::MovementStudent gone = listed(d.studentsA2[0]);
    db::run(data, "DELETE FROM XStudents WHERE ID=:id", {{"id", gone.id}});
    movement::RunInput input;
    input.students = {gone};
    input.attributes = {{"DieDate", "2025-03-06"}};
    result = movement::runMovement(dml->ADOConnTeacher(), movement::deathRecord(), input);
    EXPECT_EQ(result.lines[2], LogLine({"学生 [刘洋] 已不在学籍中，未作处理！", 2}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XDied") + count(data, "SELECT count(*) FROM XUnconvty"), 0);
}

// A move into another class writes an exit row from the class left and an entry row into the class entered.
TEST_F(MovementRun, EntryRowOfAMoveIntoATargetClass) {
    movement::MovementRecord move;
    move.dateColumn = "ChgDate";
    move.writes = {movement::journalExitRow("转班"),
                   movement::journalEntryRow("转班"),
                   {movement::WriteKind::UpdateStudent,
                    QString(),
                    {{"ClassID", movement::Source::TargetClassId}, {"StudentKind", movement::Source::Fixed, 1}}}};
    movement::RunInput input;
    input.students = listed(QList<int>{d.studentsA1[0]});
    input.attributes = {{"ChgDate", "2025-03-08"}};
    input.target = {d.classA2, "初一(2)班"};
    movement::runMovement(dml->ADOConnTeacher(), move, input);
    QSqlQuery q =
        db::run(data, "SELECT ClassID, SrcClass, DstClass, ChangeKind, UnconvDate FROM XUnconvty ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << QString("%1|%2|%3|%4|%5")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toString(), q.value(2).toString())
                    .arg(q.value(3).toInt())
                    .arg(q.value(4).toString());
    EXPECT_EQ(rows, QStringList({QString("%1|初一(1)班||1|2025-03-08").arg(d.classA1),
                                 QString("%1|初一(1)班|初一(2)班|0|2025-03-08").arg(d.classA2)}));
    EXPECT_EQ(row(data, "SELECT ClassID, StudentKind, State FROM XStudents WHERE ID=:id", {{"id", d.studentsA1[0]}}),
              QVariantMap({{"ClassID", d.classA2}, {"StudentKind", 1}, {"State", d.stateInSchool}}));
}

// Many students run on a worker thread behind a progress window, with the same result.
TEST_F(MovementRun, ManyStudentsRunOffTheWindowThread) {
    QList<int> ids;
    for (int i = 0; i < 30; ++i)
        ids << test::insertRow(data, "XStudents",
                               {{"StudentNo", QString("0102410%1").arg(i, 2, 10, QChar('0'))},
                                {"Name", QString("学生%1").arg(i)},
                                {"ClassID", d.classA1},
                                {"StudentKind", 0},
                                {"State", d.stateInSchool}});
    movement::RunInput input;
    input.students = listed(ids);
    input.attributes = {{"StopDate", "2025-03-03"}};
    input.today = appclock::today();
    QWidget owner;
    const movement::RunResult result = runMovementBatch(&owner, movement::suspensionRecord(), input);
    EXPECT_FALSE(result.failed());
    EXPECT_EQ(result.count(Outcome::Done), 30);
    EXPECT_EQ(result.lines[2].text, "学生 [学生29] 已成功进行休学处理！");
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE StudentKind=2"), 30);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XUnconvty"), 30);
}
