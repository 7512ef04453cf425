/*
 * Finds the classes whose graduation date has passed and graduates them one at a time. The
 * constructor builds a single insert once, copying every XStudents column plus the graduation day
 * into XOverStudents. graduate runs three steps in one transaction: that copy, the removal of the
 * copied students from the roll, and the switch of the class to CodeKind 2. classesDueToGraduate
 * and studentCount only read.
 */
#include "roll/ClassGraduation.h"

#include "common/core/ClassTree.h"
#include "platform/Database.h"

#include <QSqlQuery>

QList<GraduationClass> classesDueToGraduate(const QSqlDatabase& data, const QDate& today) {
    // Schools are looked up by the class's UnitCode; a code missing from the hash gives an empty
    // string through value().
    const QHash<QString, QString> schools = SchoolNamesByUnitCode(data);
    QSqlQuery q = db::run(data,
                          "Select ID, UnitCode_c, UnitCode from XClassStru where CodeKind=1 and "
                          "date(OverDate)<=:AToday order by ID",
                          {{"AToday", today.toString("yyyy-MM-dd")}});
    QList<GraduationClass> classes;
    while (q.next())
        classes.append({q.value(0).toInt(), q.value(1).toString(), schools.value(q.value(2).toString())});
    return classes;
}

ClassGraduation::ClassGraduation(const QSqlDatabase& data) : data_(data) {
    QStringList columns;
    for (const QString& name : db::columnNames(data, "XStudents"))
        columns << db::quoteName(name);
    // An empty column list would build an insert with nothing before ",OverDate", which is invalid
    // SQL, so it is refused here instead.
    if (columns.isEmpty())
        throw DbError(QStringLiteral("XStudents has no columns"));
    const QString list = columns.join(',');
    // The same quoted list is used on both sides, so the columns pair up by position.
    copySql_ = "Insert or Replace into XOverStudents (" + list + ",OverDate) Select " + list +
               ",:AOverDate from XStudents where ClassID=:AClassID";
}

int ClassGraduation::studentCount(int classId) const {
    return db::scalar(data_, "Select count(*) from XStudents where ClassID=:AClassID", {{"AClassID", classId}}).toInt();
}

int ClassGraduation::graduate(int classId, const QDate& day) const {
    db::Transaction transaction(data_);
    const QVariant kind =
        db::scalar(data_, "Select CodeKind from XClassStru where ID=:AClassID", {{"AClassID", classId}});
    // CodeKind is read again inside the transaction; no such class gives null. Either way the
    // method returns 0 without reaching commit.
    if (kind.isNull() || kind.toInt() != 1)
        return 0;
    QSqlQuery copy = db::run(data_, copySql_, {{"AOverDate", day.toString("yyyy-MM-dd")}, {"AClassID", classId}});
    // Counted before the delete, so the count includes the StudentKind 2 students who are copied
    // but stay in the class.
    const int copied = copy.numRowsAffected();
    // A row without a kind counts as the class's own student, as everywhere else.
    db::run(data_, "Delete from XStudents where ClassID=:AClassID and coalesce(StudentKind,0)<>2",
            {{"AClassID", classId}});
    // The copy must come before the delete, or there would be nothing left to copy; commit is
    // reached only after all three statements succeed.
    db::run(data_, "Update XClassStru set CodeKind=2 where ID=:AClassID", {{"AClassID", classId}});
    transaction.commit();
    return copied;
}
