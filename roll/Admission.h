// The work on the admission list: birth dates, placing entrants in classes, enrolment, batch delete.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The work on the admission list XToSchool that its windows share: the three-box birth date, placing entrants in
// classes with their numbers, enrolment onto the roll, the automatic class assignment and the batch delete.
// Every value goes into the statements as a bound parameter; every function throws DbError when the database
// refuses.
namespace admission {

// The text every unplaced entrant carries as its number.
inline const QString kUnassigned = QStringLiteral("未分配");

// ---- Three-box dates: a typed box is replaced by its normalised value when it is left.
// Year: only the last two digits count: 00 is 2000, 01 to 50 are 2001 to 2050, 51 to 99 are 1951 to 1999.
int normaliseYear(int typed);
// Month modulo 12 and day modulo 31, 0 becoming 12 or 31.
int normaliseMonth(int typed);
int normaliseDay(int typed);
// A box's text after it was left: the normalised value (four digits for the year, two for month and day), the
// text unchanged when it is empty, or nothing when it is no whole number.
std::optional<QString> normalisedBox(const QString& text, int box); // box 0 year, 1 month, 2 day

// ---- Placing entrants in classes.

// True when the class has number rules, so that numbers can be made for it.
bool classHasNumberRules(const QSqlDatabase& data, int classId);

// What a placing run did: the entrants placed, in order, with their numbers, and whether a number could not be
// made (the run then stopped before that entrant).
struct Placement {
    qlonglong id = 0;
    QString name;
    QString sex;
    QString number;
};
struct PlacementResult {
    QList<Placement> placed;
    bool numbersRanOut = false;
};

// Places the entrants in the class, in the given order, in one transaction: ClassID becomes the class, and an
// entrant without a number gets the class's next number (so numbers follow the order). An entrant with a number
// keeps it. Stops before an entrant whose number cannot be made; those placed before stay placed.
PlacementResult placeInClass(const QSqlDatabase& data, const QList<qlonglong>& ids, int classId);

// Puts the entrants back among the unplaced, without number, in one transaction.
void cancelPlacements(const QSqlDatabase& data, const QList<qlonglong>& ids);

// A number typed for an entrant: nothing when it is taken, else an error message: "学生编号只能为数字！" when it
// is no 32-bit whole number, "此学生编号已经存在！" when the admission list or the roll already has it.
QString checkTypedNumber(const QSqlDatabase& data, const QString& text);
void setNumber(const QSqlDatabase& data, qlonglong id, const QString& number);

// ---- Enrolment onto the roll.

// The columns copied from the admission list to the roll: every column of XToSchool but ID and Score that the
// roll has (names compared without regard to letter case), as the roll names them.
QStringList copiedColumns(const QSqlDatabase& data);

// Enrols placed entrants onto the roll, each in one transaction: a roll row with the entrant's values, InSchoolDate
// today and the given state, and the entrant's admission row removed. The statements are prepared once for all the
// entrants of a run.
class Enroller {
public:
    Enroller(const QSqlDatabase& data, int state, const QDate& today);
    ~Enroller();
    Enroller(const Enroller&) = delete;
    Enroller& operator=(const Enroller&) = delete;
    // False (nothing written) when the entrant is not placed in a class, has no number or is gone.
    bool enrol(qlonglong id);

private:
    struct Statements;
    QSqlDatabase data_;
    std::unique_ptr<Statements> statements_;
};

// ---- Automatic class assignment.

struct Target {
    int classId = 0;
    QString name;
    int quota = 0;
};

// What the runs report as they go: a log line with its image (-1 none), and every entrant placed.
struct AssignmentSink {
    std::function<void(const QString& line, int image)> log;
    std::function<void(qlonglong id)> placed;
    std::function<void(int done)> progress;
};

// Blocks by score: the best quota(0) unplaced entrants go to target 0, the next quota(1) to target 1, and so on;
// each gets a new number of its class. Equal scores keep the order in which they were entered. Returns the number
// placed (less than the total of the quotas only when a number could not be made or entrants ran out).
int assignByScore(const QSqlDatabase& data, const QList<Target>& targets, int unplacedCount,
                  const AssignmentSink& sink);

// Alternately by sex: pass by pass each target takes its best remaining boy and its best remaining other entrant
// (an empty sex counts with those whose sex is not "男") until its quota is full; then the numbers of each class
// go boy, other, boy, other ... in score order. Stops when every entrant has been taken before the quotas are
// met. Returns the number placed.
int assignBySex(const QSqlDatabase& data, const QList<Target>& targets, int unplacedCount, const AssignmentSink& sink);

// ---- Batch delete.

// Deletes the rows with these keys from the table in one statement.
void deleteRows(const QSqlDatabase& data, const QString& table, const QString& keyField, const QList<qlonglong>& ids);

} // namespace admission
