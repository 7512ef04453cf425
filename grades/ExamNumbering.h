// Exam numbers: a fixed part and a padded sequence, given to the rows of chosen units in one of six orders.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

class Progress;

// Exam numbers: a fixed part followed by a sequence number padded on the left with "0", given to the rows of
// chosen units in one of six orders. The rows are those of a target: the exam centre's working table of an
// examination, or the rows of one sign-up register.
namespace grades {

// The longest exam number the tables keep, in GB2312 bytes.
constexpr int kExamNumberBytes = 15;

enum class NumberOrder {
    StudentNoAscending,
    StudentNoDescending,
    ScoreAscending, // a subject's score in another examination
    ScoreDescending,
    Random,
    ClassesInTurn, // the first student of every class, then the second of every class, ...
};

// The rows a numbering writes: a table with an ID key, ClassID and ExamNumber columns, the rows of it that belong
// to the target, and the column that finds a row's student in an examination's score table.
struct NumberingTarget {
    QString table;
    QString scopeColumn; // the rows whose column of this name holds scopeValue; empty for every row
    QVariant scopeValue;
    QString studentKey; // StudentID or StudentNo, a column of the table and of every score table
};

// The exam centre's working table of an examination: every row, students found by StudentID.
NumberingTarget WorkingTableTarget(const QString& workingTable);
// The rows of a sign-up register: students found by StudentNo.
NumberingTarget SignRegisterTarget(int signId);

struct NumberingSetup {
    NumberOrder order = NumberOrder::StudentNoAscending;
    QStringList unitCodes; // each stands for every class whose UnitCode starts with it
    QString fixedPart;     // used as typed, blanks and all
    int variableLength = 0;
    // The score orders: the other examination and the column of one of its scored subjects.
    int scoreExamId = -2;
    QString scoreSubject;
    // The random order's shuffle: the same seed shuffles the same rows the same way.
    quint32 seed = 0;
};

// The exam number of sequence value n: the fixed part and n padded to length; a longer n is written in full.
QString ExamNumberOf(const QString& fixedPart, int variableLength, int n);
// The GB2312 bytes of the longest number a run over count rows writes.
int LongestExamNumber(const QString& fixedPart, int variableLength, int count);

// The number of target rows in the units. Throws DbError.
int CountNumberedRows(const QSqlDatabase& data, const NumberingTarget& target, const QStringList& unitCodes);

// The IDs of the target rows in the units, each once, in the order they are numbered. The score orders read the
// other examination's saved score table (a row without a score there is sorted as an empty value); rows of equal
// key keep the order of their IDs; random is a shuffle by the seed. Throws DbError, also when the other
// examination's score table or subject is not its own.
QList<qint64> NumberingSequence(const QSqlDatabase& data, const NumberingTarget& target, const NumberingSetup& setup);

struct NumberingResult {
    int rows = 0;         // the rows numbered
    bool tooLong = false; // nothing was written: the longest number would pass kExamNumberBytes
};

// Numbers the target rows of the units in the setup's order, in one transaction: the first gets 1, the next 2,
// across all units. progress (may be null) gets the row count as maximum and the rows written as value.
// Throws DbError; nothing is changed then.
NumberingResult GenerateExamNumbers(const QSqlDatabase& data, const NumberingTarget& target,
                                    const NumberingSetup& setup, Progress* progress = nullptr);

// The seed for the next random numbering, drawn from the program's generator (seeded from the system once).
quint32 NextNumberingSeed();

} // namespace grades
