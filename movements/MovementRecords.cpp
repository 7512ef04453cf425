/*
 * Builds the fixed MovementRecord of each daily-management movement from a few shared builders:
 * conduct for rewards and punishments, leaving for the exits, classMove for moves inside the
 * school, takeIn for new students, districtMove for moves between schools, and bringBack with
 * placedAgain for the wizards that close an open record. Every public accessor except the two
 * take-ins builds its record once, in a function-local static, and returns the same reference on
 * each call. The take-ins build a new record per call because their texts hold the student's name.
 * A record's writes are listed in the order runMovement does them for each student, so the index
 * where an accessor inserts an extra write decides where that write falls.
 */
#include "movements/MovementRecords.h"

namespace movement {

namespace {

// The columns every movement record starts with: who moved and from which class.
QList<ColumnValue> whoAndWhere(bool withClassName) {
    // Name and StudentNo come from the list entry and ClassID from the student's row. With
    // withClassName, SrcClass adds the class's UnitCode_c, which classMove asks for here; leaving
    // appends it itself, after its student columns.
    QList<ColumnValue> columns = {
        {"Name", Source::ListName}, {"StudentNo", Source::ListNumber}, {"ClassID", Source::StudentClass}};
    if (withClassName)
        columns.append({"SrcClass", Source::ClassName});
    return columns;
}

// Rewards and punishments.
MovementRecord conduct(const QString& table, const QString& dateColumn, const QString& word) {
    // No action code and no refused kinds are set, so the student's row is only read, never
    // written, and every kind of student is taken; that is why the refusal text stays empty.
    MovementRecord r;
    r.dateColumn = dateColumn;
    r.forward = true;
    QList<ColumnValue> columns = whoAndWhere(false);
    // Attributes with no arg excludes no column, so every value the user set goes into its own
    // column of the table.
    columns.append({QString(), Source::Attributes});
    r.writes = {{WriteKind::Insert, table, columns}};
    r.texts = {"开始对 [%1 ] 个学生进行" + word + "……", QString(), "学生 [%1] 已成功进行" + word + "！",
               "对 [%1] 个学生" + word + "结束！"};
    return r;
}

// A leaving movement. fromStudent: record columns taken from the student's row; fixed: columns of fixed value.
struct Leaving {
    QString table;
    QString dateColumn;
    QString kindText;
    QString actionCode; // empty: the student's row is deleted
    // StudentKind gets newKind only when actionCode is set; when the row is deleted, newKind goes
    // unused.
    int newKind = 0;
    QStringList refused;
    bool skip = false;
    // The attribute that fills the journal's DstClass; empty leaves DstClass out.
    QString dstColumn;
    QList<QPair<QString, QString>> fromStudent;
    QList<QPair<QString, QVariant>> fixed;
    RunTexts texts;
};

MovementRecord leaving(const Leaving& l) {
    MovementRecord r;
    r.actionCode = l.actionCode;
    r.dateColumn = l.dateColumn;
    r.refusedKinds = l.refused;
    r.skipWhenInState = l.skip;
    // The record's columns, in order: the entry's name and number, the class, any columns copied
    // from the student's row, SrcClass, every attribute, and last the fixed columns.
    QList<ColumnValue> columns = whoAndWhere(false);
    for (const auto& [column, studentColumn] : l.fromStudent)
        columns.append({column, Source::StudentColumn, studentColumn});
    columns.append({"SrcClass", Source::ClassName});
    columns.append({QString(), Source::Attributes});
    for (const auto& [column, value] : l.fixed)
        columns.append({column, Source::Fixed, value});
    // The movement's record and the journal row both come before the write to the student's row,
    // so the deletion or new state is always the last write of a student.
    r.writes = {{WriteKind::Insert, l.table, columns}, journalExitRow(l.kindText, l.dstColumn)};
    // An empty action code means the student leaves the roll and the row is deleted.
    if (l.actionCode.isEmpty())
        r.writes.append({WriteKind::DeleteStudent, QString(), {}});
    else
        r.writes.append({WriteKind::UpdateStudent,
                         QString(),
                         {{"State", Source::State}, {"StudentKind", Source::Fixed, l.newKind}}});
    r.texts = l.texts;
    return r;
}

// The usual texts of a leaving movement: "开始对 [n ] 个学生进行" + what + "处理……" and so on.
RunTexts leavingTexts(const QString& what, const QString& endWord) {
    // endWord goes only before 结束 in the end line. leavingTexts("借出", "") gives 对 [%1] 个学生借出结束！,
    // and leavingTexts("转学", "处理") gives 对 [%1] 个学生转学处理结束！.
    return {"开始对 [%1 ] 个学生进行" + what + "处理……", "学生 [%1] 不为当前就读学生，不能进行" + what + "处理！",
            "学生 [%1] 已成功进行" + what + "处理！", "对 [%1] 个学生" + what + endWord + "结束！"};
}

// These are refused kind texts. In student_kind, 2 is NotAttending and 3 is LentOut, so
// kNotAttending turns away suspended or lost students, and kAway also turns away those lent out.
const QStringList kNotAttending = {"2"};
const QStringList kAway = {"2", "3"};

} // namespace

const MovementRecord& hortationRecord() {
    static const MovementRecord r = conduct("XHortation", "HortationDate", "奖励");
    return r;
}

const MovementRecord& punishRecord() {
    static const MovementRecord r = conduct("XPunish", "PunishDate", "处罚");
    return r;
}

const MovementRecord& rollCancelRecord() {
    static const MovementRecord r = [] {
        MovementRecord c;
        // No date column is set, so the journal row is dated by the run's date instead of an
        // attribute. The delete comes second, after the journal row has been written.
        c.writes = {journalExitRow("学籍注销", QString(), Source::Today), {WriteKind::DeleteStudent, QString(), {}}};
        // The journal row of a cancellation carries no note.
        c.writes[0].columns.removeIf([](const ColumnValue& v) { return v.column == "Note"; });
        return c;
    }();
    return r;
}

const MovementRecord& lendOutRecord() {
    static const MovementRecord r =
        leaving({"XOutClassJ", "OutDate", "借出", "JC", 3, kAway, true, "To", {}, {}, leavingTexts("借出", "")});
    return r;
}

const MovementRecord& transferOutRecord() {
    static const MovementRecord r = leaving(
        {"XOutClassZ", "OutDate", "转出", "", 0, kNotAttending, false, "To", {}, {}, leavingTexts("转学", "处理")});
    return r;
}

const MovementRecord& suspensionRecord() {
    static const MovementRecord r =
        leaving({"XStopClass", "StopDate", "休学", "XX", 2, kAway, true, "", {}, {}, leavingTexts("休学", "处理")});
    return r;
}

const MovementRecord& leavingRecord() {
    static const MovementRecord r = [] {
        RunTexts t = leavingTexts("退学", "处理");
        // No kind is refused, so no refusal line can arise, and the refusal text is cleared.
        t.refusal.clear();
        // LeaveCause fills DstClass. The record's HomeAddr is copied from the student's
        // HomeAddress as read before the row is deleted.
        return leaving({"XLeaveSchool",
                        "LeaveDate",
                        "退学",
                        "",
                        0,
                        {},
                        false,
                        "LeaveCause",
                        {{"HomeAddr", "HomeAddress"}},
                        {},
                        t});
    }();
    return r;
}

const MovementRecord& deathRecord() {
    // Both HomeAddr and HomeTel come from the student's row before it is deleted. No kind is
    // refused, so the texts carry no refusal.
    static const MovementRecord r = leaving({"XDied",
                                             "DieDate",
                                             "死亡",
                                             "",
                                             0,
                                             {},
                                             false,
                                             "",
                                             {{"HomeAddr", "HomeAddress"}, {"HomeTel", "Tel"}},
                                             {},
                                             {"开始对 [%1 ] 个已死亡学生进行注销……", QString(),
                                              "死亡学生 [%1] 已成功进行注销！", "对 [%1] 个已死亡学生注销结束！"}});
    return r;
}

const MovementRecord& lossRecord() {
    // IsUnLost 0 marks the XLost record as open; recoveryRecord closes XLost records by that flag
    // and sets it to 1. LS with kind 2 makes the student NotAttending, so a second loss is refused
    // by kNotAttending.
    static const MovementRecord r = leaving({"XLost",
                                             "LostDate",
                                             "流失",
                                             "LS",
                                             2,
                                             kNotAttending,
                                             false,
                                             "",
                                             {{"HomeAddr", "HomeAddress"}, {"HomeTel", "Tel"}},
                                             {{"IsUnLost", 0}},
                                             leavingTexts("流失", "处理")});
    return r;
}

namespace {

Write studentUpdate(const QList<ColumnValue>& columns) {
    return {WriteKind::UpdateStudent, QString(), columns};
}

// A write with one column's source changed, or the column added.
Write with(Write w, const QString& column, Source source, const QVariant& arg = {}) {
    for (ColumnValue& c : w.columns)
        if (c.column == column) {
            c = {column, source, arg};
            return w;
        }
    w.columns.append({column, source, arg});
    return w;
}

// Demotion, grade skip, class change.
MovementRecord classMove(const QString& table, const QString& word, NumberRule number, TargetTest test,
                         const QString& targetRefusal, const QString& sameClass = QString()) {
    // Dated by ChgDate, with kinds 2 and 3 refused. There is no action code, so the student's
    // State is left as it was.
    MovementRecord r;
    r.dateColumn = "ChgDate";
    r.refusedKinds = kAway;
    r.number = number;
    r.targetTest = test;
    QList<ColumnValue> record = whoAndWhere(true);
    record.append({QString(), Source::Attributes});
    QList<ColumnValue> student = {{"ClassID", Source::TargetClassId}};
    // StudentNo is written only when the rule asks for a new number; classChangeRecord keeps the
    // number, so its update leaves StudentNo alone.
    if (number != NumberRule::Keep)
        student.append({"StudentNo", Source::Number});
    // Only kinds 0 and 1 get past the refusal, and either one leaves the move as CameIn (1).
    student.append({"StudentKind", Source::Fixed, student_kind::CameIn});
    // The exit row names the target as DstClass and is followed by the entry row. The student's
    // own row is changed last, after every row that names the class left.
    r.writes = {{WriteKind::Insert, table, record},
                with(journalExitRow(word), "DstClass", Source::TargetClassName),
                journalEntryRow(word),
                studentUpdate(student)};
    r.texts = {"开始对 %1 个学生进行" + word + "处理……",
               "学生 [%1] 不为当前就读学生，不能进行" + word + "处理！",
               "学生 [%1] 已成功进行" + word + "处理！",
               "%1 个学生" + word + "处理结束！",
               targetRefusal,
               sameClass};
    return r;
}

MovementRecord takeIn(const QString& table, const QString& code, const QString& word, const QString& name,
                      const RunTexts& texts) {
    MovementRecord r;
    r.actionCode = code;
    r.dateColumn = "InDate";
    // NewStudent has no list entry or student row behind it, so names and classes come from the
    // attributes and the target. That is why the entry row below takes Name from the Name
    // attribute and SrcClass from the From attribute.
    r.lookup = StudentLookup::NewStudent;
    r.number = NumberRule::New;
    r.writes = {
        {WriteKind::Insert,
         table,
         {{QString(), Source::Attributes, QStringList{"Sex"}},
          {"StudentNo", Source::Number},
          {"ClassID", Source::TargetClassId}}},
        {WriteKind::Insert,
         "XStudents",
         {{"Name", Source::Attribute, "Name"},
          {"Sex", Source::Attribute, "Sex"},
          {"ClassID", Source::TargetClassId},
          {"StudentNo", Source::Number},
          {"InSchoolDate", Source::Attribute, "InDate"},
          {"State", Source::State},
          {"StudentKind", Source::Fixed, student_kind::CameIn}}},
        with(with(journalEntryRow(word), "Name", Source::Attribute, "Name"), "SrcClass", Source::Attribute, "From")};
    r.texts = texts;
    // %1 in start, success and end is filled with the name here, before the run; refusal is left
    // as given.
    for (QString* t : {&r.texts.start, &r.texts.success, &r.texts.end})
        t->replace("%1", name);
    return r;
}

// A district move: the leaving record, the journal's exit row, the entering record, the journal's entry row; the
// student's own row changed between them as the move has it.
MovementRecord districtMove(const QString& outTable, const QString& inTable, const QString& outWord,
                            const QString& inWord, const QString& word) {
    // There is no Attributes source, so only the attributes named below are written. The OutDate
    // attribute dates the leaving record and, as InDate, the entering one.
    MovementRecord r;
    r.dateColumn = "OutDate";
    r.number = NumberRule::New;
    const Write leavingRecord = {WriteKind::Insert,
                                 outTable,
                                 {{"Name", Source::ListName},
                                  {"StudentNo", Source::ListNumber},
                                  {"ClassID", Source::StudentClass},
                                  {"SrcClass", Source::ClassName},
                                  {"OutDate", Source::Attribute, "OutDate"},
                                  {"To", Source::Attribute, "To"},
                                  {"Note", Source::Attribute, "Note"}}};
    // StudentNo here is the new number in the target class, while the leaving record keeps the
    // listed number.
    const Write enteringRecord = {WriteKind::Insert,
                                  inTable,
                                  {{"Name", Source::ListName},
                                   {"StudentNo", Source::Number},
                                   {"ClassID", Source::TargetClassId},
                                   {"InDate", Source::Attribute, "OutDate"},
                                   {"From", Source::Attribute, "From"},
                                   {"ToClass", Source::TargetClassName},
                                   {"Note", Source::Attribute, "Note"}}};
    // The indexes are 0 leaving record, 1 exit row with DstClass from To, 2 entering record and 3
    // entry row with SrcClass from From. The two district accessors insert their student writes by
    // these indexes.
    r.writes = {leavingRecord, journalExitRow(outWord, "To"), enteringRecord,
                with(journalEntryRow(inWord), "SrcClass", Source::Attribute, "From")};
    r.texts = {"开始对 %1 个学生进行" + word + "处理……", "学生 [%1] 不为当前就读学生，不能进行" + word + "处理！",
               "学生 [%1] 已成功进行" + word + "处理,新学号为[%2]！", "对 [%1] 个学生" + word + "处理结束！"};
    return r;
}

// A wizard closing open records of table by flag.
MovementRecord bringBack(const QString& openTable, const QString& flag, const QString& code) {
    // Only the order, the lookup and the open table with its flag are set here; each caller gives
    // the date column, number rule, writes and texts.
    MovementRecord r;
    r.actionCode = code;
    r.forward = true;
    r.lookup = StudentLookup::ByOpenRecord;
    r.openTable = openTable;
    r.openFlag = flag;
    return r;
}

// The resumption's and the recovery's writes: the new record, the student's row, the journal's entry row, the mark.
QList<Write> placedAgain(const QString& table, const QString& word, const QString& flag, bool valuesFirst,
                         bool schoolDate) {
    QList<ColumnValue> record = {
        {"ClassID", Source::TargetClassId}, {"Name", Source::ListName}, {"StudentNo", Source::Number}};
    // valuesFirst puts every attribute before ClassID, Name and StudentNo in the insert, and
    // otherwise after them; recoveryRecord passes true and resumptionRecord false.
    if (valuesFirst)
        record.prepend({QString(), Source::Attributes});
    else
        record.append({QString(), Source::Attributes});
    QList<ColumnValue> student = {{"ClassID", Source::TargetClassId},
                                  {"StudentNo", Source::Number},
                                  {"State", Source::State},
                                  {"StudentKind", Source::Fixed, student_kind::CameIn}};
    // Only recovery rewrites InSchoolDate, with the movement's date.
    if (schoolDate)
        student.append({"InSchoolDate", Source::MovementDate});
    // The entry row's SrcClass is the open record's own SrcClass, the class the student was in
    // when that record was written. The last write sets the flag to 1 and closes the record after
    // every other row is in.
    return {{WriteKind::Insert, table, record},
            studentUpdate(student),
            with(journalEntryRow(word), "SrcClass", Source::OpenRecord, "SrcClass"),
            {WriteKind::UpdateOpenRecord, QString(), {{flag, Source::Fixed, 1}}}};
}

} // namespace

// The target must graduate strictly later than the student's class; an equal or earlier OverDate
// gets the refusal text, and the student gets a new number.
const MovementRecord& demotionRecord() {
    static const MovementRecord r = classMove("XDegrade", "降级", NumberRule::New, TargetTest::GraduatesLater,
                                              "所选降级后班级毕业时间早于学生 [%1 ]所在班级毕业时间，不进行降级处理！");
    return r;
}

// The mirror of the demotion: the target must graduate strictly earlier, and a new number is
// given.
const MovementRecord& gradeSkipRecord() {
    static const MovementRecord r = classMove("XSkipGrade", "跳级", NumberRule::New, TargetTest::GraduatesEarlier,
                                              "所选跳级后班级毕业时间迟于学生 [%1 ]所在班级毕业时间，不进行跳级处理！");
    return r;
}

const MovementRecord& classChangeRecord() {
    // The number is kept. The target needs the same graduation date and another name, and each of
    // the two failures logs its own text.
    static const MovementRecord r = classMove("XChgClass", "转班", NumberRule::Keep, TargetTest::SameYearOtherName,
                                              "所选目标班级毕业时间不等于学生 [%1 ]所在班级毕业时间，不进行转班处理！",
                                              "所选目标班级不能与学生 [%1 ]所在班级相同，不进行转班处理！");
    return r;
}

// Built on each call because the name goes into the texts; a name X gives the start line 开始对学生 [X
// ] 进行借入处理…….
MovementRecord borrowInRecord(const QString& name) {
    return takeIn(
        "XInClassJ", "JR", "借入", name,
        {"开始对学生 [%1 ] 进行借入处理……", QString(), "学生 [%1] 已成功进行借入处理！", "学生 [%1] 借读处入结束！"});
}

MovementRecord transferInRecord(const QString& name) {
    return takeIn(
        "XInClassZ", "ZR", "转入", name,
        {"开始对学生 [%1 ] 进行转入处理……", QString(), "学生 [%1] 已成功进行转入处理！", "学生 [%1] 转入处理结束！"});
}

const MovementRecord& districtTransferRecord() {
    static const MovementRecord r = [] {
        // Inserted at index 3, the update falls between the entering record and the journal's
        // entry row. The order becomes leaving record, exit row, entering record, update, entry
        // row, so the row moves with its new number and ZR's state.
        MovementRecord t = districtMove("XOutClassZ", "XInClassZ", "转出", "转入", "转学");
        t.actionCode = "ZR";
        t.refusedKinds = kNotAttending;
        t.writes.insert(3, studentUpdate({{"ClassID", Source::TargetClassId},
                                          {"StudentNo", Source::Number},
                                          {"InSchoolDate", Source::Attribute, "OutDate"},
                                          {"State", Source::State},
                                          {"StudentKind", Source::Fixed, student_kind::CameIn}}));
        return t;
    }();
    return r;
}

const MovementRecord& districtBorrowRecord() {
    static const MovementRecord r = [] {
        // Inserting at 1 puts the JC update right after the leaving record, giving leaving,
        // update, exit, entering, entry. Inserting at 4 then puts the copy before the entry row.
        // The original row stays in its class as kind 3, while the copy, built from the row as
        // read before the movement, enters the target class with the new number, JR's state and
        // kind CameIn.
        MovementRecord b = districtMove("XOutClassJ", "XInClassJ", "借出", "借入", "借读");
        b.actionCode = "JC";
        b.refusedKinds = kAway;
        b.writes.insert(1, studentUpdate({{"State", Source::State}, {"StudentKind", Source::Fixed, 3}}));
        b.writes.insert(4, {WriteKind::CopyStudent,
                            QString(),
                            {{"Name", Source::ListName},
                             {"ClassID", Source::TargetClassId},
                             {"StudentNo", Source::Number},
                             {"InSchoolDate", Source::Attribute, "OutDate"},
                             {"State", Source::State, "JR"},
                             {"StudentKind", Source::Fixed, student_kind::CameIn}}});
        return b;
    }();
    return r;
}

const MovementRecord& resumptionRecord() {
    static const MovementRecord r = [] {
        // Closes XStopClass records by IsResume. A student resuming in the class the record names
        // as SrcClass keeps the old number; any other class gives a new one.
        MovementRecord m = bringBack("XStopClass", "IsResume", "FX");
        m.dateColumn = "ResumeDate";
        m.number = NumberRule::NewUnlessSameClass;
        // Attributes go after the fixed columns, and InSchoolDate is left unchanged.
        m.writes = placedAgain("XResumeClass", "复学", "IsResume", false, false);
        m.texts = {"开始对 [%1 ] 个学生进行复学处理……", QString(), "学生 [%1] 已成功进行复学处理！新编学号为 [%2] 。",
                   "[%1] 个学生复学处理结束！"};
        return m;
    }();
    return r;
}

const MovementRecord& recoveryRecord() {
    static const MovementRecord r = [] {
        // Closes the XLost records that lossRecord opened with IsUnLost 0. A new number is always
        // given, with attributes first and InSchoolDate reset to the UnLostDate attribute.
        MovementRecord m = bringBack("XLost", "IsUnLost", "HS");
        m.dateColumn = "UnLostDate";
        m.number = NumberRule::New;
        m.writes = placedAgain("XUnLost", "流失回收", "IsUnLost", true, true);
        m.texts = {"开始对 [%1 ] 个流失学生进行回收……", QString(), "学生 [%1] 已成功进行回收！新编学号为 [%2] 。",
                   "[%1] 个学生回收结束！"};
        return m;
    }();
    return r;
}

const MovementRecord& returnRecord() {
    static const MovementRecord r = [] {
        // There is no date column and the number rule is Keep: the student keeps its class and
        // number, and only its state becomes JF's and its kind CameIn.
        MovementRecord m = bringBack("XOutClassJ", "IsReSchool", "JF");
        // The journal row is spelled out here instead of coming from journalEntryRow. It is dated
        // by the run's date, takes its ClassID from the open record, and runs from the school in
        // the record's To back to its SrcClass.
        m.writes = {studentUpdate({{"State", Source::State}, {"StudentKind", Source::Fixed, student_kind::CameIn}}),
                    {WriteKind::Insert,
                     kJournalTable,
                     {{"ClassID", Source::OpenRecord, "ClassID"},
                      {"Name", Source::ListName},
                      {"StudentNo", Source::ListNumber},
                      {"UnconvKind", Source::Fixed, "借出返校"},
                      {"UnconvDate", Source::Today},
                      {"SrcClass", Source::OpenRecord, "To"},
                      {"DstClass", Source::OpenRecord, "SrcClass"},
                      {"ChangeKind", Source::Fixed, kEntryChange}}},
                    {WriteKind::UpdateOpenRecord, QString(), {{"IsReSchool", Source::Fixed, 1}}}};
        m.texts = {"开始对 [%1 ] 个借出学生进行返校处理……", QString(), "借读学生 [%1] 已成功进行返校处理！",
                   "[%1] 个借读学生返校处理结束！"};
        return m;
    }();
    return r;
}

} // namespace movement
