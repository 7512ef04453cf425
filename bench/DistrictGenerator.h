#pragma once

#include <QSqlDatabase>
#include <QString>

// Fills a data database with a large district: a top node, schools, six grades per school, classes of about
// 45 students each, number rules per class, and students with every basic column filled.
struct DistrictSize {
    int schools = 20;
    int students = 60000;
};

struct GeneratedDistrict {
    int classes = 0;
    int students = 0;
};

GeneratedDistrict generateDistrict(const QSqlDatabase& data, const DistrictSize& size = {});

// What happens to a district's students over the school years, added to the students there are: some came in later,
// are not attending or are lent out, some have another state; rewards (about one student in ten), punishments
// (one in fifty), and movements (one in twenty: a record in one of the twelve movement tables dated within the
// last two years, with its row in the movement journal). The same students always get the same events.
void generateDistrictEvents(const QSqlDatabase& data);

// Makes a fresh install folder at dir (administrator password "bench") and fills it; returns the data database
// path.
QString makeBenchInstall(const QString& dir, const DistrictSize& size = {});

// One result line of a benchmark: "bench NAME: VALUE UNIT, RATIO x baseline".
void printBenchLine(const QString& name, double value, const QString& unit, double baseline);
