// The school's teacher list (CTeacherCode) and its codes.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The school's teacher list (CTeacherCode): each teacher's code is the school's unit code followed by the row's ID.
namespace grades {

struct TeacherCode {
    int id = 0;
    QString cid;
    QString name;
};

// The UnitCode of the school at the top of the class structure, or empty when the top unit is no school.
QString TeacherCodePrefix(const QSqlDatabase& data);
// Every teacher in table order.
QList<TeacherCode> LoadTeacherCodes(const QSqlDatabase& data);
// Adds a teacher and gives it its code, in one transaction.
TeacherCode AddTeacherCode(const QSqlDatabase& data, const QString& name, const QString& prefix);
void RenameTeacherCode(const QSqlDatabase& data, const QString& cid, const QString& name);
// True when a subject-teacher row of any examination names the teacher.
bool TeacherCodeUsed(const QSqlDatabase& data, const QString& cid);
void DeleteTeacherCode(const QSqlDatabase& data, const QString& cid);

} // namespace grades
