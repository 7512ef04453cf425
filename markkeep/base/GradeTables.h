// The grade tables: one score table per examination, and the examination and subject records.
#pragma once

#include "platform/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

// The grade tables: one score table per examination ("CGradeScore" + the examination's ID), made by one rule,
// replaced whole by a copy-and-swap, and the records that carry an examination and a subject between windows.
namespace markkeep {

// One examination. ID -1 stands for the subject template, -2 for no examination.
struct TExamInfo {
    int ID = -2;
    QString ExamName;
    QString GradeTableName;
    bool ExamOvered = false;
};

// One subject, each field named after the CSubjects column it carries.
struct TSubjectInfo {
    int ID = -2;
    QString SubjectName;
    QString SubjectName_c;
    int SubjectKind = 0; // 0 scored (a number), 1 assessed (a text)
    quint16 DecimalDigits = 1;
    int MaxValue = 100;
    int ExcellencePoint = 90;
    int GoodPoint = 80;
    int MiddlingPoint = 70;
    int PassPoint = 60;
    int FailPoint = 40;
    int MinValue = 0;
    quint16 InputKind = 0; // 0 entered by hand, 1 computed from the formula
    QString CalculateExpr;
    QString CalculateExpr_c;
    QString CalculateWhere;
    QString CalculateWhere_c;
};

// The name of an examination's score table.
QString GradeTableNameOf(int examId);
// True when name is the examination's own score table name (letter case aside, as the database compares names).
bool IsGradeTableNameOf(int examId, const QString& name);
// The score table of the examination, quoted for a statement. Throws DbError when the stored name is not the
// examination's own, so a damaged row can never make a statement reach another table.
QString QuotedGradeTable(int examId, const QString& name);

// The columns every score table begins with, in order (HomeAddress only when the examination keeps addresses).
QStringList FixedGradeColumns(bool withAddress);

// A score rounded to the subject's decimals, halves away from zero, the way every writer stores it. Decimals
// beyond 8 (the most a score column holds) count as 8.
double RoundScore(double score, int decimals);

// The value a scored subject's column stores for value: a number, or a text that reads as one (blanks around it
// aside), rounded to the decimals by RoundScore; no score (null) for a null or blank value. Every path that writes
// a score goes through here. False, leaving *stored as it was, for a value that is no number.
bool StoredScore(const QVariant& value, int decimals, QVariant* stored);

// Registers QmGradeValue(value, kind, decimals) on the connection: value as a score column of that kind holds it
// (kind 0 as StoredScore makes it, anything that is no number becoming no score; kind 1 as text). Throws DbError.
void RegisterGradeValue(const QSqlDatabase& database);

// What is wrong with a subject name, which is at the same time the name of its score column and of its operand in
// formulas.
enum class SubjectNameFault {
    None,
    Blank,        // empty or only spaces
    BadCharacter, // a space, quote, bracket, operator or parameter character
    FixedColumn,  // the name of a column every score table has
    Duplicate,    // the name of another subject of the same list
};
// Names compare ignoring letter case, as column names do. otherSubjects: the other subjects of the list.
SubjectNameFault CheckSubjectName(const QString& name, const QStringList& otherSubjects);

// The statements that make a score table by the rule: the table, then its four indexes. Index names begin with
// the table's name, since the database wants index names unique across all tables.
QString GradeTableCreateStatement(const QString& table, const QList<TSubjectInfo>& subjects, bool withAddress);
QStringList GradeTableIndexStatements(const QString& table);

// The statements below run through command (on the data connection), each whole or not at all: a failure leaves
// every table as it was. They throw DbError.

// Makes a score table by the rule, with its indexes.
void CreateGradeTable(DbQuery& command, const QString& table, const QList<TSubjectInfo>& subjects, bool withAddress);
// Makes the table to with the columns of the table from and a copy of all its rows (the exam centre's working table).
void CopyGradeTable(DbQuery& command, const QString& from, const QString& to);
// Saving: puts a copy of the working table (table + "Temp") in place of the score table, with the key on ID and
// the four indexes. The working table stays.
void SaveGradeTable(DbQuery& command, const QString& table);
// The same from a working table of another name.
void SaveGradeTable(DbQuery& command, const QString& table, const QString& working);
// Re-creating after the subjects changed: the score table is made anew by the rule from subjects (with HomeAddress
// when the old table had it); every row keeps its ID, student columns and the scores of the subjects whose names
// remain. held: the subjects as the table was made for them. A subject whose kind and (for a scored one) decimals
// are those it had keeps its values exactly as stored; the values of one whose kind or decimals changed are rounded
// to its decimals now or turned into text for an assessed subject, and a score that cannot be a number any more
// (a text that reads as none) starts empty, like a new subject. When the table would get the columns it has, in its
// order, and no value would change, it is left as it is.
void RestructureGradeTable(DbQuery& command, const QString& table, const QList<TSubjectInfo>& subjects,
                           const QList<TSubjectInfo>& held);

// Clears all grade data in one transaction: every examination's score table (missing ones are skipped) with its
// row, every subject teacher, and every subject except the template's. The teacher list, the sign-up registers,
// the coefficients and the student data stay. exams reads the examinations (the data module's LQyExams text),
// command runs the statements; both on the same connection. Throws DbError, changing nothing, when a statement
// fails or an examination names a score table that is not its own.
void ClearGradeData(DbQuery& exams, DbQuery& command);

} // namespace markkeep
