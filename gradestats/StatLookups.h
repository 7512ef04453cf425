// The lookups the grade statistics share: units, subjects, teachers, classes, score tables and states.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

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

namespace gradestats {

// The class structure read in one statement, answering what GetUnitId, GetUnitParent and ClassIdList answer for
// one unit without a statement each: builders that go through many units use it instead. Unit codes compare as
// the database compares them (letters of the ASCII range in either case).
class UnitIndex {
public:
    explicit UnitIndex(const QSqlDatabase& data);
    // As GetUnitId: the ID as text, "0" when no unit has the code.
    QString unitId(const QString& unitCode) const;
    // As GetUnitParent.
    bool unitParent(const QString& unitId, QString* parentCode) const;
    // The IDs of the classes (CodeKind 1) under the unit, the unit itself included, in ascending order.
    QList<qlonglong> classesUnder(const QString& unitCode) const;

private:
    struct Unit {
        int kind = 0;
        QString parent;
    };
    QHash<QString, qlonglong> idOfCode_; // folded code: the lowest ID
    QHash<qlonglong, Unit> units_;
    QList<QPair<QString, qlonglong>> classes_; // folded code and ID of every class, by code
};

// The teachers of one subject of an examination ("-1": the head teachers), read in one statement: GetTeacherName
// for any class without a statement each.
class TeacherIndex {
public:
    TeacherIndex(const QSqlDatabase& data, const QString& examId, const QString& subjectId);
    QString name(const QString& classId) const;

private:
    QHash<qlonglong, QString> names_;
};

// The condition of a read of score rows on their classes and counted states, its values appended in order. For a
// few classes of a large table it names the classes, for SQLite to find them through the class index. For many it
// names only the states and sets *readAll: the table is read whole in its own order, and the caller keeps the rows
// of the classes.
QString ClassStateCondition(const QSqlDatabase& data, const QList<qlonglong>& classIds, const QString& stateList,
                            QVariantList* values, bool* readAll);

// The score rows of a set of classes whose state is counted, read in one statement and kept by class, each class's
// rows in table order. A row holds the values of the subjects asked for, in their order; a null score is NaN.
// The table and every subject are checked against the schema first.
class ClassScores {
public:
    ClassScores(const QSqlDatabase& data, const QString& gradeTableName, const QStringList& subjects,
                const QList<qlonglong>& classIds, const QString& stateList);
    int width() const { return width_; }
    // Calls f(const double* row) for every row of the classes, class by class in the order given.
    template <class F> void forEachRow(const QList<qlonglong>& classIds, F&& f) const {
        for (qlonglong id : classIds) {
            const auto it = rows_.constFind(id);
            if (it == rows_.constEnd())
                continue;
            for (qsizetype r = it->begin; r < it->end; r += width_ + 1)
                f(values_.constData() + r);
        }
    }
    // The scores that are not null of one subject (its place in the list asked for) over the classes, class by
    // class in the order given.
    QList<double> scores(const QList<qlonglong>& classIds, int subject) const;

private:
    // Where a class's rows lie in values_.
    struct Rows {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    int width_ = 0;
    QList<double> values_;        // the rows class by class, each its values and then its ID
    QHash<qlonglong, Rows> rows_; // by class
};

// A select stepped on the connection's own SQLite handle, for reads of tens of thousands of rows without a QVariant
// per value. Values bind in order to "?" placeholders: whole numbers as integers, anything else as text. Throws
// DbError.
class RowReader {
public:
    RowReader(const QSqlDatabase& data, const QString& sql, const QVariantList& values);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;
    bool next();
    bool isNull(int column) const;
    bool isText(int column) const;
    bool isInteger(int column) const;
    double real(int column) const;
    qlonglong integer(int column) const;
    QString text(int column) const;

private:
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The union of class lists, in ascending order.
QList<qlonglong> ClassUnion(const QList<QList<qlonglong>>& lists);

} // namespace gradestats
