// The sign-up registers in the database: making, listing, deleting, and their exam numbers.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Progress;

// The enrolment sign-up registers in the database (ZSign, one row per register, and ZSignTable, one row per
// student of a register): making, listing, deleting, and their exam numbers taken from an examination. Every
// function is whole or changes nothing, and throws DbError.
class DataSet;

namespace grades {

// A register column that takes dates (BornDate, or a date column); they are read as typedDate reads a typed date and
// stored as yyyy-MM-dd.
bool IsSignDateField(const DataSet& rows, const QString& field);

// What a new register is made of.
struct NewSignSetup {
    QString name;          // trimmed by the caller
    QList<int> states;     // XCodeData IDs of the student states that sign up
    QStringList unitCodes; // units signing up, each standing for every class below it
};

// A register's row (ID -2 when there is none).
struct SignInfo {
    int ID = -2;
    QString SignName;
    QString ExamName;
};

// True when a register has exactly that name.
bool SignNameExists(const QSqlDatabase& data, const QString& name);

// Makes the register in one transaction: its ZSign row, then one row per student of the units whose state is
// chosen, each with the new register's ID at once, and the kind of candidate: "直升" when a student of the same
// number in those units has StudentKind 0 (whatever his state), "转复" otherwise. Returns the new ID. progress
// (may be null) is at step 0 while the register is saved and 1 while its students are written.
int CreateSign(const QSqlDatabase& data, const NewSignSetup& setup, Progress* progress = nullptr);

// Deletes the register and its rows in one transaction.
void DeleteSign(const QSqlDatabase& data, int signId);

SignInfo FindSign(const QSqlDatabase& data, int signId);
// Every register, in table order.
QList<SignInfo> ListSigns(const QSqlDatabase& data);

// Gives the register's students the exam numbers of the examination's saved score table, matched by StudentNo
// (the first score row of a number counts; a student without one there, or whose row there has no number, keeps
// his), and records examName as the register's ExamName, in one transaction. examId below 0 clears every number of
// the register instead. The score table's name is checked to be the examination's own.
void SetSignExamNumbers(const QSqlDatabase& data, int signId, int examId, const QString& gradeTable,
                        const QString& examName);

} // namespace grades
