// The movement model: what every change of a student's standing writes, and the batch run that writes it.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class Progress;

// The movement model: what every change of a student's standing writes, and the one batch run that writes it.
//
// A movement is described by a MovementRecord: its action code (the configured state it leads to), which kinds of
// student it refuses, the texts of its log, and the rows it writes per student, each a list of columns with the
// place their values come from. runMovement visits the chosen students and does the writes of one student in one
// transaction, so a student is moved whole or not at all.
namespace movement {

// XStudents.StudentKind.
namespace student_kind {
constexpr int Own = 0;          // the class's own student
constexpr int CameIn = 1;       // came into the class or was placed again
constexpr int NotAttending = 2; // suspended or lost
constexpr int LentOut = 3;      // lent to another school
} // namespace student_kind

// XUnconvty.ChangeKind: a row for entering a class, and the exit rule: 1 for a student whose kind text was "0",
// 2 for any other student (an empty kind included).
constexpr int kEntryChange = 0;
int exitChangeKind(const QString& kindText);

// The journal table.
extern const char* const kJournalTable; // "XUnconvty"

// One student of a batch, as the daily-management list shows it.
struct MovementStudent {
    int id = 0;        // XStudents.ID
    QString name;      // the entry's caption
    QString studentNo; // its number
    QString stateText; // its state as listed
};

// A value the user set in the attribute grid and the column that receives it. Dates are in yyyy-MM-dd.
struct AttributeValue {
    QString column;
    QString value;
};

// The class a movement moves students into.
struct TargetClass {
    int id = 0;
    QString name;
    QDate overDate = {}; // its graduation date, for the tests of the class moves
};

// Where a written column takes its value from.
enum class Source {
    Fixed,           // arg
    ListName,        // the list entry's caption
    ListNumber,      // the list entry's student number
    StudentClass,    // the student's ClassID
    ClassName,       // UnitCode_c of the student's class
    StudentColumn,   // the column named by arg of the student's row, as read before the movement
    Attributes,      // every collected attribute, each into its own column, but those listed in arg (the column
                     // name is not used)
    Attribute,       // the collected attribute of the column named by arg; null when the user left it unset
    MovementDate,    // the attribute of the record's date column
    Today,           // the run's date
    ExitChange,      // exitChangeKind of the student's kind before the movement
    State,           // the configured state of the action code in arg, or of the record's code when arg is empty
    TargetClassId,   // the run's target class
    TargetClassName, // its name
    Number,          // the student's number in the class entered (MovementRecord::number)
    OpenRecord,      // the column named by arg of the open record the movement closes
};

struct ColumnValue {
    QString column;
    Source source = Source::Fixed;
    QVariant arg = {};
};

// One row written per student: appended to a table, the student's own row changed or deleted, a copy of the
// student's row (as read before the movement, without its ID and photo) added with the given columns set, or the
// open record the movement closes changed.
enum class WriteKind { Insert, UpdateStudent, DeleteStudent, CopyStudent, UpdateOpenRecord };
struct Write {
    WriteKind kind = WriteKind::Insert;
    QString table; // Insert only
    QList<ColumnValue> columns;
};

// Texts of the result log. %1 is the number of chosen students in start and end, the student's name in the others.
struct RunTexts {
    QString start;
    QString refusal;
    QString success; // %2, when present, is the student's number in the class entered
    QString end;
    QString targetRefusal = {}; // the target test failed
    QString sameClass = {};     // the target test found the student's own class
};

// Where a run finds its students.
enum class StudentLookup {
    ById,         // the entry's ID is the student's XStudents.ID
    NewStudent,   // no student row yet: the movement brings a new student onto the roll
    ByOpenRecord, // the entry's ID is an open record of MovementRecord::openTable, naming the student by number and
                  // name
};

// The student's number in the class entered.
enum class NumberRule {
    Keep,               // the number as listed
    New,                // a new number from the rules of the target class
    NewUnlessSameClass, // kept when the target's name is the open record's SrcClass, else new
};

// How the target class must relate to the student's class, by graduation date (OverDate).
enum class TargetTest {
    None,
    GraduatesLater,    // the target graduates strictly later (demotion)
    GraduatesEarlier,  // strictly earlier (grade skip)
    SameYearOtherName, // another name and the same graduation date (class change)
};

struct MovementRecord {
    QString actionCode;           // the state the movement sets, through XStateSet; empty for none
    QString dateColumn;           // the attribute that dates the movement
    QStringList refusedKinds;     // kind texts refused, read from the student's row
    bool skipWhenInState = false; // a student listed in the code's state already is passed over without a line
    bool forward = false;         // visit the list from the first entry to the last; else from the last to the first
    StudentLookup lookup = StudentLookup::ById;
    QString openTable; // ByOpenRecord: the table of the open records, and their closing flag
    QString openFlag;
    NumberRule number = NumberRule::Keep;
    TargetTest targetTest = TargetTest::None;
    QList<Write> writes; // in this order, per student
    RunTexts texts;
};

// The journal's exit row for a movement of this kind text: the student's class, name and number, the movement's
// date, the class left, DstClass from the attribute of dstColumn (none when empty), the exit rule, the note.
Write journalExitRow(const QString& kindText, const QString& dstColumn = QString(), Source date = Source::MovementDate);
// The journal's entry row: the target class, the number there, the class left as SrcClass, the target's name as
// DstClass, 0.
Write journalEntryRow(const QString& kindText);

// What a run is given.
struct RunInput {
    QList<MovementStudent> students; // the chosen entries, in list order
    QList<AttributeValue> attributes;
    QDate today;
    TargetClass target;
};

enum class Outcome { NotVisited, Skipped, Missing, Refused, Done, Failed };

struct StudentResult {
    int id = 0;
    Outcome outcome = Outcome::NotVisited;
    QString number = {}; // Done: the student's number in the class entered
};

// One line of the result log and its image (ProcessInfoImage).
struct LogLine {
    QString text;
    int image = 0;
    bool operator==(const LogLine&) const = default;
};

struct RunResult {
    QList<LogLine> lines;
    QList<StudentResult> students; // in the order they were visited
    QString stateText;             // the text of the configured state, when the movement sets one
    QString error;                 // the database's message when the run stopped on an error
    bool failed() const { return !error.isEmpty(); }
    int count(Outcome outcome) const;
};

// Runs a movement over the students. Per student, in one transaction: read the row (a student no longer on the
// roll is passed over), refuse a refused kind, read the class's name, do the record's writes. A database error
// rolls back the student in hand and stops the run: the students done stay done, the log says which student
// failed and how many were left. On a connection inside a transaction of the caller's, each student is a savepoint
// of it and nothing is durable before the caller commits. Never throws. progress, when given, counts the students
// visited.
RunResult runMovement(const QSqlDatabase& data, const MovementRecord& record, const RunInput& input,
                      Progress* progress = nullptr);

// Texts of the run's own lines.
extern const char* const kStateNotConfigured; // "没有配置此操作发生后的学生状态,请先配置!"
extern const char* const kStudentMissingLine; // %1 name
extern const char* const kStudentFailedLine;  // %1 name, %2 the database's message
extern const char* const kRunStoppedLine;     // %1 students left
extern const char* const kRunFailedLine;      // %1 the database's message
extern const char* const kStudentNotOneLine;  // %1 name: more than one student of the number and name
extern const char* const kRecordClosedLine;   // %1 name: the open record is gone or closed already
extern const char* const kNoNumberLine;       // %1 name, %2 class: the class's rules give no number

} // namespace movement
