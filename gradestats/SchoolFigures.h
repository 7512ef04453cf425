// What the school evaluations and integral tables read: classes, enrolment, journal rows, score rows.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// What the school evaluations and integral tables read, each in one grouped pass over its table however many
// schools and classes there are: the classes of the class structure, the enrolment of every class, the dated
// journal rows and the score rows of an examination grouped by class. The functions throw DbError.
namespace gradestats {

// A class of the class structure (CodeKind 1).
struct ClassUnit {
    qlonglong id = 0;
    QString unitCode;
    QVariant layQuotiety; // null when not set
    QString startDate;    // ClassStartDate as stored
    int lengthOfSchooling = 0;
};

// Every class by ID, and their codes in order (letter case aside): the classes under a unit are found among those
// whose code begins with its code, without a pass over every class for each unit.
struct ClassList {
    QList<ClassUnit> byId;
    QList<QPair<QString, qsizetype>> byCode; // folded code and place in byId, ordered
};
ClassList ReadClasses(const QSqlDatabase& data);
// The classes under a unit (its UnitCode a beginning of theirs, letter case aside), in ID order; only those in
// within when it is given.
QList<ClassUnit> ClassesUnder(const ClassList& classes, const QString& unitCode,
                              const QSet<qlonglong>* within = nullptr);

// The pupils of a class: S0 of its own intake (StudentKind 0), S1 who came in (StudentKind 1), and X the exits of
// own-intake pupils (journal rows of ChangeKind 1, any date). States are not looked at.
struct Enrolment {
    int s0 = 0;
    int s1 = 0;
    int x = 0;
    int d() const { return s0 + x + s1; }
    Enrolment& operator+=(const Enrolment& o) {
        s0 += o.s0, s1 += o.s1, x += o.x;
        return *this;
    }
};
QHash<qlonglong, Enrolment> ReadEnrolments(const QSqlDatabase& data);
Enrolment EnrolmentOf(const QHash<qlonglong, Enrolment>& enrolments, const QList<qlonglong>& classIds);

// Journal rows counted by class, change kind and date.
struct JournalCount {
    int changeKind = 0;
    QString date; // UnconvDate as stored ("yyyy-MM-dd", possibly with a time)
    int count = 0;
};
QHash<qlonglong, QList<JournalCount>> ReadJournalCounts(const QSqlDatabase& data);
// Xd: exits (ChangeKind 1 or 2) on or after the date; Ed: entries (ChangeKind 0) on or after it.
void CountSince(const QHash<qlonglong, QList<JournalCount>>& journal, const QList<qlonglong>& classIds,
                const QString& isoDate, int* exits, int* entries);

// The start of a class's final year: its start date moved on by its years of schooling less one (29 February
// becomes 28 February in a year without it). Empty when the start date is not a date.
QString FinalYearDate(const QString& classStartDate, int lengthOfSchooling);

// The classes of a school that took the examination: the score table holds rows of theirs.
QSet<qlonglong> ExamClassIds(const QSqlDatabase& data, const QString& gradeTableName);
// The classes with a subject-teacher row of the examination.
QList<qlonglong> TeacherClassIds(const QSqlDatabase& data, const QString& examId);

// The score rows of an examination whose state is counted, grouped by class (each class's rows in table order): for
// each row the score of each subject in order, NaN where there is none (null or an empty text).
struct ScoreRows {
    QStringList subjects;
    QHash<qlonglong, QVector<double>> byClass; // rows one after another, subjects.size() values each
    QHash<qlonglong, int> rowsOfClass;

    int rowCount(qlonglong classId) const { return rowsOfClass.value(classId); }
    int rowCount(const QList<qlonglong>& classIds) const;
    int totalRows() const;
};
ScoreRows ReadScoreRows(const QSqlDatabase& data, const QString& gradeTableName, const QStringList& subjects,
                        const QString& stateList);

// The examined subjects entered by hand (SubjectKind and InputKind not 1) of an examination, in their order.
QStringList ExaminedManualSubjects(const QSqlDatabase& data, const QString& examId);

QList<qlonglong> IdsOf(const QList<ClassUnit>& classes);

} // namespace gradestats
