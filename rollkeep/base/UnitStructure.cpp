/*
 * Reads and writes the class structure in XClassStru and the student-number rules in
 * XStudentNoRole over the connection passed in. Readers turn each selected row into a UnitRow by
 * column name, and writers bind codes and names as parameters. Writes that touch several rows open
 * a db::Transaction and commit only after the last statement. Moving a code prefix always goes
 * through replaceCodePrefix, which widenCodesBelow and writeTopUnit share; it relies on the code
 * scheme, where the codes beginning with a prefix are a unit and its subtree. The grade and class
 * property writes share writeProperties, which differs only in the PropertyTarget condition.
 * Deletion clears the class tables in kClassCascade order.
 */
#include "rollkeep/base/UnitStructure.h"

#include "common/core/UnitCodeRange.h"
#include "platform/Database.h"
#include "rollkeep/base/LDml.h"
#include "rollkeep/base/StudentNumbers.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The longest suffix read from a code, and the longest rest of a code kept below a prefix being changed.
constexpr int kMaxSuffix = 40;
// substr is given this length, so any part of a code beyond 49 characters after the old prefix is
// cut off when the prefix changes.
constexpr int kMaxRest = 49;

// Dates are stored as yyyy-MM-dd text, the form storedDate parses back with Qt::ISODate.
QString dateText(const QDate& date) {
    return date.toString("yyyy-MM-dd");
}

// Only the first 10 characters are parsed, so a stored value with a time part still gives its day;
// text that does not parse gives an invalid QDate.
QDate storedDate(const QVariant& value) {
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Columns are found by name through the record, so this works for any Select that carries these
// columns; a missing column gives index -1, whose value is an invalid QVariant and so reads as 0
// or empty.
UnitRow unitFrom(const QSqlQuery& q) {
    const QSqlRecord r = q.record();
    UnitRow row;
    row.id = q.value(r.indexOf("ID")).toInt();
    row.unitCode = q.value(r.indexOf("UnitCode")).toString();
    row.parentCode = q.value(r.indexOf("ParentCode")).toString();
    row.name = q.value(r.indexOf("UnitCode_c")).toString();
    row.codeLevel = q.value(r.indexOf("CodeLevel")).toInt();
    row.codeKind = q.value(r.indexOf("CodeKind")).toInt();
    // The start date stays as the stored text, while the graduation date is parsed into a QDate.
    row.classStartDate = q.value(r.indexOf("ClassStartDate")).toString();
    row.lengthOfSchooling = q.value(r.indexOf("LengthOfSchooling")).toInt();
    row.overDate = storedDate(q.value(r.indexOf("OverDate")));
    return row;
}

// Replaces oldPrefix by newPrefix at the start of the code and of the parent code of every unit whose parent code
// begins with oldPrefix (the unit exceptId aside). With keepDirectParent the units whose parent code is exactly
// oldPrefix keep it. Returns the new codes by ID.
QHash<int, QString> replaceCodePrefix(const QSqlDatabase& data, const QString& oldPrefix, const QString& newPrefix,
                                      bool keepDirectParent, int exceptId) {
    // The condition selects the rows whose ParentCode begins with oldPrefix, which is everything
    // strictly below the unit coded oldPrefix; that unit keeps its own parent code and is not
    // matched.
    const UnitCodeRange under = unitCodeRange(oldPrefix, "Pattern", "ParentCode");
    QVariantMap values{{"New", newPrefix},
                       {"Old", oldPrefix},
                       {"From", oldPrefix.size() + 1},
                       {"Keep", keepDirectParent ? 1 : 0},
                       {"Except", exceptId}};
    values.insert(under.values);
    // Returning hands back each changed row's new code, so callers need not read the units again.
    // With Keep, a child whose parent is exactly "01" keeps "01", while a grandchild's parent
    // "012" becomes "0102".
    QSqlQuery q = db::run(data,
                          QString("Update XClassStru Set UnitCode = :New || substr(UnitCode, :From, %1), "
                                  "ParentCode = Case When :Keep = 1 And ParentCode = :Old Then ParentCode "
                                  "Else :New || substr(ParentCode, :From, %1) End "
                                  "Where %2 And ID <> :Except Returning ID, UnitCode")
                              .arg(kMaxRest)
                              .arg(under.condition),
                          values);
    QHash<int, QString> codes;
    while (q.next())
        codes.insert(q.value(0).toInt(), q.value(1).toString());
    return codes;
}

// Appends rules to a unit, each with its own ValueIndex.
void appendRules(const QSqlDatabase& data, int unitId, const QList<NumberRule>& rules) {
    // Each rule keeps the ValueIndex it was given, so the parent's rules are copied with their
    // numbering, gaps included.
    for (const NumberRule& rule : rules)
        db::run(data,
                "Insert Into XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
                "Values (:UnitID, :ValueIndex, :RoleName, :RoleLen, :RoleValue, :RoleKind)",
                {{"UnitID", unitId},
                 {"ValueIndex", rule.valueIndex},
                 {"RoleName", rule.name},
                 {"RoleLen", rule.length},
                 {"RoleValue", rule.value},
                 {"RoleKind", rule.kind}});
}

// The units a property dialog writes: a grade with everything below it that has not graduated, or one class.
struct PropertyTarget {
    // SQL appended after Where in every statement of writeProperties; it names its values through
    // params.
    QString condition; // over XClassStru
    QVariantMap params;
};

// Writes the dates, then replaces the rules of every targeted unit. Each rule goes in as one
// Insert…Select over the same condition, so every unit gets the same rule with ValueIndex 1, 2, 3…
// in list order. An empty list leaves the units with no rules. The date update changes neither
// code nor kind, so each statement selects the same units.
void writeProperties(const QSqlDatabase& data, const PropertyTarget& target, const QDate& classStartDate,
                     int lengthOfSchooling, const QList<NumberRule>& rules) {
    db::Transaction transaction(data);
    QVariantMap dates = target.params;
    dates.insert({{"ClassStartDate", dateText(classStartDate)},
                  {"LengthOfSchooling", lengthOfSchooling},
                  {"OverDate", dateText(graduationDate(classStartDate, lengthOfSchooling))}});
    db::run(data,
            "Update XClassStru Set ClassStartDate=:ClassStartDate, LengthOfSchooling=:LengthOfSchooling, "
            "OverDate=:OverDate Where " +
                target.condition,
            dates);
    // The subquery limits the Delete to the same units; it binds the target's params again.
    const QString units = "(Select ID From XClassStru Where " + target.condition + ")";
    db::run(data, "Delete From XStudentNoRole Where UnitID In " + units, target.params);
    int index = 0;
    for (const NumberRule& rule : rules) {
        QVariantMap values = target.params;
        values.insert({{"ValueIndex", ++index},
                       {"RoleName", rule.name},
                       {"RoleLen", rule.length},
                       {"RoleValue", rule.value},
                       {"RoleKind", rule.kind}});
        db::run(data,
                "Insert Into XStudentNoRole (UnitID, ValueIndex, RoleName, RoleLen, RoleValue, RoleKind) "
                "Select ID, :ValueIndex, :RoleName, :RoleLen, :RoleValue, :RoleKind From XClassStru Where " +
                    target.condition,
                values);
    }
    transaction.commit();
}

// What the deletion of a category or a class clears, in this order: the card tables through the students of the
// class, then the tables that name the class; the students themselves last, after every statement that reaches
// rows through them.
struct CascadeStep {
    const char* table;
    bool throughStudents;
};
// Entries that pass through students come first, because they find rows through XStudents by
// ClassID. XStudents comes last, since once it is cleared those rows can no longer be reached.
const CascadeStep kClassCascade[] = {
    {"XFamilial", true},      {"XRemark", true},     {"XResume", true},       {"XKaoQing", true},
    {"XHealth", true},        {"CTeachers", false},  {"XChgClass", false},    {"XDegrade", false},
    {"XDied", false},         {"XHortation", false}, {"XInClassJ", false},    {"XInClassZ", false},
    {"XLeaveSchool", false},  {"XLost", false},      {"XOutClassJ", false},   {"XOutClassZ", false},
    {"XOverStudents", false}, {"XPunish", false},    {"XResumeClass", false}, {"XSkipGrade", false},
    {"XStopClass", false},    {"XToSchool", false},  {"XUnconvty", false},    {"XUnLost", false},
    {"ZSignTable", false},    {"XStudents", false},
};
} // namespace

// With no data module, a default QSqlDatabase comes back; it is invalid, not open, and any query
// run on it fails.
QSqlDatabase structureData() {
    return rollkeep::LDmlF ? rollkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

QList<UnitRow> readShownChildren(const QSqlDatabase& data, const QString& parentCode) {
    // CodeKind 2 is unit_kind::Graduated, so graduated classes are left out.
    QSqlQuery q = db::run(data, "Select * from XClassStru where CodeKind <> 2 and ParentCode=:AParentCode",
                          {{"AParentCode", parentCode}});
    QList<UnitRow> rows;
    while (q.next())
        rows.append(unitFrom(q));
    return rows;
}

std::optional<UnitRow> readUnit(const QSqlDatabase& data, int id) {
    QSqlQuery q = db::run(data, "Select * From XClassStru Where ID=:ID", {{"ID", id}});
    if (!q.next())
        return std::nullopt;
    return unitFrom(q);
}

bool unitHasChildren(const QSqlDatabase& data, const QString& unitCode) {
    // Limit 1 is enough: only whether any row exists is wanted.
    return db::run(data, "Select ID From XClassStru Where ParentCode=:Code Limit 1", {{"Code", unitCode}}).next();
}

QString lastChildCode(const QSqlDatabase& data, const QString& parentCode) {
    // Sibling suffixes have one width, so the longest and then the greatest code holds the highest suffix.
    return db::scalar(data,
                      "Select UnitCode From XClassStru Where ParentCode=:Code "
                      "Order By length(UnitCode) Desc, UnitCode Desc Limit 1",
                      {{"Code", parentCode}})
        .toString();
}

// An empty last code means there is no child, so the parent is never full. With parent "012" and
// last child "01299", the suffix "99" is all nines and the branch is full.
bool suffixIsFull(const QString& parentCode, const QString& lastChildCode) {
    return !lastChildCode.isEmpty() && IsAllChar(lastChildCode.mid(parentCode.size()), "9");
}

// Example: parent "01" and last child "0107" give the suffix "07", then 8, then "08", so the
// result is "0108". After "99" the result would be "100", one digit wider, which is why callers
// check suffixIsFull and widen first. An empty suffix fails toLongLong and throws.
QString NextUnitCode(const QString& parentCode, const QString& lastChildCode) {
    if (lastChildCode.isEmpty())
        return parentCode + "0";
    const QString suffix = lastChildCode.mid(parentCode.size(), kMaxSuffix);
    bool ok = false;
    const qlonglong number = suffix.toLongLong(&ok);
    if (!ok || number < 0)
        throw DbError(QString("'%1' is not a valid integer value").arg(suffix));
    return parentCode + QString::number(number + 1).rightJustified(suffix.size(), '0');
}

// exceptId 0 keeps no row out, as long as no row has ID 0; the parent itself is not matched by the
// condition anyway.
QHash<int, QString> widenCodesBelow(const QSqlDatabase& data, const QString& parentCode) {
    db::Transaction transaction(data);
    QHash<int, QString> codes = replaceCodePrefix(data, parentCode, parentCode + "0", true, 0);
    transaction.commit();
    return codes;
}

// The start is 1 September of today's year even when today comes before it; the end here is 1
// September, while graduationDate gives 1 July.
UnitDates defaultUnitDates(const QDate& today) {
    const QDate start(today.year(), 9, 1);
    return {start, 3, start.addYears(3)};
}

// Only the start date's year is used, so any start day within a year gives the same graduation
// date.
QDate graduationDate(const QDate& classStartDate, int lengthOfSchooling) {
    return QDate(classStartDate.year() + lengthOfSchooling, 7, 1);
}

// The three defaults carry ValueIndex 1, 2 and 4, and appendRules stores them with those indexes.
QList<NumberRule> defaultNumberRules() {
    return {{1, "学校代码", 3, "自动", 0}, {2, "开班时间", 2, "自动", 0}, {4, "顺序号", 4, "自动", 0}};
}

QList<NumberRule> readNumberRules(const QSqlDatabase& data, int unitId) {
    // Ordering by ID after ValueIndex keeps rules that share an index in the order they were
    // inserted.
    QSqlQuery q = db::run(data,
                          "Select ValueIndex, RoleName, RoleLen, RoleValue, RoleKind From XStudentNoRole "
                          "Where UnitID=:AUnitID Order By ValueIndex, ID",
                          {{"AUnitID", unitId}});
    QList<NumberRule> rules;
    while (q.next())
        rules.append(
            {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(), q.value(4).toInt()});
    return rules;
}

int appendUnit(const QSqlDatabase& data, const NewUnit& unit) {
    // The parent's rules are read before the transaction, so that it only writes.
    QList<NumberRule> rules;
    // Without withRules the list stays empty and appendRules writes nothing.
    if (unit.withRules) {
        rules = readNumberRules(data, unit.parentId);
        if (rules.isEmpty())
            rules = defaultNumberRules();
    }
    db::Transaction transaction(data);
    const int id = db::run(data,
                           "Insert Into XClassStru (UnitCode, ParentCode, UnitCode_c, CodeLevel, CodeKind, "
                           "ClassStartDate, LengthOfSchooling, OverDate) Values (:UnitCode, :ParentCode, :Name, "
                           ":CodeLevel, :CodeKind, :ClassStartDate, :LengthOfSchooling, :OverDate)",
                           {{"UnitCode", unit.unitCode},
                            {"ParentCode", unit.parentCode},
                            {"Name", unit.name},
                            {"CodeLevel", unit.codeLevel},
                            {"CodeKind", unit.codeKind},
                            {"ClassStartDate", dateText(unit.dates.classStartDate)},
                            {"LengthOfSchooling", unit.dates.lengthOfSchooling},
                            {"OverDate", dateText(unit.dates.overDate)}})
                       .lastInsertId()
                       .toInt();
    appendRules(data, id, rules);
    transaction.commit();
    return id;
}

void renameUnit(const QSqlDatabase& data, int id, const QString& name) {
    db::run(data, "Update XClassStru Set UnitCode_c=:Name Where ID=:ID", {{"Name", name}, {"ID", id}});
}

ClassHoldings readClassHoldings(const QSqlDatabase& data, int classId) {
    // The table name goes into the SQL text, but it only ever comes from the three literals below.
    auto holds = [&](const char* table) {
        return db::run(data, QString("Select ID from %1 where ClassID=:ID Limit 1").arg(table), {{"ID", classId}})
            .next();
    };
    return {holds("XToSchool"), holds("XStudents"), holds("XOverStudents")};
}

void deleteUnit(const QSqlDatabase& data, int id, int codeKind, int parentIdLosingRules) {
    db::Transaction transaction(data);
    // The unit's row goes first; the class tables are then cleared by the ID alone, so the order
    // inside the transaction does not matter to them.
    db::run(data, "Delete from XClassStru where ID=:ID", {{"ID", id}});
    db::run(data, "Delete from XStudentNoRole where UnitID=:ID", {{"ID", id}});
    // Top and school units lose only their row and rules here; the units below them are not
    // touched.
    if (codeKind == unit_kind::Category || codeKind == unit_kind::Class) {
        if (parentIdLosingRules != 0)
            db::run(data, "Delete from XStudentNoRole where UnitID=:ID", {{"ID", parentIdLosingRules}});
        for (const CascadeStep& step : kClassCascade) {
            const QString sql =
                step.throughStudents
                    ? QString("Delete from %1 where StudentID In (Select ID From XStudents where ClassID=:ID)")
                    : QString("Delete from %1 where ClassID=:ID");
            db::run(data, sql.arg(step.table), {{"ID", id}});
        }
    }
    transaction.commit();
}

TopUnitWritten writeTopUnit(const QSqlDatabase& data, int topId, const TopUnitEdit& edit) {
    db::Transaction transaction(data);
    // The row is read again inside the transaction, so the decisions below rest on what is stored
    // now.
    const std::optional<UnitRow> stored = readUnit(data, topId);
    if (!stored)
        throw DbError(QString("the row with ID = %1 is no longer in table XClassStru").arg(topId));
    // A field is compared with what the dialog read, not with what is stored. If the dialog read
    // "01", the user left it, and another program has since stored "02", then "02" is written and
    // no codes below move.
    TopUnitWritten written{edit.code == edit.readCode ? stored->unitCode : edit.code,
                           edit.name == edit.readName ? stored->name : edit.name,
                           {}};
    db::run(data, "Update XClassStru Set UnitCode=:Code, UnitCode_c=:Name Where ID=:ID",
            {{"Code", written.code}, {"Name", written.name}, {"ID", topId}});
    if (written.code != stored->unitCode)
        written.codesBelow = replaceCodePrefix(data, stored->unitCode, written.code, false, topId);
    transaction.commit();
    return written;
}

void writeGradeProperties(const QSqlDatabase& data, const QString& gradeCode, const QDate& classStartDate,
                          int lengthOfSchooling, const QList<NumberRule>& rules) {
    // The range holds the grade's code and every code beginning with it, which under the code
    // scheme is the grade and everything below it; CodeKind <> 2 then leaves out graduated
    // classes.
    const UnitCodeRange grade = unitCodeRange(gradeCode, "Pattern");
    writeProperties(data, {"CodeKind <> 2 And " + grade.condition, grade.values}, classStartDate, lengthOfSchooling,
                    rules);
}

void writeClassProperties(const QSqlDatabase& data, int classId, const QDate& classStartDate, int lengthOfSchooling,
                          const QList<NumberRule>& rules) {
    // One class, selected by ID; its children, if it has any, are not included.
    writeProperties(data, {"ID = :ClassID", {{"ClassID", classId}}}, classStartDate, lengthOfSchooling, rules);
}
