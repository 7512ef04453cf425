/*
 * Reads the class structure, each class's enrolment, the journal counts and the counted score
 * rows, each with one query, for the school statistics to combine. ReadClasses keeps the classes
 * in ID order together with a sorted index of folded codes, so ClassesUnder finds a unit's classes
 * by a binary search on its code. IdsOf turns those classes into IDs for EnrolmentOf, CountSince
 * and ScoreRows::rowCount, which add up figures read once beforehand. A class that has no entry in
 * one of the hashes counts as zero.
 */
#include "gradestats/SchoolFigures.h"

#include "gradestats/StatLookups.h"
#include "platform/Database.h"

#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace gradestats {

ClassList ReadClasses(const QSqlDatabase& data) {
    QSqlQuery q = db::run(data, "Select ID, UnitCode, LayQuotiety, ClassStartDate, LengthOfSchooling From XClassStru "
                                "Where CodeKind=1 Order By ID");
    ClassList classes;
    while (q.next()) {
        // The place is taken before the class is appended, so it is the index the class gets in
        // byId.
        classes.byCode.append({q.value(1).toString().toCaseFolded(), classes.byId.size()});
        classes.byId.append(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2), q.value(3).toString(), q.value(4).toInt()});
    }
    // Pairs compare by folded code and then by place, so classes with the same code stay in ID
    // order.
    std::sort(classes.byCode.begin(), classes.byCode.end());
    return classes;
}

QList<ClassUnit> ClassesUnder(const ClassList& classes, const QString& unitCode, const QSet<qlonglong>* within) {
    // The codes that begin with the folded unit code follow one another from where it would go in the order.
    const QString prefix = unitCode.toCaseFolded();
    QList<qsizetype> places;
    // The place -1 sorts before every real place, so a class whose code equals the prefix is found
    // too. For example, "a1" gives "a1", "a10" and "a1b" and stops at "a2". An empty code gives
    // every class.
    for (auto it =
             std::lower_bound(classes.byCode.begin(), classes.byCode.end(), QPair<QString, qsizetype>(prefix, -1));
         it != classes.byCode.end() && it->first.startsWith(prefix); ++it)
        places << it->second;
    // byId follows the query's ID order, so sorting the places gives the classes in ID order.
    std::sort(places.begin(), places.end());
    QList<ClassUnit> under;
    for (qsizetype place : places) {
        const ClassUnit& c = classes.byId[place];
        if (!within || within->contains(c.id))
            under.append(c);
    }
    return under;
}

QList<qlonglong> IdsOf(const QList<ClassUnit>& classes) {
    QList<qlonglong> ids;
    for (const ClassUnit& c : classes)
        ids << c.id;
    return ids;
}

QHash<qlonglong, Enrolment> ReadEnrolments(const QSqlDatabase& data) {
    QHash<qlonglong, Enrolment> enrolments;
    // The pupils are read in table order and counted here: grouped by the statement, SQLite would go through the
    // class index, a lookup in the table for each pupil, and still sort them by kind.
    RowReader pupils(data, "Select ClassID, StudentKind From XStudents Where StudentKind In (0, 1)", {});
    qlonglong lastClass = 0;
    Enrolment* e = nullptr;
    while (pupils.next()) {
        const qlonglong classId = pupils.integer(0);
        // The pointer is taken again whenever the class changes, and the hash gets no other insert
        // while it is held. The null test handles the first row, whatever its class ID.
        if (!e || classId != lastClass) {
            lastClass = classId;
            e = &enrolments[classId];
        }
        // The Where clause leaves only kinds 0 and 1, so every kind other than 0 here is 1.
        ++(pupils.integer(1) == 0 ? e->s0 : e->s1);
    }
    QSqlQuery exits = db::run(data, "Select ClassID, Count(ID) From XUnconvty Where ChangeKind=1 Group By ClassID");
    // Exits of any date are added onto the class's entry, which creates one for a class with exits
    // but no pupils.
    while (exits.next())
        enrolments[exits.value(0).toLongLong()].x += exits.value(1).toInt();
    return enrolments;
}

Enrolment EnrolmentOf(const QHash<qlonglong, Enrolment>& enrolments, const QList<qlonglong>& classIds) {
    Enrolment sum;
    // An ID without an entry adds nothing; an ID given twice is counted twice.
    for (qlonglong id : classIds)
        sum += enrolments.value(id);
    return sum;
}

QHash<qlonglong, QList<JournalCount>> ReadJournalCounts(const QSqlDatabase& data) {
    QSqlQuery q = db::run(data, "Select ClassID, ChangeKind, UnconvDate, Count(ID) From XUnconvty Where ChangeKind In "
                                "(0, 1, 2) Group By ClassID, ChangeKind, UnconvDate");
    QHash<qlonglong, QList<JournalCount>> journal;
    while (q.next())
        journal[q.value(0).toLongLong()].append({q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt()});
    return journal;
}

void CountSince(const QHash<qlonglong, QList<JournalCount>>& journal, const QList<qlonglong>& classIds,
                const QString& isoDate, int* exits, int* entries) {
    *exits = 0;
    *entries = 0;
    // With no date, both counts stay 0.
    if (isoDate.isEmpty())
        return;
    for (qlonglong id : classIds)
        for (const JournalCount& j : journal.value(id)) {
            // Dates are compared as text, so "2020-09-01 08:00" is not before "2020-09-01" and
            // counts. Rows without a date never count.
            if (j.date.isEmpty() || j.date < isoDate)
                continue;
            (j.changeKind == 0 ? *entries : *exits) += j.count;
        }
}

QString FinalYearDate(const QString& classStartDate, int lengthOfSchooling) {
    // left(10) drops any time part. For example, "2019-09-01" with 3 years gives "2021-09-01"; a
    // length of 0 goes back a year.
    QDate start = QDate::fromString(classStartDate.left(10), Qt::ISODate);
    if (!start.isValid())
        return {};
    return start.addYears(lengthOfSchooling - 1).toString(Qt::ISODate);
}

QSet<qlonglong> ExamClassIds(const QSqlDatabase& data, const QString& gradeTableName) {
    QSqlQuery q = db::run(data, "Select DISTINCT ClassID From " + QuotedScoreTable(data, gradeTableName));
    QSet<qlonglong> ids;
    while (q.next())
        ids.insert(q.value(0).toLongLong());
    return ids;
}

QList<qlonglong> TeacherClassIds(const QSqlDatabase& data, const QString& examId) {
    QSqlQuery q = db::run(data, "Select DISTINCT ClassID From CTeachers Where ExamID=:ExamID And ClassID Is Not Null",
                          {{"ExamID", examId}});
    QList<qlonglong> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

int ScoreRows::rowCount(const QList<qlonglong>& classIds) const {
    int n = 0;
    for (qlonglong id : classIds)
        n += rowsOfClass.value(id);
    return n;
}

int ScoreRows::totalRows() const {
    int n = 0;
    for (int count : rowsOfClass)
        n += count;
    return n;
}

ScoreRows ReadScoreRows(const QSqlDatabase& data, const QString& gradeTableName, const QStringList& subjects,
                        const QString& stateList) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    QString columns = QStringLiteral("ClassID");
    for (const QString& subject : subjects)
        columns += ", " + QuotedScoreColumn(data, gradeTableName, subject);
    QVariantList values;
    // BoundIdList turns the state list into placeholders and appends their values to values.
    const QString states = BoundIdList(stateList, &values);
    // Every row of a counted state is read, so the table is scanned in its own order (the "+" keeps SQLite from
    // going through the state index, a lookup in the table for each row).
    RowReader q(data, "Select " + columns + " From " + table + " Where +State IN (" + states + ")", values);
    ScoreRows rows;
    rows.subjects = subjects;
    const int n = int(subjects.size());
    // A class's rows mostly follow one another: its entries are looked up once for each run of them.
    qlonglong lastClass = 0;
    int* rowCount = nullptr;
    QVector<double>* scores = nullptr;
    while (q.next()) {
        const qlonglong classId = q.integer(0);
        if (!rowCount || classId != lastClass) {
            lastClass = classId;
            rowCount = &rows.rowsOfClass[classId];
            // With no subjects, byClass gets no entry for the class. The inner loop never runs, so
            // the null pointer is never used.
            scores = n == 0 ? nullptr : &rows.byClass[classId];
        }
        ++*rowCount;
        for (int i = 1; i <= n; ++i) {
            if (q.isNull(i)) {
                scores->append(std::numeric_limits<double>::quiet_NaN());
            } else if (q.isText(i)) {
                const QString text = q.text(i).trimmed();
                scores->append(text.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : text.toDouble());
            } else {
                scores->append(q.real(i));
            }
        }
    }
    return rows;
}

QStringList ExaminedManualSubjects(const QSqlDatabase& data, const QString& examId) {
    QSqlQuery q = db::run(data,
                          "Select SubjectName_c From CSubjects Where ExamID=:ExamID And SubjectKind<>1 And "
                          "InputKind<>1 Order By ID",
                          {{"ExamID", examId}});
    QStringList subjects;
    while (q.next())
        subjects << q.value(0).toString();
    return subjects;
}

} // namespace gradestats
