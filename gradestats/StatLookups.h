#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The lookups the grade statistics share: units of the class structure, subjects and teachers of an examination,
// the classes under chosen units, checked names of score tables and score columns, and the stored set of student
// states the statistics count. Every value is bound; table and column names are checked against the schema.
// The functions throw DbError.
namespace gradestats {

// One subject of a subject list: its CSubjects ID, display name (the score column) and data type.
struct TSubjectListInfo {
    QString ID;
    QString SubjectName_c;
    QString SubjectDataType;
};

// The ID of the unit with that code as text, "0" when there is none.
QString GetUnitId(const QSqlDatabase& data, const QString& unitCode);
// Whether the unit is a class (CodeKind 1) and its ParentCode; false and empty when there is no such unit.
bool GetUnitParent(const QSqlDatabase& data, const QString& unitId, QString* parentCode);
// The name of the school (CodeKind -1) the unit belongs to, the unit's own when it is one. Empty when the chain
// of parents ends, or turns back on itself, before it reaches a school.
QString GetSchoolName(const QSqlDatabase& data, const QString& unitCode);
// The ID of the examination's subject of that name, empty when none.
QString GetSubjectId(const QSqlDatabase& data, const QString& examId, const QString& subjectName);
// The teacher of a subject in a class; subject "-1" gives the head teacher. Empty when none is set.
QString GetTeacherName(const QSqlDatabase& data, const QString& examId, const QString& classId,
                       const QString& subjectId);

// The subjects of an examination in their order. subjectKind -1 takes every kind; manualOnly other than -1 leaves
// out the computed subjects.
QList<TSubjectListInfo> ExamSubjects(const QSqlDatabase& data, const QString& examId, int subjectKind, int manualOnly);

// The IDs of the classes (CodeKind 1) under any of the units, each unit standing for itself and everything below
// it, after a leading -1 that keeps the list non-empty: "-1,12,13".
QString ClassIdList(const QSqlDatabase& data, const QStringList& unitCodes);

// The score table's name quoted for a statement; throws DbError when there is no such table.
QString QuotedScoreTable(const QSqlDatabase& data, const QString& gradeTableName);
// The subject's score column quoted for a statement; throws DbError when the table has no such column.
QString QuotedScoreColumn(const QSqlDatabase& data, const QString& gradeTableName, const QString& subject);

// The mean score of the subject over the takers (a score that is not null) of the classes under the unit whose
// state is in stateList; 0 without takers.
double UnitSubjectAverage(const QSqlDatabase& data, const QString& gradeTableName, const QString& unitCode,
                          const QString& subject, const QString& stateList);

// The stored set of student states, ",id,id,": reading gives "" when nothing is stored; writing updates the row
// and never makes one, so without the row the choice holds for the session only.
QString ReadStudentStateText(const QSqlDatabase& system);
void WriteStudentStateText(const QSqlDatabase& system, const QString& text);
// Whether the state is in a stored set: its ID stands between two commas (2 is not in ",12,").
bool StateTextHas(const QString& stateText, const QString& stateId);
// The stored set from state IDs in order (",3,12,"), and back to the list the statistics count ("3,12"), made of
// the whole numbers of the set only so that nothing else can enter a statement.
QString StateTextOf(const QStringList& stateIds);
QString StudentStateListOf(const QString& stateText);

} // namespace gradestats

namespace gradestats {

// Placeholders ("?,?,?") for the whole numbers of a comma-separated ID list, their values appended to values in
// order; anything else in the list is left out. An empty list gives "NULL", which matches nothing.
QString BoundIdList(const QString& idList, QVariantList* values);

} // namespace gradestats
