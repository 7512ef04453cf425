// Graduates classes, each in a transaction of its own, copying their students among the graduates.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Graduation of classes: the students of a class go to the graduates table XOverStudents with the day of
// graduation, leave the roll (all but the suspended or lost ones, StudentKind 2, who stay in the class), and the
// class becomes a graduated class (CodeKind 2).

struct GraduationClass {
    int id = 0;
    QString caption; // UnitCode_c
    QString school;  // UnitCode_c of the school above the class; empty when it stands under none
};

// The classes whose graduation date is on or before today, in the order of their IDs, each with the school above
// it. Dates are compared as dates; a class without a readable graduation date is not offered. Throws DbError.
QList<GraduationClass> classesDueToGraduate(const QSqlDatabase& data, const QDate& today);

// Graduates classes on one connection. Each class graduates in a transaction of its own, so an error leaves every
// class either graduated or as it was. A class that is no longer a current class when its turn comes (another
// program graduated it meanwhile) is left alone, and a student already among the graduates is replaced by the
// new copy, so running again never copies a student twice.
class ClassGraduation {
public:
    // Reads the columns to copy: every column of XStudents. Throws DbError.
    explicit ClassGraduation(const QSqlDatabase& data);

    // The number of students in the class.
    int studentCount(int classId) const;
    // Graduates one class on the day given; returns the number of students copied. Throws DbError (a graduates
    // table lacking a column of the roll, for one); nothing of the class has changed then.
    int graduate(int classId, const QDate& day) const;

private:
    QSqlDatabase data_;
    QString copySql_;
};
