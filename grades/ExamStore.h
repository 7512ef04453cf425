// The examinations in the database: making, deleting, working copy of scores, computing and saving.
#pragma once

#include "markkeep/base/GradeTables.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class DataSet;
class Progress;

// The examinations in the database: making and deleting one, the exam centre's working copy of a score table,
// computing the computed subjects and saving the working copy back. Every function is whole or changes nothing,
// and throws DbError.
namespace grades {

// What a new examination is made of.
struct NewExamSetup {
    QString name; // trimmed by the caller
    QString academicYear;
    QString term;
    QString examKind;
    QList<int> states;     // XCodeData IDs of the student states that take part
    QStringList unitCodes; // units taking part, each standing for every class below it
    bool withAddress = false;
};

// The bound condition "the row's ClassID is a class below one of the units" (each unit stands for every class
// whose UnitCode starts with its code, so overlapping units take each row once). The values go into params. Empty
// when there is no unit.
QString UnitClassesCondition(const QStringList& unitCodes, QVariantMap& params);
// The bound condition on XStudents rows: State among states and UnitClassesCondition. The values go into params. Empty
// when either list is empty.
QString ChosenStudentsCondition(const QList<int>& states, const QStringList& unitCodes, QVariantMap& params);

// Runs work on a connection of its own to the database file (the calling thread's connections belong to it).
// Throws DbError when the file cannot be opened.
void RunOnOwnConnection(const QString& path, const std::function<void(const QSqlDatabase&)>& work);

// True when an examination of that name exists (compared as the database compares names).
bool ExamNameExists(const QSqlDatabase& data, const QString& name);

// Makes the examination in one transaction: its CExam row, the template's subjects in their order, an empty
// head-teacher row and one row per subject for every class, its score table, and one score row per student of the
// units whose state takes part. Returns the new ID. progress (may be null) counts the five steps.
int CreateExam(const QSqlDatabase& data, const NewExamSetup& setup, Progress* progress = nullptr);

// Deletes the examination in one transaction: its score table (when still there), subjects, teachers and row.
void DeleteExam(const QSqlDatabase& data, int examId);

// The examination's row, or ID -2 when there is none.
markkeep::TExamInfo FindExamInfo(const QSqlDatabase& data, int examId);
// The subjects of the examination in their order.
QList<markkeep::TSubjectInfo> ExamSubjects(const QSqlDatabase& data, int examId);

// The name of the running program's working copy of a score table: two programs open on one examination each
// work on their own.
QString WorkingTableName(const QString& gradeTable);
// Makes the working copy afresh from the score table. Copies left behind by programs that no longer run are
// dropped first.
void CreateWorkingTable(const QSqlDatabase& data, const QString& gradeTable, const QString& working);
void DropWorkingTable(const QSqlDatabase& data, const QString& working);

// Reads the rows of the working table that the condition (bound by params) selects into rows, in the order the rows
// are stored (by ID). A table spanning many IDs is read in parts at once, each but the first on a connection of its
// own to the database file at path. Throws DbError.
void ReadWorkingRows(const QSqlDatabase& data, const QString& path, const QString& working, const QString& condition,
                     const QVariantMap& params, DataSet& rows);

// Computes the computed scored subjects, in their order, for the rows of the classes below unitCode, in one
// transaction: each from its checked formula where its condition holds, rounded to its decimals; entered subjects
// without a score count as 0, computed ones as they are; a computed result of 0 becomes no score.
void ComputeScores(const QSqlDatabase& data, const QString& working, const QList<markkeep::TSubjectInfo>& subjects,
                   const QString& unitCode);

// The statements that compute the computed scored subjects as ComputeScores does, for the rows of a score table (its
// quoted name) that rowCondition selects, but for the subjects named in kept, which keep their values; they are run
// in their order with rowCondition's parameters, on a connection where markkeep::RegisterGradeValue has registered
// the rounding. Throws DbError when a formula or condition does not pass its check.
QStringList ComputeStatements(const QString& quotedTable, const QList<markkeep::TSubjectInfo>& subjects,
                              const QString& rowCondition, const QStringList& kept = {});

// Puts a copy of the working table in place of the score table (copy first, then the swap, in one transaction).
void SaveWorkingTable(const QSqlDatabase& data, const QString& gradeTable, const QString& working);

} // namespace grades
