/*
 * Runs movement::runMovement end to end against a fresh sample install and checks what it leaves
 * behind. Each test builds a record, the listed students, attribute values and a target class, and
 * runs the move through dml->ADOConnTeacher(). It then compares the log lines, the movement table,
 * the XUnconvty journal and the XStudents row with expected values. The MovementMoves helpers turn
 * rows into maps or pipe-joined strings, so a whole row compares in one assertion. Tests that loop
 * over cases first restore the student row and empty the journal and record table, so every case
 * starts from the same state.
 */
#include "movements/MovementRecords.h"
#include "tests/movements/MovementFixture.h"

using namespace movetest;
using movement::LogLine;
using movement::Outcome;

namespace {

// Combines the gtest fixture with MovementFixture, so each test gets its own install, fixed clock
// and sample district; the helpers read through data while the move itself runs through the
// module's teacher connection.
class MovementMoves : public ::testing::Test, public MovementFixture {
protected:
    // Packs the arguments into a RunInput with today taken from appclock, which the fixture fixes,
    // so rows dated today come out as 2025-03-15, as the return case in
    // WizardsCloseTheRightRecords expects.
    movement::RunResult run(const movement::MovementRecord& record, const QList<movement::MovementStudent>& students,
                            const QList<movement::AttributeValue>& attributes, const movement::TargetClass& target) {
        movement::RunInput input;
        input.students = students;
        input.attributes = attributes;
        input.today = appclock::today();
        input.target = target;
        return movement::runMovement(dml->ADOConnTeacher(), record, input);
    }
    // Builds the TargetClass from the class row: its id, UnitCode_c as its name and OverDate
    // parsed as yyyy-MM-dd; a missing row gives an empty name and an invalid date.
    movement::TargetClass target(int classId) {
        const QVariantMap c = row(data, "SELECT UnitCode_c, OverDate FROM XClassStru WHERE ID=:id", {{"id", classId}});
        return {classId, c.value("UnitCode_c").toString(),
                QDate::fromString(c.value("OverDate").toString(), "yyyy-MM-dd")};
    }
    // The journal as "ClassID|Name|StudentNo|UnconvKind|UnconvDate|SrcClass|DstClass|ChangeKind|Note" rows.
    QStringList journal() {
        // Reads the rows in ID order, so the first string is the row written first, which the
        // tests use to tell the exit row from the entry row.
        QStringList rows;
        QSqlQuery q = db::run(data, "SELECT ClassID, Name, StudentNo, UnconvKind, UnconvDate, SrcClass, DstClass, "
                                    "ChangeKind, Note FROM XUnconvty ORDER BY ID");
        while (q.next()) {
            QStringList values;
            // The bound 9 must match the column count of the SELECT above; a null prints as
            // <null>, so it stays apart from an empty text, as in the district rows that end with
            // an empty note.
            for (int i = 0; i < 9; ++i)
                values << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
            rows << values.join('|');
        }
        return rows;
    }
    // Reads only the four columns the moves change, so expectations need not list the rest of the
    // row.
    QVariantMap student(int id) {
        return row(data, "SELECT ClassID, StudentNo, StudentKind, State FROM XStudents WHERE ID=:id", {{"id", id}});
    }
};

} // namespace

// Demotion, grade skip and class change of 张伟 (kind 0) from 初一(1)班, against targets whose graduation dates are
// later, earlier and the same: the move goes ahead only where the dialog's test lets it; a move writes the record,
// an exit and an entry row, and moves the student with a new number (kept by the class change).
TEST_F(MovementMoves, ClassMovesTestTheTargetAndMoveTheStudent) {
    const int zhang = d.studentsA1[0];
    // Two new units whose graduation dates, set below, fall after and before that of 初一(1)班 as the
    // cases need: the demotion to later and the skip to earlier pass their date tests, while the
    // skip and class change to later fail them.
    const int later = test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 1);
    const int earlier = test::insertUnit(data, "01003", "0100", "初二(1)班", 4, 1);
    db::run(data, "UPDATE XClassStru SET ClassStartDate='2025-09-01', OverDate='2028-07-01' WHERE ID=:id",
            {{"id", later}});
    db::run(data, "UPDATE XClassStru SET ClassStartDate='2023-09-01', OverDate='2026-07-01' WHERE ID=:id",
            {{"id", earlier}});
    // Copies the number rules of 初一(1)班 to both new units; without them the target could not give
    // a number, and the move would be refused as in NoNumberRefusesTheStudent.
    db::run(data,
            "INSERT INTO XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
            "SELECT :later, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind FROM XStudentNoRole WHERE UnitID=:a "
            "UNION ALL SELECT :earlier, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind FROM XStudentNoRole "
            "WHERE UnitID=:a",
            {{"later", later}, {"earlier", earlier}, {"a", d.classA1}});
    // record points to a function returning the shared record, so each case calls it; table is the
    // movement table the record writes, and word is the kind text expected in the journal.
    struct Case {
        const char* name;
        const movement::MovementRecord& (*record)();
        int target;
        const char* table;
        const char* word;
        QString line;   // the middle log line
        QString number; // afterwards; empty: refused
    };
    const QList<Case> cases = {
        {"demotion to a later class", &movement::demotionRecord, later, "XDegrade", "降级",
         "学生 [张伟] 已成功进行降级处理！", "010250001"},
        {"demotion to the same year", &movement::demotionRecord, d.classA2, "XDegrade", "降级",
         "所选降级后班级毕业时间早于学生 [张伟 ]所在班级毕业时间，不进行降级处理！", ""},
        {"skip to an earlier class", &movement::gradeSkipRecord, earlier, "XSkipGrade", "跳级",
         "学生 [张伟] 已成功进行跳级处理！", "010230001"},
        {"skip to a later class", &movement::gradeSkipRecord, later, "XSkipGrade", "跳级",
         "所选跳级后班级毕业时间迟于学生 [张伟 ]所在班级毕业时间，不进行跳级处理！", ""},
        {"class change in the year", &movement::classChangeRecord, d.classA2, "XChgClass", "转班",
         "学生 [张伟] 已成功进行转班处理！", "010240001"},
        {"class change to the own class", &movement::classChangeRecord, d.classA1, "XChgClass", "转班",
         "所选目标班级不能与学生 [张伟 ]所在班级相同，不进行转班处理！", ""},
        {"class change to another year", &movement::classChangeRecord, later, "XChgClass", "转班",
         "所选目标班级毕业时间不等于学生 [张伟 ]所在班级毕业时间，不进行转班处理！", ""},
    };
    // Snapshot of the whole student row, put back before each case, so a successful move in one
    // case does not change the class, number or kind that the next case sees.
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", zhang}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::run(data, "DELETE FROM XStudents WHERE ID=:id", {{"id", zhang}});
        test::insertRow(data, "XStudents", before);
        // Empties the journal and this case's table, so the counts and single-row reads below see
        // only this case's writes.
        db::run(data, "DELETE FROM XUnconvty");
        db::run(data, QString("DELETE FROM %1").arg(c.table));
        // The DstClass attribute carries the same name the target has; the date shows up as
        // ChgDate and as the journal date.
        const movement::RunResult result =
            run(c.record(), listed(QList<int>{zhang}), {{"ChgDate", "2025-03-08"}, {"DstClass", target(c.target).name}},
                target(c.target));
        // Five lines: a start line, a blank, the line for the student, a blank and an end line, as
        // the take-in cases list in full, so index 2 is the line for 张伟.
        ASSERT_EQ(result.lines.size(), 5);
        EXPECT_EQ(result.lines[2].text, c.line);
        const QString name = target(c.target).name;
        // An empty expected number marks a refused case: image 2, nothing written to the table or
        // the journal, and the student still in 初一(1)班.
        if (c.number.isEmpty()) {
            EXPECT_EQ(result.lines[2].image, 2);
            EXPECT_EQ(count(data, QString("SELECT count(*) FROM %1").arg(c.table)), 0);
            EXPECT_TRUE(journal().isEmpty());
            EXPECT_EQ(student(zhang).value("ClassID").toInt(), d.classA1);
            continue;
        }
        // The record keeps the old number 010240001 and the source class id, while the target name
        // goes to DstClass; row takes the first row, the only one after the DELETE.
        EXPECT_EQ(
            row(data,
                QString("SELECT Name, StudentNo, ClassID, SrcClass, ChgDate, DstClass, Note FROM %1").arg(c.table)),
            QVariantMap({{"Name", "张伟"},
                         {"StudentNo", "010240001"},
                         {"ClassID", d.classA1},
                         {"SrcClass", "初一(1)班"},
                         {"ChgDate", "2025-03-08"},
                         {"DstClass", name},
                         {"Note", QVariant()}}));
        // Two rows in order: the exit from the old class with the old number and ChangeKind 1,
        // then the entry into the target with the new number and ChangeKind 0.
        EXPECT_EQ(
            journal(),
            QStringList(
                {QString("%1|张伟|010240001|%2|2025-03-08|初一(1)班|%3|1|<null>").arg(d.classA1).arg(c.word, name),
                 QString("%1|张伟|%2|%3|2025-03-08|初一(1)班|%4|0|<null>").arg(c.target).arg(c.number, c.word, name)}));
        // Afterwards the student has kind 1 where he had kind 0, and the sample's in-school state.
        EXPECT_EQ(
            student(zhang),
            QVariantMap(
                {{"ClassID", c.target}, {"StudentNo", c.number}, {"StudentKind", 1}, {"State", d.stateInSchool}}));
    }
}

// A class whose rules cannot give a number refuses the student with a line; no student gets the number "-1".
TEST_F(MovementMoves, NoNumberRefusesTheStudent) {
    // Unlike the first test, no number rules are copied to this unit, and its OverDate lets the
    // demotion's date test pass, so the refusal can only come from the number.
    const int bare = test::insertUnit(data, "01002", "0100", "初一(3)班", 4, 1);
    db::run(data, "UPDATE XClassStru SET OverDate='2028-07-01' WHERE ID=:id", {{"id", bare}});
    const movement::RunResult result = run(movement::demotionRecord(), listed(QList<int>{d.studentsA1[0]}),
                                           {{"ChgDate", "2025-03-08"}, {"DstClass", "初一(3)班"}}, target(bare));
    EXPECT_EQ(result.lines[2], LogLine({"班级 [初一(3)班] 不能为学生 [张伟] 生成学号，未作处理！", 2}));
    // Counts over every student, not only 张伟, so a row written with the failure value anywhere is
    // caught.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE StudentNo='-1'"), 0);
    // The sum is zero only when both the record table and the journal stay empty.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XDegrade") + count(data, "SELECT count(*) FROM XUnconvty"), 0);
}

// Borrow-in and transfer-in bring one new student onto the roll: the record (without the sex), the student row and
// the entry row carry the same new number; an unset note writes none.
TEST_F(MovementMoves, TakeInsAddANewStudent) {
    // record holds a value here rather than a function, since borrowInRecord and transferInRecord
    // take the new student's name; code is the action code whose configured state the new student
    // must get.
    struct Case {
        movement::MovementRecord record;
        const char* table;
        const char* code;
        const char* word;
        QList<LogLine> lines;
    };
    const QList<Case> cases = {
        {movement::borrowInRecord("赵敏"),
         "XInClassJ",
         "JR",
         "借入",
         {{"开始对学生 [赵敏 ] 进行借入处理……", 0},
          {" ", -1},
          {"学生 [赵敏] 已成功进行借入处理！", 1},
          {" ", -1},
          {"学生 [赵敏] 借读处入结束！", 0}}},
        {movement::transferInRecord("赵敏"),
         "XInClassZ",
         "ZR",
         "转入",
         {{"开始对学生 [赵敏 ] 进行转入处理……", 0},
          {" ", -1},
          {"学生 [赵敏] 已成功进行转入处理！", 1},
          {" ", -1},
          {"学生 [赵敏] 转入处理结束！", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Removes the student added by the previous case, so the reads by name find one row and
        // both cases expect the same new number, 010240006.
        db::run(data, "DELETE FROM XStudents WHERE Name='赵敏'");
        db::run(data, "DELETE FROM XUnconvty");
        // The student entry has id 0 and an empty number and state, as there is no roll row yet;
        // the name and sex come in again as attributes.
        const movement::RunResult result = run(
            c.record, {{0, "赵敏", QString(), QString()}},
            {{"Name", "赵敏"}, {"Sex", "女"}, {"InDate", "2025-03-09"}, {"From", "外县中学"}, {"ToClass", "初一(2)班"}},
            target(d.classA2));
        EXPECT_EQ(result.lines, c.lines);
        // [From] is bracketed because FROM is an SQL keyword; Note reads as null because no Note
        // attribute was given.
        EXPECT_EQ(
            row(data, QString("SELECT Name, InDate, [From], ToClass, StudentNo, ClassID, Note FROM %1").arg(c.table)),
            QVariantMap({{"Name", "赵敏"},
                         {"InDate", "2025-03-09"},
                         {"From", "外县中学"},
                         {"ToClass", "初一(2)班"},
                         {"StudentNo", "010240006"},
                         {"ClassID", d.classA2},
                         {"Note", QVariant()}}));
        // InSchoolDate must take the InDate attribute, and State the state that XStateSet
        // configures for the case's code, looked up through stateOf instead of a fixed number.
        EXPECT_EQ(row(data, "SELECT Name, Sex, ClassID, StudentNo, InSchoolDate, State, StudentKind FROM XStudents "
                            "WHERE Name='赵敏'"),
                  QVariantMap({{"Name", "赵敏"},
                               {"Sex", "女"},
                               {"ClassID", d.classA2},
                               {"StudentNo", "010240006"},
                               {"InSchoolDate", "2025-03-09"},
                               {"State", stateOf(c.code)},
                               {"StudentKind", 1}}));
        // A single entry row with ChangeKind 0 and the From school as source; there is no exit
        // row, since the student was not on the roll before.
        EXPECT_EQ(
            journal(),
            QStringList(
                {QString("%1|赵敏|010240006|%2|2025-03-09|外县中学|初一(2)班|0|<null>").arg(d.classA2).arg(c.word)}));
        // Empties the record table at the end, so each table holds only the record of its own
        // case.
        db::run(data, QString("DELETE FROM %1").arg(c.table));
    }
}

// A district transfer moves the student's own row into the other school's class with a new number; a district
// borrowing leaves it lent out and adds a copy (without the photo) in the other school.
TEST_F(MovementMoves, DistrictMovesWriteBothSides) {
    const int zhang = d.studentsA1[0];
    // A photo and a native place are set so the checks can show which columns the copy in the
    // other school takes over.
    db::run(data, "UPDATE XStudents SET Photo=X'0102', NativePlace='湖南' WHERE ID=:id", {{"id", zhang}});
    const QList<movement::AttributeValue> values = {
        {"OutDate", "2025-03-10"}, {"To", "实验小学"}, {"From", "第一中学"}, {"Note", ""}};
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", zhang}});
    for (bool borrow : {false, true}) {
        SCOPED_TRACE(borrow ? "borrowing" : "transfer");
        // Deletes by name as well, because a borrowing leaves a second 张伟 row in the other school;
        // each pass then starts with no 张伟 in 一年级(1)班, and both expect the same number 011240002.
        db::run(data, "DELETE FROM XStudents WHERE ID=:id OR Name='张伟'", {{"id", zhang}});
        test::insertRow(data, "XStudents", before);
        db::run(data, "DELETE FROM XUnconvty");
        const movement::RunResult result =
            run(borrow ? movement::districtBorrowRecord() : movement::districtTransferRecord(),
                listed(QList<int>{zhang}), values, target(d.classB1));
        const QString word = borrow ? "借读" : "转学";
        // The district start and end lines count students instead of naming one, unlike the class
        // moves.
        EXPECT_EQ(result.lines[0].text, "开始对 1 个学生进行" + word + "处理……");
        EXPECT_EQ(result.lines[2], LogLine({"学生 [张伟] 已成功进行" + word + "处理,新学号为[011240002]！", 1}));
        EXPECT_EQ(result.lines[4].text, "对 [1] 个学生" + word + "处理结束！");
        const QString out = borrow ? "XOutClassJ" : "XOutClassZ", in = borrow ? "XInClassJ" : "XInClassZ";
        // ORDER BY ID DESC takes the newest row of the out and in tables, which are not emptied
        // between passes.
        EXPECT_EQ(row(data, "SELECT Name, StudentNo, ClassID, SrcClass, OutDate, [To], Note FROM " + out +
                                " ORDER BY ID DESC"),
                  QVariantMap({{"Name", "张伟"},
                               {"StudentNo", "010240001"},
                               {"ClassID", d.classA1},
                               {"SrcClass", "初一(1)班"},
                               {"OutDate", "2025-03-10"},
                               {"To", "实验小学"},
                               {"Note", ""}}));
        EXPECT_EQ(row(data, "SELECT Name, StudentNo, ClassID, InDate, [From], ToClass, Note FROM " + in +
                                " ORDER BY ID DESC"),
                  QVariantMap({{"Name", "张伟"},
                               {"StudentNo", "011240002"},
                               {"ClassID", d.classB1},
                               {"InDate", "2025-03-10"},
                               {"From", "第一中学"},
                               {"ToClass", "一年级(1)班"},
                               {"Note", ""}}));
        // Note was given as an empty text, so both rows end with an empty field rather than
        // <null>; the exit row names the school left for, the entry row the school come from.
        EXPECT_EQ(journal(), QStringList({QString("%1|张伟|010240001|%2|2025-03-10|初一(1)班|实验小学|1|")
                                              .arg(d.classA1)
                                              .arg(borrow ? "借出" : "转出"),
                                          QString("%1|张伟|011240002|%2|2025-03-10|第一中学|一年级(1)班|0|")
                                              .arg(d.classB1)
                                              .arg(borrow ? "借入" : "转入")}));
        // Filters by name and class, so the lent-out row and its copy can be told apart.
        const QString moved = "SELECT ClassID, StudentNo, StudentKind, State, InSchoolDate, NativePlace, Photo "
                              "FROM XStudents WHERE Name='张伟' AND ClassID=:c";
        if (borrow) {
            // The original stays in 初一(1)班 with its number, kind 3, the JC state and a null
            // InSchoolDate; the copy gets kind 1, the JR state and the out date, keeps the native
            // place and has no photo.
            EXPECT_EQ(row(data, moved, {{"c", d.classA1}}), QVariantMap({{"ClassID", d.classA1},
                                                                         {"StudentNo", "010240001"},
                                                                         {"StudentKind", 3},
                                                                         {"State", stateOf("JC")},
                                                                         {"InSchoolDate", QVariant()},
                                                                         {"NativePlace", "湖南"},
                                                                         {"Photo", QByteArray("\x01\x02", 2)}}));
            EXPECT_EQ(row(data, moved, {{"c", d.classB1}}), QVariantMap({{"ClassID", d.classB1},
                                                                         {"StudentNo", "011240002"},
                                                                         {"StudentKind", 1},
                                                                         {"State", stateOf("JR")},
                                                                         {"InSchoolDate", "2025-03-10"},
                                                                         {"NativePlace", "湖南"},
                                                                         {"Photo", QVariant()}}));
        } else {
            // The transfer leaves exactly one 张伟 row, his own, now in 一年级(1)班 with kind 1, the ZR
            // state and the new number.
            EXPECT_EQ(count(data, "SELECT count(*) FROM XStudents WHERE Name='张伟'"), 1);
            EXPECT_EQ(row(data, moved, {{"c", d.classB1}}).value("StudentKind"), QVariant(1));
            EXPECT_EQ(row(data, moved, {{"c", d.classB1}}).value("State"), QVariant(stateOf("ZR")));
            EXPECT_EQ(row(data, moved, {{"c", d.classB1}}).value("StudentNo"), QVariant("011240002"));
        }
    }
}

// A failure in the middle of a district move (after the leaving side is written) leaves the student as he was: no
// record, no journal row, the row in its class with its number.
TEST_F(MovementMoves, FailedDistrictMoveLeavesTheStudentAsHeWas) {
    // The trigger aborts every insert into XInClassZ, the entering side of the transfer, with an
    // error.
    db::run(data, "CREATE TRIGGER refuse BEFORE INSERT ON XInClassZ BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const int zhang = d.studentsA1[0];
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", zhang}});
    const movement::RunResult result =
        run(movement::districtTransferRecord(), listed(QList<int>{zhang}),
            {{"OutDate", "2025-03-10"}, {"To", "实验小学"}, {"From", "第一中学"}, {"Note", ""}}, target(d.classB1));
    EXPECT_TRUE(result.failed());
    // Every column must match the snapshot, so the class, number, kind and state the move changed
    // must all be restored.
    EXPECT_EQ(row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", zhang}}), before);
    // XOutClassZ and the journal, both written before the failing insert, must both be empty.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XOutClassZ") + count(data, "SELECT count(*) FROM XUnconvty"), 0);
}

// The wizards find the student of each open record by number and name, place him again, write the entry row and
// close the record; a record whose student is gone, or names two students, stays open with a line.
TEST_F(MovementMoves, WizardsCloseTheRightRecords) {
    const int zhang = d.studentsA1[0], wang = d.studentsA1[1], li = d.studentsA1[2];
    // Writes an open record for a student into the given table, copying his name, number and class
    // and setting SrcClass to 初一(1)班; the returned entry's id is the record id, which is what the
    // wizards receive as their students.
    auto open = [&](const QString& table, int id, const QVariantMap& extra) {
        const QVariantMap s = row(data, "SELECT Name, StudentNo, ClassID FROM XStudents WHERE ID=:id", {{"id", id}});
        QVariantMap values = extra;
        values.insert("Name", s.value("Name"));
        values.insert("StudentNo", s.value("StudentNo"));
        values.insert("ClassID", s.value("ClassID"));
        values.insert("SrcClass", "初一(1)班");
        const int recordId = test::insertRow(data, table, values);
        const movement::MovementStudent entry{recordId, s.value("Name").toString(), s.value("StudentNo").toString(),
                                              QString()};
        return entry;
    };
    // Resumption into the class left keeps the number, into another gives a new one.
    const movement::MovementStudent stopZhang = open("XStopClass", zhang, {{"StopDate", "2025-01-01"}});
    // Kind 2 before the resumption; afterwards the check expects kind 1 and the FX state.
    setKind(zhang, "2");
    movement::RunResult result = run(movement::resumptionRecord(), {stopZhang},
                                     {{"ResumeDate", "2025-03-11"}, {"ToClass", "初一(1)班"}}, target(d.classA1));
    EXPECT_EQ(result.lines[2], LogLine({"学生 [张伟] 已成功进行复学处理！新编学号为 [010240001] 。", 1}));
    EXPECT_EQ(student(zhang),
              QVariantMap(
                  {{"ClassID", d.classA1}, {"StudentNo", "010240001"}, {"StudentKind", 1}, {"State", stateOf("FX")}}));
    // count reads the first value only, so this checks that IsResume is 1 on the first XStopClass
    // row.
    EXPECT_EQ(count(data, "SELECT IsResume FROM XStopClass"), 1);
    EXPECT_EQ(row(data, "SELECT ClassID, Name, StudentNo, ResumeDate, ToClass, Note FROM XResumeClass"),
              QVariantMap({{"ClassID", d.classA1},
                           {"Name", "张伟"},
                           {"StudentNo", "010240001"},
                           {"ResumeDate", "2025-03-11"},
                           {"ToClass", "初一(1)班"},
                           {"Note", QVariant()}}));

    // Recovery always gives a new number and the recovery date as the date of entering the school; a record whose
    // number and name two students share stays open.
    const movement::MovementStudent lostWang = open("XLost", wang, {{"LostDate", "2025-01-02"}, {"IsUnLost", 0}});
    const movement::MovementStudent lostLi = open("XLost", li, {{"LostDate", "2025-01-02"}, {"IsUnLost", 0}});
    // A second 李娜 with the same number in 初一(2)班, so the lookup by number and name finds two rows
    // for lostLi's record.
    test::insertRow(data, "XStudents",
                    {{"Name", "李娜"}, {"StudentNo", "010240003"}, {"ClassID", d.classA2}, {"StudentKind", 0}});
    // Drops the resumption's journal rows, so only the recovery's rows remain.
    db::run(data, "DELETE FROM XUnconvty");
    result = run(movement::recoveryRecord(), {lostWang, lostLi},
                 {{"UnLostDate", "2025-03-12"}, {"ToClass", "初一(2)班"}, {"Note", "已找回"}}, target(d.classA2));
    // mid(2, 2) takes the two lines for the students, which follow the start line and its blank.
    EXPECT_EQ(result.lines.mid(2, 2), QList<LogLine>({{"学生 [王芳] 已成功进行回收！新编学号为 [010240006] 。", 1},
                                                      {"学籍中有不止一个学生 [李娜]，未作处理！", 2}}));
    // 王芳 moves to 初一(2)班 with the next free number and the recovery date as InSchoolDate, whatever
    // she had before.
    EXPECT_EQ(row(data, "SELECT ClassID, StudentNo, InSchoolDate, State FROM XStudents WHERE ID=:id", {{"id", wang}}),
              QVariantMap({{"ClassID", d.classA2},
                           {"StudentNo", "010240006"},
                           {"InSchoolDate", "2025-03-12"},
                           {"State", stateOf("HS")}}));
    // Only 王芳 gets a journal row; the refused record writes nothing, and the note comes from the
    // Note attribute.
    EXPECT_EQ(
        journal(),
        QStringList({QString("%1|王芳|010240006|流失回收|2025-03-12|初一(1)班|初一(2)班|0|已找回").arg(d.classA2)}));
    // The closed record now has IsUnLost 1, while the next check shows that 李娜's record stays at
    // 0.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XLost WHERE IsUnLost=1"), 1);
    EXPECT_EQ(count(data, "SELECT count(*) FROM XLost WHERE IsUnLost=0 AND Name='李娜'"), 1);

    // The return keeps class and number, dates the row today, and a record whose student is gone stays open.
    const int liu = d.studentsA2[0];
    const movement::MovementStudent lentLiu = open("XOutClassJ", liu, {{"To", "实验小学"}});
    const movement::MovementStudent lentChen = open("XOutClassJ", d.studentsA2[1], {{"To", "实验小学"}});
    // 陈静's roll row is deleted after her record is opened, so the return finds no student for that
    // record.
    db::run(data, "DELETE FROM XStudents WHERE ID=:id", {{"id", d.studentsA2[1]}});
    db::run(data, "DELETE FROM XUnconvty");
    // Run with no attributes and a default TargetClass; the checks show the student stays in
    // 初一(2)班 with his own number.
    result = run(movement::returnRecord(), {lentLiu, lentChen}, {}, {});
    // The end line counts both records, including the refused one.
    EXPECT_EQ(result.lines, QList<LogLine>({{"开始对 [2 ] 个借出学生进行返校处理……", 0},
                                            {" ", -1},
                                            {"借读学生 [刘洋] 已成功进行返校处理！", 1},
                                            {"学生 [陈静] 已不在学籍中，未作处理！", 2},
                                            {" ", -1},
                                            {"[2] 个借读学生返校处理结束！", 0}}));
    EXPECT_EQ(student(liu),
              QVariantMap(
                  {{"ClassID", d.classA2}, {"StudentNo", "010240004"}, {"StudentKind", 1}, {"State", stateOf("JF")}}));
    // The date is the fixed today, not an attribute; the source is the To school of the record and
    // the destination is the 初一(1)班 that open wrote as SrcClass.
    EXPECT_EQ(
        journal(),
        QStringList({QString("%1|刘洋|010240004|借出返校|2025-03-15|实验小学|初一(1)班|0|<null>").arg(d.classA2)}));
    EXPECT_EQ(count(data, "SELECT count(*) FROM XOutClassJ WHERE IsReSchool=1 AND Name='刘洋'"), 1);
    // Together with the previous check, this shows that 刘洋's record is the only one returned.
    EXPECT_EQ(count(data, "SELECT count(*) FROM XOutClassJ WHERE IsReSchool=1"), 1);
}

// Refusals by kind: the class moves and the district borrowing take only attending students, the district transfer
// a lent-out one as well; a student who came in (kind 1) leaves with ChangeKind 2.
TEST_F(MovementMoves, RefusalsByKind) {
    const int zhang = d.studentsA1[0];
    const QVariantMap before = row(data, "SELECT * FROM XStudents WHERE ID=:id", {{"id", zhang}});
    const QList<movement::AttributeValue> district = {
        {"OutDate", "2025-03-10"}, {"To", "实验小学"}, {"From", "第一中学"}, {"Note", ""}};
    // refused lists, as text for setKind, the kinds a case must refuse; every other kind must go
    // ahead.
    struct Case {
        const char* name;
        const movement::MovementRecord& (*record)();
        QList<movement::AttributeValue> attributes;
        int target;
        const char* refusal; // of a refused kind, after "学生 [张伟] 不为当前就读学生，不能进行"
        QStringList refused;
    };
    const QList<Case> cases = {
        {"class change",
         &movement::classChangeRecord,
         {{"ChgDate", "2025-03-08"}},
         d.classA2,
         "转班处理！",
         {"2", "3"}},
        {"district transfer", &movement::districtTransferRecord, district, d.classB1, "转学处理！", {"2"}},
        {"district borrowing", &movement::districtBorrowRecord, district, d.classB1, "借读处理！", {"2", "3"}},
    };
    for (const Case& c : cases) {
        // Only kinds 1 to 3 are tried; the earlier tests already run these moves with 张伟's own
        // kind 0.
        for (const QString kind : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string(c.name) + " kind " + kind.toStdString());
            // Also deletes by name, to drop the copy a district borrowing leaves in the other
            // school.
            db::run(data, "DELETE FROM XStudents WHERE ID=:id OR Name='张伟'", {{"id", zhang}});
            test::insertRow(data, "XStudents", before);
            // The kind is set after the snapshot is put back, so the snapshot's kind does not
            // override it.
            setKind(zhang, kind);
            db::run(data, "DELETE FROM XUnconvty");
            const movement::RunResult result =
                run(c.record(), listed(QList<int>{zhang}), c.attributes, target(c.target));
            if (c.refused.contains(kind)) {
                EXPECT_EQ(result.lines[2], LogLine({QString("学生 [张伟] 不为当前就读学生，不能进行") + c.refusal, 2}));
                EXPECT_TRUE(journal().isEmpty());
                EXPECT_EQ(student(zhang).value("ClassID").toInt(), d.classA1);
            } else {
                EXPECT_EQ(result.lines[2].image, 1);
                // count reads only the first row, the exit written first, and expects ChangeKind 2
                // for every allowed kind, including kind 3 in the district transfer.
                EXPECT_EQ(count(data, "SELECT ChangeKind FROM XUnconvty ORDER BY ID LIMIT 1"), 2);
            }
        }
    }
}
