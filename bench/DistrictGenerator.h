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

// Makes a fresh install folder at dir (administrator password "bench") and fills it; returns the data database
// path.
QString makeBenchInstall(const QString& dir, const DistrictSize& size = {});
