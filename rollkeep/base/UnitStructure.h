// The class structure and its student-number rules: reading units, the code scheme and every write.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The class structure in XClassStru and its student-number rules: reading units, the code scheme, and every
// write of the structure window and its property dialogs. Codes and names reach SQL as bound parameters; each
// write that touches several rows runs in one transaction. Every function throws DbError.
//
// Code scheme: a unit's UnitCode is its parent's code followed by a suffix of one width for all children of that
// parent, so the codes beginning with a unit's code are exactly the unit and everything below it.

// The data connection of Rollkeep's data module; not open when there is none.
QSqlDatabase structureData();

// One row of the class structure.
struct UnitRow {
    int id = 0;
    QString unitCode;
    QString parentCode;
    QString name; // UnitCode_c
    int codeLevel = 0;
    int codeKind = 0;
    QString classStartDate; // as stored
    int lengthOfSchooling = 0;
    QDate overDate;
};

// The kinds of units (CodeKind).
namespace unit_kind {
constexpr int Top = -2;
constexpr int School = -1;
constexpr int Category = 0;
constexpr int Class = 1;
constexpr int Graduated = 2;
} // namespace unit_kind

// The shown children of a unit (every kind but graduated classes), in stored order.
QList<UnitRow> readShownChildren(const QSqlDatabase& data, const QString& parentCode);
// The row with this ID, if there is one.
std::optional<UnitRow> readUnit(const QSqlDatabase& data, int id);
// True when some unit of any kind, graduated classes included, has this parent code.
bool unitHasChildren(const QSqlDatabase& data, const QString& unitCode);

// ---- Codes of new units

// The code of the last child of a unit (the highest suffix), graduated classes included; empty when it has none.
QString lastChildCode(const QSqlDatabase& data, const QString& parentCode);
// True when the suffix of the last child after the parent's code consists of nines only: the branch below the
// parent must grow by one digit before another child fits.
bool suffixIsFull(const QString& parentCode, const QString& lastChildCode);
// The code of a new child: the parent's code + "0" for a first child, else the last child's suffix + 1, padded
// with "0" to the suffix's width. A suffix that is no decimal number throws DbError.
QString NextUnitCode(const QString& parentCode, const QString& lastChildCode);
// Puts a "0" after the parent's code in the code of every unit below it, and in the parent code of every unit
// below its direct children; the direct children keep the parent's code as their parent code. Returns the new
// code of each changed row by ID.
QHash<int, QString> widenCodesBelow(const QSqlDatabase& data, const QString& parentCode);

// ---- New units

struct UnitDates {
    QDate classStartDate;
    int lengthOfSchooling = 0;
    QDate overDate;
};
// Dates of a new unit without a parent row to copy: 1 September of this year, three years, 1 September three
// years on.
UnitDates defaultUnitDates(const QDate& today);
// The graduation date the property dialogs give: 1 July of the start year + the length.
QDate graduationDate(const QDate& classStartDate, int lengthOfSchooling);

// One student-number rule (XStudentNoRole).
struct NumberRule {
    int valueIndex = 0;
    QString name;
    int length = 0;
    QString value;
    int kind = 0; // 0 fixed, 1 custom
    bool operator==(const NumberRule&) const = default;
};
// The rules of a new class whose parent has none: school code, start year, sequence number.
QList<NumberRule> defaultNumberRules();
// The rules of a unit in ValueIndex order.
QList<NumberRule> readNumberRules(const QSqlDatabase& data, int unitId);

struct NewUnit {
    int parentId = 0;
    QString parentCode;
    QString unitCode;
    QString name;
    int codeLevel = 0;
    int codeKind = 0;
    UnitDates dates;
    // Give the unit number rules: a copy of the parent's, or the defaults when the parent has none.
    bool withRules = false;
};
// Appends the unit's row, and its rules when asked, in one transaction; returns the new row's ID.
int appendUnit(const QSqlDatabase& data, const NewUnit& unit);

// ---- Changes of existing units

void renameUnit(const QSqlDatabase& data, int id, const QString& name);

// What hangs on a class and stands in the way of deleting it.
struct ClassHoldings {
    bool admitted = false;  // rows in the admission list
    bool enrolled = false;  // students on the roll
    bool graduates = false; // graduated students
};
ClassHoldings readClassHoldings(const QSqlDatabase& data, int classId);
// Deletes a unit in one transaction: its row and its number rules; for a category or a class also every row of
// the class tables and of the card tables of its students, and its students; parentIdLosingRules (when not 0)
// loses its number rules too.
void deleteUnit(const QSqlDatabase& data, int id, int codeKind, int parentIdLosingRules);

// The top unit's code and name as the dialog read them, and as the user left them.
struct TopUnitEdit {
    QString readCode;
    QString readName;
    QString code;
    QString name;
};
// What writeTopUnit stored: the top unit's code and name, and the new code of each unit below by ID.
struct TopUnitWritten {
    QString code;
    QString name;
    QHash<int, QString> codesBelow;
};
// Writes the top unit's code and name in one transaction; a changed code is carried into the codes and parent
// codes of every unit below. A value the user left as it was read keeps what is stored now, so that another
// program's change of it stays; a new code replaces the stored one below as well.
TopUnitWritten writeTopUnit(const QSqlDatabase& data, int topId, const TopUnitEdit& edit);

// Writes start date, length of schooling, graduation date and number rules (renumbered 1, 2, 3, … in list order)
// to a grade and every unit below it that has not graduated, in one transaction.
void writeGradeProperties(const QSqlDatabase& data, const QString& gradeCode, const QDate& classStartDate,
                          int lengthOfSchooling, const QList<NumberRule>& rules);
// The same for one class.
void writeClassProperties(const QSqlDatabase& data, int classId, const QDate& classStartDate, int lengthOfSchooling,
                          const QList<NumberRule>& rules);
