// Fills a data database with a district: schools, grades, classes, number rules and students.
#pragma once

#include <QSqlDatabase>
#include <QString>

// Fills a data database with a district: the top node, schools, six grades per school, classes, number rules per
// class, and students with every basic column filled. The benchmarks make a large one, the setup program a small
// sample one for new users.
struct DistrictSize {
    int schools = 20;
    int students = 60000;
    int perClass = 45;        // students per class
    bool usualStates = false; // most students on the roll, some come in, suspended, lost or lent out
};

struct GeneratedDistrict {
    int classes = 0;
    int students = 0;
};

// Replaces the class structure, number rules and students of the data database. Throws DbError; nothing is
// changed then.
GeneratedDistrict generateDistrict(const QSqlDatabase& data, const DistrictSize& size = {});

// What happens to a district's students over the school years, added to the students there are: some came in later,
// are not attending or are lent out, some have another state; rewards (about one student in ten), punishments
// (one in fifty), and movements (one in twenty: a record in one of the twelve movement tables dated within the
// last two years, with its row in the movement journal). The same students always get the same events. A generated
// district without the usual states gets them.
void generateDistrictEvents(const QSqlDatabase& data);

// The sample district: three schools, their grades and classes, and a few hundred students in the usual states.
DistrictSize sampleDistrictSize();

// Lays out the sample district in the data database of an install folder. False with *error.
bool layOutSampleDistrict(const QString& installDir, QString* error);
