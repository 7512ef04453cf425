/*
 * Reads and edits the school's teacher list in CTeacherCode, and checks whether any CTeachers row
 * refers to a teacher by code. A new teacher's code contains its own row ID, so AddTeacherCode
 * writes the row first and sets the code afterwards. Renaming and deleting find a teacher by code
 * and act only on the lowest-ID row that holds it, so other rows sharing that code stay as they
 * are.
 */
#include "grades/TeacherCodes.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace grades {

QString TeacherCodePrefix(const QSqlDatabase& data) {
    return db::scalar(data, "SELECT UnitCode FROM XClassStru WHERE ParentCode = '0' AND CodeLevel = 1 AND "
                            "CodeKind = -1 ORDER BY ID LIMIT 1")
        .toString();
}

QList<TeacherCode> LoadTeacherCodes(const QSqlDatabase& data) {
    QList<TeacherCode> teachers;
    QSqlQuery q = db::run(data, "SELECT ID, CID, TeacherName FROM CTeacherCode ORDER BY ID");
    while (q.next())
        teachers.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return teachers;
}

TeacherCode AddTeacherCode(const QSqlDatabase& data, const QString& name, const QString& prefix) {
    // The insert and the later code update commit together, so no teacher row is ever left stored
    // without a code.
    db::Transaction transaction(data);
    db::run(data, "INSERT INTO CTeacherCode (TeacherName) VALUES (:N)", {{"N", name}});
    TeacherCode teacher;
    // The new row's ID comes from SQLite's last_insert_rowid on this connection. The code is the
    // prefix followed by that ID: prefix "S01" and ID 12 give "S0112". With an empty prefix the
    // code is just "12".
    teacher.id = db::scalar(data, "SELECT last_insert_rowid()").toInt();
    teacher.cid = prefix + QString::number(teacher.id);
    teacher.name = name;
    db::run(data, "UPDATE CTeacherCode SET CID = :C WHERE ID = :ID", {{"C", teacher.cid}, {"ID", teacher.id}});
    transaction.commit();
    return teacher;
}

void RenameTeacherCode(const QSqlDatabase& data, const QString& cid, const QString& name) {
    db::run(data,
            "UPDATE CTeacherCode SET TeacherName = :N WHERE ID = (SELECT MIN(ID) FROM CTeacherCode WHERE CID = :C)",
            {{"N", name}, {"C", cid}});
}

bool TeacherCodeUsed(const QSqlDatabase& data, const QString& cid) {
    return db::scalar(data, "SELECT COUNT(*) FROM CTeachers WHERE TeacherCode = :C", {{"C", cid}}).toInt() > 0;
}

void DeleteTeacherCode(const QSqlDatabase& data, const QString& cid) {
    db::run(data, "DELETE FROM CTeacherCode WHERE ID = (SELECT MIN(ID) FROM CTeacherCode WHERE CID = :C)",
            {{"C", cid}});
}

} // namespace grades
