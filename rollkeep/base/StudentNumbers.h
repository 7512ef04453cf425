// Student numbers made from a class's number rules, and lookups of code values and configured states.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

// Student numbers, and the lookups of code values and configured states.

// The text lengthened with the pad character to at least width characters, on the left when padLeft is true,
// else on the right; a longer text comes back unchanged.
QString PadString(const QString& text, QChar padChar, int width, bool padLeft);

// True when the text is not empty and every character of it is ch (an empty text: true only when ch is
// empty too).
bool IsAllChar(const QString& text, const QString& ch);

// The UnitCode of the nearest school (CodeKind -1) whose code begins the given code, or "-1" when no school
// stands above it. Throws DbError.
QString FindSchoolUnitCode(const QSqlDatabase& connection, const QString& unitCode);

// The next student number of the class from its number rules (XStudentNoRole), its dates, its school's code,
// the sex and the highest sequence already given. The sequence is shared by both sexes and by the admission
// list: a number never comes out twice. "-1" when the class has no rules, or when its sequence is used up
// (then an information box says so, unless showMessage is false: work off the window thread shows none). Throws
// DbError.
QString GenerateStudentNo(const QSqlDatabase& connection, int classId, const QString& sex, bool showMessage = true);

// Makes the numbers of a run of students, each exactly as GenerateStudentNo would make it at that moment, without
// reading the database for every number: a class's unit, school and rules, and the highest sequence of each
// number prefix, are read when first needed and kept. Each number given counts as used from then on, so the caller
// writes it (on the same connection) before asking for the next one, and nothing else on this connection writes
// student numbers while the batch lives. A commit by another connection (another program or window) makes the
// batch read everything afresh. Lives within the connection's lifetime. Throws DbError.
class StudentNumberBatch {
public:
    explicit StudentNumberBatch(const QSqlDatabase& connection);
    ~StudentNumberBatch();
    StudentNumberBatch(const StudentNumberBatch&) = delete;
    StudentNumberBatch& operator=(const StudentNumberBatch&) = delete;

    // The next number of the class for a student of that sex; "-1" as with GenerateStudentNo.
    QString next(int classId, const QString& sex, bool showMessage = true);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The message shown when the sequence of a class is used up.
extern const char* const kStudentNoSequenceFull;

// CodeValue of the XCodeData row with that ID; empty when there is none. Throws DbError.
QString GetCodeValueById(const QSqlDatabase& connection, int codeId);

// StateID configured in XStateSet for an action code (letter case ignored), or -1 when the code has no row or
// its state names no value. Throws DbError.
int GetStateIdByName(const QSqlDatabase& connection, const QString& actionCode);
