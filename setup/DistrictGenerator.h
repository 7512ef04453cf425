// Fills a data database with a district: schools, grades, classes, number rules and students.
#pragma once

#include <QSqlDatabase>
#include <QString>

// Fills a data database with a district and its history: the top node, primary schools of six grades, classes,
// number rules per class and students on the roll; then a school year and more of daily management, run through the
// movement runner with the records the daily-management window uses. The benchmarks make a large one, the setup
// program a small sample one for new users.
struct DistrictSize {
    int schools = 20;
    int students = 60000;
    int perClass = 45; // students per class at most
    // Markkeep's part: the subject template, an examination of every school's sixth grade with a score for every
    // student taking part, and a sign-up register of the sixth grades.
    bool grades = false;
};

struct GeneratedDistrict {
    int classes = 0;
    int students = 0; // on the roll at the end
};

// Replaces the class structure, number rules, students, movement records, journal, rewards and punishments of the
// data database, in one transaction; with size.grades also the subject template, and adds an examination and a
// sign-up register.
//
// The students are spread evenly over the schools, their six grades and the classes of each grade (as many as
// perClass asks). Each grade's classes opened on 1 September of their year with a course of six years, so the sixth
// grades graduate on 1 July after the school year running on "today" (the program's clock). Then, in every school,
// some students are suspended (some of them resumed later), lost (some recovered), lent out (some returned),
// transferred out, leave school, die, have their roll cancelled, change class, are borrowed by or transferred to
// another school of the district; students come in from outside, borrowed or transferred; about one student in ten
// is rewarded and one in fifty punished. Every step is dated within the two years before today and after the
// student's class opened, the second step of a student after the first. Same size and same today: same district.
// Throws DbError; nothing is changed then.
GeneratedDistrict generateDistrict(const QSqlDatabase& data, const DistrictSize& size = {});

// The sample district: three schools of 120 students, two classes per grade, with Markkeep's part.
DistrictSize sampleDistrictSize();

// Lays out the sample district in the data database of an install folder. False with *error.
bool layOutSampleDistrict(const QString& installDir, QString* error);
